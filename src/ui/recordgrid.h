#pragma once

#include "data/statement.h"

#include <QSqlRecord>
#include <QTableView>
#include <optional>

class PagedQueryModel;

// The data control and its grid as one widget: a read-only grid over a record source
// (a statement). Captions are the field names; the hidden `id` column identifies the
// row the user chose.
class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit RecordGrid(QWidget *parent = nullptr);

    // Setting the record source does not re-read anything; refresh() does.
    void setRecordSource(const Statement &statement);
    const Statement &recordSource() const { return m_source; }
    // Re-runs the record source. Throws DbError; the grid is then empty.
    void refresh();
    // setRecordSource + refresh
    void load(const Statement &statement);

    int rowCount() const;
    QStringList fieldNames() const; // as shown, without `id`
    bool hasCurrentRow() const;
    int currentRow() const;
    void setCurrentRow(int row);
    QSqlRecord currentRecord() const;
    // The current row's value of `field` as text ("" for a NULL or a missing row).
    QString currentText(const QString &field) const;
    std::optional<qint64> currentId() const;
    QSqlRecord record(int row) const;

    // Widths in twips of the visible columns, in their order.
    void setColumnWidthsTwips(const QList<int> &widths);

signals:
    // Emitted after the current row moved to the row the user clicked.
    void rowClicked();

private:
    void applyColumnSettings();

    PagedQueryModel *m_model;
    Statement m_source;
    QList<int> m_widthsTwips;
};
