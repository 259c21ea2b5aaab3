#pragma once

#include "data/statement.h"

class QWidget;

namespace reports {

class CommandRecordset;
struct ReportDefinition;

// The print step of every statistics screen: closes and reopens the report's command
// recordset with `statement`, then shows the report of its rows modally. False when the
// database refused the statement; the user has then been told why and nothing is shown.
bool printSelection(CommandRecordset &recordset, const Statement &statement, const ReportDefinition &report,
                    QWidget *parent);

} // namespace reports
