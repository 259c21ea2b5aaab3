#pragma once

#include "exchange/progress.h"
#include "exchange/sheetcells.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Writing rows of texts to a spreadsheet file: .xlsx through libxlsxwriter in the spreadsheet
// module (constant-memory mode: one row held at a time), .csv as UTF-8 with a byte-order mark and RFC 4180 quoting,
// no cell read as a formula.
// The file is written beside the target under a temporary name and takes the target's
// name only when complete, so a cancelled or failed export leaves any existing file as it was.
namespace exchange {

enum class Format { Xlsx, Csv };

// Fills `cells` with the next row's texts, one per column; false after the last row. May
// throw (e.g. DbError): the writer then removes what it wrote and lets the error through.
using NextRow = std::function<bool(QStringList &cells)>;

struct WriteResult
{
    enum Outcome { Written, Cancelled, Failed };
    Outcome outcome = Failed;
    qint64 rows = 0;
    QString reason; // why it failed, for the user
};

// Captions in the first row (bold and frozen in .xlsx), then every row `next` gives.
WriteResult writeSheet(Format format, const QString &path, const QList<Column> &columns, const NextRow &next,
                       const RowProgress &progress = {});

// A cell's text as a CSV file holds it: a text a spreadsheet would take for a formula (it
// begins with = + - @, a tab or a carriage return, and is no plain number) gets a leading
// apostrophe, so that it opens as the text it is; every other text as it is ("0951-1234567").
QString csvCell(const QString &text);
// The CSV form of one row, without its line end: each cell as csvCell gives it; fields
// holding a comma, a quote, a line break or leading/trailing blanks in quotes, quotes doubled.
QString csvLine(const QStringList &cells);

} // namespace exchange
