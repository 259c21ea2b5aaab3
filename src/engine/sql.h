#pragma once

#include "engine/connection.h"
#include "engine/postgresmodule.h"
#include "engine/statement.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>

#include <functional>

// Running statements on the program's connection (or another one given). Every function
// throws DbError with the engine's text when the engine refuses; none shows anything to
// the user.
namespace db {

using FieldValues = QList<QPair<QString, QVariant>>;

// Why a text holding the control character NUL cannot go to a server (its texts cannot hold
// one; a file keeps it).
inline const QString NulRefused =
    QStringLiteral("输入的文字中含有控制字符 NUL，数据库服务器不能保存它，请删除后再试。");
// Throws DbError(NulRefused) when a text among `values` holds NUL (before they go to a server).
void refuseNul(const QVariantList &values);

// The engine's error as the user reads it: what it means in Chinese where the engine's
// code says, followed by the engine's own text. Never empty.
QString errorText(const QSqlError &error, Engine engine = db::engine());
// What the user is told when the connection to the server broke.
QString lostConnectionText(const QString &engineText = {});
// A statement the server refused through the libpq module (server::Reply), as the user reads
// it; a connection that broke has no code of the server's and is said as one.
QString refusalText(const QString &state, const QString &message, bool broken);

QSqlQuery run(const Statement &statement, const QSqlDatabase &database = connection());
// run() on a file's `database` with the statement kept prepared under `name`: parsed on its
// first run on a connection, later runs only bind and step it. For a statement every write
// runs. `beforePreparing` is called first each time it is parsed, with the connection's handle
// (to give the connection a function the statement calls). Values are bound by position; a
// named parameter given more than once takes the position of its first use.
void runKept(const QString &name, const Statement &statement, const QSqlDatabase &database,
             const std::function<void(sqlite3 *)> &beforePreparing = {});
int execute(const Statement &statement, const QSqlDatabase &database = connection()); // rows affected
bool exists(const Statement &statement, const QSqlDatabase &database = connection());
// How many rows a statement gives.
qint64 countRows(const Statement &statement);
// All rows of a statement, as records (field names and values).
QList<QSqlRecord> records(const Statement &statement, const QSqlDatabase &database = connection());

// Appends one row; field names come from the program, never from input. Returns the id.
qint64 insertRow(const QString &table, const FieldValues &values, const QSqlDatabase &database = connection());
// Rewrites fields of the row with this id; returns rows affected (0 or 1).
int updateRow(const QString &table, qint64 id, const FieldValues &values, const QSqlDatabase &database = connection());
int deleteRow(const QString &table, qint64 id, const QSqlDatabase &database = connection());

// Rolls back on destruction unless commit() was called, so an early return or an
// exception leaves the database as it was.
class Transaction
{
public:
    enum Isolation {
        Ordinary,
        // Nothing another connection commits meanwhile can change what the transaction
        // read: a test and the write that depends on it act as one. On a server a
        // conflict ends it with Conflict (try again); a file is locked for writing from
        // the start instead.
        Serializable,
        // Reads only, and every read sees the same moment, whatever others commit meanwhile.
        Snapshot,
    };
    // On the program's connection to a server that has ended it meanwhile, begins on a new one.
    // On a server `first` (a statement without values, from the program) runs as the
    // transaction's first statement, sent with its BEGIN in one round trip.
    explicit Transaction(Isolation isolation = Ordinary, const QSqlDatabase &database = connection(),
                         const QString &first = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // When the connection breaks while the server commits, nobody can say whether it did:
    // the DbError says so, and the work is not done again.
    void commit();
    // On a server: `statement` runs just before the COMMIT, sent with it in its round trip; its
    // refusal is commit()'s, and then nothing is kept. Throws DbError at once for values a server
    // cannot take.
    void runAtCommit(const server::PreparedStatement &statement);

private:
    QSqlDatabase m_database;
    bool m_open = true;
    QList<server::PreparedStatement> m_atCommit;
};

} // namespace db
