#pragma once

#include "data/server.h"

#include <QList>
#include <QSqlDatabase>
#include <QPair>
#include <QString>

// Moving the tables (the six and those later versions added) between a database file and a
// server: an office moving onto a server, a server's backup written as a file, a backup file
// restored onto a server.
namespace transfer {

// Rows copied, per table, in the order of schema::tablesAt().
using Counts = QList<QPair<QString, qint64>>;

// What becomes of the trail (操作记录) and the database's identity on `to`.
enum class Trail {
    Carried, // the trail's entries and the identity come along: `to` is the same database moved
    Kept,    // `to` keeps its own: a server's trail is only ever added to (a restore onto it)
};

// Appends every row of the tables `from` holds at its version to the same tables on `to`
// (which is at the latest version), keys kept;
// new rows on `to` then get keys after them. Run inside the callers' transactions. Throws
// DbError.
Counts copyTables(const QSqlDatabase &from, const QSqlDatabase &to, Trail trail = Trail::Carried);

// Copies the tables of the database file `file` into the server database `address`,
// which must be empty (or hold only the program's empty tables), in one transaction, keys
// kept. The file is only read. Throws DbError; the server database then holds none of the
// file's rows (at most the program's empty tables). Leaves no connection open.
Counts copyFileToServer(const QString &file, const server::Address &address, const QString &password = {});

} // namespace transfer
