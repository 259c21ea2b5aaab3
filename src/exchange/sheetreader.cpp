/*
 * Reads a spreadsheet file into rows. readSheet picks the format from the suffix, refuses
 * oversized files, then loads the sheet module and hands it the whole file's bytes. Cell::display
 * and dateOfSerial turn read values into text and dates.
 */
#include "exchange/sheetreader.h"

#include "engine/files.h"
#include "engine/modules.h"
#include "exchange/sheetmodule.h"
#include "exchange/zippackage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace exchange {

QString Cell::display() const
{
    switch (kind) {
    case Empty:
        return {};
    case Text:
        return text;
    case Number:
        // As a spreadsheet shows it: 15 significant digits (0.1 + 0.2 reads 0.3), never an exponent.
        return QString::number(QString::number(number, 'g', 15).toDouble(), 'f', QLocale::FloatingPointShortest);
    case Date:
        return date.toString(Qt::ISODate);
    case Bool:
        // Bool keeps its value in `number`, so any nonzero value reads TRUE.
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

QDate dateOfSerial(double serial)
{
    // Serial days count from 1899-12-30, and floor drops the time of day: 1.75 gives 1899-12-31,
    // and -0.5 gives 1899-12-29.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}

namespace {

QString megabytes(qint64 bytes)
{
    // Rounds up to whole MiB: 1 byte gives 1, 1048577 bytes give 2, and 0 gives 0.
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

std::optional<QList<SheetRow>> readSheet(const QString &path, QString *error, const RowProgress &progress)
{
    error->clear();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const SheetFormat format = suffix == QLatin1String("xlsx") ? SheetFormat::Xlsx
                               : suffix == QLatin1String("ods") ? SheetFormat::Ods
                                                                : SheetFormat::Csv;
    // Every suffix but xlsx and ods falls to Csv above, so this check lets only a csv suffix
    // through, and lowercasing lets .CSV through too.
    if (format == SheetFormat::Csv && suffix != QLatin1String("csv")) {
        *error = QStringLiteral("只能读取 .xlsx、.ods 或 .csv 文件。");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：") + files::failureOf(file);
        return std::nullopt;
    }
    // This check runs before the module loads, so an oversized file is refused without loading the
    // libraries.
    if (file.size() > MaxInflatedBytes) {
        *error = QStringLiteral("文件有 %1 MB，可以导入的表格文件最多 %2 MB。")
                     .arg(megabytes(file.size()), megabytes(MaxInflatedBytes));
        return std::nullopt;
    }
    const SheetModule *module = modules::load<SheetModule>(error);
    if (!module)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("无法读取文件：") + files::failureOf(file);
        return std::nullopt;
    }
    file.close();
    return module->read(format, std::move(bytes), error, progress);
}

} // namespace exchange
