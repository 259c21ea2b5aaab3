/*
 * Holds the program's one named connection and the state it shares with database.h: the server
 * address it is open on and the callback that reopens it. setOpenServer records both.
 * reconnectIfLost uses them when libpq reports the server connection lost, and the engine and
 * description queries read the driver behind connection(). OtherFile opens further SQLite
 * connections under names of their own and removes them when it goes.
 */
#include "engine/connection.h"

#include "engine/dberror.h"
#include "engine/sql.h"

#include <QDir>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>

namespace db {

const QString ConnectionName = QStringLiteral("morvane");

namespace {

// Set only while the program is open on a server; empty for a file or when nothing is open.
std::optional<server::Address> openAddress;
std::function<void()> reconnectProgram;

} // namespace

void setOpenServer(const std::optional<server::Address> &address, std::function<void()> reconnect)
{
    openAddress = address;
    reconnectProgram = std::move(reconnect);
}

void reconnectIfLost(const QSqlDatabase &database)
{
    // The session settings of a connection made again run through here as well.
    static bool reconnecting = false;
    // The static flag stops reentry: statements run by the reconnect callback call back into this
    // function. The scoped rollback clears the flag even when reconnectProgram throws.
    if (reconnecting || !openAddress || !reconnectProgram || database.connectionName() != ConnectionName
        || !server::lost(handleOf(database)))
        return;
    const QScopedValueRollback guard(reconnecting, true);
    reconnectProgram();
}

pg_conn *handleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type name is checked before the cast, since the driver's handle holds a pointer of the
    // engine's own type.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<pg_conn *const *>(handle.constData());
}

sqlite3 *fileHandleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() && database.isOpen() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool isOpen()
{
    // On a server, an address alone counts as open, so the program stays open while its connection
    // is being reopened.
    return QSqlDatabase::contains(ConnectionName) && (openAddress || connection().isOpen());
}

Engine engineOf(const QSqlDatabase &database)
{
    // Any driver other than QPSQL counts as a file.
    return database.driverName() == QLatin1String("QPSQL") ? Engine::Server : Engine::File;
}

Engine engine()
{
    return engineOf(connection());
}

bool onServer()
{
    return engine() == Engine::Server;
}

QString filePath()
{
    return engine() == Engine::File ? connection().databaseName() : QString();
}

std::optional<server::Address> serverAddress()
{
    return isOpen() ? openAddress : std::nullopt;
}

QString description()
{
    if (!isOpen())
        return QStringLiteral("数据库未打开");
    if (openAddress)
        return QStringLiteral("数据库：") + server::describe(*openAddress);
    return QStringLiteral("数据库：") + QDir::toNativeSeparators(filePath());
}

QSqlDatabase connection()
{
    // Passing false returns the connection without opening it.
    return QSqlDatabase::database(ConnectionName, false);
}

OtherFile::OtherFile(const QString &path, Access access)
{
    static int opened = 0;
    // The counter gives each OtherFile its own connection name, so several can be open at once.
    m_name = QStringLiteral("morvane-file-%1").arg(++opened);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_database.setDatabaseName(path);
    if (access == ReadOnly)
        m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_database.open()) {
        const QString text = errorText(m_database.lastError(), Engine::File);
        // Clearing the copy before removeDatabase leaves no handle on the connection being
        // removed; the destructor does the same.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(text);
    }
}

OtherFile::~OtherFile()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace db
