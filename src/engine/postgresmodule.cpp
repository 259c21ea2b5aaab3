/*
 * Carries the program's requests to a PostgreSQL server through libpq, as the one instance that
 * MORVANE_MODULE exports when the requested interface version matches. Settings pass as
 * keyword/value pairs to parse(), defaults() and connect(), and a connected pg_conn then goes to
 * command(), execute(), executePrepared(), executeBefore(), describePortal() and fetch() until
 * end() finishes it. Every reply goes through refused() or replyTo(), so errors carry the SQLSTATE
 * and a broken-connection flag. Bound values are sent as text by Parameters, and fetched text is
 * turned back into the QVariant types listed by the caller. The one instance remembers which
 * statement names each server session has already prepared.
 */
#include "engine/postgresmodule.h"

#include "engine/modules.h"

#include <QDate>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>

namespace server {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Copies each option that has a value, in libpq's order; options without a value are left out.
Settings settingsOf(const PQconninfoOption *options)
{
    Settings settings;
    // libpq ends the option array with an entry whose keyword is null.
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val)
            settings.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    }
    return settings;
}

// Starts a connection; null only when out of memory.
PGconn *start(const Settings &settings)
{
    // Owns the UTF-8 bytes that the char pointers below point into, so it must outlive
    // PQconnectStartParams; even indexes hold keys and odd ones hold values.
    std::vector<QByteArray> texts;
    for (const auto &[key, value] : settings)
        texts.insert(texts.end(), {key.toUtf8(), value.toUtf8()});
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (size_t i = 0; i < texts.size(); i += 2) {
        keys.push_back(texts[i].constData());
        values.push_back(texts[i + 1].constData());
    }
    // libpq reads both arrays up to a null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument 0 keeps a "dbname" value from being read as a whole connection string.
    return PQconnectStartParams(keys.data(), values.data(), 0);
}

// Drives a started connection to its end; false when the time ran out first.
bool driveToEnd(PGconn *connection, const QDeadlineTimer &deadline)
{
    // Starting as if polling had asked for writing is the first step libpq expects after
    // PQconnectStartParams.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling == PGRES_POLLING_READING || polling == PGRES_POLLING_WRITING) {
        pollfd socket{PQsocket(connection), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // A forever deadline waits without limit; otherwise the remaining milliseconds, capped at
        // INT_MAX, which is the most poll() takes.
        const int ready = ::poll(&socket, 1, deadline.isForever() ? -1 : int(qMin<qint64>(deadline.remainingTime(), INT_MAX)));
        // Zero ready sockets means poll waited out the deadline.
        if (ready == 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return true; // PQconnectPoll says what is wrong with the socket
        polling = PQconnectPoll(connection);
    }
    return true;
}

// A refusal: the result's words, else the connection's.
Reply refused(PGconn *connection, const PGresult *result)
{
    // With no result (for example, a send that failed) the SQLSTATE stays empty and the
    // connection's message is used.
    Reply reply;
    const char *code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    reply.state = code ? QString::fromLatin1(code) : QString();
    reply.message = QString::fromUtf8(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result)
                                                                              : PQerrorMessage(connection));
    // The statement may have been refused on a connection that still works; only a connection that
    // is no longer OK is flagged broken.
    reply.broken = PQstatus(connection) != CONNECTION_OK;
    return reply;
}

// The reply to a statement that gives no rows.
Reply replyTo(PGconn *connection, const Result &result)
{
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        return refused(connection, result.get());
    Reply reply;
    reply.ok = true;
    return reply;
}

// Bound values in the server's text form.
class Parameters
{
public:
    // Integers go as int8, floating values as float8 with 17 significant digits so a double comes
    // back exact, and truths as bool. Dates and any other value get type 0, so the server infers
    // the type from where the value is used.
    explicit Parameters(const QVariantList &values)
    {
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
            // A null value keeps no text; its pointer below is null, which libpq sends as SQL
            // NULL.
            m_texts.push_back(value.isNull() ? QByteArray() : text);
            m_null.push_back(value.isNull());
        }
        // Pointers are taken only after every text is stored, so they refer to the final buffers.
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_values.push_back(m_null[i] ? nullptr : m_texts[i].constData());
    }

    int count() const { return int(m_values.size()); }
    const Oid *types() const { return m_types.data(); }
    const char *const *values() const { return m_values.data(); }

