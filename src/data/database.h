#pragma once

#include <QSqlDatabase>
#include <QString>

// The program's one connection to its database file.
namespace db {

// 信息.db in the user's data folder, used when no --database option is given.
QString defaultPath();
// Opens (creating folder and file when missing) and brings the schema up to date.
// Throws DbError with the engine's text when the file cannot serve as the database;
// the connection is then closed again and nothing in the file has changed.
void open(const QString &path);
void close();
bool isOpen();
// The open database file's absolute path.
QString filePath();
QSqlDatabase connection();
// PRAGMA user_version of the open file.
int schemaVersion();

} // namespace db
