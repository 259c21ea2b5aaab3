/*
 * Builds a Statement piece by piece, keeping its SQL text and bound values in step, and renders
 * one as its SQL followed by its quoted values.
 */
#include "engine/statement.h"

#include <QStringList>

Statement &Statement::append(const QString &piece, const QVariantList &bound)
{
    sql += piece;
    values += bound;
    return *this;
}

QString describe(const Statement &statement)
{
    QStringList shown;
    for (const QVariant &value : statement.values)
        shown << (value.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + value.toString() + QLatin1Char('\''));
    return statement.sql + QStringLiteral("  [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
}
