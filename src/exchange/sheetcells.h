#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The values a spreadsheet's rows are made of, read (a cell) and written (a column's kind),
// as the program and the spreadsheet module both see them (sheetmodule.h).
namespace exchange {

struct Cell
{
    enum Kind { Empty, Text, Number, Date, Bool };

    Kind kind = Empty;
    QString text;      // Text
    double number = 0; // Number, Bool (0 or 1); Date: the serial day, for a date read as a number
    QDate date;        // Date

    // The cell as text: dates yyyy-MM-dd, numbers to 15 significant digits without an exponent.
    QString display() const;
    bool isBlank() const { return kind == Empty || (kind == Text && text.trimmed().isEmpty()); }
};

using SheetRow = QList<Cell>;

// How the values of a column are written to .xlsx; a .csv file holds the texts.
enum class CellKind {
    Text,   // as text, always ("0031" keeps its zero)
    Date,   // a yyyy-MM-dd text as a date shown yyyy-mm-dd; any other text as text
    Number, // a text that is a number in its shortest form as a number; any other as text
};

struct Column
{
    QString caption;
    CellKind kind = CellKind::Text;
    double width = 10; // in characters of the default font, as spreadsheets count widths
};

} // namespace exchange