private:
    // The parallel vectors hold one entry per bound value, in order; m_values points into m_texts
    // and is valid only while this object lives.
    std::vector<QByteArray> m_texts;
    std::vector<bool> m_null;
    std::vector<Oid> m_types;
    std::vector<const char *> m_values;
};

// The type Qt's driver gives a column of this server type, so that a value does not depend
// on how it was read.
QMetaType metaTypeOf(Oid type)
{
    // 16 is bool, 20 is int8 and 1082 is date; any type not listed is read as text.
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
    // Wraps libpq's buffer without copying, so the bytes are valid only while the result lives;
    // each branch below turns them into a value that owns its own data.
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    switch (type.id()) {
    case QMetaType::Bool:
        // The server's text form of a truth is "t" or "f".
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

class Libpq final : public PostgresModule
{
    // A statement prepared on a connection (a session of the server's, which keeps it until the
    // session ends, whatever its transactions do).
    struct Prepared
    {
        // The pointer plus the server process id identify the session, since a freed pg_conn's
        // address may come back for a new connection.
        pg_conn *connection;
        int backend;
        QByteArray name;
        bool operator==(const Prepared &) const = default;
    };
    // Mutable because the interface's methods are const; it is shared by every connection that
    // uses the instance.
    mutable std::vector<Prepared> m_prepared;

    // Prepares `sql` as `name` on the connection unless it was already.
    Reply ensurePrepared(pg_conn *connection, const QByteArray &name, const QByteArray &sql, const Parameters &parameters) const
    {
        // A connection made again, even at the same address, has another server process.
        const Prepared here{connection, PQbackendPID(connection), name};
        // Already prepared in this very session, so nothing is sent.
        if (std::find(m_prepared.begin(), m_prepared.end(), here) != m_prepared.end()) {
            Reply ready;
            ready.ok = true;
            return ready;
        }
        Reply prepared = replyTo(connection, Result(PQprepare(connection, name.constData(), sql.constData(),
                                                              parameters.count(), parameters.types()),
                                                    &PQclear));
        if (prepared.ok) {
            // Drops any entry for the same pointer and name from an earlier session, which keeps
            // one entry per pointer and name.
            std::erase_if(m_prepared, [&here](const Prepared &p) { return p.connection == here.connection && p.name == here.name; });
            m_prepared.push_back(here);
        }
        return prepared;
    }

public:
    std::optional<Settings> parse(const QString &conninfo, QString *error) const override
    {
        char *said = nullptr;
        // The text is converted to UTF-8 for libpq; on failure libpq may allocate a message in
        // `said`, which the caller must free.
        PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &said);
        if (!options) {
            *error = said ? QString::fromUtf8(said).trimmed() : QString();
            PQfreemem(said);
            return std::nullopt;
        }
        const Settings settings = settingsOf(options);
        PQconninfoFree(options);
        return settings;
    }

    Settings defaults() const override
    {
        // Null when libpq cannot build the defaults; an empty list is returned then.
        PQconninfoOption *options = PQconndefaults();
        if (!options)
            return {};
        const Settings settings = settingsOf(options);
        PQconninfoFree(options);
        return settings;
    }

    Connecting connect(const Settings &settings, const QDeadlineTimer &deadline) const override
    {
        Connecting result;
        PGconn *connection = start(settings);
        if (!connection) {
            result.outcome = Connecting::NoMemory;
            return result;
        }
        // The verbose account carries the server's SQLSTATE, by which a refusal is told.
        PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
        // A connection that failed at once is not polled; when the time runs out, driveToEnd
        // returns false and inTime is false.
        const bool inTime = PQstatus(connection) == CONNECTION_BAD || driveToEnd(connection, deadline);
        if (inTime && PQstatus(connection) == CONNECTION_OK) {
            // Verbose error words were needed only to tell a refusal while connecting; statements
            // then report with the default verbosity.
            PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
            if (PQsetClientEncoding(connection, "UTF8") != 0) {
                result.outcome = Connecting::NoUtf8;
                result.words = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
                PQfinish(connection);
                return result;
            }
            result.outcome = Connecting::Connected;
            result.connection = connection;
            return result;
        }
        // For a timeout the error words and the password flag are left unset, since the attempt
        // never ended.
        result.outcome = inTime ? Connecting::Failed : Connecting::TimedOut;
        if (inTime) {
            result.words = QString::fromUtf8(PQerrorMessage(connection));
            result.needsPassword = PQconnectionNeedsPassword(connection);
        }
        PQfinish(connection);
        return result;
    }

    void end(pg_conn *connection) const override { PQfinish(connection); }

    bool lost(pg_conn *connection) const override
    {
        // A null connection counts as lost.
        if (!connection || PQstatus(connection) != CONNECTION_OK)
            return true;
        // Nothing comes to a connection between statements but the server's word that it ends
        // the session, then the end of the stream: reading them tells libpq the connection is gone.
        pollfd socket{PQsocket(connection), POLLIN, 0};
        // poll with a zero timeout never waits; at most eight reads keep a talkative socket from
        // holding the caller, and the loop stops as soon as libpq marks the connection bad.
        for (int reads = 0; reads < 8 && PQstatus(connection) == CONNECTION_OK && ::poll(&socket, 1, 0) > 0; ++reads) {
            if (!PQconsumeInput(connection))
                break;
        }
        return PQstatus(connection) != CONNECTION_OK;
    }

    Reply command(pg_conn *connection, const QByteArray &sql) const override
    {
        return replyTo(connection, Result(PQexec(connection, sql.constData()), &PQclear));
    }

    Reply execute(pg_conn *connection, const QByteArray &sql, const QVariantList &values) const override
    {
        // The texts must outlive the PQexecParams call, which they do as a local here.
        const Parameters parameters(values);
        return replyTo(connection, Result(PQexecParams(connection, sql.constData(), parameters.count(), parameters.types(),
                                                       parameters.values(), nullptr, nullptr, 0),
                                          &PQclear));
    }

    Reply executePrepared(pg_conn *connection, const QByteArray &name, const QByteArray &sql,
                          const QVariantList &values) const override
    {
        const Parameters parameters(values);
        // A failed PREPARE is returned as the reply, and the statement does not run.
        if (const Reply prepared = ensurePrepared(connection, name, sql, parameters); !prepared.ok)
            return prepared;
        return replyTo(connection, Result(PQexecPrepared(connection, name.constData(), parameters.count(), parameters.values(),
                                                         nullptr, nullptr, 0),
                                          &PQclear));
    }

    Reply executeBefore(pg_conn *connection, const QList<PreparedStatement> &before, const QByteArray &last) const override
    {
        std::vector<Parameters> parameters;
        parameters.reserve(size_t(before.size()));
        // Every statement is prepared before pipeline mode begins, because PQprepare waits for its
        // answer and libpq allows only its asynchronous calls inside a pipeline.
        for (qsizetype i = 0; i < before.size(); ++i) {
            parameters.emplace_back(before[i].values);
            if (const Reply prepared = ensurePrepared(connection, before[i].name, before[i].sql, parameters.back()); !prepared.ok)
                return prepared;
        }
        if (!PQenterPipelineMode(connection))
            return refused(connection, nullptr);
        bool sent = true;
        for (qsizetype i = 0; i < before.size() && sent; ++i) {
            sent = PQsendQueryPrepared(connection, before[i].name.constData(), parameters[size_t(i)].count(),
                                       parameters[size_t(i)].values(), nullptr, nullptr, 0);
        }
        // `last` goes without parameters; the sync then closes the pipeline, so the server answers
        // everything in one round trip.
        sent = sent && PQsendQueryParams(connection, last.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
               && PQpipelineSync(connection);
        // Each statement's results end with a null; the pipeline's with its synchronisation. A
        // statement after a refused one is answered as aborted.
        std::optional<Reply> failed;
        // Runs before.size() + 1 times, one pass per statement including `last`; with two
        // statements before, i is 0, 1 and 2. Only the first refusal is kept, and later statements
        // come back as PIPELINE_ABORTED, which is not a refusal.
        for (qsizetype i = 0; sent && i <= before.size(); ++i) {
            bool answered = false;
            while (PGresult *next = PQgetResult(connection)) {
                const Result result(next, &PQclear);
                answered = true;
                const ExecStatusType status = PQresultStatus(next);
                if (!failed && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED)
                    failed = refused(connection, next);
            }
            // A statement that gives no results on a dead connection ends the reading, since no
            // more answers will come.
            if (!answered && PQstatus(connection) != CONNECTION_OK)
                sent = false;
        }
        if (sent) {
            // After all the statements come the sync's own result; anything else means the
            // pipeline went wrong.
            const Result sync(PQgetResult(connection), &PQclear);
            sent = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
        }
        if (!sent || !PQexitPipelineMode(connection)) {
            // When the pipeline broke, the first refusal is reported if there was one, otherwise
            // the connection's own words.
            Reply broken = failed.value_or(refused(connection, nullptr));
            broken.broken = broken.broken || PQstatus(connection) != CONNECTION_OK;
            return broken;
        }
        if (failed)
            return *failed;
        Reply reply;
        reply.ok = true;
        return reply;
    }

    Reply describePortal(pg_conn *connection, const QByteArray &name) const override
    {
        const Result described(PQdescribePortal(connection, name.constData()), &PQclear);
        Reply reply = replyTo(connection, described);
        if (!reply.ok)
            return reply;
        // Each column is paired with the Qt type that metaTypeOf gives its server type.
        for (int c = 0; c < PQnfields(described.get()); ++c)
            reply.fields.append({QString::fromUtf8(PQfname(described.get(), c)), metaTypeOf(PQftype(described.get(), c))});
        return reply;
    }

    Reply fetch(pg_conn *connection, const QByteArray &sql, const QList<QMetaType> &types) const override
    {
        if (!PQsendQuery(connection, sql.constData()))
            return refused(connection, nullptr);
        Result fetched(nullptr, &PQclear);
        std::optional<Reply> failed;
        // Every result must be read until null before the connection takes another statement; the
        // rows kept come from the last statement that gave rows.
        while (PGresult *next = PQgetResult(connection)) {
            Result result(next, &PQclear);
            if (PQresultStatus(next) == PGRES_TUPLES_OK)
                fetched = std::move(result);
            else if (PQresultStatus(next) == PGRES_FATAL_ERROR && !failed)
                failed = refused(connection, next);
        }
        if (failed) {
            // The connection's state is checked again after the results are read, so a refusal
            // that also broke the connection is flagged broken.
            failed->broken = PQstatus(connection) != CONNECTION_OK;
            return *failed;
        }
        // No statement gave rows, so the connection's words stand in for a refusal.
        if (!fetched)
            return refused(connection, nullptr);
        Reply reply;
        reply.ok = true;
        const int found = PQntuples(fetched.get());
        // Columns beyond `types` are dropped, and types beyond the result's columns are ignored.
        const int columns = qMin(int(types.size()), PQnfields(fetched.get()));
        reply.rows.reserve(found);
        for (int r = 0; r < found; ++r) {
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                // A NULL becomes a null QVariant of the column's type, not an invalid one.
                values << (PQgetisnull(fetched.get(), r, c)
                               ? QVariant(types[c])
                               : valueOf(PQgetvalue(fetched.get(), r, c), PQgetlength(fetched.get(), r, c), types[c]));
            }
            reply.rows << std::move(values);
        }
        return reply;
    }
};

} // namespace

} // namespace server

// Exports the one Libpq instance as a PostgresModule, for callers that ask for version 3.
MORVANE_MODULE(server::PostgresModule, server::Libpq)
