/*
 * Runs prepared statements on the program's connection and turns every engine refusal into
 * DbError. run prepares the SQL, binds the values in order against the ? marks and executes;
 * execute, exists, records and the row helpers all go through it. insertRow and updateRow build
 * their SQL from table and field names, and every value is bound. Transaction begins on
 * construction and, unless commit succeeded, rolls back when destroyed.
 */
#include "data/sql.h"

#include "data/database.h"
#include "data/dberror.h"

#include <QHash>
#include <QSqlError>
#include <QStringList>

namespace db {

QString errorText(const QSqlError &error)
{
    // databaseText holds the engine's own words; text() is used only when it is empty.
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    // The engine's primary result codes a user can do something about, said in Chinese; the
    // engine's own text follows for whoever looks after the PC.
    static const QHash<int, QString> explained = {
        {5, QStringLiteral("数据库文件正被其他程序使用，请稍后再试。")},
        {6, QStringLiteral("数据库文件正被其他程序使用，请稍后再试。")},
        {8, QStringLiteral("数据库文件是只读的，不能保存修改。")},
        {10, QStringLiteral("读写数据库文件时出错。")},
        {11, QStringLiteral("数据库文件已损坏。")},
        {13, QStringLiteral("磁盘空间已满，修改没有保存。")},
        {14, QStringLiteral("无法打开数据库文件。")},
        {26, QStringLiteral("该文件不是数据库文件。")},
    };
    bool numeric = false;
    // Only the low byte of a numeric code is kept: 261 & 0xff is 5, which is explained; 1555 &
    // 0xff is 19, which is not, so the engine's text stands alone. A code that is not a number
    // gets no explanation.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    const QString explanation = numeric ? explained.value(code) : QString();
    return explanation.isEmpty() ? text : explanation + QStringLiteral("（") + text + QStringLiteral("）");
}

namespace {

[[noreturn]] void fail(const QSqlError &error)
{
    throw DbError(errorText(error));
}

} // namespace

QSqlQuery run(const Statement &statement)
{
    QSqlDatabase database = connection();
    if (!database.isOpen())
        throw DbError(QStringLiteral("数据库未打开"));
    QSqlQuery query(database);
    // Forward-only keeps no cache of rows already read, so each result can be walked once, from
    // first to last.
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        fail(query.lastError());
    // Values are bound by position, so their order must match the ? marks in the SQL.
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError());
    return query;
}

int execute(const Statement &statement)
{
    return run(statement).numRowsAffected();
}

bool exists(const Statement &statement)
{
    // True when the statement yields at least one row; only the first row is fetched.
    return run(statement).next();
}

QList<QSqlRecord> records(const Statement &statement)
{
    QSqlQuery query = run(statement);
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    // next() returns false on an error as well as at the end, so the error is checked after the
    // loop.
    if (query.lastError().isValid())
        fail(query.lastError());
    return rows;
}

qint64 insertRow(const QString &table, const FieldValues &values)
{
    QStringList names;
    QStringList marks;
    Statement statement;
    for (const auto &[field, value] : values) {
        names << field;
        marks << QStringLiteral("?");
        statement.values << value;
    }
    // Fields (name, "A") and (age, 3) give INSERT INTO t (name, age) VALUES (?, ?) with "A" and 3
    // bound; table and field names go into the SQL as text.
    statement.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return run(statement).lastInsertId().toLongLong();
}

int updateRow(const QString &table, qint64 id, const FieldValues &values)
{
    QStringList sets;
    Statement statement;
    for (const auto &[field, value] : values) {
        sets << field + QStringLiteral(" = ?");
        statement.values << value;
    }
    statement.sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, sets.join(QStringLiteral(", ")));
    // The id is bound last, matching the ? of WHERE id = ?, after the SET values.
    statement.values << id;
    return execute(statement);
}

int deleteRow(const QString &table, qint64 id)
{
    return execute(Statement(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id}));
}

Transaction::Transaction()
{
    QSqlDatabase database = connection();
    // When this throws, the object is never built, so its destructor does not roll back.
    if (!database.transaction())
        fail(database.lastError());
}

Transaction::~Transaction()
{
    // A rollback failure is ignored here, so the destructor does not throw.
    if (m_open)
        connection().rollback();
}

void Transaction::commit()
{
    QSqlDatabase database = connection();
    if (!database.commit()) {
        // The error is copied before rollback, which could replace lastError; m_open is cleared so
        // the destructor does not roll back a second time.
        const QSqlError error = database.lastError();
        database.rollback();
        m_open = false;
        fail(error);
    }
    m_open = false;
}

} // namespace db
