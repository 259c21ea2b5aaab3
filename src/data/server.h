#pragma once

#include <QString>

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
// be read, names no database, or carries a password.
Address parse(const QString &conninfo);
// The same form again, values quoted where they need it.
QString conninfo(const Address &address);
// For the status bar and messages: "服务器 host:port 上的数据库 name（用户 user）".
QString describe(const Address &address);

// A libpq connection to `address`, with `password` when it is not empty (else ~/.pgpass
// gives one), given up after 5 s unless the address says otherwise. Null only when out of
// memory; otherwise check PQstatus, and end it with PQfinish.
pg_conn *connect(const Address &address, const QString &password = {});

enum class Outcome { Connected, NeedsPassword, Failed };
struct Probe
{
    Outcome outcome = Outcome::Failed;
    QString message; // the reason, in Chinese, followed by the server's own words
};
// Connects once and disconnects: can the program reach the database with this password
// (empty: only ~/.pgpass)?
Probe probe(const Address &address, const QString &password = {});

// The password file libpq reads: $PGPASSFILE, else ~/.pgpass.
QString passwordFile();
// Writes (or replaces) the line for `address` in passwordFile(), which is kept at mode 0600
// as libpq requires. Throws DbError.
void savePassword(const Address &address, const QString &password);

} // namespace server
