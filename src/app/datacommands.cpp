/*
 * Carries out the administrator's backup and restore, the daily automatic backup, and the
 * comparison of the audit trail with this PC's witness after a login, speaking to the user through
 * message boxes. Each command catches DbError itself and tells the user, so a failure never
 * reaches the caller. The audit entry written for a backup is best effort: a database that refuses
 * it still leaves the backup in place.
 */
#include "app/datacommands.h"

#include "records/audit.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/witness.h"
#include "ui/filechooser.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace app {

namespace {

const QString BackupTitle = QStringLiteral("数据备份");
const QString RestoreTitle = QStringLiteral("数据恢复");
const QString Filter = QStringLiteral("数据库文件 (*.db);;所有文件 (*)");

bool isOpenDatabase(const QString &path)
{
    // Two paths name the open database when their absolute paths are equal, or, for an existing
    // file, when their canonical paths are equal, which resolves links and "..".
    const QFileInfo chosen(path);
    const QFileInfo open(db::filePath());
    return chosen.absoluteFilePath() == open.absoluteFilePath()
           || (chosen.exists() && chosen.canonicalFilePath() == open.canonicalFilePath());
}

// Runs `work` under the wait cursor.
template<typename Work>
void waiting(Work work)
{
    // The cursor is restored both on the normal way out and on the throwing one, then the
    // exception goes on, so the caller's DbError handler shows its message under the normal
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace

void backUpDatabase()
{
    // The suggested name is the base name with the local time, as in "<base>-20261213-093005.db".
    const QString suggested = QStringLiteral("%1-%2.db").arg(backup::baseName(),
                                                             QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    const QString path =
        ui::fileChooser().saveFile(QApplication::activeWindow(), BackupTitle, suggested, Filter, QStringLiteral("db"));
    if (path.isEmpty())
        return;
    // Refused before anything is written, so the open database is never overwritten by its own
    // copy.
    if (isOpenDatabase(path)) {
        ui::tell(QStringLiteral("不能备份到正在使用的数据库文件，请选择其他文件。"), BackupTitle, ui::Icon::Exclamation);
        return;
    }
    try {
        waiting([&] { backup::writeCopy(path); });
    } catch (const DbError &error) {
        ui::tell(QStringLiteral("备份没有完成：") + error.text(), BackupTitle, ui::Icon::Critical);
        return;
    }
    // The copy is made; a database that cannot take the entry (read-only) is still backed up.
    try {
        audit::appendAlone({audit::BackedUp, {}, QStringLiteral("文件：") + QDir::toNativeSeparators(path), {}, {}});
    } catch (const DbError &) {
    }
    ui::tell(QStringLiteral("数据已备份到 %1").arg(QDir::toNativeSeparators(path)), BackupTitle);
}

bool restoreDatabase()
{
    const QString path = ui::fileChooser().openFile(QApplication::activeWindow(), RestoreTitle, Filter);
    if (path.isEmpty())
        return false;
    if (isOpenDatabase(path)) {
        ui::tell(QStringLiteral("这就是正在使用的数据库文件，请选择一个备份文件。"), RestoreTitle, ui::Icon::Exclamation);
        return false;
    }
    QString problem;
    try {
        // An empty problem means the file may be restored; a DbError while examining it is taken
        // to mean the file is not one of this program's databases.
        problem = backup::restoreProblem(path);
    } catch (const DbError &) {
        problem = QStringLiteral("%1 不是本程序的数据库文件。").arg(QDir::toNativeSeparators(path));
    }
    if (!problem.isEmpty()) {
        ui::tell(problem + QStringLiteral("\n数据没有恢复。"), RestoreTitle, ui::Icon::Critical);
        return false;
    }
    // The default answer is No, so only an explicit Yes replaces the data; the question names the
    // chosen file and the backup folder.
    if (!ui::askYesNo(QStringLiteral("恢复将用 %1 中的数据替换现在的全部数据，现在的数据会先备份到 %2。\n"
                                     "恢复后需要重新登录。是否恢复？")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(backup::folder())),
                      RestoreTitle, ui::Icon::Question, ui::Answer::No))
        return false;
    try {
        waiting([&] { backup::restore(path); });
    } catch (const DbError &error) {
        ui::tell(QStringLiteral("数据没有恢复：") + error.text(), RestoreTitle, ui::Icon::Critical);
        return false;
    }
    ui::tell(QStringLiteral("数据已恢复，请重新登录。"), RestoreTitle);
    // True makes the caller send the user back to the login window.
    return true;
}

void dailyBackup(const QDate &today)
{
    // Remembers the day a failure was last told, so later failures that same day stay silent; a
    // success does not clear it.
    static QDate failureToldOn;
    try {
        // No copy returned means nothing was made, and then no audit entry is written either.
        if (const std::optional<QString> copy = backup::dailyCopy()) {
            // The copy is made; a database that cannot take the entry (read-only) is still backed up.
            try {
                audit::appendAlone({audit::BackedUp, {}, QStringLiteral("文件：") + QDir::toNativeSeparators(*copy), {},
                                    QStringLiteral("每天的自动备份")});
            } catch (const DbError &) {
            }
        }
    } catch (const DbError &error) {
        if (failureToldOn == today)
            return;
        failureToldOn = today;
        ui::tell(QStringLiteral("今天的自动备份没有完成：%1\n可以从“系统设置”菜单手动备份。").arg(error.text()),
                 QStringLiteral("自动备份"), ui::Icon::Exclamation);
    }
}

namespace {

const QString TrailTitle = QStringLiteral("操作记录");

// Tells an administrator what the witness found; after a mismatch asks whether to accept the
// trail as it is.
void tellAdministrator(const witness::Finding &finding)
{
    // Without a mismatch the administrator is told, and the witness is started afresh from the
    // trail's present last entry.
    if (!finding.mismatch()) {
        ui::tell(finding.text() + QStringLiteral("\n从这次登录起，本机记下现在的最后一条操作记录，以后以它为准。"), TrailTitle);
        witness::start();
        return;
    }
    ui::tell(finding.text() + QStringLiteral("\n可以在“操作记录”窗口中按“校验记录”查看，并与以前打印或保存的记录确认单核对。"),
             TrailTitle, ui::Icon::Exclamation);
    // No is the default; on No the witness is left as it was, so the next administrator login asks
    // again.
    if (ui::askYesNo(QStringLiteral("是否以现在的操作记录为准？\n选“是”，本机从现在的最后一条记起，这次确认记入操作记录；"
                                    "选“否”，本机的见证保持不变，下次登录还会提示。"),
                     TrailTitle, ui::Icon::Question, ui::Answer::No))
        witness::accept(finding);
}

} // namespace

void witnessAfterLogin(const Login &login)
{
    // An acceptance is recorded under the login being made.
    const login::Acting acting(login);
    witness::Finding now;
    try {
        now = witness::compare();
        // A witness that holds moves on silently, whoever logged in.
        if (now.kind == witness::Finding::Holds) {
            witness::advance(now);
            return;
        }
        // A new database: its first witness needs no word.
        if (witness::emptyAtOpening() && !now.mismatch()) {
            witness::start();
            return;
        }
        // Other logins leave any mismatch, or a missing witness, for an administrator's login.
        if (!login.isAdministrator())
            return;
        // What the opening found, before anything was appended, says most.
        const std::optional<witness::Finding> opening = witness::takeOpeningFinding();
        // The opening finding is used only when it is a mismatch; otherwise the finding made just
        // now is told.
        tellAdministrator(opening && opening->mismatch() ? *opening : now);
    } catch (const DbError &error) {
        // Comparison errors are shown only to administrators; other logins go on without a word.
        if (login.isAdministrator())
            ui::tell(QStringLiteral("无法将操作记录与本机的见证比较：") + error.text(), TrailTitle, ui::Icon::Exclamation);
    }
}

} // namespace app
