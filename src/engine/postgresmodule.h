#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <optional>

struct pg_conn; // libpq's PGconn

// libpq in a module of its own, which the program loads when it first reaches a server (see
// engine/modules.h): what server.h and the server cursors (rowcursor.h) ask of it. Qt's QPSQL
// driver loads libpq by itself when it first connects.
namespace server {

// libpq's settings of a connection, keyword and value, in order.
using Settings = QList<QPair<QString, QString>>;

// How a connection attempt ended.
struct Connecting
{
    enum Outcome { Connected, TimedOut, Failed, NoUtf8, NoMemory };
    Outcome outcome = Failed;
    pg_conn *connection = nullptr; // Connected: the caller's now, ended with end()
    bool needsPassword = false;    // Failed: the server wanted a password it was not given
    QString words;                 // Failed: libpq's verbose account, with the server's SQLSTATE;
                                   // NoUtf8: libpq's
};

// What a statement gave.
struct Reply
{
    bool ok = false;    // it ran (and, for fetch(), gave rows)
    QString state;      // refused: the server's SQLSTATE, when it gave one
    QString message;    // refused: the server's or libpq's words
    bool broken = false; // the connection no longer works
    QList<QPair<QString, QMetaType>> fields; // describePortal(): the columns, typed as Qt's driver types them
    QList<QVariantList> rows; // fetch(): the rows, each value as Qt's driver gives it
};

// A statement run through a name prepared once per connection (executePrepared()).
struct PreparedStatement
{
    QByteArray name;
    QByteArray sql;
    QVariantList values;
};

class PostgresModule
{
public:
    static constexpr char File[] = "libmorvane_postgres.so";
    static constexpr int Version = 3;
    static QString purpose() { return QStringLiteral("连接数据库服务器"); }

    // libpq's reading of a "key=value …" text, quoting and escapes included; nullopt, with
    // libpq's words in `error` (maybe none), when it cannot be read.
    virtual std::optional<Settings> parse(const QString &conninfo, QString *error) const = 0;
    // The values libpq takes for the settings a connection leaves out, those it has.
    virtual Settings defaults() const = 0;
    // Connects with `settings`, giving up at `deadline`. A connection made reads and writes
    // UTF-8 texts.
    virtual Connecting connect(const Settings &settings, const QDeadlineTimer &deadline) const = 0;
    virtual void end(pg_conn *connection) const = 0;
    // As server::lost().
    virtual bool lost(pg_conn *connection) const = 0;
    // Runs `sql`, one statement or several, which give no rows.
    virtual Reply command(pg_conn *connection, const QByteArray &sql) const = 0;
    // Runs the one statement `sql` with its parameters $1, $2 … bound to `values`, which give no
    // rows. Numbers and truths go typed; texts and dates untyped, as a quoted literal would, so
    // that the server reads them as the column they meet.
    virtual Reply execute(pg_conn *connection, const QByteArray &sql, const QVariantList &values) const = 0;
    // As execute(), through the statement `name` prepared once per connection, so that the
    // server plans it once: for a statement run on every write.
    virtual Reply executePrepared(pg_conn *connection, const QByteArray &name, const QByteArray &sql,
                                  const QVariantList &values) const = 0;
    // The statements `before`, each as executePrepared(), and then `last` (a statement without
    // values, such as COMMIT), sent together and answered in one round trip (libpq's pipeline).
    // Once one is refused those after it do not run: the reply is its refusal, else `last`'s.
    virtual Reply executeBefore(pg_conn *connection, const QList<PreparedStatement> &before, const QByteArray &last) const = 0;
    // The columns of the open cursor `name`.
    virtual Reply describePortal(pg_conn *connection, const QByteArray &name) const = 0;
    // Runs `sql`, one statement or several, and gives the rows of the one that gives rows,
    // each value of the type at its column in `types`.
    virtual Reply fetch(pg_conn *connection, const QByteArray &sql, const QList<QMetaType> &types) const = 0;

protected:
    ~PostgresModule() = default;
};

} // namespace server
