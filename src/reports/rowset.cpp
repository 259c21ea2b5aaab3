/*
 * Stores report rows as printed text in blocks of BlockRows rows, held in one Rows object that
 * copies share through a shared_ptr. A reader-backed set fills a block the first time block()
 * touches it, which const readers like text() do through the shared pointer. append first makes
 * the rows private and fully read, then adds to the last block or starts a new one every 256 rows.
 */
#include "reports/rowset.h"

#include "reports/reportlayout.h"

namespace reports {

RowSet::RowSet() : m_rows(std::make_shared<Rows>())
{
}

RowSet::RowSet(QStringList fieldNames, int rowCount, BlockReader reader)
    : fields(std::move(fieldNames)), m_rows(std::make_shared<Rows>())
{
    m_rows->count = qMax(0, rowCount);
    // Rounds up: 600 rows need (600 + 255) / 256 = 3 blocks, and 0 rows need none.
    m_rows->blocks.resize((m_rows->count + BlockRows - 1) / BlockRows);
    m_rows->reader = std::move(reader);
}

int RowSet::size() const
{
    return m_rows->count;
}

void RowSet::fill(Block &block, const QList<QVariantList> &rows) const
{
    for (const QVariantList &values : rows) {
        // Each row gets exactly one cell per field: short rows get the printed text of a null
        // value, and extra values are dropped. This keeps the cell index arithmetic in text()
        // valid.
        for (int column = 0; column < fields.size(); ++column) {
            block.text += printedText(values.value(column));
            block.ends.append(quint32(block.text.size()));
        }
    }
    block.text.squeeze();
    block.ends.squeeze();
    block.read = true;
}

void RowSet::append(const QVariantList &values)
{
    // Appending makes these rows this set's own.
    if (m_rows.use_count() > 1 || m_rows->reader) {
        readAll();
        m_rows = std::make_shared<Rows>(*m_rows);
        m_rows->reader = {};
    }
    // A block is full at 256 rows: when count is 256, a second, already-read block is started for
    // the new row.
    if (m_rows->count % BlockRows == 0)
        m_rows->blocks.append(Block{{}, {}, true});
    Block &last = m_rows->blocks.last();
    for (int column = 0; column < fields.size(); ++column) {
        last.text += printedText(values.value(column));
        last.ends.append(quint32(last.text.size()));
    }
    ++m_rows->count;
}

const RowSet::Block &RowSet::block(int index) const
{
    Block &found = m_rows->blocks[index];
    if (!found.read) {
        const int first = index * BlockRows;
        const QList<QVariantList> rows =
            m_rows->reader ? m_rows->reader(first, qMin(BlockRows, m_rows->count - first)) : QList<QVariantList>();
        fill(found, rows);
    }
    return found;
}

QString RowSet::text(int row, int column) const
{
    if (column < 0 || column >= fields.size() || row < 0 || row >= size())
        return {};
    const Block &rows = block(row / BlockRows);
    // Row 257 of a 3-field set, column 1: block 1, cell 1 × 3 + 1 = 4, whose text runs from
    // ends[3] to ends[4].
    const qsizetype cell = qsizetype(row % BlockRows) * fields.size() + column;
    if (cell >= rows.ends.size()) // a row the source could not give
        return {};
    const qsizetype begin = cell == 0 ? 0 : rows.ends.at(cell - 1);
    return rows.text.mid(begin, rows.ends.at(cell) - begin);
}

QVariant RowSet::value(int row, const QString &field) const
{
    const int column = int(fields.indexOf(field));
    return column < 0 ? QVariant() : QVariant(text(row, column));
}

void RowSet::readAll() const
{
    for (int index = 0; index < m_rows->blocks.size(); ++index)
        block(index);
}

bool operator==(const RowSet &a, const RowSet &b)
{
    if (a.fields != b.fields || a.size() != b.size())
        return false;
    for (int row = 0; row < a.size(); ++row) {
        for (int column = 0; column < a.fields.size(); ++column) {
            if (a.text(row, column) != b.text(row, column))
                return false;
        }
    }
    return true;
}

} // namespace reports
