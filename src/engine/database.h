#pragma once

#include "engine/connection.h"
#include "engine/server.h"

#include <QString>

// Opening and closing the program's connection (connection.h): a file of its own (SQLite) or a
// database on a PostgreSQL server that several office PCs share, checked and brought up to date.
namespace db {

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
void close();
// The schema version of the open database.
int schemaVersion();

} // namespace db
