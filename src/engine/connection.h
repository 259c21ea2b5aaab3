#pragma once

#include "engine/server.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

// The program's one connection to its database, as every statement reaches it: which engine
// it is on, where, and the native handles under it. Opening and closing it are database.h's.
namespace db {

enum class Engine { File, Server };

// How long a statement waits for another program's (another clerk's) lock before it is told.
constexpr int WaitForOthersMs = 2000;

// On a server, opens the program's connection `database` again when the server has ended it (a
// restart, its keeper), with the password it was opened with; nothing otherwise. Throws
// DbError with the reason when the server does not take it back. For the statements of the
// data layer, never under an open transaction: its work is lost with the connection.
void reconnectIfLost(const QSqlDatabase &database);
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

// For database.h's opening and closing: the name of the program's connection, the server it
// is open on, and how the program's connection to it is made again (none: not on a server).
extern const QString ConnectionName;
void setOpenServer(const std::optional<server::Address> &address, std::function<void()> reconnect = {});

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
