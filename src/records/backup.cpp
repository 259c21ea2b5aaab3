#include "records/backup.h"

#include "records/accounts.h"
#include "records/audit.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/files.h"
#include "records/password.h"
#include "records/receipts.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "records/transfer.h"
#include "records/witness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sqlite3.h>

namespace backup {

namespace {

using db::OtherFile;

// The first value the statement gives on `file`. Throws DbError.
QVariant value(const OtherFile &file, const Statement &statement)
{
    QSqlQuery query = db::run(statement, file.database());
    return query.next() ? query.value(0) : QVariant();
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

enum class Needs { Nothing, Restorable };
enum class Afterwards { LeaveAsIs, MakeOneFile };

// At most this many of a file's faults are listed in a message.
constexpr int ListedFaults = 5;

QString listed(const QStringList &faults)
{
    QString list = faults.mid(0, ListedFaults).join(QStringLiteral("；"));
    if (faults.size() > ListedFaults)
        list += QStringLiteral(" 等共 %1 处").arg(faults.size());
    return list;
}

// Why the accounts of a file to restore cannot be let in: every password must be a hash as
// this program writes them. "" when all are.
QString passwordProblem(const OtherFile &file, const QString &path)
{
    QStringList faults;
    for (const QSqlRecord &row :
         db::records(Statement(QStringLiteral("SELECT 用户名, 密码 FROM %1 ORDER BY id").arg(schema::Users)), file.database())) {
        const QString problem = password::hashProblem(row.value(1).toString());
        if (!problem.isEmpty())
            faults << QStringLiteral("帐户“%1”的%2").arg(row.value(0).toString().simplified().left(40), problem);
    }
    if (faults.isEmpty())
        return {};
    return QStringLiteral("%1 中有密码不是由本程序加密保存的，恢复后可能被他人冒用：%2。").arg(shown(path), listed(faults));
}

// Checks the file behind `file`; "" when fine. A file to restore must be exactly ours: the
// tables and indexes of its version and nothing else, passwords as this program keeps
// them, and an administrator. A copy of ours is then made one file (no log beside it), so
// that it can be carried alone.
QString problemOf(OtherFile &file, const QString &path, Needs needs, Afterwards afterwards)
{
    try {
        if (value(file, Statement(QStringLiteral("PRAGMA application_id"))).toInt() != schema::ApplicationId)
            return QStringLiteral("%1 不是本程序的数据库文件。").arg(shown(path));
    } catch (const DbError &) {
        return QStringLiteral("%1 不是本程序的数据库文件。").arg(shown(path));
    }
    const int version = value(file, Statement(QStringLiteral("PRAGMA user_version"))).toInt();
    if (version > schema::latestVersion())
        return QStringLiteral("%1 由更新版本的程序创建，请使用新版本的程序。").arg(shown(path));
    if (value(file, Statement(QStringLiteral("PRAGMA integrity_check"))).toString() != QLatin1String("ok"))
        return QStringLiteral("%1 已经损坏（完整性检查未通过）。").arg(shown(path));
    if (needs == Needs::Restorable) {
        const QStringList differences = schema::differencesFromOurFile(file.database(), version);
        if (!differences.isEmpty())
            return QStringLiteral("%1 的结构与本程序的数据库不同：%2。").arg(shown(path), listed(differences));
        const QString passwords = passwordProblem(file, path);
        if (!passwords.isEmpty())
            return passwords;
        const bool administrator =
            value(file, Statement(QStringLiteral("SELECT count(*) FROM %1 WHERE 身份 = ?").arg(schema::Users),
                                  {accounts::AdminRole}))
                .toInt() > 0;
        if (!administrator)
            return QStringLiteral("%1 中没有管理员帐户，恢复后将无法管理系统。").arg(shown(path));
        if (schema::keepsIdentity(version) && QUuid::fromString(schema::identityOf(file.database())).isNull())
            return QStringLiteral("%1 中没有有效的数据库标识。").arg(shown(path));
        // A trail altered in the copy would come back as the database's own.
        if (const audit::Verdict trail = audit::check(file.database()); trail.firstBroken)
            return QStringLiteral("%1 中的操作记录不完整：%2").arg(shown(path), trail.text());
    }
    if (afterwards == Afterwards::MakeOneFile)
        value(file, Statement(QStringLiteral("PRAGMA journal_mode = DELETE")));
    return {};
}

// An empty file beside `target`, readable by its owner only, removed unless kept.
std::unique_ptr<QTemporaryFile> fileBeside(const QString &target)
{
    const QFileInfo info(target);
    auto file = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!file->open())
        throw DbError(QStringLiteral("无法在 %1 中写入文件：%2").arg(shown(info.absolutePath()), file->errorString()));
    file->close();
    files::makePrivate(file->fileName());
    return file;
}

// Puts the file `written` in the place of `target`. The temporary file is let go of then: it
// may still hold the file open (Linux makes it unnamed first), and closing that later, once a
// database connection has the file, would drop the connection's locks on it (POSIX locks end
// with any descriptor of the file), so that another program could change the database under it.
void replace(std::unique_ptr<QTemporaryFile> written, const QString &target)
{
    if (std::rename(QFile::encodeName(written->fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(shown(target), QString::fromLocal8Bit(strerror(errno))));
    written->setAutoRemove(false);
    written.reset();
}

// Copies `from` into the empty file `to`; false with `error` set when it cannot, naming
// the side that failed: the file read or the file written.
bool copyBytes(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    QFile out(to);
    files::createPrivateFile(to);
    const QString cannotRead = QStringLiteral("无法读取 %1：").arg(shown(from));
    const QString cannotWrite = QStringLiteral("无法在 %1 中写入文件：").arg(shown(QFileInfo(to).absolutePath()));
    if (!in.open(QIODevice::ReadOnly)) {
        *error = cannotRead + files::failureOf(in);
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = cannotWrite + files::failureOf(out);
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFile::NoError) {
            *error = cannotRead + files::failureOf(in);
            return false;
        }
        QString reason;
        if (!files::writeAll(out, block, &reason)) {
            *error = cannotWrite + reason;
            return false;
        }
    }
    return true;
}

QString stamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

using db::onServer;

// SQLite's online backup: the open database's pages as one read transaction sees them,
// so the copy is consistent while the program (or another) writes. It only reads the
// open file, so a read-only database can be copied too.
void copyPages(const QString &target)
{
    sqlite3 *source = db::fileHandleOf(db::connection());
    if (!source)
        throw DbError(QStringLiteral("数据库未打开"));
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *pages = sqlite3_backup_init(copy, "main", source, "main");
        if (pages) {
            sqlite3_backup_step(pages, -1);
            rc = sqlite3_backup_finish(pages);
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    const QString text = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QString();
    sqlite3_close(copy);
    if (rc != SQLITE_OK)
        throw DbError(db::errorText(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)), db::Engine::File));
}

// A server's six tables and trail as one snapshot sees them, written into the empty file
// `target` as a database file of the program at the server's version.
void copyFromServer(const QString &target)
{
    OtherFile file(target);
    schema::makeAtVersion(file.database(), db::schemaVersion());
    db::Transaction snapshot(db::Transaction::Snapshot);
    db::Transaction writing(db::Transaction::Ordinary, file.database());
    transfer::copyTables(db::connection(), file.database());
    writing.commit();
    snapshot.commit();
}

// The data as it is now, kept in the backup folder under a name that says before what
// ("恢复前"), which the daily copies' rotation never removes. Returns the file.
QString copyOfBefore(const QString &what)
{
    const QDir dir(folder());
    if (!files::makePrivateFolder(dir.path()))
        throw DbError(QStringLiteral("无法创建文件夹 %1").arg(shown(dir.path())));
    const QString before = dir.filePath(QStringLiteral("%1-%2-%3.db").arg(baseName(), what, stamp(QDateTime::currentDateTime())));
    writeCopy(before);
    return before;
}

// The trail's entry of a restore: the file restored from, where the data of before is kept,
// what became of the trail, and how many receipt numbers given since the backup were kept.
audit::Entry restoredEntry(const QString &source, const QString &before, const QString &trail, int carried)
{
    QString after = QStringLiteral("恢复前的数据已保存到 %1\n%2").arg(shown(before), trail);
    if (carried > 0)
        after += QStringLiteral("\n保留了恢复的数据中没有的 %1 张收据的登记").arg(carried);
    return {audit::Restored, {}, QStringLiteral("文件：") + shown(source), {}, after};
}

// A file's key counters on `restored` go on from the highest key the database in use ever gave,
// so that no key given before the restore is given again.
void keepKeysGiven(const QSqlDatabase &restored)
{
    for (const QSqlRecord &row : db::records(Statement(QStringLiteral("SELECT name, seq FROM sqlite_sequence")))) {
        db::execute(Statement(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, 0 WHERE NOT EXISTS "
                                             "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                              {row.value(0), row.value(0)}),
                    restored);
        db::execute(Statement(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                              {row.value(1), row.value(0)}),
                    restored);
    }
}

// The server's data replaced by the checked file's, in one transaction. The server's trail is
// only ever added to: it stays, and goes on with the restore's entry. Receipt numbers and keys
// given since the backup are kept.
void restoreOnServer(const QString &source)
{
    const QString before = copyOfBefore(QStringLiteral("恢复前"));
    const transfer::LatestFile file(source);
    audit::Writing transaction;
    const QList<QSqlRecord> issued = receipts::registerOf(db::connection());
    const QList<schema::Table> tables = schema::allTables();
    for (auto table = tables.crbegin(); table != tables.crend(); ++table) {
        if (table->name != schema::AuditLog)
            db::execute(Statement(QStringLiteral("DELETE FROM %1").arg(table->name)));
    }
    transfer::copyTables(file.database(), db::connection(), transfer::Trail::Kept);
    const int carried = receipts::carryOver(issued, db::connection());
    audit::append(restoredEntry(source, before, QStringLiteral("服务器上的操作记录保留，没有被备份文件中的记录替换。"),
                                carried));
    transaction.commit();
}

} // namespace

QString baseName()
{
    if (const std::optional<server::Address> address = db::serverAddress())
        return address->name;
    return QFileInfo(db::filePath()).completeBaseName();
}

void writeCopy(const QString &target)
{
    std::unique_ptr<QTemporaryFile> copy = fileBeside(target);
    if (onServer())
        copyFromServer(copy->fileName());
    else
        copyPages(copy->fileName());
    QString problem;
    {
        OtherFile file(copy->fileName());
        // A file of the builds before files were marked is ours: its copy says so.
        if (schema::readMark(file.database()).earlierBuild)
            db::execute(Statement(QStringLiteral("PRAGMA application_id = %1").arg(schema::ApplicationId)), file.database());
        problem = problemOf(file, copy->fileName(), Needs::Nothing, Afterwards::MakeOneFile);
    }
    if (!problem.isEmpty())
        throw DbError(QStringLiteral("备份文件没有通过检查：") + problem);
    replace(std::move(copy), target);
}

QString copyBeforeUpgrade()
{
    try {
        return copyOfBefore(QStringLiteral("更新前"));
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("更新数据库前无法备份，数据库没有改动：") + error.text());
    }
}

QString restoreProblem(const QString &path)
{
    // The user's file is only read.
    OtherFile file(path, OtherFile::ReadOnly);
    return problemOf(file, path, Needs::Restorable, Afterwards::LeaveAsIs);
}

QString folder()
{
    // A server's copies go to this PC's data folder.
    const QString beside = onServer() ? db::defaultPath() : db::filePath();
    return QFileInfo(beside).absoluteDir().filePath(QStringLiteral("备份"));
}

std::optional<QString> dailyCopy(const QDateTime &now)
{
    const QDir dir(folder());
    if (!files::makePrivateFolder(dir.path()))
        throw DbError(QStringLiteral("无法创建文件夹 %1").arg(shown(dir.path())));
    const QRegularExpression automatic(QStringLiteral("^%1-(\\d{8})-\\d{6}\\.db$")
                                           .arg(QRegularExpression::escape(baseName())));
    QStringList copies;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (automatic.match(name).hasMatch())
            copies << name;
    }
    const QString today = now.date().toString(QStringLiteral("yyyyMMdd"));
    for (const QString &name : copies) {
        if (automatic.match(name).captured(1) == today)
            return std::nullopt;
    }
    const QString name = QStringLiteral("%1-%2.db").arg(baseName(), stamp(now));
    writeCopy(dir.filePath(name));
    copies << name;
    copies.sort();
    while (copies.size() > KeptCopies)
        QFile::remove(dir.filePath(copies.takeFirst()));
    return dir.filePath(name);
}

