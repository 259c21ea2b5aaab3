#pragma once

#include "engine/connection.h"
#include "engine/statement.h"

#include <QDate>
#include <QString>
#include <QVariant>

// The forms of the few constructs that differ between the two engines. Screens build their
// statements from these and never learn which engine runs.
namespace dialect {

// "field contains the bound value anywhere"; the value is bound as one '?'.
QString contains(const QString &field);

// The statement (a select of whole rows of one table) with the rows in the order a file
// gives them: a file reads a table, and ties of an ORDER BY, in the order the rows were
// added; a server, which promises no order, is asked for that order by the key.
Statement ordered(Statement statement);

// Every row from the bound row number on (counted from 0), after a statement's ORDER BY.
QString fromRow();

// "field holds a number (digits and a decimal point, blanks around allowed) whose value,
// read as far as it is a number, is below `limit`". Text such as "优" never is.
QString numberBelow(const QString &field, int limit);

// The amount in `field` as a whole number of fen when it is plain decimal text (1 to 9
// digits, then at most two decimals: "250.5", "7000.00"), else NULL: what money::read gives
// for such a text, computed by the engine without floating point. Nine digits keep a sum of
// such amounts within 64 bits up to 92 million rows.
QString plainFen(const QString &field);
QString plainFen(const QString &field, db::Engine engine);
// The field's text, a missing value as an empty text: how a list groups and sorts it.
QString orEmpty(const QString &field);

// Column definitions of the schema: the hidden key, and a text field. Texts compare and
// sort by their bytes on both engines, so the server gives the same order as a file. A key is
// never given twice, not even after its row was deleted.
QString keyColumn(db::Engine engine);
// The key of the tables as the schema's first versions made them: a file gave the highest
// deleted key again. Only the steps that made those versions use it.
QString reusableKeyColumn(db::Engine engine);
QString textColumn(const QString &field, db::Engine engine);

// Dates are stored as ISO text (yyyy-MM-dd) so that they sort and compare as dates.
QVariant dateValue(const QDate &date);
QDate dateFromValue(const QVariant &value);

// Text of a stored value as shown in boxes and reports: dates as yyyy-MM-dd, NULL as "".
QString displayText(const QVariant &value);

} // namespace dialect
