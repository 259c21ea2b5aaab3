/*
 * Serves a query's rows to views in pages of 256 read through two cursors. load opens the tail
 * cursor and takes the first page; fetchMore takes each further page from it until a short page
 * marks the end. At most 32 pages stay cached, ordered by use; data and record reach a row through
 * page(), which on a miss has reread bring the page back through the reader cursor. Read failures
 * after loading are reported once through readFailed until the next load or clear.
 */
#include "ui/pagedquerymodel.h"

#include "engine/dberror.h"
#include "engine/dialect.h"

#include <climits>

PagedQueryModel::PagedQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

void PagedQueryModel::reset()
{
    m_statement = {};
    m_header = QSqlRecord();
    m_fields.clear();
    m_rows = 0;
    m_atEnd = true;
    m_tail.close();
    m_reader.close();
    m_readerRow = -1;
    m_pages.clear();
    m_recent.clear();
    m_failed = false;
}

void PagedQueryModel::load(const Statement &statement)
{
    beginResetModel();
    reset();
    try {
        // Kept after dialect::ordered, so the tail cursor and every reread run the same statement.
        m_statement = dialect::ordered(statement);
        m_tail = db::RowCursor(m_statement);
        m_header = m_tail.fields();
        for (int i = 0; i < m_header.count(); ++i)
            m_fields << m_header.fieldName(i);
        m_atEnd = false;
        takePage(readTail());
    } catch (const DbError &) {
        // Emptied again before the reset ends and the error goes on, so views never see a
        // half-loaded model.
        reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedQueryModel::clear()
{
    beginResetModel();
    reset();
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
    // E.g. row 600 lies in page 2 at offset 88.
    const Rows *rows = page(index.row() / PageSize);
    const int offset = index.row() % PageSize;
    if (!rows || offset >= rows->size())
        return {};
    const QVariant value = rows->at(offset).value(index.column());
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

bool PagedQueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void PagedQueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    Rows rows;
    try {
        rows = readTail();
    } catch (const DbError &error) {
        // The end is marked so views stop asking; the rows already fetched stay.
        m_atEnd = true;
        m_tail.close();
        fail(error.text());
        return;
    }
    // An empty read still goes to takePage to mark the end, but without an insert notice, which
    // needs at least one row.
    if (rows.isEmpty()) {
        takePage(std::move(rows));
        return;
    }
    beginInsertRows({}, m_rows, m_rows + int(rows.size()) - 1);
    takePage(std::move(rows));
    endInsertRows();
}

void PagedQueryModel::fetchUpTo(int rows)
{
    while (m_rows < rows && canFetchMore())
        fetchMore();
}

void PagedQueryModel::fetchAll()
{
    fetchUpTo(INT_MAX);
}

QSqlRecord PagedQueryModel::record(int row) const
{
    if (row < 0 || row >= m_rows)
        return QSqlRecord();
    const Rows *rows = page(row / PageSize);
    if (!rows || row % PageSize >= rows->size())
        return QSqlRecord();
    QSqlRecord result = m_header;
    const QVariantList &values = rows->at(row % PageSize);
    // The header copy supplies the field names; a value list shorter than the header leaves the
    // remaining values invalid.
    for (int i = 0; i < result.count(); ++i)
        result.setValue(i, values.value(i));
    return result;
}

PagedQueryModel::Rows PagedQueryModel::readTail()
{
    Rows rows;
    QString error;
    rows += m_tail.read(PageSize, &error);
    if (!error.isEmpty()) {
        // A cursor can be cut off under the grid (a rollback on the connection): go on
        // from a fresh one once.
        m_tail = openAt(m_rows + int(rows.size()));
        error.clear();
        rows += m_tail.read(PageSize - int(rows.size()), &error);
        if (!error.isEmpty())
            throw DbError(error);
    }
    return rows;
}

void PagedQueryModel::takePage(Rows rows)
{
    // Fewer than 256 rows means the result is exhausted.
    if (rows.size() < PageSize) {
        m_atEnd = true;
        m_tail.close(); // release the statement
    }
    if (rows.isEmpty())
        return;
    const int count = int(rows.size());
    // Every page before the last is full, so m_rows is a multiple of 256 here: after 512 rows the
    // new page is page 2.
    keep(m_rows / PageSize, std::move(rows));
    m_rows += count;
}

const PagedQueryModel::Rows *PagedQueryModel::page(int pageIndex) const
{
    const auto found = m_pages.constFind(pageIndex);
    if (found == m_pages.constEnd())
        return reread(pageIndex);
    // A hit moves to the most recently used end, unless it is there already.
    if (m_recent.last() != pageIndex) {
        m_recent.removeOne(pageIndex);
        m_recent.append(pageIndex);
    }
    return &found.value();
}

const PagedQueryModel::Rows *PagedQueryModel::reread(int pageIndex) const
{
    const int firstRow = pageIndex * PageSize;
    if (firstRow < 0 || firstRow >= m_rows)
        return nullptr;
    // E.g. with 700 rows fetched, page 2 starts at row 512 and holds 188 rows.
    const int count = qMin(PageSize, m_rows - firstRow);
    try {
        // A page a little ahead of the reader is read on from it; anything else reopens it.
        if (m_readerRow < 0 || firstRow < m_readerRow || firstRow - m_readerRow > 4 * PageSize) {
            m_reader = openAt(firstRow);
            m_readerRow = firstRow;
        }
        QString error;
        // The rows between the reader's position and the page are read and dropped.
        m_readerRow += int(m_reader.read(firstRow - m_readerRow, &error).size());
        Rows rows;
        if (error.isEmpty())
            rows = m_reader.read(count, &error);
        if (!error.isEmpty())
            throw DbError(error);
        m_readerRow += int(rows.size());
        if (rows.size() < count) {
            // The result shrank since it was fetched; the grid shows blank rows until refreshed.
            rows.resize(count, QVariantList(m_fields.size()));
            m_reader.close();
            m_readerRow = -1;
        }
        keep(pageIndex, std::move(rows));
        return &m_pages.constFind(pageIndex).value();
    } catch (const DbError &error) {
        m_reader.close();
        m_readerRow = -1;
        fail(error.text());
        // The view then gets empty cells for every row of this page.
        return nullptr;
    }
}

void PagedQueryModel::keep(int pageIndex, Rows rows) const
{
    m_pages.emplace(pageIndex, std::move(rows));
    m_recent.removeOne(pageIndex);
    m_recent.append(pageIndex);
    // Past 32 pages, the least recently used are dropped until 32 remain.
    while (m_recent.size() > MaxCachedPages)
        m_pages.remove(m_recent.takeFirst());
}

db::RowCursor PagedQueryModel::openAt(int firstRow) const
{
    Statement at = m_statement;
    // The copy gets the dialect's offset clause with firstRow as its value, so the cursor starts
    // at that row.
    at.append(dialect::fromRow(), {firstRow});
    return db::RowCursor(at);
}

void PagedQueryModel::fail(const QString &engineText) const
{
    // One report per load: a view asks for every cell of a page that cannot be read.
    if (m_failed)
        return;
    // m_failed is cleared only by reset, that is by load or clear.
    m_failed = true;
    emit readFailed(engineText);
}
