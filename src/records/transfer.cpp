#include "records/transfer.h"

#include "records/audit.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace transfer {

namespace {

[[noreturn]] void fail(const QSqlQuery &query, const QSqlDatabase &database)
{
    throw DbError(db::errorText(query.lastError(), db::engineOf(database)));
}

qint64 copyTable(const schema::Table &table, const QSqlDatabase &from, const QSqlDatabase &to)
{
    const QStringList columns = QStringList{schema::IdField} + table.fields;
    QSqlQuery read = db::run(Statement(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                           .arg(columns.join(QStringLiteral(", ")), table.name, schema::IdField)),
                             from);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Prepared once, run for every row.
    QSqlQuery write(to);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table.name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        fail(write, to);
    qint64 rows = 0;
    while (read.next()) {
        for (int i = 0; i < columns.size(); ++i)
            write.bindValue(i, read.value(i));
        if (!write.exec())
            fail(write, to);
        ++rows;
    }
    if (read.lastError().isValid())
        fail(read, from);
    // A server's key counter does not see keys given to it; it goes on after the highest, and
    // never back to a key it gave before (rows deleted by a restore keep theirs).
    if (db::engineOf(to) == db::Engine::Server) {
        db::run(Statement(QStringLiteral("SELECT setval(counter, GREATEST((SELECT COALESCE(MAX(%2), 0) FROM %1), "
                                         "COALESCE(pg_sequence_last_value(counter::regclass), 0)) + 1, false) "
                                         "FROM (SELECT pg_get_serial_sequence('%1', '%2') AS counter) AS s")
                              .arg(table.name, schema::IdField)),
                to);
    }
    return rows;
}

// The file to copy from, one of ours. Not opened read-only, which could neither checkpoint nor
// remove the -wal and -shm files it makes beside the user's file when it closes: its
// statements are refused writes instead.
std::unique_ptr<db::OtherFile> openSource(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
    auto file = std::make_unique<db::OtherFile>(path);
    db::execute(Statement(QStringLiteral("PRAGMA query_only = ON")), file->database());
    schema::Mark mark;
    try {
        mark = schema::readMark(file->database());
    } catch (const DbError &) {
        mark.application = -1;
    }
    if (!(mark.application == schema::ApplicationId || mark.earlierBuild) || mark.version > schema::latestVersion())
        throw DbError(QStringLiteral("%1 不是本程序的数据库文件，或由更新版本的程序创建。").arg(QDir::toNativeSeparators(path)));
    return file;
}

// The name of the operating-system user the program runs as.
QString systemUser()
{
    if (const passwd *user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(geteuid());
}

} // namespace

LatestFile::LatestFile(const QString &path) : m_source(openSource(path))
{
    if (schema::readMark(m_source->database()).version >= schema::latestVersion())
        return;
    // An older file is brought up to date as opening it would, in a private copy: the file
    // itself is only read.
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        throw DbError(QStringLiteral("无法在临时文件夹 %1 中建立文件：%2")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()), m_folder->errorString()));
    const QString copy = m_folder->filePath(QStringLiteral("upgraded.db"));
    // The copy is written elsewhere; the file stays refused writes.
    db::execute(Statement(QStringLiteral("PRAGMA query_only = OFF")), m_source->database());
    db::execute(Statement(QStringLiteral("VACUUM INTO ?"), {copy}), m_source->database());
    db::execute(Statement(QStringLiteral("PRAGMA query_only = ON")), m_source->database());
    m_copy = std::make_unique<db::OtherFile>(copy);
    schema::migrate(m_copy->database());
}

LatestFile::~LatestFile() = default;

Counts copyTables(const QSqlDatabase &from, const QSqlDatabase &to, Trail trail)
{
    // An older file lacks the tables later versions added: they stay empty.
    Counts counts;
    for (const schema::Table &table : schema::tablesAt(schema::readMark(from).version)) {
        if (trail == Trail::Carried || table.name != schema::AuditLog)
            counts.append({table.name, copyTable(table, from, to)});
    }
    // The same database elsewhere: the PCs' witnesses of its trail still know it.
    if (const QString identity = schema::identityOf(from); trail == Trail::Carried && !identity.isEmpty())
        schema::setIdentity(to, identity);
    return counts;
}

Counts copyFileToServer(const QString &file, const server::Address &address, const QString &password)
{
    const LatestFile source(file);
    db::openServer(address, password);
    try {
        Counts counts;
        {
            audit::Writing transaction;
            for (const schema::Table &table : schema::allTables()) {
                if (db::exists(Statement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.name))))
                    throw DbError(QStringLiteral("%1 中已经有数据（%2），只能复制到空的数据库中，没有复制任何数据。")
                                      .arg(server::describe(address), table.name));
            }
            counts = copyTables(source.database(), db::connection());
            QStringList copied;
            for (const auto &[table, rows] : std::as_const(counts))
                copied << QStringLiteral("%1：%2 行").arg(table).arg(rows);
            // Run from a terminal, without a login: the entry names who ran it.
            audit::append({audit::CopiedToServer, {}, QStringLiteral("文件：") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                           {}, QStringLiteral("操作系统用户：%1\n%2").arg(systemUser(), copied.join(QLatin1Char('\n')))});
            transaction.commit();
        }
        db::close();
        return counts;
    } catch (const DbError &) {
        db::close();
        throw;
    }
}

} // namespace transfer
