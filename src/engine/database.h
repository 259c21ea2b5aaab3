#pragma once

#include "engine/server.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct sqlite3;

// The program's one connection to its database: a file of its own (SQLite) or a database
// on a PostgreSQL server that several office PCs share.
namespace db {

enum class Engine { File, Server };

// How long a statement waits for another program's (another clerk's) lock before it is told.
constexpr int WaitForOthersMs = 2000;

// 信息.db in the user's data folder, used when no --database option is given.
QString defaultPath();
// Opens (creating folder and file when missing) and brings the schema up to date.
// Throws DbError with the engine's text when the file cannot serve as the database;
// the connection is then closed again and nothing in the file has changed.
void open(const QString &path);
// The same on a server: the database must be empty or the program's own. The password,
// when the server wants one that ~/.pgpass does not give, is kept in memory for this run's
// connections only. Says how connecting went (connected, needs a password, refused with the
// server's reason); nothing is open unless it connected. Throws DbError when the database
// cannot serve (not the program's, a refused update).
[[nodiscard]] server::Attempt connectServer(const server::Address &address, const QString &password = {});
// connectServer(), throwing DbError with the reason unless it connected.
void openServer(const server::Address &address, const QString &password = {});
// On a server, opens the program's connection `database` again when the server has ended it (a
// restart, its keeper), with the password it was opened with; nothing otherwise. Throws
// DbError with the reason when the server does not take it back. For the statements of the
// data layer, never under an open transaction: its work is lost with the connection.
void reconnectIfLost(const QSqlDatabase &database);
void close();
// True while a database is in use, on a server also while its connection is to be reopened.
bool isOpen();
Engine engine();
// True while the open database is on a server.
bool onServer();
Engine engineOf(const QSqlDatabase &database);
// The open database file's absolute path; empty on a server.
QString filePath();
// The server's address while a database on one is in use.
std::optional<server::Address> serverAddress();
// Which database is open, for the status bar.
QString description();
QSqlDatabase connection();
// libpq's connection under Qt's driver of a server's `database`; null for a file or while it
// is closed.
pg_conn *handleOf(const QSqlDatabase &database);
// SQLite's connection under Qt's driver of a file's `database`; null for a server or while it
// is closed.
sqlite3 *fileHandleOf(const QSqlDatabase &database);
// The schema version of the open database.
int schemaVersion();

// A connection of its own to a database file that is not the open database (a backup, a
// file to copy from), closed and removed again when it goes.
class OtherFile
{
public:
    enum Access { ReadWrite, ReadOnly };
    // Throws DbError when the file cannot be opened.
    explicit OtherFile(const QString &path, Access access = ReadWrite);
    ~OtherFile();
    OtherFile(const OtherFile &) = delete;
    OtherFile &operator=(const OtherFile &) = delete;

    const QSqlDatabase &database() const { return m_database; }

private:
    QString m_name;
    QSqlDatabase m_database;
};

} // namespace db
