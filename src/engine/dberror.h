#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer: it carries the engine's own text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Another connection changed what a serialisable transaction read: the work may simply be
// done again.
class DbConflict : public DbError
{
public:
    using DbError::DbError;
};

// The login lacks the right to the write it asked for; nothing was written.
class NotAllowed : public DbError
{
public:
    NotAllowed() : DbError(QStringLiteral("对不起，您没有这个权限！")) {}
};
