#include "data/database.h"

#include "data/dberror.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace db {

namespace {
const QString ConnectionName = QStringLiteral("morvane");
}

QString defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("信息.db"));
}

void open(const QString &path)
{
    close();
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath()))
        throw DbError(QStringLiteral("无法创建文件夹 %1").arg(file.absolutePath()));

    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        database.setDatabaseName(file.absoluteFilePath());
        // Wait a little for another program's lock before reporting the file as locked.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!database.open()) {
            const QString text = database.lastError().text();
            database = QSqlDatabase();
            close();
            throw DbError(text);
        }
    }
    try {
        schema::migrate(schemaVersion());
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
        database.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && connection().isOpen();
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
