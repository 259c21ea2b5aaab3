#include "data/database.h"

#include "data/dberror.h"
#include "data/files.h"
#include "data/rowcursor.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QStandardPaths>

namespace db {

namespace {

const QString ConnectionName = QStringLiteral("morvane");

std::optional<server::Address> openAddress;

// Decides from the database's mark and version whether it may be used, before anything
// is written to it: a refused database is left exactly as it was.
void accept(const QString &shown, const QString &kind)
{
    const schema::Mark mark = schema::readMark(connection());
    if (mark.application == 0 && !mark.empty && !mark.earlierBuild)
        throw DbError(QStringLiteral("%1 不是本程序的%2，程序没有改动它。").arg(shown, kind));
    if (mark.application != 0 && mark.application != schema::ApplicationId)
        throw DbError(QStringLiteral("%1 是其他程序的%2，程序没有改动它。").arg(shown, kind));
    if (mark.version > schema::latestVersion())
        throw DbError(QStringLiteral("%1 由更新版本的程序创建，请使用新版本的程序打开。").arg(shown));
}

// Opens the configured connection, checks the database and brings it up to date; on any
// failure the connection is gone again.
void finishOpening(const QString &shown, const QString &kind)
{
    {
        QSqlDatabase database = connection();
        if (!database.open()) {
            const QString text = errorText(database.lastError(), engineOf(database));
            database = QSqlDatabase();
            close();
            throw DbError(text);
        }
    }
    try {
        accept(shown, kind);
        schema::prepareConnection(connection());
        schema::migrate(connection());
    } catch (const DbError &) {
        close();
        throw;
    }
}

} // namespace

QString defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("信息.db"));
}

void open(const QString &path)
{
    close();
    const QFileInfo file(path);
    // The folder is made the owner's alone when the program creates it, and always when
    // it is the program's own data folder; a folder the user chose is left as it is.
    const bool ownFolder = !file.absoluteDir().exists()
                           || file.absolutePath() == QFileInfo(defaultPath()).absolutePath();
    if (ownFolder ? !files::makePrivateFolder(file.absolutePath()) : !QDir().mkpath(file.absolutePath()))
        throw DbError(QStringLiteral("无法创建文件夹 %1").arg(file.absolutePath()));
    // SQLite gives its log and index files the database file's mode. Where the file cannot
    // be made, opening it says why.
    if (!file.exists())
        files::createPrivateFile(file.absoluteFilePath());

    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        database.setDatabaseName(file.absoluteFilePath());
        // Wait a little for another program's lock before reporting the file as locked.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    }
    finishOpening(QDir::toNativeSeparators(file.absoluteFilePath()), QStringLiteral("数据库文件"));
}

void openServer(const server::Address &address, const QString &password)
{
    close();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ConnectionName);
        if (database.isValid()) {
            database.setHostName(address.host);
            if (!address.port.isEmpty())
                database.setPort(address.port.toInt());
            database.setDatabaseName(address.name);
            database.setUserName(address.user);
            database.setPassword(password);
            QString options = address.options;
            // A server that does not answer is told within seconds.
            if (!options.contains(QLatin1String("connect_timeout")))
                options = (options + QStringLiteral(" connect_timeout=5")).trimmed();
            database.setConnectOptions(options);
        }
    }
    if (!connection().isValid()) {
        close();
        throw DbError(QStringLiteral("本机缺少 PostgreSQL 数据库驱动（Debian 软件包 libqt6sql6-psql）。"));
    }
    finishOpening(server::describe(address), QStringLiteral("数据库"));
    openAddress = address;
}

void close()
{
    closeCursorConnection();
    openAddress.reset();
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(ConnectionName, false);
        if (database.isOpen())
            schema::finishConnection(database);
        database.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && connection().isOpen();
}

Engine engineOf(const QSqlDatabase &database)
{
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
    return QSqlDatabase::database(ConnectionName, false);
}

int schemaVersion()
{
    return schema::readMark(connection()).version;
}

OtherFile::OtherFile(const QString &path, Access access)
{
    static int opened = 0;
    m_name = QStringLiteral("morvane-file-%1").arg(++opened);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_database.setDatabaseName(path);
    if (access == ReadOnly)
        m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_database.open()) {
        const QString text = errorText(m_database.lastError(), Engine::File);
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
