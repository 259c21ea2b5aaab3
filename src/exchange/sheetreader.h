#pragma once

#include "exchange/progress.h"
#include "exchange/sheetcells.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Reading the first sheet of a spreadsheet file (.xlsx, .ods, .csv) through liborcus, in the
// spreadsheet module (sheetmodule.h).
namespace exchange {

// Every row of the file's first sheet, from its first row; a CSV file's cells are all
// text, exactly as written. Returns nothing and sets `error` (Chinese, for the user) when
// the file cannot be read or is refused: larger than a spreadsheet may be (a zip file's
// parts are checked before they are read, see zippackage.h), more rows than a spreadsheet
// has, a CSV file in neither UTF-8 nor GB18030, the spreadsheet module missing. Returns
// nothing with `error` empty when `progress` cancelled.
std::optional<QList<SheetRow>> readSheet(const QString &path, QString *error, const RowProgress &progress = {});

// The day a spreadsheet serial number stands for (days since 1899-12-30, the fraction being
// the time of day).
QDate dateOfSerial(double serial);

} // namespace exchange
