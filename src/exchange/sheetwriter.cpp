#include "exchange/sheetwriter.h"

#include "data/files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace exchange {

namespace {

// Rows between two progress reports.
constexpr int ProgressEvery = 256;

// A temporary file in the target's folder that replaces the target on commit(); removed
// unless committed.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target) :
        m_target(QFileInfo(target).absoluteFilePath()),
        m_temp(QFileInfo(m_target).absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(QFileInfo(target).fileName())))
    {
    }

    bool create(QString *reason)
    {
        if (QFileInfo(m_target).isDir()) {
            *reason = QStringLiteral("已有同名的文件夹。");
            return false;
        }
        if (!m_temp.open()) {
            *reason = files::failureOf(m_temp);
            return false;
        }
        m_temp.close();
        return true;
    }

    QString path() const { return m_temp.fileName(); }

    bool commit(QString *reason)
    {
        // The temporary file is private to its owner; the export gets the target's
        // permissions, or those of a new document.
        const QFileDevice::Permissions permissions = QFileInfo::exists(m_target)
            ? QFile::permissions(m_target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QFile::setPermissions(path(), permissions);
        // rename() replaces the target in one step; QFile::rename would refuse an existing one.
        if (std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(m_target).constData()) != 0) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_temp.setAutoRemove(false);
        return true;
    }

private:
    QString m_target;
    QTemporaryFile m_temp;
};

bool isIsoDate(const QString &text, QDate *date)
{
    if (text.size() != 10)
        return false;
    *date = QDate::fromString(text, Qt::ISODate);
    // Spreadsheet dates start in 1900.
    return date->isValid() && date->year() >= 1900;
}

bool isPlainNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && QString::number(*value, 'f', QLocale::FloatingPointShortest) == text;
}

class XlsxSheet
{
public:
    XlsxSheet(const QString &path, const QList<Column> &columns) : m_columns(columns)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            return;
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_text = workbook_add_format(m_book);
        format_set_num_format(m_text, "@");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
    }

    // A workbook given up (cancelled, failed) is freed without writing anything; the
    // library leaves the sheet's row file open then.
    ~XlsxSheet()
    {
        if (!m_book)
            return;
        if (m_sheet && m_sheet->optimize_tmpfile) {
            std::fclose(m_sheet->optimize_tmpfile);
            m_sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(m_book);
    }

    bool isOpen(QString *reason) const
    {
        if (!m_sheet)
            *reason = QStringLiteral("无法创建 Excel 文件。");
        return m_sheet;
    }

    bool writeHeader(QString *reason)
    {
        for (int c = 0; c < m_columns.size(); ++c) {
            const Column &column = m_columns.at(c);
            lxw_format *format = column.kind == CellKind::Date ? m_date : column.kind == CellKind::Text ? m_text : nullptr;
            if (!check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), column.width, format), 0, c, reason)
                || !check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), column.caption.toUtf8().constData(), m_bold),
                          0, c, reason))
                return false;
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        return true;
    }

    bool writeRow(lxw_row_t row, const QStringList &cells, QString *reason)
    {
        for (int c = 0; c < m_columns.size(); ++c) {
            const QString text = cells.value(c);
            if (text.isEmpty())
                continue;
            QDate date;
            double number = 0;
            lxw_error error;
            if (m_columns.at(c).kind == CellKind::Date && isIsoDate(text, &date)) {
                lxw_datetime value{date.year(), date.month(), date.day(), 0, 0, 0};
                error = worksheet_write_datetime(m_sheet, row, lxw_col_t(c), &value, m_date);
            } else if (m_columns.at(c).kind == CellKind::Number && isPlainNumber(text, &number)) {
                error = worksheet_write_number(m_sheet, row, lxw_col_t(c), number, nullptr);
            } else {
                error = worksheet_write_string(m_sheet, row, lxw_col_t(c), text.toUtf8().constData(), m_text);
            }
            if (!check(error, row, c, reason))
                return false;
        }
        return true;
    }

    bool close(QString *reason)
    {
        const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        return check(error, -1, -1, reason);
    }

