#pragma once

#include "data/statement.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>

// Running statements on the program's connection. Every function throws DbError with
// the engine's text when the engine refuses; none shows anything to the user.
namespace db {

using FieldValues = QList<QPair<QString, QVariant>>;

// The engine's error as the user reads it: what it means in Chinese where the engine's
// code says, followed by the engine's own text.
QString errorText(const QSqlError &error);

QSqlQuery run(const Statement &statement);
int execute(const Statement &statement); // rows affected
bool exists(const Statement &statement);
// All rows of a statement, as records (field names and values).
QList<QSqlRecord> records(const Statement &statement);

// Appends one row; field names come from the program, never from input. Returns the id.
qint64 insertRow(const QString &table, const FieldValues &values);
// Rewrites fields of the row with this id; returns rows affected (0 or 1).
int updateRow(const QString &table, qint64 id, const FieldValues &values);
int deleteRow(const QString &table, qint64 id);

// Rolls back on destruction unless commit() was called, so an early return or an
// exception leaves the file as it was.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    bool m_open = true;
};

} // namespace db
