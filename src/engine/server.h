#pragma once

#include <QString>

#include <memory>

struct pg_conn; // libpq's PGconn

// Where a PostgreSQL database is and how to reach it. The password never travels in here:
// it comes from the user's ~/.pgpass or is asked for at start.
namespace server {

struct Address
{
    QString host; // a name, an address, or a folder holding the server's Unix socket
    QString port;
    QString name; // the database
    QString user;
    QString options; // further libpq settings (sslmode=…), as key=value text

    bool operator==(const Address &) const = default;
};

// Reads libpq's "host=… port=… dbname=… user=…" form. Throws DbError when the text cannot
// be read, names no database, or carries a password, or when libpq's module is missing (as
// the password file's functions below do).
Address parse(const QString &conninfo);
// The same form again, values quoted where they need it.
QString conninfo(const Address &address);
// For the status bar and messages: "服务器 host:port 上的数据库 name（用户 user）".
QString describe(const Address &address);

class PostgresModule;
// libpq, in its module (postgresmodule.h), loaded when first needed. Throws DbError, saying
// what is missing, when the module is.
const PostgresModule &libpq();

// A libpq connection, ended when it goes.
struct ConnectionEnd
{
    void operator()(pg_conn *connection) const;
};
using Connection = std::unique_ptr<pg_conn, ConnectionEnd>;

enum class Outcome { Connected, NeedsPassword, Refused };
// How an attempt to connect went.
struct Attempt
{
    Outcome outcome = Outcome::Refused;
    QString state; // the SQLSTATE the server refused with ("53300"); empty when it gave none
    QString message; // why not, in Chinese, followed by libpq's and the server's own words
};
// The SQLSTATE of a password the server refused.
inline const QString PasswordRefused = QStringLiteral("28P01");

// Connects to `address` with `password` (empty: ~/.pgpass gives one, if it has one) and says
// how it went, a refusal told by the server's SQLSTATE (or the libpq module missing). Gives up
// after connect_timeout (5 s unless the address says otherwise). The connection, when made,
// goes to `*opened` (session set up for UTF-8 texts); otherwise, or without `opened`, it is
// ended again. Throws DbError only when the address's further settings cannot be read
// (parse() has read them already).
Attempt open(const Address &address, const QString &password = {}, Connection *opened = nullptr);

// True when the server has ended `connection` (a restart, its keeper) or it is null: told
// without a round trip, by what the server left on the socket. Only for a connection that is
// not running a statement.
bool lost(pg_conn *connection);

// The password file libpq reads: $PGPASSFILE, else ~/.pgpass.
QString passwordFile();
// True when passwordFile() holds the line savePassword() writes for `address`, wherever it is.
bool hasOwnLine(const Address &address);
// True when a line of passwordFile() gives libpq a password for `address`: that line, or a wider
// one ("*:*:*:clerk:…"). Both throw DbError when the file cannot be read.
bool hasMatchingLine(const Address &address);
// Writes (or replaces) the line for `address` in passwordFile(), before any wider line that
// would match the address too (libpq takes the first). The file is kept at mode 0600 as libpq
// requires. Throws DbError.
void savePassword(const Address &address, const QString &password);
// Removes the line savePassword() writes for `address`; other lines and comments are kept. Throws
// DbError.
void forgetPassword(const Address &address);

// What a server's SQLSTATE means, in Chinese; empty for a code without a meaning of its own.
QString explanation(const QString &state);

} // namespace server
