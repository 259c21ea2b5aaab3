#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// A statement is a value: SQL text with '?' placeholders plus the values bound to them.
// Typed input only ever travels in `values`, never in `sql`. Follow a '?' by a blank, a
// comma or a parenthesis, never by a letter: Qt's driver would read "?and" as one name.
struct Statement
{
    QString sql;
    QVariantList values;

    Statement() = default;
    Statement(QString text, QVariantList bound = {}) : sql(std::move(text)), values(std::move(bound)) {}

    bool isEmpty() const { return sql.isEmpty(); }
    // Appends a piece of SQL text and the values of its placeholders.
    Statement &append(const QString &piece, const QVariantList &bound = {});
    Statement &append(const Statement &other) { return append(other.sql, other.values); }

    friend bool operator==(const Statement &a, const Statement &b)
    {
        return a.sql == b.sql && a.values == b.values;
    }
};

// Readable form for test failure messages and error reports.
QString describe(const Statement &statement);
