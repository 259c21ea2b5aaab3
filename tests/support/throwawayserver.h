#pragma once

#include "engine/server.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A PostgreSQL cluster of a test program's own, in a temporary folder and reached through its
// Unix socket only, for the tests that stop, restart or fill up a server: the shared one of
// scripts/with-server serves other test programs meanwhile. Its superuser and the role Filler
// are trusted; the clerk and the retired role must give their passwords (scram-sha-256).
class ThrowAwayServer
{
public:
    static inline const QString Superuser = QStringLiteral("morvane");
    static inline const QString Clerk = QStringLiteral("clerk");
    static inline const QString ClerkPassword = QStringLiteral("Clerk-pw-1");
    // May not log in (NOLOGIN), though its password is right.
    static inline const QString Retired = QStringLiteral("retired");
    static inline const QString RetiredPassword = QStringLiteral("Retired-pw-1");
    // The clerk's database, made empty by emptyDatabase().
    static inline const QString Database = QStringLiteral("school");

    // Why tests that need a server of their own cannot have one here, or empty. They need no
    // MORVANE_TEST_SERVER, so they run in the pass on files and are skipped in the pass on a
    // shared server, where they would only run again.
    static QString unavailable();

    // Starts the cluster with the roles above. A cluster that cannot start ends the test program.
    ThrowAwayServer();
    ~ThrowAwayServer(); // stopped and removed
    ThrowAwayServer(const ThrowAwayServer &) = delete;
    ThrowAwayServer &operator=(const ThrowAwayServer &) = delete;

    server::Address address(const QString &user = Clerk, const QString &database = Database) const;
    // Runs statements as the superuser on `database`; the rows of the last one, as text.
    QList<QStringList> administer(const QStringList &sql, const QString &database = Database) const;
    // Drops the clerk's database and makes it again, empty.
    void emptyDatabase();

    // pg_ctl stop, start and restart, fast: the server ends every session, telling each.
    void stop();
    void start();
    void restart();
    // Takes every connection slot but those kept for the superuser (until releaseSlots()): any
    // other role is refused with SQLSTATE 53300.
    void fillSlots();
    void releaseSlots();
    // Started, slots free, as the tests expect it.
    void restore();

private:
    // Runs a PostgreSQL program (as the user nobody when the tests run as root: the server
    // refuses to run as root).
    void runTool(const QString &tool, const QStringList &arguments) const;
    QString dataFolder() const;

    QTemporaryDir m_dir;
    bool m_running = false;
    std::vector<std::unique_ptr<pg_conn, void (*)(pg_conn *)>> m_fillers;
};

#define SKIP_UNLESS_THROWAWAY_SERVER()                                                                      \
    do {                                                                                                     \
        const QString unavailable = ThrowAwayServer::unavailable();                                        \
        if (!unavailable.isEmpty())                                                                          \
            QSKIP(qPrintable(unavailable));                                                                 \
    } while (false)
