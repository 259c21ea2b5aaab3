#include "data/sql.h"

#include "data/database.h"
#include "data/dberror.h"

#include <QSqlError>
#include <QStringList>

namespace db {

namespace {

[[noreturn]] void fail(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    throw DbError(text);
}

} // namespace

QSqlQuery run(const Statement &statement)
{
    QSqlDatabase database = connection();
    if (!database.isOpen())
        throw DbError(QStringLiteral("数据库未打开"));
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        fail(query.lastError());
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
    return run(statement).next();
}

QList<QSqlRecord> records(const Statement &statement)
{
    QSqlQuery query = run(statement);
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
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
    if (!database.transaction())
        fail(database.lastError());
}

Transaction::~Transaction()
{
    if (m_open)
        connection().rollback();
}

void Transaction::commit()
{
    QSqlDatabase database = connection();
    if (!database.commit()) {
        const QSqlError error = database.lastError();
        database.rollback();
        m_open = false;
        fail(error);
    }
    m_open = false;
}

} // namespace db
