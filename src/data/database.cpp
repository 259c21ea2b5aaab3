#include "data/database.h"

#include "data/dberror.h"
#include "data/files.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QStandardPaths>

namespace db {

namespace {

const QString ConnectionName = QStringLiteral("morvane");

int pragma(const QString &name)
{
    QSqlQuery query = run(Statement(QStringLiteral("PRAGMA %1").arg(name)));
    return query.next() ? query.value(0).toInt() : 0;
}

// A file that holds tables but no mark of ours: a file this program made before it marked
// its files (its six tables, version 1) is ours; anything else belongs to another program.
bool madeByAnEarlierBuild()
{
    if (pragma(QStringLiteral("user_version")) != 1)
        return false;
    for (const schema::Table &table : schema::tables()) {
        QStringList columns;
        for (const QSqlRecord &row : records(Statement(QStringLiteral("PRAGMA table_info(%1)").arg(table.name))))
            columns << row.value(1).toString();
        if (columns != QStringList{schema::IdField} + table.fields)
            return false;
    }
    return true;
}

// Decides from the file's mark and version whether it may be used, before anything is
// written to it: a refused file is left exactly as it was.
void acceptFile(const QString &path)
{
    const qint32 mark = pragma(QStringLiteral("application_id"));
    const bool empty = records(Statement(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"))).isEmpty();
    if (mark == 0 && !empty && !madeByAnEarlierBuild())
        throw DbError(QStringLiteral("%1 不是本程序的数据库文件，程序没有改动它。").arg(QDir::toNativeSeparators(path)));
    if (mark != 0 && mark != schema::ApplicationId)
        throw DbError(QStringLiteral("%1 是其他程序的数据库文件，程序没有改动它。").arg(QDir::toNativeSeparators(path)));
    if (pragma(QStringLiteral("user_version")) > schema::latestVersion())
        throw DbError(QStringLiteral("%1 由更新版本的程序创建，请使用新版本的程序打开。").arg(QDir::toNativeSeparators(path)));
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
        if (!database.open()) {
            const QString text = errorText(database.lastError());
            database = QSqlDatabase();
            close();
            throw DbError(text);
        }
    }
    try {
        acceptFile(file.absoluteFilePath());
        // Readers never block the writer (an open grid, a backup), and a commit is one
        // append to the log. Best effort: a read-only file keeps its journal.
        QSqlQuery(connection()).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        schema::migrate(schemaVersion());
        // Also a file made before files were marked.
        if (pragma(QStringLiteral("application_id")) != schema::ApplicationId)
            execute(Statement(QStringLiteral("PRAGMA application_id = %1").arg(schema::ApplicationId)));
    } catch (const DbError &) {
        close();
        throw;
    }
}

void close()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(ConnectionName, false);
        // Everything back into the one file, so that it can be copied alone.
        if (database.isOpen())
            QSqlQuery(database).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        database.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && connection().isOpen();
}

QString filePath()
{
    return connection().databaseName();
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(ConnectionName, false);
}

int schemaVersion()
{
    QSqlQuery query = run(Statement(QStringLiteral("PRAGMA user_version")));
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace db
