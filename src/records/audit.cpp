#include "records/audit.h"

#include "engine/dberror.h"
#include "engine/dialect.h"
#include "engine/postgresmodule.h"
#include "engine/schema.h"
#include "engine/server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <gcrypt.h>
#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <new>
#include <utility>

namespace audit {

namespace {

// The benchmark alone builds this file with the switch (bench/CMakeLists.txt) to measure writes
// without the trail; in the program the trail is always on.
#ifdef MORVANE_AUDIT_SWITCH
bool s_recording = true;
#else
constexpr bool s_recording = true;
#endif

// The field that holds each entry's hash; the others are its content.
const QString HashField = QStringLiteral("校验值");
const QString PasswordField = QStringLiteral("密码");

QStringList contentFields()
{
    QStringList fields = schema::auditTable().fields;
    fields.removeOne(HashField);
    return fields;
}

// SHA-256 over the hash of the entry before and each value of the entry's content (UTF-8),
// every value preceded by its length in bytes (8 bytes, most significant first) so that no two
// contents run together alike. As hex. A server computes the same (serverAppendSql()), and so
// does a file's connection (chainFunction()).
class Chain
{
public:
    explicit Chain(QByteArrayView previous) : m_hash(spare().take())
    {
        gcry_md_write(m_hash, previous.data(), size_t(previous.size()));
    }
    ~Chain() { spare().give(m_hash); }
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;
    void add(QByteArrayView value)
    {
        const quint64 size = qToBigEndian(quint64(value.size()));
        gcry_md_write(m_hash, &size, sizeof size);
        gcry_md_write(m_hash, value.data(), size_t(value.size()));
    }
    QByteArray hex() const
    {
        const auto *digest = reinterpret_cast<const char *>(gcry_md_read(m_hash, GCRY_MD_SHA256));
        return QByteArray::fromRawData(digest, int(gcry_md_get_algo_dlen(GCRY_MD_SHA256))).toHex();
    }

private:
    // A context kept for the thread's next chain: opening one costs as much as hashing an entry.
    class Spare
    {
    public:
        ~Spare() { gcry_md_close(m_kept); }
        gcry_md_hd_t take()
        {
            if (gcry_md_hd_t kept = std::exchange(m_kept, nullptr)) {
                gcry_md_reset(kept);
                return kept;
            }
            // libgcrypt must be initialised once before its first use.
            [[maybe_unused]] static const bool ready = [] {
                gcry_check_version(nullptr);
                gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
                return true;
            }();
            gcry_md_hd_t opened = nullptr;
            if (gcry_md_open(&opened, GCRY_MD_SHA256, 0) != 0)
                throw std::bad_alloc();
            return opened;
        }
        void give(gcry_md_hd_t hash)
        {
            if (m_kept)
                gcry_md_close(hash);
            else
                m_kept = hash;
        }

    private:
        gcry_md_hd_t m_kept = nullptr;
    };
    static Spare &spare()
    {
        thread_local Spare kept;
        return kept;
    }

