/*
 * Helpers shared by the benchmarks: memory figures read from /proc/self/status, external commands
 * timed under /usr/bin/time when it exists, a timed read of every row a RecordGrid's paged model
 * holds, and a scratch PostgreSQL database filled from an SQLite file. Server work goes through
 * named Qt SQL connections that are added just before use and removed right after; the program's
 * own connection is the one db opens. ServerDatabase drops and recreates its database when
 * constructed. fillFrom copies every schema table in one transaction and then runs VACUUM ANALYZE.
 * The destructor closes the program's connection if it points there, then drops the database.
 * Failures on the server path print a message and exit with status 1.
 */
#include "benchsupport.h"

#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "ui/pagedquerymodel.h"
#include "ui/recordgrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

// Returns the first word after the first line starting with `key`, divided by 1024, so "VmRSS:
// 20480 kB" gives 20.0; it returns -1 when the file cannot be read or no line matches.
double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double peakMiB()
{
    return statusMiB("VmHWM:");
}

void resetPeak()
{
    // When clear_refs cannot be opened nothing is reset, and a later peakMiB gives the highest
    // resident size since start-up.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5"); // resets VmHWM to the current resident size
}

void releaseFreedMemory()
{
    // Hands freed heap memory back to the system, so resident figures taken next are not swollen
    // by memory freed earlier in the process.
    malloc_trim(0);
}

Run sqlite3Select(const QString &file, const QString &sql)
{
    return runMeasured({QStringLiteral("sqlite3"), file, sql});
}

// Elapsed time covers the whole run from spawn to wait. With /usr/bin/time, its "%M" figure
// (maximum resident size in KiB) is read from a file, so 204800 becomes 200.0. The command's own
// output goes to /dev/null. A failed spawn returns a default Run.
Run runMeasured(const QStringList &command)
{
    const bool measureMemory = QFile::exists(QStringLiteral("/usr/bin/time"));
    QTemporaryDir dir;
    const QByteArray report = dir.filePath(QStringLiteral("memory")).toLocal8Bit();
    QList<QByteArray> words;
    if (measureMemory)
        words << "/usr/bin/time" << "-f" << "%M" << "-o" << report;
    for (const QString &word : command)
        words << word.toLocal8Bit();
    // These pointers point into `words`, which must stay alive until the spawn is done.
    QList<const char *> argv;
    for (const QByteArray &word : words)
        argv << word.constData();
    argv << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv.first(), &actions, nullptr, const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    Run run{double(timer.nsecsElapsed()) / 1e6, -1};
    QFile memory(QString::fromLocal8Bit(report));
    if (measureMemory && memory.open(QIODevice::ReadOnly))
        run.peakMiB = memory.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    return run;
}

// Reads every cell of the rows loaded so far, then fetches more until the model has nothing left.
// `row` carries over between passes, so each row is read once. The character total gives the reads
// a use, and a total of zero reports an empty result.
Run fetchEveryRow(RecordGrid *grid)
{
    auto *model = qobject_cast<PagedQueryModel *>(grid->model());
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    qint64 characters = 0;
    int row = 0;
    for (;;) {
        for (; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                characters += model->index(row, column).data().toString().size();
        }
        if (!model->canFetchMore())
            break;
        model->fetchMore();
    }
    const Run run{double(timer.nsecsElapsed()) / 1e6, peakMiB()};
    if (characters == 0)
        std::printf("(no rows read)\n");
    return run;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

namespace {

// Names of their own, so these connections replace neither the program's connection nor each
// other.
const QString SourceConnection = QStringLiteral("bench-source");
const QString AdminConnection = QStringLiteral("bench-admin");
// Rows an INSERT carries while a server is filled: one round trip per row would make the
// filling of a million rows take longer than everything measured after it.
constexpr int RowsPerInsert = 500;

[[noreturn]] void fatal(const QString &text)
{
    std::fprintf(stderr, "server: %s\n", qPrintable(text));
    std::exit(1);
}

// An INSERT of `rows` rows into `table`, prepared on the program's connection.
QSqlQuery preparedInsert(const QString &table, const QStringList &columns, int rows)
{
    // Builds one "(?, ?, ?)" group per row. With 3 columns and 2 rows this gives VALUES (?, ?, ?),
    // (?, ?, ?). The positional marks are bound in order by copyTable's write.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << row;
    QSqlQuery insert(db::connection());
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))))
        throw DbError(db::errorText(insert.lastError()));
    return insert;
}

