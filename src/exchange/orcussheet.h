#pragma once

#include "exchange/sheetmodule.h"

// Reading a spreadsheet file's first sheet with liborcus, behind libzip's checks of a zip
// file (zippackage.h); part of the spreadsheet module.
namespace exchange {

// As SheetModule::read.
std::optional<QList<SheetRow>> parseSheet(SheetFormat format, QByteArray bytes, QString *error,
                                          const RowProgress &progress);

} // namespace exchange
