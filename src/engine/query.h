#pragma once

#include "engine/statement.h"

#include <QStringList>

// The statements of the query screens: one or two conditions, each from a field, an
// operator and a value, joined by a connector, after a fixed head ("select * from T where ").
namespace query {

// One row of condition boxes, texts as shown.
struct Row
{
    QString field;
    QString op;
    QString value;
};

enum class Connector { None, And, Or };

enum class Problem {
    None,
    UnknownOperator, // a row's operator is not one the screen understands
    UnknownField, // a row gives a condition on a name that is not a field of the table
    NoCondition, // neither row gives a condition, or a "like" row has no value to look for
    NoConnector, // both rows give one and no connector was chosen
};

struct Condition
{
    Problem problem = Problem::None;
    Statement text; // empty: the row gives no condition
    QString op = {}; // with UnknownOperator: the operator, trimmed
};

inline const QStringList EqualsAndLike{QStringLiteral("="), QStringLiteral("like")};

// The condition of one row. A row without an operator gives none; otherwise the operator,
// trimmed, must be one of `operators` (in any case: "LIKE" is "like"), and the field text,
// trimmed, a field of `table`. "=" gives "<field> <op> ?", "like" the containment test of a
// value that is not blank (a blank one would match every row); the field and the operator
// stand as shown, the value is bound trimmed.
Condition condition(const QString &table, const Row &row, const QStringList &operators = EqualsAndLike);

struct Query
{
    Problem problem = Problem::None;
    Statement statement;
    QString op = {}; // with UnknownOperator: the operator refused
};

// head + condition 1 + "and "/"or " + condition 2, or head + the one condition there is.
Query combine(const QString &head, const Condition &first, const Condition &second, Connector connector);

// condition() of both rows, then combine().
Query build(const QString &table, const QString &head, const Row &first, const Row &second, Connector connector,
            const QStringList &operators = EqualsAndLike);

// The date-range query: a date field and the first and last day of the range, each day as
// the year, month and day texts the user chose or typed.
struct Day
{
    QString year;
    QString month;
    QString day;
};

struct DateRange
{
    QString field;
    Day first;
    Day last;
};

enum class RangeProblem {
    None,
    YearOrder, // the last year lies before the first
    MonthOrder, // same year, the last month before the first
    DayOrder, // same year and month, the last day before the first
    Incomplete, // one of the six texts is empty
    UnknownField, // the date field is not one of the screen's date fields
    InvalidDate, // a day that does not exist (2005-2-30) or a text that is no number
};

struct RangeQuery
{
    RangeProblem problem = RangeProblem::None;
    Statement statement;
};

// The numeric value of a text as the order checks read it: its leading number after any
// blanks; an empty or non-numeric text counts as 0.
double leadingNumber(const QString &text);

// The checks in this order: years, months, days (compared by their leading numbers), six
// texts filled, the field (trimmed) one of `dateFields`, both days existing. Then
// head + "<field>>=? and <field><= ?" with both days bound: the range includes both ends.
RangeQuery dateRange(const QString &head, const QStringList &dateFields, const DateRange &range);

} // namespace query
