#include "ui/pagedquerymodel.h"

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sql.h"

#include <QSqlField>

PagedQueryModel::PagedQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

void PagedQueryModel::load(const Statement &statement)
{
    beginResetModel();
    m_statement = statement;
    m_pages.clear();
    m_recent.clear();
    m_cursor = QSqlQuery();
    m_cursorRow = -1;
    m_rows = 0;
    m_fields.clear();
    m_header = QSqlRecord();
    try {
        QSqlQuery count = db::run(Statement(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(statement.sql),
                                            statement.values));
        const int rows = count.next() ? count.value(0).toInt() : 0;
        QSqlQuery first = db::run(statement);
        m_header = first.record();
        for (int i = 0; i < m_header.count(); ++i)
            m_fields << m_header.fieldName(i);
        m_cursor = std::move(first);
        m_cursorRow = 0;
        m_rows = rows;
    } catch (const DbError &) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedQueryModel::clear()
{
    beginResetModel();
    m_statement = {};
    m_pages.clear();
    m_recent.clear();
    m_cursor = QSqlQuery();
    m_cursorRow = -1;
    m_rows = 0;
    m_fields.clear();
    m_header = QSqlRecord();
    endResetModel();
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QList<QVariantList> *rows = page(index.row() / PageSize);
    const int offset = index.row() % PageSize;
    if (!rows || offset >= rows->size())
        return {};
    const QVariant &value = rows->at(offset).value(index.column());
    return role == Qt::DisplayRole ? QVariant(dialect::displayText(value)) : value;
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QVariant(); // the row header is only a marker column
    return QAbstractTableModel::headerData(section, orientation, role);
}

QSqlRecord PagedQueryModel::record(int row) const
{
    QSqlRecord result = m_header;
    if (row < 0 || row >= m_rows)
        return QSqlRecord();
    const QList<QVariantList> *rows = page(row / PageSize);
    if (!rows || row % PageSize >= rows->size())
        return QSqlRecord();
    const QVariantList &values = rows->at(row % PageSize);
    for (int i = 0; i < result.count(); ++i)
        result.setValue(i, values.value(i));
    return result;
}

const QList<QVariantList> *PagedQueryModel::page(int pageIndex) const
{
    auto found = m_pages.constFind(pageIndex);
    if (found == m_pages.constEnd()) {
        if (!readPage(pageIndex))
            return nullptr;
        found = m_pages.constFind(pageIndex);
    }
    if (m_recent.isEmpty() || m_recent.last() != pageIndex) {
        m_recent.removeOne(pageIndex);
        m_recent.append(pageIndex);
    }
    return &found.value();
}

bool PagedQueryModel::readPage(int pageIndex) const
{
    const int firstRow = pageIndex * PageSize;
    try {
        // A page just ahead of the cursor is read on from it; anything else reopens at an offset.
        if (m_cursorRow < 0 || firstRow < m_cursorRow || firstRow - m_cursorRow > 4 * PageSize) {
            Statement at = m_statement;
            at.append(QStringLiteral(" LIMIT -1 OFFSET ?"), {firstRow});
            m_cursor = db::run(at);
            m_cursorRow = firstRow;
        }
        while (m_cursorRow < firstRow && m_cursor.next())
            ++m_cursorRow;
        QList<QVariantList> rows;
        rows.reserve(PageSize);
        const int columns = int(m_fields.size());
        while (rows.size() < PageSize && m_cursor.next()) {
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values << m_cursor.value(c);
            rows << values;
            ++m_cursorRow;
        }
        if (rows.size() < PageSize) {
            m_cursor = QSqlQuery(); // at the end: release the statement
            m_cursorRow = -1;
        }
        m_pages.insert(pageIndex, rows);
        m_recent.append(pageIndex);
        while (m_recent.size() > MaxCachedPages)
            m_pages.remove(m_recent.takeFirst());
        return true;
    } catch (const DbError &) {
        m_cursor = QSqlQuery();
        m_cursorRow = -1;
        return false;
    }
}
