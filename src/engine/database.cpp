#include "engine/database.h"

#include "engine/dberror.h"
#include "engine/files.h"
#include "engine/rowcursor.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QStandardPaths>

namespace db {

namespace {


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

// Checks the database on the open connection and brings it up to date; on any failure the
// connection is gone again.
void checkAndUpdate(const QString &shown, const QString &kind)
{
    try {
        accept(shown, kind);
        schema::prepareConnection(connection());
        // The data of the older version is kept before it is changed.
        if (schema::needsUpgrade(schema::readMark(connection()))) {
            if (!schema::upgrades().copyBefore)
                throw DbError(QStringLiteral("程序没有准备好更新数据库的步骤，数据库没有改动。"));
            schema::upgrades().copyBefore();
        }
        schema::migrate(connection());
    } catch (const DbError &) {
        close();
        throw;
    }
}

// Opens the configured connection to a file, checks the database and brings it up to date.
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
    checkAndUpdate(shown, kind);
}

// Opens the configured connection to the server at `address`. libpq connects first: it tells
// why a server refuses, and its connection then serves the cursors (the program keeps two).
server::Attempt connectBoth(const server::Address &address)
{
    QSqlDatabase database = connection();
    server::Connection second;
    const server::Attempt attempt = server::open(address, database.password(), &second);
    if (attempt.outcome != server::Outcome::Connected)
        return attempt;
    if (!database.open()) {
        // The server took one connection and not another (its last free slot): the first gives way.
        second.reset();
        if (!database.open()) {
            const QSqlError error = database.lastError();
            return {server::Outcome::Refused, error.nativeErrorCode(), errorText(error, Engine::Server)};
        }
    }
    offerCursorConnection(std::move(second));
    return attempt;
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
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WaitForOthersMs));
    }
    finishOpening(QDir::toNativeSeparators(file.absoluteFilePath()), QStringLiteral("数据库文件"));
}

server::Attempt connectServer(const server::Address &address, const QString &password)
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
    const server::Attempt attempt = connectBoth(address);
    if (attempt.outcome != server::Outcome::Connected) {
        close();
        return attempt;
    }
    // Known before the database is brought up to date: the copy taken before is named after it.
    setOpenServer(address, [address] {
        QSqlDatabase program = connection();
        program.close();
        const server::Attempt again = connectBoth(address);
        if (again.outcome != server::Outcome::Connected)
            throw DbError(again.message);
        schema::prepareConnection(program);
    });
    checkAndUpdate(server::describe(address), QStringLiteral("数据库"));
    return attempt;
}

void openServer(const server::Address &address, const QString &password)
{
    const server::Attempt attempt = connectServer(address, password);
    if (attempt.outcome != server::Outcome::Connected)
        throw DbError(attempt.message);
}

void close()
{
    closeCursorConnection();
    setOpenServer(std::nullopt);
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

int schemaVersion()
{
    return schema::readMark(connection()).version;
}

} // namespace db
