#pragma once

#include "exchange/progress.h"
#include "exchange/sheetcells.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The spreadsheet libraries (liborcus with libzip's checks, libxlsxwriter) in a module of
// their own, which the program loads when a spreadsheet is first read or an .xlsx file first
// written (see engine/modules.h).
namespace exchange {

// The formats a spreadsheet file is read in.
enum class SheetFormat { Xlsx, Ods, Csv };

// An .xlsx workbook being written row by row, one row held at a time.
class XlsxWriter
{
public:
    virtual ~XlsxWriter() = default;
    // The captions in the first row, bold and frozen, and the columns' widths and formats.
    virtual bool writeHeader(QString *reason) = 0;
    // `row` counts from 0, the captions' row.
    virtual bool writeRow(qint64 row, const QStringList &cells, QString *reason) = 0;
    // Writes the file; false with `reason` when it cannot.
    virtual bool close(QString *reason) = 0;
};

class SheetModule
{
public:
    static constexpr char File[] = "libmorvane_sheets.so";
    static constexpr int Version = 1;
    static QString purpose() { return QStringLiteral("读写表格文件"); }

    // The rows of the first sheet of a file's `bytes`, as readSheet() gives them: nothing,
    // with `error` set (ending in "。"), when they are refused; nothing with `error` empty when
    // `progress` cancelled.
    virtual std::optional<QList<SheetRow>> read(SheetFormat format, QByteArray bytes, QString *error,
                                                const RowProgress &progress) const = 0;
    // A workbook written to `path` with `columns`; nullptr with `reason` when it cannot be made.
    virtual std::unique_ptr<XlsxWriter> createXlsx(const QString &path, const QList<Column> &columns,
                                                   QString *reason) const = 0;

protected:
    ~SheetModule() = default;
};

} // namespace exchange
