/*
 * Writes an export to a temporary file beside the target and renames it over the target only once
 * every row is written. writeSheet makes the ReplacingFile and hands its path to a writer: an
 * XlsxWriter from the spreadsheet module, or a CsvSheet. It then pulls rows from `next` until that
 * returns false, reports progress, closes the writer and commits. An early return or an exception
 * destroys the writer and then the ReplacingFile, whose QTemporaryFile removes the uncommitted
 * file. csvCell and csvLine give the CSV text of a row.
 */
#include "exchange/sheetwriter.h"

#include "engine/files.h"
#include "engine/modules.h"
#include "exchange/sheetmodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace exchange {

namespace {

// Rows between two progress reports.
constexpr int ProgressEvery = 256;

// A temporary file in the target's folder that replaces the target on commit(); removed
// unless committed.
class ReplacingFile
{
public:
    // The template names a hidden file such as ".name.xlsx.XXXXXX.part" in the target's own
    // folder, so the later rename stays within one file system; QTemporaryFile fills in the X's
    // when it is opened.
    explicit ReplacingFile(const QString &target) :
        m_target(QFileInfo(target).absoluteFilePath()),
        m_temp(QFileInfo(m_target).absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(QFileInfo(target).fileName())))
    {
    }

    bool create(QString *reason)
    {
        // This is checked first because renaming a file over a folder fails, and that failure
        // would otherwise come only at the end, after every row was written.
        if (QFileInfo(m_target).isDir()) {
            *reason = QStringLiteral("已有同名的文件夹。");
            return false;
        }
        if (!m_temp.open()) {
            *reason = files::failureOf(m_temp);
            return false;
        }
        // Opening creates the file under its unique name. It is closed again so that the writer
        // can open the path itself, and it stays on disk until commit or destruction.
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
        // From here the file bears the target's name and must outlive this object, so auto-remove
        // is turned off.
        m_temp.setAutoRemove(false);
        return true;
    }

private:
    QString m_target;
    QTemporaryFile m_temp;
};

// Gathers a CSV file's bytes and writes them in chunks. Call open first, then writeRow for each
// row (the caption row first), then close.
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
        // The UTF-8 byte-order mark starts the buffer, so it reaches the file with the first
        // flush, ahead of the caption row.
        m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
        return true;
    }

    bool writeRow(const QStringList &cells, QString *reason)
    {
        m_buffer += csvLine(cells).toUtf8();
        m_buffer += "\r\n";
        // A row only appends until the buffer holds 65536 bytes or more; then the whole buffer is
        // written and a failed write returns false.
        return m_buffer.size() < (1 << 16) || flush(reason);
    }

    bool close(QString *reason)
    {
        // What is still buffered is written first. The error check after close catches a failure
        // that is reported only when the file is closed.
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
        // The buffer is cleared only after all of it was written, so a failed flush keeps its
        // bytes.
        m_buffer.clear();
        return true;
    }

    QFile m_file;
    QByteArray m_buffer;
};

} // namespace

// For example, "=SUM(A1)" becomes "'=SUM(A1)", and a lone "-" becomes "'-" since it is no number.
// "-3.25" and "0951-1234567" stay as they are, and an empty text stays empty.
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
        // A field is quoted when it holds a separator, a quote or a line break, or begins or ends
        // with white space a reader could trim. The apostrophe is added before quoting: =x,y
        // becomes "'=x,y", and a "b" becomes "a ""b""".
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

// Each return before the last leaves outcome at Failed, with `reason` set by the step that failed,
// or at Cancelled. In every such case `target` is destroyed uncommitted and its file is removed.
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
    // These are declared after `target`, so on any exit they are destroyed, closing their files,
    // before the temporary file is removed.
    std::unique_ptr<XlsxWriter> xlsx;
    std::unique_ptr<CsvSheet> csv;
    if (format == Format::Xlsx) {
        const SheetModule *module = modules::load<SheetModule>(&result.reason);
        if (module)
            xlsx = module->createXlsx(target.path(), columns, &result.reason);
        if (!xlsx || !xlsx->writeHeader(&result.reason))
            return result;
    } else {
        csv = std::make_unique<CsvSheet>(target.path());
        // The caption row goes through writeRow like any data row, so captions are guarded and
        // quoted the same way.
        if (!csv->open(&result.reason) || !csv->writeRow(captions, &result.reason))
            return result;
    }

    QStringList cells;
    while (next(cells)) {
        // Row 0 holds the captions, so data row n goes to sheet row n; result.rows counts data
        // rows only.
        const bool written = xlsx ? xlsx->writeRow(result.rows + 1, cells, &result.reason)
                                  : csv->writeRow(cells, &result.reason);
        if (!written)
            return result;
        ++result.rows;
        // A report is made every 256 rows. With an empty `progress` none is made at all.
        if (progress && result.rows % ProgressEvery == 0 && !progress(result.rows)) {
            result.outcome = WriteResult::Cancelled;
            return result;
        }
    }
    // A last report carries the full count. Cancelling here still discards the file, because
    // commit has not happened yet.
    if (progress && !progress(result.rows)) {
        result.outcome = WriteResult::Cancelled;
        return result;
    }
    // The writer must be closed before commit, so that the file taking the target's name is
    // complete.
    if (!(xlsx ? xlsx->close(&result.reason) : csv->close(&result.reason)) || !target.commit(&result.reason))
        return result;
    result.outcome = WriteResult::Written;
    return result;
}

} // namespace exchange
