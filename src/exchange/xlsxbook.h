#pragma once

#include "exchange/sheetmodule.h"

#include <xlsxwriter.h>

// Writing .xlsx files with libxlsxwriter; part of the spreadsheet module.
namespace exchange {

// A workbook in libxlsxwriter's constant-memory mode: one row held at a time.
class XlsxBook : public XlsxWriter
{
public:
    XlsxBook(const QString &path, const QList<Column> &columns);
    // A workbook given up (cancelled, failed) is freed without writing anything.
    ~XlsxBook() override;

    // False with `reason` when the workbook could not be made.
    bool isOpen(QString *reason) const;

    bool writeHeader(QString *reason) override;
    bool writeRow(qint64 row, const QStringList &cells, QString *reason) override;
    bool close(QString *reason) override;

private:
    QList<Column> m_columns;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_text = nullptr;
    lxw_format *m_date = nullptr;
};

} // namespace exchange
