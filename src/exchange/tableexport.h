#pragma once

#include "data/statement.h"
#include "exchange/sheetwriter.h"

class QWidget;
class RecordGrid;

namespace reports {
struct ReportDefinition;
class RowSet;
} // namespace reports

// Grids and reports to .xlsx and .csv: every row, captions = field names, the hidden id left out.
namespace exchange {

// More rows than this are written with a progress window and a cancel button.
constexpr qint64 ProgressFromRows = 10000;

// How a field's values go to .xlsx: the fields entered with a date picker as dates, the
// counts and amounts as numbers, everything else as text.
CellKind kindOf(const QString &field);

// Every row of `statement`, the columns named by the captions of `columns`, to `path`.
// Throws DbError (no file is left then).
WriteResult writeStatement(Format format, const QString &path, const Statement &statement,
                           const QList<Column> &columns, const RowProgress &progress = {});

// A report's columns: its detail band's bound boxes, left to right, sized like the boxes.
QList<Column> reportColumns(const reports::ReportDefinition &definition);
WriteResult writeReport(Format format, const QString &path, const reports::ReportDefinition &definition,
                        const reports::RowSet &rows, const RowProgress &progress = {});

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
// The user's export of a report's rows to .xlsx from its preview window. Failures are told
// in a message; returns the line for the window's status bar ("" when nothing was chosen).
QString exportReport(QWidget *parent, const reports::ReportDefinition &definition, const reports::RowSet &rows);

} // namespace exchange
