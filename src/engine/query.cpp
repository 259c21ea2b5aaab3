#include "engine/query.h"

#include "engine/dialect.h"
#include "engine/schema.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace query {

namespace {

// Field and operator stand in the SQL as shown, blanks included; a blank the engine would
// not take for one (a full-width or non-breaking space) is written as a plain blank.
QString asShown(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    return shown;
}

} // namespace

Condition condition(const QString &table, const Row &row, const QStringList &operators)
{
    const QString op = row.op.trimmed();
    if (op.isEmpty())
        return {};
    const auto known = std::find_if(operators.cbegin(), operators.cend(), [&op](const QString &offered) {
        return op.compare(offered, Qt::CaseInsensitive) == 0;
    });
    if (known == operators.cend())
        return {Problem::UnknownOperator, {}, op};
    // The field name goes into the SQL text, so it must be one of the table's.
    if (!schema::hasField(table, row.field))
        return {Problem::UnknownField, {}};
    const QString value = row.value.trimmed();
    if (*known == QLatin1String("like")) {
        if (value.isEmpty())
            return {Problem::NoCondition, {}};
        return {Problem::None, Statement(dialect::contains(asShown(row.field)), {value})};
    }
    return {Problem::None, Statement(asShown(row.field) + QLatin1Char(' ') + asShown(row.op) + QStringLiteral(" ?"), {value})};
}

Query combine(const QString &head, const Condition &first, const Condition &second, Connector connector)
{
    if (first.problem != Problem::None)
        return {first.problem, {}, first.op};
    if (second.problem != Problem::None)
        return {second.problem, {}, second.op};
    Statement statement(head);
    if (first.text.isEmpty() && second.text.isEmpty())
        return {Problem::NoCondition, {}};
    if (first.text.isEmpty() || second.text.isEmpty())
        return {Problem::None, statement.append(first.text.isEmpty() ? second.text : first.text)};
    if (connector == Connector::None)
        return {Problem::NoConnector, {}};
    statement.append(first.text);
    // The connector follows the condition directly, except after a placeholder: Qt's SQLite
    // driver renames each '?' to ":fN", and "?and" would become the one name ":f0and".
    if (statement.sql.endsWith(QLatin1Char('?')))
        statement.append(QStringLiteral(" "));
    statement.append(connector == Connector::And ? QStringLiteral("and ") : QStringLiteral("or "));
    return {Problem::None, statement.append(second.text)};
}

Query build(const QString &table, const QString &head, const Row &first, const Row &second, Connector connector,
            const QStringList &operators)
{
    return combine(head, condition(table, first, operators), condition(table, second, operators), connector);
}

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

namespace {

// The day the three texts name, each trimmed and all digits; an invalid date otherwise.
// Years have four digits, as the stored dates are written.
QDate dayOf(const Day &day)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    const QStringList parts{day.year.trimmed(), day.month.trimmed(), day.day.trimmed()};
    for (const QString &part : parts) {
        if (!digits.match(part).hasMatch())
            return {};
    }
    const int year = parts.at(0).toInt();
    if (year < 1000)
        return {};
    return QDate(year, parts.at(1).toInt(), parts.at(2).toInt());
}

} // namespace

RangeQuery dateRange(const QString &head, const QStringList &dateFields, const DateRange &range)
{
    const auto order = [](const QString &first, const QString &last) {
        const double a = leadingNumber(first);
        const double b = leadingNumber(last);
        return b < a ? -1 : (b == a ? 0 : 1);
    };
    const int years = order(range.first.year, range.last.year);
    if (years < 0)
        return {RangeProblem::YearOrder, {}};
    const int months = order(range.first.month, range.last.month);
    if (years == 0 && months < 0)
        return {RangeProblem::MonthOrder, {}};
    if (years == 0 && months == 0 && order(range.first.day, range.last.day) < 0)
        return {RangeProblem::DayOrder, {}};
    for (const QString &text : {range.first.year, range.first.month, range.first.day, range.last.year,
                                range.last.month, range.last.day}) {
        if (text.isEmpty())
            return {RangeProblem::Incomplete, {}};
    }
    // The field name goes into the SQL text, so it must be one of the screen's date fields.
    const QString field = range.field.trimmed();
    if (!dateFields.contains(field))
        return {RangeProblem::UnknownField, {}};
    const QDate first = dayOf(range.first);
    const QDate last = dayOf(range.last);
    if (!first.isValid() || !last.isValid())
        return {RangeProblem::InvalidDate, {}};
    return {RangeProblem::None,
            Statement(head).append(QStringLiteral("%1>=? and %1<= ?").arg(field),
                                   {dialect::dateValue(first), dialect::dateValue(last)})};
}

} // namespace query
