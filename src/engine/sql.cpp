#include "engine/sql.h"

#include "engine/connection.h"
#include "engine/dberror.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlResult>
#include <QSet>
#include <QSqlError>
#include <QStringList>

#include <sqlite3.h>

namespace db {

namespace {

// The engine's primary result codes a user can do something about, said in Chinese.
QString fileExplanation(const QString &code)
{
    static const QHash<int, QString> explained = {
        {5, QStringLiteral("数据库文件正被其他程序使用，请稍后再试。")},
        {6, QStringLiteral("数据库文件正被其他程序使用，请稍后再试。")},
        {8, QStringLiteral("数据库文件是只读的，不能保存修改。")},
        {10, QStringLiteral("读写数据库文件时出错。")},
        {11, QStringLiteral("数据库文件已损坏。")},
        {13, QStringLiteral("磁盘空间已满，修改没有保存。")},
        {14, QStringLiteral("无法打开数据库文件。")},
        {18, QStringLiteral("内容太长，超过了数据库文件允许的长度。")},
        {26, QStringLiteral("该文件不是数据库文件。")},
    };
    bool numeric = false;
    const int value = code.toInt(&numeric) & 0xff;
    return numeric ? explained.value(value) : QString();
}

// The engine's own words about an error. The server's driver ends them with the SQLSTATE in
// brackets, which are empty when the server gave none (a broken connection).
QString wordsOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.endsWith(QLatin1String("()")))
        text = text.chopped(2).trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString explained(const QString &explanation, const QString &words)
{
    return words.isEmpty() ? explanation : explanation + QStringLiteral("（") + words + QStringLiteral("）");
}

// The connections that have a transaction open: the program's connection to a server is never
// made again under one, whose work would be lost with the old connection.
QSet<QString> &inTransaction()
{
    static QSet<QString> names;
    return names;
}

bool transactionOpen(const QSqlDatabase &database)
{
    return inTransaction().contains(database.connectionName());
}

} // namespace

// The server's SQLSTATE, by code and then by class.
QString lostConnectionText(const QString &engineText)
{
    return explained(server::explanation(QStringLiteral("08006")), engineText);
}

QString refusalText(const QString &state, const QString &message, bool broken)
{
    const QString code = state.isEmpty() && broken ? QStringLiteral("08006") : state;
    return errorText(QSqlError(QString(), message.trimmed(), QSqlError::StatementError, code), Engine::Server);
}

QString errorText(const QSqlError &error, Engine engine)
{
    const QString text = wordsOf(error);
    // What the code means in Chinese; the engine's own text follows for whoever looks after
    // the PC or the server.
    QString explanation;
    if (engine == Engine::File)
        explanation = fileExplanation(error.nativeErrorCode());
    else if (!error.nativeErrorCode().isEmpty())
        explanation = server::explanation(error.nativeErrorCode());
    else if (error.type() == QSqlError::ConnectionError)
        explanation = QStringLiteral("无法连接数据库服务器。");
    if (explanation.isEmpty() && text.isEmpty())
        return QStringLiteral("数据库没有说明原因。");
    return explanation.isEmpty() ? text : explained(explanation, text);
}

