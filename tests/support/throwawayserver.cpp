/*
 * Runs a private PostgreSQL cluster for tests that stop, restart or exhaust a server. The
 * constructor makes a short-named temporary folder, runs initdb, writes its own pg_hba.conf,
 * starts the server on a Unix socket in that folder, and creates the roles and the clerk's
 * database. Every PostgreSQL program goes through runTool, which runs it as the user nobody when
 * the process is root. Connection slots are filled with raw libpq connections as the role Filler,
 * and releaseSlots() waits until the server shows no Filler session. m_running tells the
 * destructor and restore() whether the server must be stopped or started.
 */
#include "support/throwawayserver.h"

#include "support/testdb.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Filler = QStringLiteral("filler");

// The newest installed PostgreSQL's programs; empty when there are none.
QString toolFolder()
{
    // Each entry under /usr/lib/postgresql is taken as an installed version.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // A numeric collation makes "16" sort after "9"; plain text order would put it first.
    std::sort(versions.begin(), versions.end(), numeric);
    // Walks from the highest version down, and the first one with an initdb wins.
    for (auto version = versions.crbegin(); version != versions.crend(); ++version) {
        const QString folder = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*version);
        if (QFile::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    return {};
}

bool asRoot()
{
    // Checks the effective user id, which decides the permissions the tools run with.
    return ::geteuid() == 0;
}

} // namespace

QString ThrowAwayServer::unavailable()
{
    if (TestDb::onServer())
        return QStringLiteral("starts a server of its own: run in the pass on files");
    if (toolFolder().isEmpty())
        return QStringLiteral("PostgreSQL is not installed (scripts/setup installs it)");
    return {};
}

ThrowAwayServer::ThrowAwayServer() : m_dir(QStringLiteral("/tmp/morvane-own-pg-XXXXXX"))
{
    // The socket's path must stay short, and the server's user must reach the folder.
    if (!m_dir.isValid())
        qFatal("throw-away server: no temporary folder");
    // Mode 0755: the owner has full access, and everyone else may enter and read, so the server's
    // user can reach the folder.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (asRoot()) {
        const passwd *nobody = ::getpwnam("nobody");
        // As root, the folder is handed to nobody, because the tools then run as nobody and initdb
        // must create the data folder inside it.
        if (!nobody || ::chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            qFatal("throw-away server: cannot hand the folder to nobody");
    }
    // The cluster gets a trusted superuser, UTF-8 encoding, and the C.UTF-8 locale; -N skips
    // syncing its files to disk.
    runTool(QStringLiteral("initdb"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), Superuser,
                                       QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                       QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")});
    QFile hba(dataFolder() + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("throw-away server: cannot write pg_hba.conf");
    // Only local socket lines are written, replacing the whole file: the superuser and Filler get
    // in without a password, and every other role must pass scram-sha-256.
    hba.write(QStringLiteral("local all %1 trust\nlocal all %2 trust\nlocal all all scram-sha-256\n")
                  .arg(Superuser, Filler)
                  .toUtf8());
    hba.close();
    start();
    // Runs on the postgres database, because the clerk's database does not exist yet. The retired
    // role gets a password but NOLOGIN.
    administer({QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Clerk, ClerkPassword),
                QStringLiteral("CREATE ROLE %1 NOLOGIN PASSWORD '%2'").arg(Retired, RetiredPassword),
                QStringLiteral("CREATE ROLE %1 LOGIN").arg(Filler),
                QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(Database, Clerk)},
               QStringLiteral("postgres"));
}

// Filler connections close first. The server is then stopped in immediate mode, and only if
// running; m_dir removes the folder afterward as a member.
ThrowAwayServer::~ThrowAwayServer()
{
    releaseSlots();
    if (m_running)
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QString ThrowAwayServer::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

void ThrowAwayServer::runTool(const QString &tool, const QStringList &arguments) const
{
    QString program = toolFolder() + QLatin1Char('/') + tool;
    QStringList all = arguments;
    if (asRoot()) {
        // Becomes "runuser -u nobody -- <program> <arguments>", because the server refuses to run
        // as root.
        all = QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // pg_ctl's server keeps its output in the log, not in this pipe.
    process.start(program, all);
    // Waits up to 120 s. A timeout, a crash or a non-zero exit ends the run, printing the tool's
    // merged output and the server log if one exists.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        qFatal("throw-away server: %s failed: %s\n%s", qPrintable(tool), process.readAll().constData(), logged.constData());
    }
}

server::Address ThrowAwayServer::address(const QString &user, const QString &database) const
{
    // The socket folder serves as the host, which libpq treats as a Unix socket directory. Port
    // 5432 selects the socket file the server created there.
    return {m_dir.path(), QStringLiteral("5432"), database, user, {}};
}

QList<QStringList> ThrowAwayServer::administer(const QStringList &sql, const QString &database) const
{
    return TestDb::administer(address(Superuser, database), sql);
}

void ThrowAwayServer::emptyDatabase()
{
    // Runs from postgres, because a database cannot be dropped while connected to it. FORCE ends
    // the clerk's sessions first.
    administer({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Database),
                QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(Database, Clerk)},
               QStringLiteral("postgres"));
}

void ThrowAwayServer::stop()
{
    // Fast mode ends sessions and stops cleanly; -w waits until the server is down.
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    m_running = false;
}

void ThrowAwayServer::start()
{
    // Three slots are kept for the superuser (PostgreSQL's default), ten in all.
    const QString options = QStringLiteral("-k %1 -c listen_addresses= -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c max_connections=10")
                                .arg(m_dir.path());
    // -k puts the socket in the temporary folder, and an empty listen_addresses means no TCP.
    // Turning off fsync, synchronous_commit and full_page_writes trades durability for speed. -w
    // waits until connections are accepted.
    runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                                       m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                       QStringLiteral("-o"), options, QStringLiteral("start")});
    m_running = true;
}

