#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The zip files spreadsheets are (.xlsx, .ods), checked before liborcus reads them: its zip
// reader believes the sizes a file's headers declare, allocates them, and knows no zip64.
namespace exchange {

// What a spreadsheet's parts may hold once inflated, all together: far above the XML of
// 1,048,576 rows of this program's columns.
inline constexpr qint64 MaxInflatedBytes = qint64(256) << 20;
// How many parts a spreadsheet may have.
inline constexpr qint64 MaxParts = 10000;

// The zip file `bytes` as liborcus may read it: every part inflated in small blocks and
// counted against what its headers declare and against MaxInflatedBytes, the whole
// written again with plain headers, and parts that the package's relationships name by an
// absolute path ("/xl/worksheets/sheet1.xml", as openpyxl writes them) named relative to
// their source, the only form liborcus finds. nullopt with `error` set (Chinese, for the
// user) when the file is refused.
std::optional<QByteArray> checkedPackage(const QByteArray &bytes, QString *error);

} // namespace exchange