namespace {

[[noreturn]] void fail(const QSqlError &error, const QSqlDatabase &database)
{
    const Engine engine = engineOf(database);
    const QString state = error.nativeErrorCode();
    if (engine == Engine::Server && (state == QLatin1String("40001") || state == QLatin1String("40P01")))
        throw DbConflict(errorText(error, engine));
    // A connection that broke has no code of the server's: it is said as one.
    if (engine == Engine::Server && state.isEmpty() && !database.isOpen())
        throw DbError(lostConnectionText(wordsOf(error)));
    throw DbError(errorText(error, engine));
}

// Why nothing can run on `database`, which is not open: within a transaction on a server, the
// connection broke.
[[noreturn]] void failClosed(const QSqlDatabase &database, bool midTransaction)
{
    if (engineOf(database) == Engine::Server && midTransaction)
        throw DbError(lostConnectionText());
    throw DbError(QStringLiteral("数据库未打开"));
}

// Begins a transaction on `database`; false, with the engine's reason in `*error`, when refused.
bool begin(QSqlDatabase &database, Transaction::Isolation isolation, const QString &first, QSqlError *error)
{
    const bool file = engineOf(database) == Engine::File;
    if (isolation == Transaction::Ordinary && (file || first.isEmpty())) {
        if (database.transaction())
            return true;
        *error = database.lastError();
        return false;
    }
    // A file's reader keeps its snapshot from its first read to its end already.
    QString sql = isolation == Transaction::Ordinary ? QStringLiteral("BEGIN")
                  : isolation == Transaction::Serializable
                      ? (file ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"))
                      : (file ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    if (!file && !first.isEmpty())
        sql += QStringLiteral("; ") + first;
    QSqlQuery query(database);
    if (query.exec(sql))
        return true;
    *error = query.lastError();
    return false;
}

} // namespace

void refuseNul(const QVariantList &values)
{
    for (const QVariant &value : values) {
        if (value.metaType().id() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw DbError(NulRefused);
    }
}

QSqlQuery run(const Statement &statement, const QSqlDatabase &database)
{
    if (!transactionOpen(database))
        reconnectIfLost(database);
    if (!database.isOpen())
        failClosed(database, transactionOpen(database));
    QSqlQuery query(database);
    // A file's cursor reads on while other statements run. The server's driver streams a
    // forward-only result only until the connection's next statement, which cuts it off: there
    // a result is taken whole.
    query.setForwardOnly(engineOf(database) == Engine::File);
    if (engineOf(database) == Engine::Server) {
        // The server's driver prepares through PREPARE, which takes no schema statements; a
        // statement without values needs no preparing.
        if (statement.values.isEmpty()) {
            if (!query.exec(statement.sql))
                fail(query.lastError(), database);
            return query;
        }
        refuseNul(statement.values);
    }
    if (!query.prepare(statement.sql))
        fail(query.lastError(), database);
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError(), database);
    return query;
}

namespace {

// Numbers bound as numbers, bytes as a blob, anything else as its text (UTF-8).
int bindNative(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

} // namespace

void runKept(const QString &name, const Statement &statement, const QSqlDatabase &database,
             const std::function<void(sqlite3 *)> &beforePreparing)
{
    sqlite3 *connection = fileHandleOf(database);
    if (!connection)
        failClosed(database, false);
    static QHash<std::pair<QString, QString>, QSqlQuery> kept;
    QSqlQuery &query = kept[{database.connectionName(), name}];
    // Closing a connection finalises its statements (Qt's driver does): a statement still
    // prepared is one of this connection's.
    const auto preparedOf = [](const QSqlQuery &query) -> sqlite3_stmt * {
        const QVariant handle = query.result() ? query.result()->handle() : QVariant();
        return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
                   ? *static_cast<sqlite3_stmt *const *>(handle.constData())
                   : nullptr;
    };
    sqlite3_stmt *prepared = preparedOf(query);
    if (!prepared || sqlite3_db_handle(prepared) != connection) {
        if (beforePreparing)
            beforePreparing(connection);
        query = QSqlQuery(database);
        query.setForwardOnly(true);
        if (!query.prepare(statement.sql)) {
            const QSqlError error = query.lastError();
            query = QSqlQuery();
            fail(error, database);
        }
        prepared = preparedOf(query);
        if (!prepared) {
            query = QSqlQuery();
            fail(QSqlError(), database);
        }
    }
    // Bound and stepped with SQLite's own calls: at every write Qt's binding would cost more
    // than the statement. Qt still owns the statement and finalises it with the connection.
    if (statement.values.size() != sqlite3_bind_parameter_count(prepared))
        fail(QSqlError(QStringLiteral("Parameter count mismatch"), {}, QSqlError::StatementError), database);
    const auto refused = [&](const QString &what, int code) {
        const QSqlError error(what, QString::fromUtf8(sqlite3_errmsg(connection)), QSqlError::StatementError,
                              QString::number(code));
        sqlite3_reset(prepared);
        fail(error, database);
    };
    // Every parameter is bound anew, or the statement is not run: nothing of the last write's
    // values is left to clear.
    sqlite3_reset(prepared);
    for (int i = 0; i < statement.values.size(); ++i) {
        if (const int bound = bindNative(prepared, i + 1, statement.values.at(i)); bound != SQLITE_OK)
            refused(QStringLiteral("Unable to bind value"), bound);
    }
    const int stepped = sqlite3_step(prepared);
    if (stepped != SQLITE_DONE && stepped != SQLITE_ROW)
        refused(QStringLiteral("Unable to fetch row"), stepped);
    sqlite3_reset(prepared);
}

int execute(const Statement &statement, const QSqlDatabase &database)
{
    return run(statement, database).numRowsAffected();
}

bool exists(const Statement &statement, const QSqlDatabase &database)
{
    return run(statement, database).next();
}

qint64 countRows(const Statement &statement)
{
    QSqlQuery query = run(Statement(QStringLiteral("SELECT count(*) FROM (%1) AS counted").arg(statement.sql), statement.values));
    return query.next() ? query.value(0).toLongLong() : 0;
}

QList<QSqlRecord> records(const Statement &statement, const QSqlDatabase &database)
{
    QSqlQuery query = run(statement, database);
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    if (query.lastError().isValid())
        fail(query.lastError(), database);
    return rows;
}

qint64 insertRow(const QString &table, const FieldValues &values, const QSqlDatabase &database)
{
    QStringList names;
    QStringList marks;
    Statement statement;
    for (const auto &[field, value] : values) {
        names << field;
        marks << QStringLiteral("?");
        statement.values << value;
    }
    statement.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (engineOf(database) == Engine::File)
        return run(statement, database).lastInsertId().toLongLong();
    statement.sql += QStringLiteral(" RETURNING id");
    QSqlQuery query = run(statement, database);
    return query.next() ? query.value(0).toLongLong() : 0;
}

int updateRow(const QString &table, qint64 id, const FieldValues &values, const QSqlDatabase &database)
{
    QStringList sets;
    Statement statement;
    for (const auto &[field, value] : values) {
        sets << field + QStringLiteral(" = ?");
        statement.values << value;
    }
    statement.sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, sets.join(QStringLiteral(", ")));
    statement.values << id;
    return execute(statement, database);
}

int deleteRow(const QString &table, qint64 id, const QSqlDatabase &database)
{
    return execute(Statement(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id}), database);
}

Transaction::Transaction(Isolation isolation, const QSqlDatabase &database, const QString &first) : m_database(database)
{
    reconnectIfLost(m_database);
    QSqlError error;
    bool begun = m_database.isOpen() && begin(m_database, isolation, first, &error);
    // BEGIN changes nothing: when the server ended the connection just before it, it is begun
    // again on a new one.
    if (!begun && !m_database.isOpen() && engineOf(m_database) == Engine::Server) {
        reconnectIfLost(m_database);
        begun = m_database.isOpen() && begin(m_database, isolation, first, &error);
    }
    if (!begun) {
        if (!m_database.isOpen())
            failClosed(m_database, false);
        fail(error, m_database);
    }
    inTransaction().insert(m_database.connectionName());
}

Transaction::~Transaction()
{
    if (m_open) {
        // A broken connection took the transaction with it.
        if (m_database.isOpen())
            m_database.rollback();
        inTransaction().remove(m_database.connectionName());
    }
}

void Transaction::commit()
{
    m_open = false;
    inTransaction().remove(m_database.connectionName());
    // Gone before the commit was asked for: the server has undone the transaction.
    if (!m_database.isOpen())
        failClosed(m_database, true);
    const QString unknown = QStringLiteral("提交修改时与数据库服务器的连接中断，无法确定修改是否已经保存。"
                                           "请重新打开窗口查看记录，需要时再做一次。");
    if (!m_atCommit.isEmpty()) {
        pg_conn *connection = handleOf(m_database);
        if (!connection)
            failClosed(m_database, true);
        const server::Reply reply = server::libpq().executeBefore(connection, m_atCommit, QByteArrayLiteral("COMMIT"));
        if (reply.ok)
            return;
        if (reply.broken)
            throw DbError(explained(unknown, reply.message.trimmed()));
        // A statement refused leaves the transaction failed, a COMMIT refused has ended it.
        m_database.rollback();
        const QString text = refusalText(reply.state, reply.message, reply.broken);
        if (reply.state == QLatin1String("40001") || reply.state == QLatin1String("40P01"))
            throw DbConflict(text);
        throw DbError(text);
    }
    if (m_database.commit())
        return;
    const QSqlError error = m_database.lastError();
    if (engineOf(m_database) == Engine::Server && !m_database.isOpen())
        throw DbError(explained(unknown, wordsOf(error)));
    m_database.rollback();
    fail(error, m_database);
}

void Transaction::runAtCommit(const server::PreparedStatement &statement)
{
    refuseNul(statement.values);
    m_atCommit.append(statement);
}

} // namespace db
