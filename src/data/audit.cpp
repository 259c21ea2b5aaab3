#include "data/audit.h"

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/postgresmodule.h"
#include "data/schema.h"
#include "data/server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <limits>

namespace audit {

namespace {

bool s_recording = true;

// The field that holds each entry's hash; the others are its content.
const QString HashField = QStringLiteral("校验值");
const QString PasswordField = QStringLiteral("密码");

QStringList contentFields()
{
    QStringList fields = schema::auditTable().fields;
    fields.removeOne(HashField);
    return fields;
}

// The fields that tell a clerk which row an entry is about.
QStringList keyFieldsOf(const QString &table)
{
    static const QHash<QString, QStringList> keys = {
        {schema::Users, {"用户名"}},
        {schema::Classes, {"年级", "专业"}},
        {schema::Archive, {"学号", "姓名"}},
        {schema::Courses, {"专业", "年级", "学期", "课程名称"}},
        {schema::Grades, {"学号", "姓名", "学期", "考试科目"}},
        {schema::Fees, {"学号", "姓名", "学期", "日期"}},
        {schema::Settings, {"项目"}},
        {schema::Receipts, {"收据编号", "交费编号"}},
    };
    return keys.value(table);
}

// SHA-256 over the hash of the entry before and each value of the entry's content (UTF-8),
// every value preceded by its length in bytes (8 bytes, most significant first) so that no two
// contents run together alike. As hex. A server computes the same (serverAppend()).
QByteArray chained(const QStringList &content, const QByteArray &previous)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    for (const QString &value : content) {
        const QByteArray bytes = value.toUtf8();
        const quint64 size = qToBigEndian(quint64(bytes.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(bytes);
    }
    return hash.result().toHex();
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString line(const QString &field, const QVariant &value)
{
    return field + QStringLiteral("：") + dialect::displayText(value);
}

// "字段：值" lines of the fields that may be recorded (never a password).
QString fieldLines(const db::FieldValues &values)
{
    QStringList lines;
    for (const auto &[field, value] : values) {
        if (field != PasswordField)
            lines << line(field, value);
    }
    return lines.join(QLatin1Char('\n'));
}

db::FieldValues valuesOf(const QString &table, const QSqlRecord &row)
{
    db::FieldValues values;
    for (const QString &field : schema::fieldsOf(table))
        values.append({field, row.value(field)});
    return values;
}

QString keyOf(const QString &table, const db::FieldValues &values)
{
    QStringList parts;
    for (const QString &field : keyFieldsOf(table)) {
        for (const auto &value : values) {
            if (value.first == field)
                parts << line(field, value.second);
        }
    }
    return parts.join(QStringLiteral("；"));
}

// How many entries a walk along the chain reads at a time: memory stays flat at any length.
constexpr int ChainPage = 2000;

// Locks the trail against other clerks' appends until the transaction ends; readers never wait.
const QString LockTrail = QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(schema::AuditLog);

// A server appends the entry in one statement, in one round trip: it numbers it after the last
// entry and chains it with the hash computed as chained() does (PostgreSQL's sha256, the
// lengths as int8send gives them). $1, $2 … are the content after 序号.
QByteArray serverAppendSql()
{
    const auto part = [](const QString &value) {
        return QStringLiteral("int8send(octet_length(convert_to(%1, 'UTF8'))::bigint) || convert_to(%1, 'UTF8')").arg(value);
    };
    QStringList parts{part(QStringLiteral("next.number::text"))};
    QStringList marks;
    for (int i = 1; i < contentFields().size(); ++i) {
        marks << QStringLiteral("$%1::text").arg(i);
        parts << part(marks.last());
    }
    const QString sql =
        QStringLiteral("WITH last AS (SELECT 序号, %1 FROM %2 ORDER BY id DESC LIMIT 1), "
                       "next AS (SELECT COALESCE((SELECT 序号 FROM last), 0) + 1 AS number, "
                       "COALESCE((SELECT %1 FROM last), '') AS previous) "
                       "INSERT INTO %2 (%3, %1) SELECT next.number, %4, "
                       "encode(sha256(convert_to(next.previous, 'UTF8') || %5), 'hex') FROM next")
            .arg(HashField, schema::AuditLog, contentFields().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                 parts.join(QStringLiteral(" || ")));
    return sql.toUtf8();
}

void serverAppend(const QStringList &content, const QSqlDatabase &database)
{
    static const QByteArray sql = serverAppendSql();
    pg_conn *connection = db::handleOf(database);
    if (!connection)
        throw DbError(db::lostConnectionText());
    QVariantList values;
    for (const QString &value : content.mid(1))
        values << value;
    db::refuseNul(values);
    const server::Reply reply = server::libpq().executePrepared(connection, QByteArrayLiteral("morvane_audit_append"), sql, values);
    if (!reply.ok)
        throw DbError(db::refusalText(reply.state, reply.message, reply.broken));
}

} // namespace

// On a server the trail is locked with the BEGIN, before anything is read: a serialisable
// transaction's snapshot then already sees the entries of the clerk who held the lock before.
Writing::Writing(db::Transaction::Isolation isolation, const QSqlDatabase &database)
    : m_transaction(db::engineOf(database) == db::Engine::File && isolation == db::Transaction::Ordinary
                        ? db::Transaction::Serializable
                        : isolation,
                    database, s_recording ? LockTrail : QString())
{
}

void append(const Entry &entry, const QSqlDatabase &database)
{
    if (!s_recording)
        return;
    const Login *current = login::current();
    const Login who = entry.by ? *entry.by : (current ? *current : Login{});
    QStringList content = {QString(), now(), who.userName, who.role, QSysInfo::machineHostName(),
                           entry.action, entry.table, entry.key, entry.before, entry.after};
    // Stored as empty texts, never NULL: the entry reads back as it was hashed.
    for (QString &value : content) {
        if (value.isNull())
            value = QStringLiteral("");
    }
    if (db::engineOf(database) == db::Engine::Server) {
        serverAppend(content, database);
        return;
    }
    // The newest entry is the last row: the trail's rows are only ever appended.
    QSqlQuery last = db::run(
        Statement(QStringLiteral("SELECT 序号, %1 FROM %2 ORDER BY id DESC LIMIT 1").arg(HashField, schema::AuditLog)),
        database);
    qint64 number = 1;
    QByteArray previous;
    if (last.next()) {
        number = last.value(0).toLongLong() + 1;
        previous = last.value(1).toString().toLatin1();
    }
    content[0] = QString::number(number);
    db::FieldValues values;
    const QStringList fields = contentFields();
    for (int i = 0; i < fields.size(); ++i)
        values.append({fields.at(i), i == 0 ? QVariant(number) : QVariant(content.at(i))});
    values.append({HashField, QString::fromLatin1(chained(content, previous))});
    db::insertRow(schema::AuditLog, values, database);
}

void appendAlone(const Entry &entry)
{
    Writing transaction;
    append(entry);
    transaction.commit();
}

QSqlRecord rowOf(const QString &table, qint64 id)
{
    const QList<QSqlRecord> rows =
        db::records(Statement(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, schema::IdField), {id}));
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

Entry added(const QString &table, const db::FieldValues &values)
{
    return {Added, table, keyOf(table, values), {}, fieldLines(values)};
}

std::optional<Entry> modified(const QString &table, const QSqlRecord &before, const db::FieldValues &values)
{
    db::FieldValues was;
    db::FieldValues is;
    bool password = false;
    for (const auto &[field, value] : values) {
        if (dialect::displayText(before.value(field)) == dialect::displayText(value))
            continue;
        if (field == PasswordField) {
            password = true;
            continue;
        }
        was.append({field, before.value(field)});
        is.append({field, value});
    }
    const QString key = keyOf(table, valuesOf(table, before));
    if (!was.isEmpty())
        return Entry{Modified, table, key, fieldLines(was), fieldLines(is)};
    // An account's new password is recorded as the action alone.
    if (password)
        return Entry{PasswordChanged, table, key, {}, {}};
    return std::nullopt;
}

Entry deleted(const QString &table, const QSqlRecord &before)
{
    const db::FieldValues values = valuesOf(table, before);
    return {Deleted, table, keyOf(table, values), fieldLines(values), {}};
}

QString Verdict::text() const
{
    if (firstBroken)
        return QStringLiteral("第 %1 号操作记录被改动、删除或插入，从这一条起的记录不可信。").arg(*firstBroken);
    return QStringLiteral("全部 %1 条操作记录完好。").arg(entries);
}

Verdict check(const QSqlDatabase &database)
{
    const QStringList fields = contentFields();
    // In the order the entries were appended (their rows' keys); each must have the next number.
    const Statement page(QStringLiteral("SELECT %1, %2, id FROM %3 WHERE id > ? ORDER BY id LIMIT %4")
                             .arg(fields.join(QStringLiteral(", ")), HashField, schema::AuditLog)
                             .arg(ChainPage));
    Verdict verdict;
    QByteArray previous;
    qint64 expected = 1;
    // From the first row there is: an entry put in before the first shows too.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        Statement next = page;
        next.values = {after};
        const QList<QSqlRecord> rows = db::records(next, database);
        for (const QSqlRecord &row : rows) {
            const qint64 number = row.value(0).toLongLong();
            // A gap is an entry removed; a number before its place, one put in.
            if (number != expected) {
                verdict.firstBroken = qMin(number, expected);
                return verdict;
            }
            QStringList content;
            for (int i = 0; i < fields.size(); ++i)
                content << row.value(i).toString();
            const QByteArray stored = row.value(fields.size()).toString().toLatin1();
            if (chained(content, previous) != stored) {
                verdict.firstBroken = number;
                return verdict;
            }
            previous = stored;
            after = row.value(fields.size() + 1).toLongLong();
            ++expected;
            ++verdict.entries;
        }
        if (rows.size() < ChainPage)
            return verdict;
    }
}

Statement entries(const Filter &filter)
{
    Statement statement(QStringLiteral("SELECT id, %1 FROM %2 WHERE 1 = 1").arg(contentFields().join(QStringLiteral(", ")), schema::AuditLog));
    // 时间 is stored as "yyyy-MM-dd HH:mm:ss", so a day's bounds compare as text.
    if (filter.from.isValid())
        statement.append(QStringLiteral(" AND 时间 >= ?"), {filter.from.toString(QStringLiteral("yyyy-MM-dd"))});
    if (filter.to.isValid())
        statement.append(QStringLiteral(" AND 时间 < ?"), {filter.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    const QList<std::pair<QString, QString>> exact = {
        {QStringLiteral("用户名"), filter.user}, {QStringLiteral("表名"), filter.table}, {QStringLiteral("操作"), filter.action}};
    for (const auto &[field, value] : exact) {
        if (!value.isEmpty())
            statement.append(QStringLiteral(" AND %1 = ?").arg(field), {value});
    }
    if (!filter.key.isEmpty())
        statement.append(QStringLiteral(" AND ") + dialect::contains(QStringLiteral("关键字")), {filter.key});
    // The newest first: the order the entries were appended in.
    return statement.append(QStringLiteral(" ORDER BY id DESC"));
}

void setRecording(bool on)
{
    s_recording = on;
}

} // namespace audit
