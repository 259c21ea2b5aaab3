#pragma once

#include "engine/rowcursor.h"
#include "engine/statement.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// A read-only model over a statement that fetches lazily and keeps only a few pages of
// rows in memory. Loading reads the first page only (counting a large or sorted result
// first would cost as much as reading it); the view fetches further pages as it scrolls
// towards the end, through one forward cursor, so reading every row stays linear. A page
// dropped from the cache is read again from a second cursor, at an offset.
class PagedQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageSize = 256;
    static constexpr int MaxCachedPages = 32;

    explicit PagedQueryModel(QObject *parent = nullptr);

    // Runs `statement` afresh and reads its first page. Throws DbError; the model is then empty.
    void load(const Statement &statement);
    void clear();

    // Rows fetched so far.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // Fetches until `rows` rows are known or the result ends.
    void fetchUpTo(int rows);
    void fetchAll();

    QStringList fieldNames() const { return m_fields; }
    // Field values of one fetched row (the empty record for a row out of range).
    QSqlRecord record(int row) const;

signals:
    // Reading rows failed after loading succeeded; the rows read so far stay.
    void readFailed(const QString &engineText) const;

private:
    using Rows = QList<QVariantList>;

    void reset();
    Rows readTail();
    void takePage(Rows rows);
    const Rows *page(int pageIndex) const;
    const Rows *reread(int pageIndex) const;
    void keep(int pageIndex, Rows rows) const;
    db::RowCursor openAt(int firstRow) const;
    void fail(const QString &engineText) const;

    Statement m_statement;
    QSqlRecord m_header;
    QStringList m_fields;
    int m_rows = 0;
    bool m_atEnd = true;
    db::RowCursor m_tail; // delivers row m_rows next
    mutable db::RowCursor m_reader; // re-reads dropped pages
    mutable int m_readerRow = -1; // row m_reader delivers next, -1 when closed
    mutable QHash<int, Rows> m_pages;
    mutable QList<int> m_recent; // page indexes, most recently used last
    mutable bool m_failed = false; // a read failure was reported since the last load
};
