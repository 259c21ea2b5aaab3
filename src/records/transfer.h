#pragma once

#include "engine/database.h"
#include "engine/server.h"

#include <QList>
#include <QSqlDatabase>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

// A database file of this program to copy from, as this version keeps its tables: the file
// itself when it is at the latest version, else an upgraded private copy of it (the file is
// only read). Throws DbError when it is no database of ours, or of a newer version.
class LatestFile
{
public:
    explicit LatestFile(const QString &path);
    ~LatestFile();
    LatestFile(const LatestFile &) = delete;
    LatestFile &operator=(const LatestFile &) = delete;
    const QSqlDatabase &database() const { return (m_copy ? m_copy : m_source)->database(); }

private:
    std::unique_ptr<db::OtherFile> m_source;
    std::unique_ptr<QTemporaryDir> m_folder; // the copy's, when one was made
    std::unique_ptr<db::OtherFile> m_copy;
};

// Copies the tables of the database file `file` into the server database `address`,
// which must be empty (or hold only the program's empty tables), in one transaction, keys
// kept. The file is only read. Throws DbError; the server database then holds none of the
// file's rows (at most the program's empty tables). Leaves no connection open.
Counts copyFileToServer(const QString &file, const server::Address &address, const QString &password = {});

} // namespace transfer