    gcry_md_hd_t m_hash;
};

QByteArray chained(const QStringList &content, const QByteArray &previous)
{
    Chain chain(previous);
    for (const QString &value : content)
        chain.add(value.toUtf8());
    return chain.hex();
}

// chained() as an SQL function of a file's connection: the previous hash, then the content.
void chainFunction(sqlite3_context *context, int count, sqlite3_value **values)
{
    const auto text = [](sqlite3_value *value) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QByteArrayView(bytes, bytes ? sqlite3_value_bytes(value) : 0);
    };
    try {
        Chain chain(count > 0 ? text(values[0]) : QByteArrayView());
        for (int i = 1; i < count; ++i)
            chain.add(text(values[i]));
        const QByteArray hex = chain.hex();
        sqlite3_result_text(context, hex.constData(), int(hex.size()), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

const char ChainFunction[] = "morvane_chain";

void giveChainFunction(sqlite3 *connection)
{
    // Called by the program's own statement only, never from a trigger or view in the file.
    sqlite3_create_function_v2(connection, ChainFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               &chainFunction, nullptr, nullptr, nullptr);
}

// Local time to the second, worked out once a second: at every write it cost more than the
// rest of the entry's texts.
QString now()
{
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 current = QDateTime::currentSecsSinceEpoch();
    if (current != second) {
        text = QDateTime::fromSecsSinceEpoch(current).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        second = current;
    }
    return text;
}

// The computer's name as the program started.
const QString &hostName()
{
    static const QString name = QSysInfo::machineHostName();
    return name;
}

// Adds "字段：值" to `text`, after `separator` unless it is the first. Built in place: at every
// write the entry's texts were a tenth of its cost as lists joined.
void addLine(QString &text, char16_t separator, const QString &field, const QVariant &value)
{
    if (!text.isEmpty())
        text += separator;
    text += field;
    text += u'：';
    text += dialect::displayText(value);
}

// "字段：值" lines of the fields that may be recorded (never a password).
QString fieldLines(const db::FieldValues &values)
{
    QString lines;
    lines.reserve(int(values.size()) * 16);
    for (const auto &[field, value] : values) {
        if (field != PasswordField)
            addLine(lines, u'\n', field, value);
    }
    return lines;
}

// A row's values by field name, matched exactly. QSqlRecord's own look-up copies each field it
// passes and compares without regard to case: for a modification's entry it cost more than the
// entry's statement.
class RowValues
{
public:
    explicit RowValues(const QSqlRecord &row) : m_row(row)
    {
        m_names.reserve(row.count());
        for (int column = 0; column < row.count(); ++column)
            m_names << row.fieldName(column);
    }
    std::optional<QVariant> find(const QString &field) const
    {
        const qsizetype column = m_names.indexOf(field);
        return column < 0 ? std::nullopt : std::optional(m_row.value(int(column)));
    }
    QVariant value(const QString &field) const { return find(field).value_or(QVariant()); }

private:
    const QSqlRecord &m_row;
    QStringList m_names;
};

db::FieldValues valuesOf(const QString &table, const QSqlRecord &row)
{
    const RowValues stored(row);
    db::FieldValues values;
    for (const QString &field : schema::fieldsOf(table))
        values.append({field, stored.value(field)});
    return values;
}

// "字段：值" of the row's identifying fields, each as `valueOf` gives it (none: not shown).
template <typename ValueOf>
QString keyOf(const QString &table, const ValueOf &valueOf)
{
    QString key;
    for (const QString &field : schema::keyFieldsOf(table)) {
        if (const std::optional<QVariant> value = valueOf(field))
            addLine(key, u'；', field, *value);
    }
    return key;
}

QString keyOf(const QString &table, const RowValues &row)
{
    return keyOf(table, [&row](const QString &field) { return row.find(field); });
}

// How many entries a walk along the chain reads at a time: memory stays flat at any length.
constexpr int ChainPage = 2000;

// Holds other clerks' appends back until the transaction ends; readers never wait. The lock is
// the trail's lock table's: locking the trail itself takes the right to change it.
const QString LockTrail = QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(schema::TrailLock);

// What a transaction that waits as long as a login sends first on a server.
QString firstStatement(Writing::Wait wait)
{
    if (!s_recording)
        return {};
    if (wait == Writing::AsALogin)
        return QStringLiteral("SET LOCAL lock_timeout = %1; ").arg(LoginWaitMs) + LockTrail;
    return LockTrail;
}

// The entry is appended in one statement: the engine numbers it after the last entry (the
// last row: the trail's rows are only ever appended) and chains it to that entry's hash. Its
// values are the content after 序号.

// On a file, with the connection's chain function. VALUES, not INSERT … SELECT: a SELECT from
// the trail itself would have SQLite copy its result to a temporary table first, at every
// write. Each value is named, to be bound once for its column and for the hash.
QString fileAppendSql()
{
    const QString last = QStringLiteral("(SELECT %1 FROM ") + schema::AuditLog + QStringLiteral(" ORDER BY id DESC LIMIT 1)");
    QString content = QStringLiteral("COALESCE(%1, 0) + 1").arg(last.arg(QStringLiteral("序号")));
    for (int i = 1; i < contentFields().size(); ++i)
        content += QStringLiteral(", :v%1").arg(i);
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5(COALESCE(%6, ''), %4))")
        .arg(schema::AuditLog, contentFields().join(QStringLiteral(", ")), HashField, content,
             QLatin1String(ChainFunction), last.arg(HashField));
}

// On a server, with PostgreSQL's sha256, the lengths as int8send gives them.
QString serverAppendSql()
{
    const auto part = [](const QString &value) {
        return QStringLiteral("int8send(octet_length(convert_to(%1, 'UTF8'))::bigint) || convert_to(%1, 'UTF8')").arg(value);
    };
    QStringList given;
    QStringList columns;
    QStringList parts{part(QStringLiteral("next.number::text"))};
    for (int i = 1; i < contentFields().size(); ++i) {
        given << QStringLiteral("$%1::text AS v%1").arg(i);
        columns << QStringLiteral("given.v%1").arg(i);
        parts << part(columns.last());
    }
    const QString hash =
        QStringLiteral("encode(sha256(convert_to(next.previous, 'UTF8') || %1), 'hex')").arg(parts.join(QStringLiteral(" || ")));
    return QStringLiteral("WITH given AS (SELECT %4), last AS (SELECT 序号, %1 FROM %2 ORDER BY id DESC LIMIT 1), "
                          "next AS (SELECT COALESCE((SELECT 序号 FROM last), 0) + 1 AS number, "
                          "COALESCE((SELECT %1 FROM last), '') AS previous) "
                          "INSERT INTO %2 (%3, %1) SELECT next.number, %5, %6 FROM next, given")
        .arg(HashField, schema::AuditLog, contentFields().join(QStringLiteral(", ")), given.join(QStringLiteral(", ")),
             columns.join(QStringLiteral(", ")), hash);
}

// The Writing open on each connection, innermost.
QHash<QString, Writing *> &openWritings()
{
    static QHash<QString, Writing *> open;
    return open;
}

server::PreparedStatement serverAppend(const QVariantList &values)
{
    static const QByteArray sql = serverAppendSql().toUtf8();
    return {QByteArrayLiteral("morvane_audit_append"), sql, values};
}

} // namespace

// On a server the trail is locked with the BEGIN, before anything is read: a serialisable
// transaction's snapshot then already sees the entries of the clerk who held the lock before.
Writing::FileWait::FileWait(const QSqlDatabase &database, Wait wait)
{
    if (wait == AsALogin && (m_file = db::fileHandleOf(database)))
        sqlite3_busy_timeout(m_file, LoginWaitMs);
}

Writing::FileWait::~FileWait()
{
    if (m_file)
        sqlite3_busy_timeout(m_file, db::WaitForOthersMs);
}

Writing::Writing(db::Transaction::Isolation isolation, const QSqlDatabase &database, Wait wait)
    : m_wait(database, wait),
      m_transaction(db::engineOf(database) == db::Engine::File && isolation == db::Transaction::Ordinary
                        ? db::Transaction::Serializable
                        : isolation,
                    database, firstStatement(wait)),
      m_connection(database.connectionName()),
      m_outer(openWritings().value(m_connection))
{
    openWritings().insert(m_connection, this);
}

Writing::~Writing()
{
    if (m_outer)
        openWritings().insert(m_connection, m_outer);
    else
        openWritings().remove(m_connection);
}

void append(const Entry &entry, const QSqlDatabase &database)
{
    if (!s_recording)
        return;
    const Login *current = login::current();
    const Login who = entry.by ? *entry.by : (current ? *current : Login{});
    // The content after 序号, which the engine gives. Stored as empty texts, never NULL: the
    // entry reads back as it was hashed.
    QVariantList values;
    for (const QString &value : {now(), who.userName, who.role, hostName(), entry.action, entry.table,
                                 entry.key, entry.before, entry.after}) {
        // A NUL typed into a box (a failed login's name) is shown by its symbol: a server's texts
        // cannot hold it, and the entry must be written whatever was typed.
        values << (value.isNull() ? QStringLiteral("")
                   : value.contains(QChar(0)) ? QString(value).replace(QChar(0), QChar(0x2400))
                                              : value);
    }
    if (db::engineOf(database) == db::Engine::File) {
        static const QString sql = fileAppendSql();
        db::runKept(QStringLiteral("audit append"), Statement(sql, values), database, &giveChainFunction);
        return;
    }
    // On a server the entry rides with the write's COMMIT, in its round trip.
    if (Writing *writing = openWritings().value(database.connectionName())) {
        writing->m_transaction.runAtCommit(serverAppend(values));
        return;
    }
    pg_conn *connection = db::handleOf(database);
    if (!connection)
        throw DbError(db::lostConnectionText());
    db::refuseNul(values);
    const server::PreparedStatement statement = serverAppend(values);
    const server::Reply reply = server::libpq().executePrepared(connection, statement.name, statement.sql, statement.values);
    if (!reply.ok)
        throw DbError(db::refusalText(reply.state, reply.message, reply.broken));
}

namespace {

using namespace std::chrono_literals;

// How long clerks' writes may go on meeting before the clerk is told, and the waits between
// rounds: random, up to twice as long each round.
constexpr std::chrono::milliseconds RetryFor = 5s;
constexpr std::chrono::milliseconds MinBackOff = 2ms;
constexpr std::chrono::milliseconds MaxBackOff = 100ms;

// Waits `wait`; on the program's own thread its windows go on painting meanwhile.
void waitAWhile(std::chrono::milliseconds wait)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        QThread::msleep(quint64(wait.count()));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool serializable(const std::function<bool()> &work, db::Transaction::Isolation isolation)
{
    // A conflict means another clerk wrote meanwhile; the next round sees what they wrote.
    const QDeadlineTimer deadline(RetryFor);
    for (int round = 0;; ++round) {
        try {
            Writing transaction(isolation);
            if (!work())
                return false;
            transaction.commit();
            return true;
        } catch (const DbConflict &) {
            if (deadline.hasExpired())
                throw;
        }
        const qint64 shortest = MinBackOff.count();
        const qint64 longest = qMin<qint64>(MaxBackOff.count(), shortest << qMin(round, 6));
        waitAWhile(std::chrono::milliseconds(QRandomGenerator::global()->bounded(shortest, longest + 1)));
    }
}

void appendAlone(const Entry &entry, Writing::Wait wait)
{
    Writing transaction(db::Transaction::Ordinary, db::connection(), wait);
    append(entry);
    transaction.commit();
}

QString keyOf(const QString &table, const QSqlRecord &row)
{
    return keyOf(table, RowValues(row));
}

QSqlRecord rowOf(const QString &table, qint64 id)
{
    const QList<QSqlRecord> rows =
        db::records(Statement(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, schema::IdField), {id}));
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

// While recording is off (the benchmark's comparison) the entries' texts are not made either:
// they are the trail's work too.
Entry added(const QString &table, const db::FieldValues &values)
{
    if (!s_recording)
        return {};
    return {Added, table, keyOf(table, values), {}, fieldLines(values)};
}

std::optional<Entry> modified(const QString &table, const QSqlRecord &before, const db::FieldValues &values)
{
    if (!s_recording)
        return std::nullopt;
    db::FieldValues was;
    db::FieldValues is;
    bool password = false;
    const RowValues row(before);
    for (const auto &[field, value] : values) {
        const QVariant stored = row.value(field);
        if (dialect::displayText(stored) == dialect::displayText(value))
            continue;
        if (field == PasswordField) {
            password = true;
            continue;
        }
        was.append({field, stored});
        is.append({field, value});
    }
    const QString key = keyOf(table, row);
    if (!was.isEmpty())
        return Entry{Modified, table, key, fieldLines(was), fieldLines(is)};
    // An account's new password is recorded as the action alone.
    if (password)
        return Entry{PasswordChanged, table, key, {}, {}};
    return std::nullopt;
}

Entry deleted(const QString &table, const QSqlRecord &before)
{
    if (!s_recording)
        return {};
    const db::FieldValues values = valuesOf(table, before);
    return {Deleted, table, keyOf(table, values), fieldLines(values), {}};
}

QString keyOf(const QString &table, const db::FieldValues &values)
{
    return keyOf(table, [&values](const QString &field) -> std::optional<QVariant> {
        for (const auto &value : values) {
            if (value.first == field)
                return value.second;
        }
        return std::nullopt;
    });
}

std::optional<Mark> newest(const QSqlDatabase &database)
{
    QSqlQuery query = db::run(
        Statement(QStringLiteral("SELECT 序号, %1 FROM %2 ORDER BY id DESC LIMIT 1").arg(HashField, schema::AuditLog)), database);
    if (!query.next())
        return std::nullopt;
    return Mark{query.value(0).toLongLong(), query.value(1).toString()};
}

QString Verdict::text() const
{
    if (cancelled)
        return QStringLiteral("校验没有完成。");
    if (firstBroken)
        return QStringLiteral("第 %1 号操作记录被改动、删除或插入，从这一条起的记录不可信。").arg(*firstBroken);
    return QStringLiteral("全部 %1 条操作记录完好。").arg(entries);
}

namespace {

// Where a walk along the chain stands: the hash of the entry before, the number the next must
// have, the key of the row last read (none: from the first row there is, whatever its key).
struct Walk
{
    QByteArray previous;
    qint64 expected = 1;
    std::optional<qint64> after;
};

// Walks on from `walk` to the end of the trail, into `verdict`.
void walkOn(Walk walk, Verdict &verdict, const QSqlDatabase &database, const QList<qint64> &wanted,
            const CheckProgress &progress, qint64 total)
{
    const QStringList fields = contentFields();
    // In the order the entries were appended (their rows' keys); each must have the next number.
    const QString select = QStringLiteral("SELECT %1, %2, id FROM %3 ").arg(fields.join(QStringLiteral(", ")), HashField, schema::AuditLog);
    const QString order = QStringLiteral(" ORDER BY id LIMIT %1").arg(ChainPage);
    for (;;) {
        const Statement next = walk.after ? Statement(select + QStringLiteral("WHERE id > ?") + order, {*walk.after})
                                          : Statement(select + order);
        const QList<QSqlRecord> rows = db::records(next, database);
        for (const QSqlRecord &row : rows) {
            const qint64 number = row.value(0).toLongLong();
            // A gap is an entry removed; a number before its place, one put in.
            if (number != walk.expected) {
                verdict.firstBroken = qMin(number, walk.expected);
                return;
            }
            QStringList content;
            for (int i = 0; i < fields.size(); ++i)
                content << row.value(i).toString();
            const QByteArray stored = row.value(fields.size()).toString().toLatin1();
            if (chained(content, walk.previous) != stored) {
                verdict.firstBroken = number;
                return;
            }
            walk.previous = stored;
            walk.after = row.value(fields.size() + 1).toLongLong();
            ++walk.expected;
            verdict.last = Mark{number, QString::fromLatin1(stored)};
            if (wanted.contains(number))
                verdict.hashes.insert(number, verdict.last->hash);
            ++verdict.entries;
        }
        if (progress && !progress(verdict.entries, qMax(total, verdict.entries))) {
            verdict.cancelled = true;
            return;
        }
        if (rows.size() < ChainPage)
            return;
    }
}

} // namespace

Verdict check(const QSqlDatabase &database, const QList<qint64> &wanted, const CheckProgress &progress)
{
    // One moment's trail on a server, whatever other clerks append meanwhile.
    db::Transaction snapshot(db::Transaction::Snapshot, database);
    const qint64 total =
        progress ? db::records(Statement(QStringLiteral("SELECT count(*) FROM %1").arg(schema::AuditLog)), database)
                       .value(0)
                       .value(0)
                       .toLongLong()
                 : 0;
    Verdict verdict;
    walkOn({}, verdict, database, wanted, progress, total);
    return verdict;
}

Verdict checkFrom(const Mark &from, const QSqlDatabase &database)
{
    Verdict verdict;
    const QList<QSqlRecord> rows = db::records(
        Statement(QStringLiteral("SELECT id, %1 FROM %2 WHERE 序号 = ? ORDER BY id LIMIT 1").arg(HashField, schema::AuditLog),
                  {from.number}),
        database);
    if (rows.isEmpty())
        return verdict;
    const QString stored = rows.first().value(1).toString();
    verdict.hashes.insert(from.number, stored);
    if (stored != from.hash)
        return verdict;
    verdict.last = from;
    walkOn({from.hash.toLatin1(), from.number + 1, rows.first().value(0).toLongLong()}, verdict, database, {}, {}, 0);
    return verdict;
}

Statement entries(const Filter &filter)
{
    Statement statement(QStringLiteral("SELECT id, %1 FROM %2 WHERE 1 = 1").arg(contentFields().join(QStringLiteral(", ")), schema::AuditLog));
    // 时间 is stored as "yyyy-MM-dd HH:mm:ss", so a day's bounds compare as text.
    if (filter.from.isValid())
        statement.append(QStringLiteral(" AND 时间 >= ?"), {filter.from.toString(QStringLiteral("yyyy-MM-dd"))});
    // Every time of the last day sorts before that day followed by a character after the blank
    // that parts it from the time (9999-12-31 has no next day in four digits).
    if (filter.to.isValid())
        statement.append(QStringLiteral(" AND 时间 < ?"), {filter.to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("~")});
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

#ifdef MORVANE_AUDIT_SWITCH
void setRecording(bool on)
{
    s_recording = on;
}
#endif

} // namespace audit
