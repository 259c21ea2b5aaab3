/*
 * Wraps a QTableView around a PagedQueryModel it owns. setRecordSource only stores the statement;
 * refresh runs it, clearing the remembered click first and reapplying column hiding and widths
 * even when the load throws. Cell clicks, row-header clicks, Space and Enter all go through
 * chooseClickedRow, which keeps the row's id and record before emitting rowClicked. Accessors that
 * take a row index fetch model rows as needed, and rowCount fetches them all. A process-wide hook
 * runs at the end of each constructor.
 */
#include "ui/recordgrid.h"

#include "engine/dberror.h"
#include "engine/dialect.h"
#include "engine/schema.h"
#include "ui/pagedquerymodel.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

namespace {

// A function-local static, so the hook exists before any grid is built or any setter runs,
// whatever the order of static initialisation.
std::function<void(RecordGrid *)> &gridExtension()
{
    static std::function<void(RecordGrid *)> extension;
    return extension;
}

} // namespace

void RecordGrid::setExtension(std::function<void(RecordGrid *)> extension)
{
    gridExtension() = std::move(extension);
}

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent), m_model(new PagedQueryModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    // Tab moves on to the next control, as in every other box; the arrow keys move in the grid.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(22);
    // A narrow row marker, so that columns sized to fill the grid fit beside it.
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(8); // the given widths, however narrow
    // A click on empty space gives an invalid index and chooses nothing.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            chooseClickedRow(index.row());
    });
    // The row marker at the left is part of the row, as in the cells.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, &RecordGrid::chooseClickedRow);
    // Reported later: a failed read can happen while the grid paints.
    connect(m_model, &PagedQueryModel::readFailed, this,
            [](const QString &text) { ui::reportDbError(DbError(text)); }, Qt::QueuedConnection);
    // Last, so the hook sees a grid with its model, settings and connections in place.
    if (gridExtension())
        gridExtension()(this);
}

void RecordGrid::chooseClickedRow(int row)
{
    // Rows out of range, such as -1 when there is no current row, are ignored and emit nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    selectRow(row);
    m_clickedId = currentId();
    // The record is kept only when the row has a non-null id; without one, both stay empty, so
    // later guards see no click.
    m_clickedRecord = m_clickedId ? currentRecord() : QSqlRecord();
    emit rowClicked();
}

void RecordGrid::setRecordSource(const Statement &statement)
{
    m_source = statement;
}

void RecordGrid::refresh()
{
    // The click belongs to the old rows; clearing it first means a failed load leaves no stale
    // choice behind.
    m_clickedId.reset();
    m_clickedRecord = QSqlRecord();
    try {
        m_model->load(m_source);
    } catch (...) {
        // Columns are reapplied before the rethrow, so hiding and widths match whatever the model
        // now holds.
        applyColumnSettings();
        throw;
    }
    applyColumnSettings();
}

void RecordGrid::load(const Statement &statement)
{
    setRecordSource(statement);
    refresh();
}

bool RecordGrid::showRows(const Statement &statement)
{
    try {
        load(statement);
        return true;
    } catch (const DbError &error) {
        // Only DbError is caught; any other exception still propagates.
        ui::reportDbError(error);
        return false;
    }
}

void RecordGrid::refreshWhenShown()
{
    m_refreshWhenShown = true;
}

void RecordGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // exchange clears the flag before the load, so a later show does not read again and a failed
    // load is not retried on every show.
    if (std::exchange(m_refreshWhenShown, false))
        showRows(m_source);
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad modifier is dropped, so the keypad Enter counts as Return does.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // With no current row, currentRow is -1 and nothing is chosen, but the key is still
        // consumed.
        chooseClickedRow(currentRow());
        event->accept();
        return;
    }
    // Some window systems turn the menu key into a context-menu event themselves; then this
    // key never arrives here.
    if ((key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) || (key == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
        openContextMenu(event->modifiers());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RecordGrid::openContextMenu(Qt::KeyboardModifiers modifiers)
{
    // Beside the current cell, or at the grid's top left corner without one.
    QPoint spot(4, 4);
    if (currentIndex().isValid()) {
        // Scrolled into view first, so visualRect gives a point inside the viewport.
        scrollTo(currentIndex());
        spot = visualRect(currentIndex()).center();
    }
    // visualRect is in viewport coordinates; the event takes the grid's own and the global point
    // made from them.
    const QPoint position = viewport()->mapTo(this, spot);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, position, mapToGlobal(position), modifiers);
    // Sent synchronously with the keyboard reason, so it reaches the same context-menu handling as
    // a mouse request.
    QCoreApplication::sendEvent(this, &menu);
}

QModelIndex RecordGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+End goes to the last row of the result, not of the rows fetched so far.
    if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier))
        m_model->fetchAll();
    return QTableView::moveCursor(cursorAction, modifiers);
}

int RecordGrid::rowCount() const
{
    // This can run the whole query to its end, reading every row of a large result.
    m_model->fetchAll();
    return m_model->rowCount();
}

QStringList RecordGrid::fieldNames() const
{
    QStringList names;
    for (const QString &field : m_model->fieldNames()) {
        if (isShownField(field))
            names << field;
    }
    return names;
}

bool RecordGrid::hasCurrentRow() const
{
    return currentRow() >= 0;
}

int RecordGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void RecordGrid::setCurrentRow(int row)
{
    // fetchUpTo(row + 1) loads rows 0..row, so row 250 means at least 251 rows; a row past the
    // fetched pages can then be selected, and the range check refuses negatives.
    m_model->fetchUpTo(row + 1);
    if (row >= 0 && row < m_model->rowCount())
        selectRow(row);
}

QSqlRecord RecordGrid::currentRecord() const
{
    return m_model->record(currentRow());
}

QString RecordGrid::currentText(const QString &field) const
{
    return dialect::displayText(currentRecord().value(field));
}

std::optional<qint64> RecordGrid::currentId() const
{
    const QSqlRecord record = currentRecord();
    // A missing id column and a NULL id both give nullopt, so a source without ids reports no
    // current id.
    if (record.indexOf(schema::IdField) < 0 || record.value(schema::IdField).isNull())
        return std::nullopt;
    return record.value(schema::IdField).toLongLong();
}

QSqlRecord RecordGrid::record(int row) const
{
    // Fetches through `row` first, as setCurrentRow does, so rows not yet paged in can be read.
    m_model->fetchUpTo(row + 1);
    return m_model->record(row);
}

void RecordGrid::setColumnWidthsTwips(const QList<int> &widths)
{
    m_widthsTwips = widths;
    applyColumnSettings();
}

void RecordGrid::setShownFields(const QStringList &fields)
{
    m_shownFields = fields;
    applyColumnSettings();
}

bool RecordGrid::isShownField(const QString &field) const
{
    // id is always hidden, even when it is listed; an empty list shows every other field.
    return field != schema::IdField && (m_shownFields.isEmpty() || m_shownFields.contains(field));
}

void RecordGrid::applyColumnSettings()
{
    const QStringList fields = m_model->fieldNames();
    int visible = 0;
    // Widths go to visible columns in order: with fields id, name, class and widths [1440, 720],
    // name gets 1440 twips and class 720. Visible columns beyond the list keep their current
    // width.
    for (int column = 0; column < fields.size(); ++column) {
        const bool hidden = !isShownField(fields.at(column));
        setColumnHidden(column, hidden);
        if (!hidden && visible < m_widthsTwips.size())
            setColumnWidth(column, twips(m_widthsTwips.at(visible)));
        if (!hidden)
            ++visible;
    }
}
