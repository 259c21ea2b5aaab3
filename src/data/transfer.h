#pragma once

#include "data/server.h"

#include <QList>
#include <QSqlDatabase>
#include <QPair>
#include <QString>

// Moving the six tables between a database file and a server: an office moving onto a
// server, a server's backup written as a file, a backup file restored onto a server.
namespace transfer {

// Rows copied, per table, in the order of schema::carriedTables().
using Counts = QList<QPair<QString, qint64>>;

// Appends every row of the six tables and of the trail on `from` to the same tables on `to`,
// keys kept; new rows on `to` then get keys after them. A database of a version before the
// trail gives none. Run inside the callers' transactions. Throws DbError.
Counts copyTables(const QSqlDatabase &from, const QSqlDatabase &to);

// Copies the six tables of the database file `file` into the server database `address`,
// which must be empty (or hold only the program's empty tables), in one transaction, keys
// kept. The file is only read. Throws DbError; the server database then holds none of the
// file's rows (at most the program's empty tables). Leaves no connection open.
Counts copyFileToServer(const QString &file, const server::Address &address, const QString &password = {});

} // namespace transfer
