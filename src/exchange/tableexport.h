#pragma once

#include "engine/statement.h"
#include "exchange/sheetwriter.h"

class QWidget;
class RecordGrid;

// Rows to .xlsx and .csv files the user chooses: every row, captions = field names, the
// hidden id left out. The grids' export commands are here; a report's rows go through the
// same steps (reports/reportexport.h).
namespace exchange {

// How a field's values go to .xlsx: the fields entered with a date picker as dates, the
// counts and amounts as numbers, everything else as text.
CellKind kindOf(const QString &field);
// The column of `field` as wide as `pixels` on screen.
Column columnOf(const QString &field, int pixels);

// Every row of `statement`, the columns named by the captions of `columns`, to `path`.
// Throws DbError (no file is left then).
WriteResult writeStatement(Format format, const QString &path, const Statement &statement,
                           const QList<Column> &columns, const RowProgress &progress = {});

// The grid's columns as shown (the hidden id and the fields not shown left out), sized
// like the grid's.
QList<Column> gridColumns(const RecordGrid &grid);

// The context-menu commands "导出为 Excel 文件…" and "导出为 CSV 文件…" of a grid.
void addExportCommands(RecordGrid *grid);
// Every grid made from now on gets them.
void installGridCommands();

// The user's export of a grid: asks for the file, writes every row of the grid's record
// source (with progress when long), says how it went.
void exportGrid(RecordGrid *grid, Format format);

// The steps of an export, for whatever rows are exported:
// the file the user chooses to write in `format`, `suggestedName` offered; "" when none.
QString chooseExportFile(QWidget *parent, Format format, const QString &suggestedName);
// Writes the chosen file `path` with `write`, with a progress window when there are more
// than ui::ProgressFromRows rows; the user is told of a database error or a file that cannot
// be written. Returns the outcome.
WriteResult exportTo(QWidget *parent, const QString &path, qint64 rowCount,
                     const std::function<WriteResult(const RowProgress &)> &write);

} // namespace exchange