// Restarts with pg_ctl in fast mode; every session ends and must reconnect.
void ThrowAwayServer::restart()
{
    // The server keeps the options it was started with; its output goes to the log again.
    runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                                       m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-m"),
                                       QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("restart")});
    m_running = true;
}

void ThrowAwayServer::fillSlots()
{
    // Filler is trusted by pg_hba.conf, so no password is needed.
    const QByteArray conninfo = QStringLiteral("host='%1' dbname=postgres user=%2").arg(m_dir.path(), Filler).toUtf8();
    for (;;) {
        // Each connection is owned by m_fillers, with PQfinish as its deleter. Of the ten slots,
        // three are reserved for the superuser, so at most seven are filled, fewer if other
        // sessions already hold some.
        m_fillers.emplace_back(PQconnectdb(conninfo.constData()), &PQfinish);
        // The first refused attempt marks the slots as full; that attempt's handle is freed at
        // once.
        if (PQstatus(m_fillers.back().get()) != CONNECTION_OK) {
            m_fillers.pop_back();
            return;
        }
    }
}

void ThrowAwayServer::releaseSlots()
{
    if (m_fillers.empty())
        return;
    // Clearing runs PQfinish on every held connection.
    m_fillers.clear();
    // A slot is free once its session's process has ended.
    const QString sessions = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(Filler);
    // Polls every 10 ms, up to 500 times (about 5 s), until pg_stat_activity counts no Filler
    // session. The poll runs as the superuser, so it still gets a reserved slot.
    for (int waited = 0; administer({sessions}, QStringLiteral("postgres")) != QList<QStringList>{{"0"}}; ++waited) {
        if (waited == 500)
            qFatal("throw-away server: the slots stay taken");
        QThread::msleep(10);
    }
}

void ThrowAwayServer::restore()
{
    // Slots are freed before a possible start, and a running server is left as it is.
    releaseSlots();
    if (!m_running)
        start();
}
