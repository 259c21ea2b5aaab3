#include "support/testdb.h"

#include "records/accounts.h"
#include "engine/database.h"
#include "records/password.h"
#include "engine/schema.h"
#include "records/witness.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QtEndian>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The connection name administer() adds at its start and removes at its end.
const QString AdminConnection = QStringLiteral("morvane-test-admin");

// An open QPSQL connection to `address` under `name`.
QSqlDatabase serverConnection(const QString &name, const server::Address &address)
{
    // Registers a named QPSQL connection and opens it; a failure to open ends the test run through
    // qFatal, so callers only ever get an open connection. The port text goes through toInt, so a
    // non-numeric port becomes 0.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    database.setHostName(address.host);
    database.setPort(address.port.toInt());
    database.setDatabaseName(address.name);
    database.setUserName(address.user);
    if (!database.open())
        qFatal("test server: %s", qPrintable(database.lastError().text()));
    return database;
}

} // namespace

// Runs every statement in order on one connection, and the first failure ends the run. rows is
// cleared before each statement, so only the last statement's results are returned, and a last
// statement that yields no rows returns an empty list.
QList<QStringList> TestDb::administer(const server::Address &address, const QStringList &sql)
{
    QList<QStringList> rows;
    {
        QSqlDatabase database = serverConnection(AdminConnection, address);
        // Keeps the server's notices, such as those of DROP ... IF EXISTS, out of the test output.
        QSqlQuery(database).exec(QStringLiteral("SET client_min_messages = warning"));
        for (const QString &statement : sql) {
            QSqlQuery query(database);
            if (!query.exec(statement))
                qFatal("test server: %s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            rows.clear();
            while (query.next()) {
                QStringList row;
                // Each column of the current row is taken as text, in the order of the result's
                // columns.
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                rows << row;
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(AdminConnection);
    return rows;
}

bool TestDb::onServer()
{
    // Any non-empty value switches the whole suite to the server.
    return !qEnvironmentVariableIsEmpty("MORVANE_TEST_SERVER");
}

server::Address TestDb::maintenanceDatabase()
{
    return server::parse(qEnvironmentVariable("MORVANE_TEST_SERVER"));
}

std::optional<server::Address> TestDb::emptiedServerDatabase()
{
    if (!onServer())
        return std::nullopt;
    // Kept for the life of the process: the first call creates the database, and every later call
    // only empties it.
    static std::optional<server::Address> own;
    if (!own) {
        // Test programs run side by side: each has a database of its own.
        server::Address address = maintenanceDatabase();
        // Named after the process id so parallel test programs never share one; for example, pid
        // 4242 gives morvane_test_4242.
        address.name = QStringLiteral("morvane_test_%1").arg(QCoreApplication::applicationPid());
        // A database of the same name left by an earlier process with the same id is dropped
        // first. WITH (FORCE) ends its remaining sessions so the drop does not wait.
        administer(maintenanceDatabase(), {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address.name),
                                           QStringLiteral("CREATE DATABASE %1").arg(address.name)});
        own = address;
        // A freshly created database is already empty, so the emptying below is skipped on the
        // first call.
        return own;
    }
    // Connections an earlier test left behind (a report's cursor, a second connection) would
    // hold the tables: each test starts as if on a fresh server.
    administer(*own, {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
                      QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")});
    return own;
}

TestDb::TestDb()
{
    // Closes whatever connection an earlier fixture or test left open before the witness file path
    // changes.
    db::close();
    // This PC's witnesses of the trail: the fixture's own, never the user's.
    witness::setFilePath(witnessFile());
    // Fixes the mode for the fixture's life: m_server set means the server; otherwise m_path names
    // the file.
    m_server = emptiedServerDatabase();
    if (m_server) {
        db::openServer(*m_server);
    } else {
        // m_path stays empty on a server, which is what path() reports there.
        m_path = m_dir.filePath(QStringLiteral("信息.db"));
        db::open(m_path);
    }
    // As the program does when it has opened its database.
    witness::compareAtOpening();
}

// Closing here runs before the members are destroyed, so the file is no longer held open when
// m_dir removes the temporary folder.
TestDb::~TestDb()
{
    db::close();
}

qint64 TestDb::insert(const QString &table, const db::FieldValues &values)
{
    return db::insertRow(table, values);
}

// Texts pair with the table's fields by position. texts.value(i) gives "" past the end, so
// trailing fields get empty text, while Null leaves a field out entirely. For example, fields (a,
// b, c) with texts ("x", Null) insert a="x" and c="".
qint64 TestDb::insertRow(const QString &table, const QStringList &texts)
{
    const QStringList fields = schema::fieldsOf(table);
    db::FieldValues values;
    for (int i = 0; i < fields.size(); ++i) {
        if (texts.value(i) != Null)
            values.append({fields.at(i), texts.value(i)});
    }
    return insert(table, values);
}

// Stores password::hash of the plain text, whereas insert() stores whatever password text it is
// given.
qint64 TestDb::addAccount(const QString &name, const QString &plainPassword, const QString &role)
{
    // Straight in, as an older file may hold two accounts of one name.
    return db::insertRow(schema::Users, {{"用户名", name}, {"密码", password::hash(plainPassword)}, {"身份", role}});
}

// Runs through the program's connection (db::records). A NULL becomes the literal "<NULL>", the
// same text as Null, so a stored "<NULL>" string reads the same as a NULL.
QList<QStringList> TestDb::rows(const QString &sql, const QVariantList &values) const
{
    QList<QStringList> result;
    for (const QSqlRecord &record : db::records(Statement(sql, values))) {
        QStringList row;
        // Every column of the record is converted, in result order.
        for (int i = 0; i < record.count(); ++i)
            row << (record.value(i).isNull() ? QStringLiteral("<NULL>") : record.value(i).toString());
        result << row;
    }
    return result;
}

QStringList TestDb::tables() const
{
    // Creation order comes from ORDER BY oid on the server and from the rowid of sqlite_master on
    // a file.
    const QString sql = onServer() ? QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'r' AND "
                                                    "relnamespace = current_schema()::regnamespace ORDER BY oid")
                                   : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    QStringList names;
    for (const QStringList &row : rows(sql)) {
        // Not the engine's own (a file's key counters), nor the program's marks and lock.
        if (row.value(0) != schema::MetaTable && row.value(0) != schema::TrailLock
            && !row.value(0).startsWith(QStringLiteral("sqlite_")))
            names << row.value(0);
    }
    return names;
}

QStringList TestDb::columnsOf(const QString &table) const
{
    QStringList columns;
    if (onServer()) {
        // The table name is bound as a parameter, and ordinal_position keeps the declared column
        // order.
        for (const QStringList &row : rows(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                          "table_schema = current_schema() AND table_name = ? "
                                                          "ORDER BY ordinal_position"),
                                           {table}))
            columns << row.value(0);
    } else {
        for (const QStringList &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            columns << row.value(1);
    }
    return columns;
}

void TestDb::reopen()
{
    // Reuses the mode the constructor chose and, as the constructor does, repeats the witness
    // comparison after opening.
    if (m_server)
        db::openServer(*m_server);
    else
        db::open(m_path);
    witness::compareAtOpening();
}

// Works on a second connection, "someone else", so the program's own connection sees the changes
// only as another client's writes.
void TestDb::tamper(const QStringList &sql) const
{
    {
        QSqlDatabase other = otherConnection(QStringLiteral("someone else"));
        // On a server, the user triggers of the trail table 操作记录 are disabled first. ALTER TABLE
        // changes the table itself, so they stay disabled after this connection ends.
        if (m_server)
            QSqlQuery(other).exec(QStringLiteral("ALTER TABLE 操作记录 DISABLE TRIGGER USER"));
        for (const QString &statement : sql) {
            QSqlQuery query(other);
            if (!query.exec(statement))
                qFatal("tampering: %s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
        // Closed inside the scope, and removed only after the handle is gone.
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("someone else"));
}

// Recomputes the trail's check values from entry `from` onward and returns UPDATE statements
// without running them; the caller runs them, for example through tamper().
QStringList TestDb::rechained(qint64 from) const
{
    const QString fields = QStringLiteral("时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后");
    // The chain starts from the stored check value of entry from - 1. When no such entry exists,
    // the empty result leaves previous as empty bytes.
    QByteArray previous =
        rows(QStringLiteral("SELECT 校验值 FROM 操作记录 WHERE 序号 = ?"), {from - 1}).value(0).value(0).toLatin1();
    QStringList sql;
    // Rows are visited in id order, and each hash builds on the one computed just before it.
    for (const QStringList &row :
         rows(QStringLiteral("SELECT id, 序号, %1 FROM 操作记录 WHERE 序号 >= ? ORDER BY id").arg(fields), {from})) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(previous);
        // Hashes the ten values after id (序号 and the nine listed fields) as rows() gives them, so
        // a NULL field is hashed as the text <NULL>.
        for (const QString &value : row.mid(1)) {
            const QByteArray bytes = value.toUtf8();
            // Each value is preceded by its UTF-8 byte length as an 8-byte big-endian number. This
            // keeps field boundaries apart, so "ab"+"c" and "a"+"bc" hash differently.
            const quint64 size = qToBigEndian(quint64(bytes.size()));
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
            hash.addData(bytes);
        }
        // The next entry hashes, and the table stores, the hex text rather than the raw digest.
        previous = hash.result().toHex();
        sql << QStringLiteral("UPDATE 操作记录 SET 校验值 = '%1' WHERE id = %2").arg(QString::fromLatin1(previous), row.at(0));
    }
    return sql;
}

QSqlDatabase TestDb::otherConnection(const QString &name) const
{
    if (m_server)
        return serverConnection(name, *m_server);
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    other.setDatabaseName(m_path);
    // A 100 ms busy timeout makes this connection give up quickly on a locked file instead of
    // waiting.
    other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    if (!other.open())
        qFatal("second connection: %s", qPrintable(other.lastError().text()));
    return other;
}

bool TestDb::intact() const
{
    // Always true on a server; on a file, true only when integrity_check returns the single row
    // "ok".
    return onServer() || rows(QStringLiteral("PRAGMA integrity_check")) == QList<QStringList>{{"ok"}};
}

// Both branches go through db::execute on the program's connection, and the function and trigger
// names are fixed, so one call per database. The condition is always true when `field` is empty;
// otherwise it compares new.field with `value` as a quoted literal. For example, 用户名 and amy give
// new.用户名 = 'amy'.
void TestDb::refuseInserts(const QString &table, const QString &field, const QString &value)
{
    if (onServer()) {
        // On a server, a plpgsql function raises the exception and a BEFORE INSERT row trigger
        // calls it.
        const QString test = field.isEmpty() ? QStringLiteral("true") : QStringLiteral("new.%1 = '%2'").arg(field, value);
        db::execute(Statement(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                             "IF %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN new; END $$")
                                  .arg(test)));
        db::execute(Statement(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse()").arg(table)));
        return;
    }
    // On a file, an SQLite trigger aborts the insert, restricted by a WHEN clause only when a
    // field is given.
    const QString when = field.isEmpty() ? QString() : QStringLiteral("WHEN new.%1 = '%2' ").arg(field, value);
    db::execute(Statement(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 %2BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table, when)));
}

void TestDb::setReadOnly(bool readOnly)
{
    if (onServer()) {
        // Applies to the program's session, and only to transactions begun after it.
        db::execute(Statement(QStringLiteral("SET default_transaction_read_only = %1").arg(readOnly ? "on" : "off")));
        return;
    }
    // query_only blocks writes on the program's connection only, not on the file as a whole.
    db::execute(Statement(readOnly ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF")));
}

QList<QStringList> TestDb::edited(QList<QStringList> rows, const QStringList &fields, const QStringList &edits)
{
    for (const QString &edit : edits) {
        // Each edit is split at its first ':' into the row number and the assignment. Non-digit
        // row text reads as row 0 through toInt.
        const int row = edit.section(QLatin1Char(':'), 0, 0).toInt();
        const QString assignment = edit.section(QLatin1Char(':'), 1);
        // The assignment is split at its first '='. Everything after that '=' is the new text, so
        // the text may itself hold ':' or '='. For example, "1:身份=用户" with fields (用户名, 身份) sets
        // rows[1][1].
        const int column = fields.indexOf(assignment.section(QLatin1Char('='), 0, 0));
        // A row outside the list or a field missing from `fields` ends the run.
        if (row < 0 || row >= rows.size() || column < 0)
            qFatal("edit %s names no row and field", qPrintable(edit));
        rows[row][column] = assignment.section(QLatin1Char('='), 1);
    }
    return rows;
}

QStringList TestDb::keys(const QString &sql, const QList<int> &columns, QChar separator) const
{
    QStringList keys;
    for (const QStringList &row : rows(sql)) {
        QStringList values;
        // A column past the row's end contributes empty text. For example, the row (amy, 用户, x)
        // with columns {0, 1} gives "amy|用户".
        for (int column : columns)
            values << row.value(column);
        keys << values.join(separator);
    }
    return keys;
}

int TestDb::count(const QString &table) const
{
    // The table name goes into the text, and an empty result reads as 0.
    return rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value(0).value(0).toInt();
}
