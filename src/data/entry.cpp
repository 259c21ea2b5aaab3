#include "data/entry.h"

#include "data/dberror.h"
#include "data/schema.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <chrono>

namespace entry {

namespace {

using namespace std::chrono_literals;

// How long two clerks' additions may go on meeting before the clerk is told, and the waits
// between rounds: random, up to twice as long each round.
constexpr std::chrono::milliseconds RetryFor = 5s;
constexpr std::chrono::milliseconds MinBackOff = 2ms;
constexpr std::chrono::milliseconds MaxBackOff = 100ms;

} // namespace

Statement rowsWith(const QString &table, const db::FieldValues &keys)
{
    QStringList tests;
    Statement statement;
    for (const auto &[field, value] : keys) {
        tests << field + QStringLiteral("=?");
        statement.values << value;
    }
    statement.sql = QStringLiteral("select * from %1 where %2").arg(table, tests.join(QStringLiteral(" and ")));
    return statement;
}

bool exists(const QString &table, const db::FieldValues &keys)
{
    return db::exists(rowsWith(table, keys));
}

qint64 append(const QString &table, const db::FieldValues &values)
{
    db::Transaction transaction;
    const qint64 id = db::insertRow(table, values);
    transaction.commit();
    return id;
}

std::optional<qint64> appendNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values)
{
    // A conflict means another clerk wrote meanwhile; the next round sees what they wrote.
    // Clerks who met wait a short while of their own chance before the next round, so that
    // they do not meet again; only a conflict that lasts is told.
    const QDeadlineTimer deadline(RetryFor);
    for (int round = 0;; ++round) {
        try {
            db::Transaction transaction(db::Transaction::Serializable);
            if (exists(table, keys))
                return std::nullopt;
            const qint64 id = db::insertRow(table, values);
            transaction.commit();
            return id;
        } catch (const DbConflict &) {
            if (deadline.hasExpired())
                throw;
        }
        const qint64 shortest = MinBackOff.count();
        const qint64 longest = qMin<qint64>(MaxBackOff.count(), shortest << qMin(round, 6));
        QThread::msleep(quint64(QRandomGenerator::global()->bounded(shortest, longest + 1)));
    }
}

bool update(const QString &table, qint64 id, const db::FieldValues &values)
{
    db::Transaction transaction;
    const bool done = db::updateRow(table, id, values) > 0;
    transaction.commit();
    return done;
}

bool remove(const QString &table, qint64 id)
{
    db::Transaction transaction;
    const bool done = db::deleteRow(table, id) > 0;
    transaction.commit();
    return done;
}

QString storedRemark(const QString &typed)
{
    return typed.isEmpty() ? QStringLiteral(" ") : typed;
}

RowChoice chooseRow(const RowKey &key, std::optional<qint64> clickedId)
{
    if (clickedId) {
        const QList<QSqlRecord> clicked = db::records(
            Statement(QStringLiteral("select %1 from %2 where %3 = ?").arg(key.field, key.table, schema::IdField), {*clickedId}));
        // Another clerk deleted the clicked row meanwhile: acting on another row of the same
        // key instead would change a record nobody chose.
        if (clicked.isEmpty())
            return {RowChoice::NoRow, 0};
        const QString stored = clicked.first().value(0).toString();
        if (stored == key.typed || stored == key.value)
            return {RowChoice::Chosen, *clickedId};
    }
    const QList<QSqlRecord> rows = db::records(
        Statement(QStringLiteral("select %1 from %2 where %3 = ? limit 2").arg(schema::IdField, key.table, key.field),
                  {key.value}));
    if (rows.isEmpty())
        return {RowChoice::NoRow, 0};
    if (rows.size() > 1)
        return {RowChoice::Several, 0};
    return {RowChoice::Chosen, rows.first().value(0).toLongLong()};
}

} // namespace entry
