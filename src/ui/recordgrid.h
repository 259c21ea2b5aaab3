#pragma once

#include "engine/statement.h"

#include <QSqlRecord>
#include <QTableView>
#include <functional>
#include <optional>

class PagedQueryModel;

// The data control and its grid as one widget: a read-only grid over a record source
// (a statement). Captions are the field names; the hidden `id` column identifies the
// row the user chose. Rows are fetched lazily as the grid scrolls (PagedQueryModel).
class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit RecordGrid(QWidget *parent = nullptr);

    // Called with every grid made from then on, at the end of its construction: the program
    // adds its context-menu commands so; none by default. Empty removes it.
    static void setExtension(std::function<void(RecordGrid *)> extension);

    // Setting the record source does not re-read anything; refresh() does.
    void setRecordSource(const Statement &statement);
    const Statement &recordSource() const { return m_source; }
    // Re-runs the record source. Throws DbError; the grid is then empty.
    void refresh();
    // setRecordSource + refresh
    void load(const Statement &statement);
    // load, with a database error reported to the user (the grid is then empty).
    // Returns false after an error.
    bool showRows(const Statement &statement);
    // Refreshes, reporting a database error, when the grid is first shown; a screen that
    // shows its rows on opening calls this in its constructor.
    void refreshWhenShown();

    // All rows of the record source; asking fetches the rows not fetched yet.
    int rowCount() const;
    QStringList fieldNames() const; // as shown: without `id` and the fields not shown
    bool hasCurrentRow() const;
    int currentRow() const;
    void setCurrentRow(int row);
    QSqlRecord currentRecord() const;
    // The current row's value of `field` as text ("" for a NULL or a missing row).
    QString currentText(const QString &field) const;
    std::optional<qint64> currentId() const;
    // The id of the row the user last clicked since the last refresh (the current row can
    // also move by the keyboard or when the grid takes the focus).
    std::optional<qint64> clickedId() const { return m_clickedId; }
    // That row as it was read when the user clicked it (empty without a click): a change goes
    // ahead only while the stored row still holds it.
    const QSqlRecord &clickedRecord() const { return m_clickedRecord; }
    QSqlRecord record(int row) const;

    // Widths in twips of the visible columns, in their order.
    void setColumnWidthsTwips(const QList<int> &widths);
    // Shows only these fields of whatever the record source selects (empty: every field).
    void setShownFields(const QStringList &fields);

signals:
    // Emitted after the current row moved to the row the user clicked, or chose with the
    // keyboard: Space or Enter on the current row.
    void rowClicked();

protected:
    void showEvent(QShowEvent *event) override;
    // Space and Enter choose the current row as a click does; Shift+F10 and the menu key open
    // the context menu at the current row.
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void applyColumnSettings();
    bool isShownField(const QString &field) const;
    void chooseClickedRow(int row);
    void openContextMenu(Qt::KeyboardModifiers modifiers);

    PagedQueryModel *m_model;
    Statement m_source;
    QList<int> m_widthsTwips;
    QStringList m_shownFields;
    bool m_refreshWhenShown = false;
    std::optional<qint64> m_clickedId;
    QSqlRecord m_clickedRecord;
};
