#include "data/rowcursor.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QDate>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <vector>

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
    PGconn *connection = nullptr;
    quint64 generation = 0; // changes whenever the connection is dropped: older cursors are gone
    int open = 0; // cursors open in the running transaction
    quint64 named = 0;
};

// Plain data, so that a cursor outliving the program's end finds it still there.
CursorConnection shared;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

void drop()
{
    if (shared.connection)
        PQfinish(shared.connection);
    shared.connection = nullptr;
    shared.open = 0;
    ++shared.generation;
}

// The server's refusal as the user reads it. A connection that broke has no code of the
// server's; it is said as one.
QString refusal(const PGresult *result)
{
    const char *code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString state = code ? QString::fromLatin1(code) : QString();
    const bool lost = PQstatus(shared.connection) != CONNECTION_OK;
    if (state.isEmpty() && lost)
        state = QStringLiteral("08006");
    const QString text =
        QString::fromUtf8(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result)
                                                                  : PQerrorMessage(shared.connection))
            .trimmed();
    const QString explained = errorText(QSqlError(QString(), text, QSqlError::StatementError, state), Engine::Server);
    if (lost)
        drop();
    return explained;
}

// Statements that give no rows; the reason when the server refuses them.
QString command(const QByteArray &sql)
{
    if (!shared.connection)
        return lostConnectionText();
    const Result result(PQexec(shared.connection, sql.constData()), &PQclear);
    return PQresultStatus(result.get()) == PGRES_COMMAND_OK ? QString() : refusal(result.get());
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

// Bound values in the server's text form. Texts and dates go untyped, as a quoted literal
// would, so that the server reads them as the column they meet.
class Parameters
{
public:
    explicit Parameters(const QVariantList &values)
    {
        refuseNul(values);
        for (const QVariant &value : values) {
            Oid type = 0;
            QByteArray text;
            switch (value.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::LongLong:
                type = 20; // int8
                text = QByteArray::number(value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                type = 701; // float8
                text = QByteArray::number(value.toDouble(), 'g', 17);
                break;
            case QMetaType::Bool:
                type = 16;
                text = value.toBool() ? "true" : "false";
                break;
            case QMetaType::QDate:
                text = value.toDate().toString(Qt::ISODate).toUtf8();
                break;
            default:
                text = value.toString().toUtf8();
            }
            m_types.push_back(type);
            m_texts.push_back(value.isNull() ? QByteArray() : text);
            m_null.push_back(value.isNull());
        }
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_values.push_back(m_null[i] ? nullptr : m_texts[i].constData());
    }

    int count() const { return int(m_values.size()); }
    const Oid *types() const { return m_types.data(); }
    const char *const *values() const { return m_values.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<bool> m_null;
    std::vector<Oid> m_types;
    std::vector<const char *> m_values;
};

// The type Qt's driver gives a column of this server type, so that a value does not depend
// on how it was read.
QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case 16:
        return QMetaType(QMetaType::Bool);
    case 20:
        return QMetaType(QMetaType::LongLong);
    case 21: // int2
    case 23: // int4
        return QMetaType(QMetaType::Int);
    case 700: // float4
    case 701: // float8
    case 1700: // numeric
        return QMetaType(QMetaType::Double);
    case 1082:
        return QMetaType(QMetaType::QDate);
    default:
        return QMetaType(QMetaType::QString);
    }
}

QVariant valueOf(const char *text, int length, QMetaType type)
{
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    switch (type.id()) {
    case QMetaType::Bool:
        return bytes == "t";
    case QMetaType::LongLong:
        // As the driver does: a number that is not negative comes unsigned.
        return bytes.startsWith('-') ? QVariant(bytes.toLongLong()) : QVariant(bytes.toULongLong());
    case QMetaType::Int:
        return bytes.toInt();
    case QMetaType::Double:
        return bytes.toDouble();
    case QMetaType::QDate:
        return QDate::fromString(QLatin1String(bytes), Qt::ISODate);
    default:
        return QString::fromUtf8(bytes);
    }
}

class ServerSource final : public RowCursor::Source
{
public:
    explicit ServerSource(const Statement &statement)
    {
        const Parameters parameters(statement.values);
        connectOnce();
        // Another cursor's transaction is kept whole when this one is refused.
        const bool guarded = shared.open > 0;
        QString failed = command(guarded ? "SAVEPOINT morvane_declare" : "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY");
        if (!failed.isEmpty())
            throw DbError(failed);
        m_name = "morvane_cursor_" + QByteArray::number(++shared.named);
        const QByteArray sql = "DECLARE " + m_name + " NO SCROLL CURSOR FOR " + numbered(statement.sql);
        Result declared(PQexecParams(shared.connection, sql.constData(), parameters.count(), parameters.types(),
                                     parameters.values(), nullptr, nullptr, 0),
                        &PQclear);
        if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
            failed = refusal(declared.get());
            undo(guarded ? "morvane_declare" : "");
            throw DbError(failed);
        }
        ++shared.open;
        m_generation = shared.generation;
        m_open = true;
        if (guarded)
            failed = command("RELEASE SAVEPOINT morvane_declare");
        const Result described(failed.isEmpty() ? PQdescribePortal(shared.connection, m_name.constData()) : nullptr,
                               &PQclear);
        if (failed.isEmpty() && PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            failed = refusal(described.get());
        if (!failed.isEmpty()) {
            finish();
            throw DbError(failed);
        }
        for (int c = 0; c < PQnfields(described.get()); ++c) {
            const QMetaType type = metaTypeOf(PQftype(described.get(), c));
            m_fields.append(QSqlField(QString::fromUtf8(PQfname(described.get(), c)), type));
            m_types.push_back(type);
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
        Result fetched(nullptr, &PQclear);
        QString failed;
        if (!PQsendQuery(shared.connection, sql.constData()))
            failed = refusal(nullptr);
        while (PGresult *next = shared.connection ? PQgetResult(shared.connection) : nullptr) {
            Result result(next, &PQclear);
            if (PQresultStatus(next) == PGRES_TUPLES_OK)
                fetched = std::move(result);
            else if (PQresultStatus(next) == PGRES_FATAL_ERROR && failed.isEmpty())
                failed = refusal(next);
        }
        if (!failed.isEmpty() || !fetched) {
            *ended = true;
            *error = failed.isEmpty() ? refusal(nullptr) : failed;
            if (alive()) {
                m_open = false;
                --shared.open;
                undo(guarded ? "morvane_fetch" : "");
            }
            return rows;
        }
        const int found = PQntuples(fetched.get());
        const int columns = int(m_types.size());
        rows.reserve(found);
        for (int r = 0; r < found; ++r) {
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                values << (PQgetisnull(fetched.get(), r, c)
                               ? QVariant(m_types[c])
                               : valueOf(PQgetvalue(fetched.get(), r, c), PQgetlength(fetched.get(), r, c), m_types[c]));
            }
            rows << std::move(values);
        }
        if (found < count) {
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
    std::vector<QMetaType> m_types;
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
