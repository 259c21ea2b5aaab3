#pragma once

#include "exchange/sheetwriter.h"

class QWidget;

// A report's rows as a spreadsheet: the columns and rows it prints, written through the
// steps every export takes (exchange/tableexport.h).
namespace reports {

struct ReportDefinition;
class RowSet;

// A report's columns: its detail band's bound boxes, left to right, sized like the boxes.
QList<exchange::Column> reportColumns(const ReportDefinition &definition);
exchange::WriteResult writeReport(exchange::Format format, const QString &path, const ReportDefinition &definition,
                                  const RowSet &rows, const exchange::RowProgress &progress = {});

// The user's export of a report's rows to .xlsx from its preview window. Failures are told
// in a message; returns the line for the window's status bar ("" when nothing was chosen).
QString exportReport(QWidget *parent, const ReportDefinition &definition, const RowSet &rows);

} // namespace reports