private:
    static bool check(lxw_error error, qint64 row, int column, QString *reason)
    {
        if (error == LXW_NO_ERROR)
            return true;
        QString where;
        if (row >= 0)
            where = QStringLiteral("第 %1 行第 %2 列：").arg(row + 1).arg(column + 1);
        switch (error) {
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            *reason = where + QStringLiteral("文字超过了 Excel 单元格能容纳的 32767 个字符。");
            break;
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
            *reason = where + QStringLiteral("超过了 Excel 工作表的行数或列数上限。");
            break;
        default:
            *reason = where + QString::fromUtf8(lxw_strerror(error));
        }
        return false;
    }

    QList<Column> m_columns;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_text = nullptr;
    lxw_format *m_date = nullptr;
};

class CsvSheet
{
public:
    explicit CsvSheet(const QString &path) : m_file(path) {}

    bool open(QString *reason)
    {
        // Unbuffered: the rows are gathered here, and a write the disk takes only in part
        // is seen where it happens.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *reason = files::failureOf(m_file);
            return false;
        }
        m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
        return true;
    }

    bool writeRow(const QStringList &cells, QString *reason)
    {
        m_buffer += csvLine(cells).toUtf8();
        m_buffer += "\r\n";
        return m_buffer.size() < (1 << 16) || flush(reason);
    }

    bool close(QString *reason)
    {
        if (!flush(reason))
            return false;
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) {
            *reason = files::failureOf(m_file);
            return false;
        }
        return true;
    }

private:
    bool flush(QString *reason)
    {
        if (!files::writeAll(m_file, m_buffer, reason))
            return false;
        m_buffer.clear();
        return true;
    }

    QFile m_file;
    QByteArray m_buffer;
};

} // namespace

QString csvCell(const QString &text)
{
    // A plain number ("-3.25") is no formula: a spreadsheet shows it as the number it is.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+(\.\d+)?$)"));
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !formulaStarts.contains(text.front()) || number.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

QString csvLine(const QStringList &cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString &text : cells) {
        const QString cell = csvCell(text);
        const bool quoted = cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"'))
                            || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))
                            || (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
        if (!quoted) {
            fields << cell;
            continue;
        }
        QString escaped = cell;
        escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
        fields << QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    return fields.join(QLatin1Char(','));
}

WriteResult writeSheet(Format format, const QString &path, const QList<Column> &columns, const NextRow &next,
                       const RowProgress &progress)
{
    WriteResult result;
    ReplacingFile target(path);
    if (!target.create(&result.reason))
        return result;

    QStringList captions;
    for (const Column &column : columns)
        captions << column.caption;
    std::unique_ptr<XlsxSheet> xlsx;
    std::unique_ptr<CsvSheet> csv;
    if (format == Format::Xlsx) {
        xlsx = std::make_unique<XlsxSheet>(target.path(), columns);
        if (!xlsx->isOpen(&result.reason) || !xlsx->writeHeader(&result.reason))
            return result;
    } else {
        csv = std::make_unique<CsvSheet>(target.path());
        if (!csv->open(&result.reason) || !csv->writeRow(captions, &result.reason))
            return result;
    }

    QStringList cells;
    while (next(cells)) {
        const bool written = xlsx ? xlsx->writeRow(lxw_row_t(result.rows + 1), cells, &result.reason)
                                  : csv->writeRow(cells, &result.reason);
        if (!written)
            return result;
        ++result.rows;
        if (progress && result.rows % ProgressEvery == 0 && !progress(result.rows)) {
            result.outcome = WriteResult::Cancelled;
            return result;
        }
    }
    if (progress && !progress(result.rows)) {
        result.outcome = WriteResult::Cancelled;
        return result;
    }
    if (!(xlsx ? xlsx->close(&result.reason) : csv->close(&result.reason)) || !target.commit(&result.reason))
        return result;
    result.outcome = WriteResult::Written;
    return result;
}

} // namespace exchange
