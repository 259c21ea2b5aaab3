#include "data/query.h"

#include "data/dialect.h"
#include "data/schema.h"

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
    if (!operators.contains(op))
        return {};
    // The field name goes into the SQL text, so it must be one of the table's.
    if (!schema::hasField(table, row.field))
        return {Problem::UnknownField, {}};
    const QString value = row.value.trimmed();
    if (op == QLatin1String("like"))
        return {Problem::None, Statement(dialect::contains(asShown(row.field)), {value})};
    return {Problem::None, Statement(asShown(row.field) + QLatin1Char(' ') + asShown(row.op) + QStringLiteral(" ?"), {value})};
}

Query combine(const QString &head, const Condition &first, const Condition &second, Connector connector)
{
    if (first.problem != Problem::None)
        return {first.problem, {}};
    if (second.problem != Problem::None)
        return {second.problem, {}};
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

} // namespace query
