#pragma once

#include "data/statement.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// A read-only model over a statement that keeps only a few pages of rows in memory.
// The row count comes from COUNT(*); pages are read through one forward cursor, which is
// reopened at an offset only when the view jumps, so reading every row stays linear.
class PagedQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageSize = 256;
    static constexpr int MaxCachedPages = 16;

    explicit PagedQueryModel(QObject *parent = nullptr);

    // Runs `statement` afresh. Throws DbError; the model is then empty.
    void load(const Statement &statement);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QStringList fieldNames() const { return m_fields; }
    // Field values of one row (the empty record for a row out of range).
    QSqlRecord record(int row) const;

private:
    const QList<QVariantList> *page(int pageIndex) const;
    bool readPage(int pageIndex) const;

    Statement m_statement;
    QSqlRecord m_header;
    QStringList m_fields;
    int m_rows = 0;
    mutable QHash<int, QList<QVariantList>> m_pages;
    mutable QList<int> m_recent; // page indexes, most recently used last
    mutable QSqlQuery m_cursor;
    mutable int m_cursorRow = -1; // row the cursor delivers next, -1 when closed
};
