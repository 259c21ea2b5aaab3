#pragma once

#include "engine/sql.h"
#include "exchange/progress.h"
#include "exchange/sheetreader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Rows of a spreadsheet into a table, by the rules of the table's entry screen: the same
// required fields, the same duplicate test, dates stored as ISO text, an empty remark as one
// blank. Every row gets a verdict before anything is written. The subject that owns the
// table declares its target beside the table's description (archive/, grades/).
namespace exchange {

struct ImportTarget
{
    QString table;
    QString title;         // of the import window and its messages
    QStringList required;  // what the entry screen requires
    // The entry screen's duplicate test: a stored row with the values of these fields is the
    // same row; `trimmedKey` when the test trims what is typed (the stored values never are).
    QStringList key;
    bool trimmedKey = false;
    QString duplicateText; // verdict of a row the table already has
    // Written for every row, as the entry screen writes them, even when the file has no
    // column for them (a remark: one blank); other fields only from a column of the file.
    QStringList alwaysWritten = {};
};

struct ImportRow
{
    int line = 0;          // the row's number in the sheet (the captions are row 1)
    QList<Cell> cells;     // per recognised column, as the file gives it (what is stored follows from them)
    db::FieldValues keys;  // a ready row's duplicate test: a stored row with these is the same
    QString verdict;       // why the row is skipped; "" when it is ready

    bool ready() const { return verdict.isEmpty(); }
    // The cell of the recognised column `column` as the preview shows it.
    QString text(int column) const { return cells.value(column).display(); }
};

struct ImportPlan
{
    QStringList fields;  // the recognised columns, in the file's order
    QStringList unknown; // captions that are no field of the table, ignored
    QStringList missing; // required fields the file has no column for
    QList<ImportRow> rows; // every row with something in a recognised column

    int readyCount() const;
};

// A date as a spreadsheet gives it: a date cell, a serial day number, or a yyyy-mm-dd or
// yyyy/m/d text. Invalid when it is none of these or the day does not exist.
QDate dateOf(const Cell &cell);

// The verdict of every row of `sheet`, whose first row names the columns; the sheet's
// rows are let go as they are decided. nullopt when `progress` cancelled. Throws DbError.
std::optional<ImportPlan> planImport(const ImportTarget &target, QList<SheetRow> sheet, const RowProgress &progress = {});

struct StoreResult
{
    bool cancelled = false; // by `progress`: nothing was stored
    int stored = 0;
    QList<int> takenMeanwhile; // lines of ready rows a stored row had by then, skipped
};
// Stores the ready rows in one serialisable transaction: all or none. Each is tested again
// by the entry screen's duplicate test as it is stored, so that a row a colleague added
// after the preview is skipped, not stored twice. The import is one entry of the trail, naming
// `fileName`. Throws DbError.
StoreResult storeReady(const ImportTarget &target, const ImportPlan &plan, const QString &fileName,
                       const RowProgress &progress = {});

} // namespace exchange
