#pragma once

#include "engine/server.h"

#include <QString>
#include <QStringList>

#include <optional>

class RecordGrid;

// What the benchmark programs share: memory readings, the engines' command-line programs as
// the yardstick, reading every row of a grid as the grid reads it to paint, and a database of
// the benchmark's own on a PostgreSQL server holding the same rows as its database file.
namespace bench {

struct Run
{
    double ms = -1;
    double peakMiB = -1;
};

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double statusMiB(const char *key);
// Peak resident memory of this process since the last resetPeak(), in MiB.
double peakMiB();
void resetPeak();
// Gives the heap's free memory back to the system, so that what an earlier measurement freed
// does not count in the resident memory of the next one.
void releaseFreedMemory();

// sqlite3 FILE SQL > /dev/null: wall time, and its peak memory as /usr/bin/time reports it.
Run sqlite3Select(const QString &file, const QString &sql);
// Runs a program with its output to /dev/null: wall time, and the peak memory of it and the
// children it waits for, as /usr/bin/time reports it.
Run runMeasured(const QStringList &command);
// Every row of the grid's statement through its model, each cell read as the grid paints it.
Run fetchEveryRow(RecordGrid *grid);

const char *verdict(bool met);

// The server to measure on beside the file: a "--server CONNINFO" argument (taken out of
// `arguments`), else MORVANE_TEST_SERVER as scripts/with-server sets it. The conninfo names a
// maintenance database ("postgres") whose user may create databases. Nullopt: files only.
std::optional<server::Address> serverOption(QStringList &arguments);

// "SQLite" or "PostgreSQL": the engine of the program's open connection.
const char *engineName();

// psql running a SELECT on the server database to /dev/null (all rows, unaligned, as
// sqlite3 prints them), measured as sqlite3Select measures sqlite3.
Run psqlSelect(const server::Address &address, const QString &sql);

// A database of the benchmark's own on the server (morvane_bench_<pid>), made afresh and
// dropped again with the object.
class ServerDatabase
{
public:
    explicit ServerDatabase(const server::Address &maintenance);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    const server::Address &address() const { return m_address; }
    // Closes the program's connection, opens this database as the program's connection
    // (making the program's tables) and copies into it every row of the database file `file`,
    // keys kept, in one transaction, many rows a statement; then gathers the planner's
    // statistics, as the server's autovacuum soon would. Leaves the database open. Returns
    // the milliseconds taken.
    double fillFrom(const QString &file);

private:
    server::Address m_maintenance;
    server::Address m_address;
};

} // namespace bench
