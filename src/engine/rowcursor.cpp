#include "engine/rowcursor.h"

#include "engine/connection.h"
#include "engine/dberror.h"
#include "engine/postgresmodule.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace db {

class RowCursor::Source
{
public:
    virtual ~Source() = default;
    virtual QSqlRecord fields() const = 0;
    // As RowCursor::read; `ended` is set when the source has nothing more to give.
    virtual QList<QVariantList> read(int count, QString *error, bool *ended) = 0;
};

namespace {

// --- a file: the statement's own cursor, which reads on while other statements run ---

class FileSource final : public RowCursor::Source
{
public:
    explicit FileSource(const Statement &statement) : m_query(run(statement)), m_columns(m_query.record().count()) {}

    QSqlRecord fields() const override { return m_query.record(); }

    QList<QVariantList> read(int count, QString *error, bool *ended) override
    {
        QList<QVariantList> rows;
        rows.reserve(count);
        while (rows.size() < count && m_query.next()) {
            QVariantList values;
            values.reserve(m_columns);
            for (int c = 0; c < m_columns; ++c)
                values << m_query.value(c);
            rows << std::move(values);
        }
        if (rows.size() < count) {
            *ended = true;
            if (m_query.lastError().isValid())
                *error = errorText(m_query.lastError(), Engine::File);
        }
        return rows;
    }

private:
    QSqlQuery m_query;
    int m_columns;
};

// --- a server: cursors declared on a connection kept for them ---

// The connection and its transaction: begun with the first cursor and ended when the last
// one is closed, so that a screen left open holds nothing on the server but its cursors.
// Each cursor takes its own snapshot when declared (read committed), so a grid opened again
// shows what other clerks have committed meanwhile.
struct CursorConnection
{
    pg_conn *connection = nullptr;
    quint64 generation = 0; // changes whenever the connection is dropped: older cursors are gone
    int open = 0; // cursors open in the running transaction
    quint64 named = 0;
};

// Plain data, so that a cursor outliving the program's end finds it still there.
CursorConnection shared;

void drop()
{
    if (shared.connection)
        server::ConnectionEnd()(shared.connection);
    shared.connection = nullptr;
    shared.open = 0;
    ++shared.generation;
}

// The server's refusal as the user reads it. A connection that broke has no code of the
// server's; it is said as one.
QString refusal(const server::Reply &reply)
{
    const QString explained = refusalText(reply.state, reply.message, reply.broken);
    if (reply.broken)
        drop();
    return explained;
}

// Statements that give no rows; the reason when the server refuses them.
QString command(const QByteArray &sql)
{
    if (!shared.connection)
        return lostConnectionText();
    const server::Reply reply = server::libpq().command(shared.connection, sql);
    return reply.ok ? QString() : refusal(reply);
}

// Undoes a refused statement: back to its savepoint while other cursors read on, else the
// whole transaction. Where even that is refused, the other cursors are lost with the
// connection, and their readers start again.
void undo(const QByteArray &savepoint)
{
    const QByteArray sql = savepoint.isEmpty()
                               ? QByteArray("ROLLBACK")
                               : "ROLLBACK TO SAVEPOINT " + savepoint + "; RELEASE SAVEPOINT " + savepoint;
    if (!command(sql).isEmpty())
        drop();
}

// Makes `opened` the cursors' connection. Throws DbError when it does not take the settings.
void use(server::Connection opened)
{
    drop();
    shared.connection = opened.release();
    const QString failed = command(schema::serverSessionSettings().toUtf8());
    if (!failed.isEmpty()) {
        drop();
        throw DbError(failed);
    }
}

// The cursors' connection, made again when there is none or the server has ended it (a
// restart, its keeper): the cursors that were open on it are gone with it.
void connectOnce()
{
    if (!server::lost(shared.connection))
        return;
    drop();
    const std::optional<server::Address> address = serverAddress();
    if (!address)
        throw DbError(QStringLiteral("数据库未打开"));
    server::Connection opened;
    const server::Attempt attempt = server::open(*address, connection().password(), &opened);
    if (attempt.outcome != server::Outcome::Connected)
        throw DbError(attempt.message);
    use(std::move(opened));
}

// The statement's '?' placeholders as the server numbers them ($1, $2 …); quoted texts and
// names stay as they are.
QByteArray numbered(const QString &sql)
{
    QString result;
    result.reserve(sql.size() + 8);
    QChar quote;
    int number = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('?')) {
            result += QLatin1Char('$') + QString::number(++number);
            continue;
        }
        result += ch;
    }
    return result.toUtf8();
}