// Rows are read in id order and gathered flat, `width` values per row. Each time 500 rows are
// gathered, the full prepared INSERT runs. Any remainder goes through an INSERT sized to it, so
// 1,234 rows become 500, 500 and then 234.
void copyTable(const schema::Table &table, const QSqlDatabase &from)
{
    const QStringList columns = QStringList{schema::IdField} + table.fields;
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(columns.join(QStringLiteral(", ")), table.name, schema::IdField)))
        throw DbError(db::errorText(read.lastError(), db::Engine::File));
    const int width = int(columns.size());
    QVariantList batch;
    batch.reserve(RowsPerInsert * width);
    auto write = [&](QSqlQuery &insert) {
        for (int i = 0; i < batch.size(); ++i)
            insert.bindValue(i, batch.at(i));
        if (!insert.exec())
            throw DbError(db::errorText(insert.lastError()));
        batch.clear();
    };
    QSqlQuery full = preparedInsert(table.name, columns, RowsPerInsert);
    while (read.next()) {
        for (int i = 0; i < width; ++i)
            batch << read.value(i);
        if (batch.size() == RowsPerInsert * width)
            write(full);
    }
    // next() also returns false on a read error, so a short copy is caught here and not taken as
    // the table's end.
    if (read.lastError().isValid())
        throw DbError(db::errorText(read.lastError(), db::Engine::File));
    if (!batch.isEmpty()) {
        QSqlQuery rest = preparedInsert(table.name, columns, int(batch.size()) / width);
        write(rest);
    }
}

// Runs `sql` on a connection of its own to the maintenance database, closed again afterwards.
void administer(const server::Address &maintenance, const QStringList &sql)
{
    {
        // The inner scope ends the QSqlDatabase handle before removeDatabase, which expects no
        // handle to that connection to remain.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminConnection);
        database.setHostName(maintenance.host);
        if (!maintenance.port.isEmpty())
            database.setPort(maintenance.port.toInt());
        database.setDatabaseName(maintenance.name);
        database.setUserName(maintenance.user);
        database.setConnectOptions(maintenance.options);
        if (!database.open())
            fatal(database.lastError().text());
        // Keeps notices, such as those from DROP DATABASE IF EXISTS, out of the output.
        QSqlQuery(database).exec(QStringLiteral("SET client_min_messages = warning"));
        for (const QString &statement : sql) {
            QSqlQuery query(database);
            if (!query.exec(statement))
                fatal(statement + QStringLiteral(": ") + query.lastError().text());
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(AdminConnection);
}

} // namespace

// --server takes precedence over the environment variable. The flag and its value are removed, so
// a row count stays at index 1. A --server given last is removed alone and leaves an empty
// conninfo, which means no server.
std::optional<server::Address> serverOption(QStringList &arguments)
{
    QString conninfo = qEnvironmentVariable("MORVANE_TEST_SERVER");
    const qsizetype at = arguments.indexOf(QStringLiteral("--server"));
    if (at >= 0) {
        conninfo = arguments.value(at + 1);
        arguments.remove(at, qMin<qsizetype>(2, arguments.size() - at));
    }
    if (conninfo.isEmpty())
        return std::nullopt;
    server::Address address;
    try {
        address = server::parse(conninfo);
    } catch (const DbError &error) {
        fatal(error.text());
    }
    // An empty list only opens and closes the connection.
    administer(address, {}); // an unreachable server is told before anything is measured
    return address;
}

const char *engineName()
{
    return db::engine() == db::Engine::File ? "SQLite" : "PostgreSQL";
}

Run psqlSelect(const server::Address &address, const QString &sql)
{
    return runMeasured({QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                        QStringLiteral("-t"), QStringLiteral("-d"), server::conninfo(address), QStringLiteral("-c"), sql});
}

// The process id makes the name unique among benchmarks running at once on one server. The forced
// drop first clears a database left behind by an earlier run that had the same id.
ServerDatabase::ServerDatabase(const server::Address &maintenance) : m_maintenance(maintenance), m_address(maintenance)
{
    m_address.name = QStringLiteral("morvane_bench_%1").arg(QCoreApplication::applicationPid());
    administer(m_maintenance, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_address.name),
                QStringLiteral("CREATE DATABASE %1").arg(m_address.name)});
}

ServerDatabase::~ServerDatabase()
{
    // The program's connection is closed first, so it is not left on a database about to be
    // dropped.
    if (db::serverAddress() == m_address)
        db::close();
    administer(m_maintenance, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_address.name)});
}

// Returns milliseconds spent opening the connection, copying and vacuuming. On success the
// program's connection stays open on the new database for the measurements that follow.
double ServerDatabase::fillFrom(const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    try {
        db::openServer(m_address);
        {
            QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), SourceConnection);
            source.setDatabaseName(file);
            if (!source.open())
                throw DbError(db::errorText(source.lastError(), db::Engine::File));
            // A test server commits without waiting for its log, and until the log is written no
            // row is known to be visible to all (which VACUUM records): this commit waits, as an
            // office's server does.
            db::execute(Statement(QStringLiteral("SET synchronous_commit = on")));
            // The VACUUM below comes after this commit, since VACUUM cannot run inside a
            // transaction block.
            db::Transaction transaction;
            for (const schema::Table &table : schema::tables())
                copyTable(table, source);
            transaction.commit();
            source.close();
        }
        // Outside the scope, for the same reason as in administer.
        QSqlDatabase::removeDatabase(SourceConnection);
        // As the server's autovacuum does soon after so many rows are added.
        db::execute(Statement(QStringLiteral("VACUUM ANALYZE")));
    } catch (const DbError &error) {
        // Everything is torn down before exiting, so no half-filled database remains on the
        // server.
        db::close();
        QSqlDatabase::removeDatabase(SourceConnection);
        administer(m_maintenance, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_address.name)});
        fatal(error.text());
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace bench
