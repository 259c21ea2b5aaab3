#include "reports/rowset.h"

#include "reports/reportlayout.h"

namespace reports {

int RowSet::size() const
{
    return fields.isEmpty() ? 0 : int(m_ends.size() / fields.size());
}

void RowSet::append(const QVariantList &values)
{
    for (int column = 0; column < fields.size(); ++column) {
        m_text += printedText(values.value(column));
        m_ends.append(quint32(m_text.size()));
    }
}

QString RowSet::text(int row, int column) const
{
    if (column < 0 || column >= fields.size() || row < 0 || row >= size())
        return {};
    const qsizetype cell = qsizetype(row) * fields.size() + column;
    const qsizetype begin = cell == 0 ? 0 : m_ends.at(cell - 1);
    return m_text.mid(begin, m_ends.at(cell) - begin);
}

QVariant RowSet::value(int row, const QString &field) const
{
    const int column = int(fields.indexOf(field));
    return column < 0 ? QVariant() : QVariant(text(row, column));
}

void RowSet::clear()
{
    m_text.clear();
    m_ends.clear();
}

void RowSet::squeeze()
{
    m_text.squeeze();
    m_ends.squeeze();
}

} // namespace reports