class ServerSource final : public RowCursor::Source
{
public:
    explicit ServerSource(const Statement &statement)
    {
        refuseNul(statement.values);
        connectOnce();
        const server::PostgresModule &libpq = server::libpq();
        // Another cursor's transaction is kept whole when this one is refused.
        const bool guarded = shared.open > 0;
        QString failed = command(guarded ? "SAVEPOINT morvane_declare" : "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY");
        if (!failed.isEmpty())
            throw DbError(failed);
        m_name = "morvane_cursor_" + QByteArray::number(++shared.named);
        const QByteArray sql = "DECLARE " + m_name + " NO SCROLL CURSOR FOR " + numbered(statement.sql);
        const server::Reply declared = libpq.execute(shared.connection, sql, statement.values);
        if (!declared.ok) {
            failed = refusal(declared);
            undo(guarded ? "morvane_declare" : "");
            throw DbError(failed);
        }
        ++shared.open;
        m_generation = shared.generation;
        m_open = true;
        if (guarded)
            failed = command("RELEASE SAVEPOINT morvane_declare");
        const server::Reply described = failed.isEmpty() ? libpq.describePortal(shared.connection, m_name) : server::Reply();
        if (failed.isEmpty() && !described.ok)
            failed = refusal(described);
        if (!failed.isEmpty()) {
            finish();
            throw DbError(failed);
        }
        for (const auto &[name, type] : described.fields) {
            m_fields.append(QSqlField(name, type));
            m_types.append(type);
        }
    }

    ~ServerSource() override { finish(); }

    QSqlRecord fields() const override { return m_fields; }

    QList<QVariantList> read(int count, QString *error, bool *ended) override
    {
        QList<QVariantList> rows;
        if (!alive()) {
            *ended = true;
            *error = lostConnectionText();
            return rows;
        }
        // A refused read ends this cursor alone when others are open.
        const bool guarded = shared.open > 1;
        QByteArray sql = "FETCH FORWARD " + QByteArray::number(count) + " FROM " + m_name;
        if (guarded)
            sql = "SAVEPOINT morvane_fetch; " + sql + "; RELEASE SAVEPOINT morvane_fetch";
        server::Reply fetched = server::libpq().fetch(shared.connection, sql, m_types);
        if (!fetched.ok) {
            *ended = true;
            *error = refusal(fetched);
            if (alive()) {
                m_open = false;
                --shared.open;
                undo(guarded ? "morvane_fetch" : "");
            }
            return rows;
        }
        rows = std::move(fetched.rows);
        if (rows.size() < count) {
            *ended = true;
            finish();
        }
        return rows;
    }

private:
    bool alive() const { return m_open && shared.connection && shared.generation == m_generation; }

    // Closes the cursor; the last one ends the transaction.
    void finish()
    {
        if (!alive()) {
            m_open = false;
            return;
        }
        m_open = false;
        command(--shared.open == 0 ? QByteArray("COMMIT") : "CLOSE " + m_name);
    }

    QByteArray m_name;
    quint64 m_generation = 0;
    bool m_open = false;
    QSqlRecord m_fields;
    QList<QMetaType> m_types;
};

} // namespace

RowCursor::RowCursor() = default;

RowCursor::RowCursor(const Statement &statement)
{
    if (onServer())
        m_source = std::make_unique<ServerSource>(statement);
    else
        m_source = std::make_unique<FileSource>(statement);
    m_fields = m_source->fields();
}

RowCursor::RowCursor(RowCursor &&other) noexcept = default;
RowCursor &RowCursor::operator=(RowCursor &&other) noexcept = default;
RowCursor::~RowCursor() = default;

bool RowCursor::isOpen() const
{
    return m_source != nullptr;
}

QSqlRecord RowCursor::fields() const
{
    return m_fields;
}

QList<QVariantList> RowCursor::read(int count, QString *error)
{
    if (!m_source || count <= 0)
        return {};
    bool ended = false;
    QList<QVariantList> rows = m_source->read(count, error, &ended);
    if (ended)
        m_source.reset();
    return rows;
}

void RowCursor::close()
{
    m_source.reset();
}

void closeCursorConnection()
{
    drop();
}

void offerCursorConnection(server::Connection connection)
{
    if (!connection || !server::lost(shared.connection))
        return;
    try {
        use(std::move(connection));
    } catch (const DbError &) {
        // The first cursor connects on its own, and says why when it cannot.
    }
}

} // namespace db
