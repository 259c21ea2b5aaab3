/*
 * Implements XlsxWriter with a libxlsxwriter workbook in constant-memory mode, holding one
 * worksheet. The constructor makes the bold, text and date formats. writeHeader sets each column's
 * width and default format, writes the bold captions in row 0 and freezes that row. writeRow then
 * writes each data row, and close writes the file. check turns each libxlsxwriter error into a
 * message for the user.
 */
#include "exchange/xlsxbook.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <utility>

namespace exchange {

namespace {

bool isIsoDate(const QString &text, QDate *date)
{
    // Only the exact 10-character form yyyy-mm-dd counts as a date. Other text in a date column is
    // written as text.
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
    // The round trip keeps a number only when its shortest form equals the text. "3.5" and "-2"
    // become numbers, while "3.50", "007" and "1e3" stay text, so their characters are kept as
    // written.
    return ok && QString::number(*value, 'f', QLocale::FloatingPointShortest) == text;
}

bool check(lxw_error error, qint64 row, int column, QString *reason)
{
    if (error == LXW_NO_ERROR)
        return true;
    QString where;
    // Header errors pass row 0 and show as 第 1 行. close passes -1, so its message names no cell.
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

} // namespace

XlsxBook::XlsxBook(const QString &path, const QList<Column> &columns) : m_columns(columns)
{
    lxw_workbook_options options{};
    // In constant-memory mode a row is written out once a later row is started, so rows must come
    // in ascending order, as writeSheet gives them.
    options.constant_memory = LXW_TRUE;
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // On failure m_sheet stays null, and isOpen reports that.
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

XlsxBook::~XlsxBook()
{
    if (!m_book)
        return;
    // The library leaves the sheet's row file open when a workbook is freed unwritten.
    if (m_sheet && m_sheet->optimize_tmpfile) {
        std::fclose(m_sheet->optimize_tmpfile);
        m_sheet->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(m_book);
}

bool XlsxBook::isOpen(QString *reason) const
{
    if (!m_sheet)
        *reason = QStringLiteral("无法创建 Excel 文件。");
    return m_sheet;
}

bool XlsxBook::writeHeader(QString *reason)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns.at(c);
        // Number columns get no column format. Text and date columns get m_text or m_date as the
        // default for their cells.
        lxw_format *format = column.kind == CellKind::Date ? m_date : column.kind == CellKind::Text ? m_text : nullptr;
        if (!check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), column.width, format), 0, c, reason)
            || !check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), column.caption.toUtf8().constData(), m_bold),
                      0, c, reason))
            return false;
    }
    worksheet_freeze_panes(m_sheet, 1, 0);
    return true;
}

bool XlsxBook::writeRow(qint64 row, const QStringList &cells, QString *reason)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString text = cells.value(c);
        // An empty text leaves the cell blank rather than writing an empty string.
        if (text.isEmpty())
            continue;
        QDate date;
        double number = 0;
        lxw_error error;
        // A date or number column falls back to a text cell when its text does not parse, so
        // nothing is lost. A written date's time of day is always zero.
        if (m_columns.at(c).kind == CellKind::Date && isIsoDate(text, &date)) {
            lxw_datetime value{date.year(), date.month(), date.day(), 0, 0, 0};
            error = worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(c), &value, m_date);
        } else if (m_columns.at(c).kind == CellKind::Number && isPlainNumber(text, &number)) {
            error = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(c), number, nullptr);
        } else {
            error = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(c), text.toUtf8().constData(), m_text);
        }
        if (!check(error, row, c, reason))
            return false;
    }
    return true;
}

bool XlsxBook::close(QString *reason)
{
    // workbook_close writes and frees the workbook. m_book is cleared in the same step, so the
    // destructor does not free it again.
    const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
    return check(error, -1, -1, reason);
}

} // namespace exchange