void restore(const QString &source)
{
    if (onServer()) {
        const QString problem = restoreProblem(source);
        if (!problem.isEmpty())
            throw DbError(problem);
        restoreOnServer(source);
        // The server's trail went on with the restore's entry: the witness follows it.
        witness::update();
        return;
    }
    const QString current = db::filePath();
    std::unique_ptr<QTemporaryFile> copy = fileBeside(current);
    QString error;
    if (!copyBytes(source, copy->fileName(), &error))
        throw DbError(error);
    // A copy taken beside a running program may keep its latest changes in its log.
    const QString log = source + QStringLiteral("-wal");
    const QString copyLog = copy->fileName() + QStringLiteral("-wal");
    if (QFileInfo(log).size() > 0 && !copyBytes(log, copyLog, &error)) {
        QFile::remove(copyLog);
        throw DbError(error);
    }
    QString problem;
    try {
        OtherFile file(copy->fileName());
        problem = problemOf(file, source, Needs::Restorable, Afterwards::MakeOneFile);
    } catch (const DbError &) {
        problem = QStringLiteral("%1 不是本程序的数据库文件。").arg(shown(source));
    }
    QFile::remove(copyLog);
    QFile::remove(copy->fileName() + QStringLiteral("-shm"));
    if (!problem.isEmpty())
        throw DbError(problem);

    const QString before = copyOfBefore(QStringLiteral("恢复前"));
    // The copy, brought up to date, keeps the receipt numbers and keys given since the backup
    // before it takes the place of the database in use.
    int carried = 0;
    {
        OtherFile file(copy->fileName());
        schema::migrate(file.database());
        db::Transaction transaction(db::Transaction::Ordinary, file.database());
        carried = receipts::carryOver(receipts::registerOf(db::connection()), file.database());
        keepKeysGiven(file.database());
        transaction.commit();
    }
    // The file's trail replaces the trail of now: the entry says so, and moves this PC's witness openly.
    const std::optional<audit::Mark> ended = audit::newest();
    const QString trail = QStringLiteral("操作记录换成了备份文件中的记录（恢复前最后一条：%1；本机原来的见证：%2），本机的见证改为这一条。")
                              .arg(ended ? QStringLiteral("第 %1 号（校验值 %2…）").arg(ended->number).arg(ended->hash.left(16))
                                         : QStringLiteral("没有记录"),
                                   witness::describeKept());

    db::close();
    // Another program still holding the file keeps its log: replacing the file under it
    // would mix two databases.
    if (QFileInfo::exists(current + QStringLiteral("-wal"))) {
        db::open(current);
        throw DbError(QStringLiteral("数据库文件正被其他程序使用，请先关闭其他程序再恢复。"));
    }
    try {
        replace(std::move(copy), current);
    } catch (const DbError &) {
        db::open(current);
        throw;
    }
    try {
        db::open(current);
    } catch (const DbError &error) {
        // The checks passed, so this is the disk: put the file of before back.
        std::unique_ptr<QTemporaryFile> back = fileBeside(current);
        if (copyBytes(before, back->fileName(), &problem))
            replace(std::move(back), current);
        db::open(current);
        throw DbError(QStringLiteral("恢复后无法打开数据库，已还原为恢复前的数据：") + error.text());
    }
    // The data is restored already; a file that cannot take the entry (read-only) keeps it so.
    try {
        audit::appendAlone(restoredEntry(source, before, trail, carried));
        witness::restart();
    } catch (const DbError &) {
    }
}

} // namespace backup
