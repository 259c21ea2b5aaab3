/*
 * Tests the program's backup and restore commands, its daily automatic copies, the permission bits
 * of its files, and the reading, planning and storing of data from old Jet database files. Each
 * test makes a TestDb fixture the open database and replaces dialogs with FakePrompter and
 * FakeChooser, whose scripted answers and recorded messages the checks read. It then runs a menu
 * command, a login through AppFlow, or a library call directly. Files are compared by SHA-256
 * digest before and after a call to show they were only read, and their permission bits are read
 * with stat. Import tests call planImport first and then store the resulting plan, through
 * OldImportReport or storePlan.
 */
#include "app/appflow.h"
#include "app/datacommands.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/screens.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/password.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "legacy/jetfile.h"
#include "legacy/oldimport.h"
#include "legacy/oldimportdialog.h"
#include "support/buildtree.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "support/filesizelimit.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace legacy;

namespace {

// A sample Jet file from the test data folder. It is readable but holds none of the program's
// tables, so importing it always ends in the "no tables of ours" message.
const QString Jet = QStringLiteral(TEST_DATA "/jet4-datetest.mdb");

// Returns only the permission bits of the path, or -1 when stat fails. The 0777 mask drops the
// file-type bits, so a regular file with mode 0100600 gives 0600, which the tests compare against
// octal literals.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A file that cannot be opened gives an empty array. Comparing digests taken before and after a
// call shows whether the call wrote to the file.
QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// The rows of a table in a file that is not the open database, joined by '|'.
QStringList rowsIn(const QString &path, const QString &sql)
{
    QStringList rows;
    {
        // A separate named connection leaves the program's own connection and its open file
        // untouched.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "tst-other");
        other.setDatabaseName(path);
        if (other.open()) {
            QSqlQuery query(other);
            query.exec(sql);
            while (query.next()) {
                QStringList row;
                // Each column is read as a string and joined, so "SELECT count(*)" gives the
                // one-element list {"300"}.
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                rows << row.join('|');
            }
        }
        // The inner block ends so that `other` is destroyed before removeDatabase. Qt warns that a
        // connection is still in use if a handle to it still exists.
        other.close();
    }
    QSqlDatabase::removeDatabase("tst-other");
    return rows;
}

QStringList classes(TestDb &fixture)
{
    // Grade and major of every class in id order, one "年级|专业" string each. An empty table gives an
    // empty list.
    return joined(fixture.rows("SELECT 年级, 专业 FROM 班级表 ORDER BY id"));
}

// A database file of this program beside the fixture, made by `fill` while it is open.
QString ourFile(TestDb &fixture, const QString &name, const std::function<void()> &fill)
{
    // Switches the program's single database to a new file beside the fixture, runs `fill` against
    // it, then reopens the fixture. The order matters: `fill` writes through the db functions, so
    // it only reaches the new file while that file is open. Later checks expect the fixture to be
    // open again.
    const QString open = fixture.path();
    const QString path = QFileInfo(open).dir().filePath(name);
    db::open(path);
    fill();
    db::close();
    db::open(open);
    return path;
}

// Builds an in-memory old table from column names and rows, to be added to a TableSource.
OldTable table(const QStringList &columns, const QList<QVariantList> &rows)
{
    return OldTable{columns, rows};
}

// The administrator logged in; the main window is up.
struct AdminRun
{
    // Members are built in declaration order and destroyed in reverse, so the fixture and the
    // fakes exist before `flow` and outlive it.
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    AppFlow flow;

    // One administrator and one plain user, so tests can log in as either role.
    AdminRun()
    {
        fixture.addAccount("admin", "secret", "管理员");
        fixture.addAccount("clerk", "pw", "用户");
    }
    // Shows the login window, submits the credentials and returns the main window that the flow
    // then holds. By default it logs in as the administrator.
    Frm_Main *logIn(const Attempt &a = {"admin", "secret", "管理员"})
    {
        flow.showLogin();
        attempt(flow.loginWindow(), a);
        return flow.mainWindow();
    }
};

} // namespace

// Qt Test runs each private slot as a test function. A slot named with "_data" supplies the rows
// that QFETCH reads in the test of the same name.
class TestLegacy : public QObject
{
    Q_OBJECT
private slots:
    void backupIsACheckedPrivateCopy();
    void backupNeverOverTheOpenFile();
    void restoreBringsBackTheDataAndTheLogin();
    void restoreRefusesWhatIsNotOurs_data();
    void restoreRefusesWhatIsNotOurs();
    void restoreTakesOnlyExactlyOurFiles_data();
    void restoreTakesOnlyExactlyOurFiles();
    void restoreWaitsForOtherPrograms();
    void restoreOnAFullDiskSaysSo();
    void dailyCopyOnceADayKeepsFourteen();
    void dailyCopyAtTheFirstAdministratorLogin();
    void dailyCopyFailureIsToldOnceAndNeverBlocks();
    void filesAreTheOwnersAlone();
    void jetFileIsRead();
    void jetDates_data();
    void jetDates();
    void damagedJetFilesCostAMessage_data();
    void damagedJetFilesCostAMessage();
    void oldTablesMapOntoOurs();
    void rowAddedAfterThePreviewIsSkipped();
    void passwordsAreHashedAfterTheClerkConfirms();
    void importIsAllOrNothing();
    void importThroughTheMenu();
    void importWithoutAWholeReaderSaysSo_data();
    void importWithoutAWholeReaderSaysSo();
};

void TestLegacy::backupIsACheckedPrivateCopy()
{
    // A server's copies are tested with the server's own tests.
    SKIP_ON_SERVER();
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    // 300 classes, so the row count read from the copy shows every row arrived.
    for (int i = 0; i < 300; ++i)
        fixture.insert(schema::Classes, {{"年级", QString::number(2000 + i)}, {"专业", "计算机"}});
    // A grid still reading its rows does not stop the copy, and the copy has every row.
    QSqlQuery reading(db::connection());
    // A forward-only query stepped once and left unfinished keeps a read open on the database
    // while the backup runs.
    reading.setForwardOnly(true);
    QVERIFY(reading.exec("SELECT * FROM 班级表"));
    QVERIFY(reading.next());

    // The fake chooser hands back this path as the user's choice of target file.
    chooser.answer = QDir(QFileInfo(fixture.path()).path()).filePath("备份一.db");
    QCOMPARE(runCommand("Mun_BackUp"), QStringList());
    QCOMPARE(prompter.texts(), QStringList{"数据已备份到 " + QDir::toNativeSeparators(chooser.answer)});
    QCOMPARE(chooser.titles, QStringList{"数据备份"});
    QCOMPARE(rowsIn(chooser.answer, "SELECT count(*) FROM 班级表"), QStringList{"300"});
    // The open database's trail says where the copy went.
    QCOMPARE(fixture.rows("SELECT 操作, 关键字 FROM 操作记录"),
             (QList<QStringList>{{"数据备份", "文件：" + QDir::toNativeSeparators(chooser.answer)}}));
    // The application id marks the copy as a file of this program, and the "delete" journal mode
    // means no -wal file sits beside it.
    QCOMPARE(rowsIn(chooser.answer, "PRAGMA application_id"), QStringList{QString::number(schema::ApplicationId)});
    QCOMPARE(rowsIn(chooser.answer, "PRAGMA journal_mode"), QStringList{"delete"}); // one file, nothing beside it
    // 0600: only the owner may read and write the copy.
    QCOMPARE(modeOf(chooser.answer), 0600);
    // The fixture has no administrator account. So even a sound copy is reported as unfit to
    // restore, which shows restoreProblem checks the accounts as well as the file.
    QCOMPARE(backup::restoreProblem(chooser.answer), QString("%1 中没有管理员帐户，恢复后将无法管理系统。")
                                                         .arg(QDir::toNativeSeparators(chooser.answer)));
    // Hidden files whose names contain ".db." must not remain beside the database once the backup
    // is done.
    const QStringList leftovers = QDir(QFileInfo(fixture.path()).path()).entryList({".*.db.*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList());
}

void TestLegacy::backupNeverOverTheOpenFile()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    // Three refused targets: the open database itself, a /proc path that cannot be written, and a
    // folder that does not exist. Only message prefixes are compared because the rest of each
    // message varies.
    const QList<QPair<QString, QString>> cases = {
        {fixture.path(), "不能备份到正在使用的数据库文件，请选择其他文件。"},
        {"/proc/备份.db", "备份没有完成：无法在 /proc 中写入文件："},
        {QFileInfo(fixture.path()).path() + "/没有的文件夹/备份.db", "备份没有完成：无法在 "},
    };
    for (const auto &[target, message] : cases) {
        prompter.clear();
        chooser.answer = target;
        runCommand("Mun_BackUp");
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY2(prompter.last().text.startsWith(message), qPrintable(prompter.last().text));
        // Each refusal leaves the open data unchanged.
        QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
    }

    // The disk fills up while an earlier backup of that name exists: it stays as it was.
    for (int i = 0; i < 500; ++i)
        fixture.insert(schema::Archive, {{"学号", QString::number(i)}, {"备注", QString(300, 'x')}});
    // A same-named earlier backup with known contents, to see whether a failed backup touches it.
    chooser.answer = QFileInfo(fixture.path()).dir().filePath("上周.db");
    QFile earlier(chooser.answer);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("the backup of last week");
    earlier.close();
    prompter.clear();
    {
        // The limit only holds inside the braces. 500 notes of 300 characters make about 150000
        // characters of data, well over 64 * 1024 bytes, so the copy cannot be written whole.
        const FileSizeLimit full(64 * 1024);
        runCommand("Mun_BackUp");
    }
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith("备份没有完成："), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The earlier backup reads back byte for byte: a failed backup leaves a same-named file as it
    // was.
    QCOMPARE(earlier.readAll(), QByteArray("the backup of last week"));
    QCOMPARE(fixture.count(schema::Archive), 500);
    // No hidden leftovers from the failed attempt remain in the folder.
    QCOMPARE(QFileInfo(fixture.path()).dir().entryList({".*.db.*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestLegacy::restoreBringsBackTheDataAndTheLogin()
{
    SKIP_ON_SERVER();
    AdminRun run;
    run.fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    run.fixture.insert(schema::Classes, {{"年级", "2005"}, {"专业", "英语"}});
    QPointer<Frm_Main> main = run.logIn();
    QVERIFY(main);
    const QString backupFile = QFileInfo(run.fixture.path()).dir().filePath("今天.db");
    run.chooser.answer = backupFile;
    // The backup holds both classes and the two accounts. The delete and the new account that
    // follow come after it.
    main->command("Mun_BackUp")->trigger();
    db::execute(Statement("DELETE FROM 班级表 WHERE 年级 = '2004'"));
    run.fixture.addAccount("late", "pw", "用户"); // made after the copy: gone after the restore

    // Digest of the chosen backup, compared after the restore to show it was only read.
    const QByteArray chosen = digest(backupFile);
    run.prompter.clear();
    // The first confirmation is answered Yes.
    run.prompter.script({ui::Answer::Yes});
    main->command("Mun_Restore")->trigger();
    QCOMPARE(digest(backupFile), chosen); // only read
    QCOMPARE(run.prompter.shown().size(), 2);
    // The confirmation defaults to No, so just pressing Enter keeps the current data.
    QCOMPARE(run.prompter.shown().at(0).defaultButton, ui::Answer::No);
    QVERIFY(run.prompter.shown().at(0).text.startsWith("恢复将用 " + QDir::toNativeSeparators(backupFile)));
    QCOMPARE(run.prompter.last().text, QString("数据已恢复，请重新登录。"));
    QCOMPARE(classes(run.fixture), (QStringList{"2004|计算机", "2005|英语"}));
    // Two accounts, admin and clerk: "late" was made after the copy and is gone.
    QCOMPARE(run.fixture.count(schema::Users), 2);
    // QTRY_VERIFY keeps processing events until the main window is destroyed, which sets the
    // QPointer to null; the login window is then shown again.
    QTRY_VERIFY(!main);
    QVERIFY(run.flow.loginWindow() && run.flow.loginWindow()->isVisible());
    QCOMPARE(modeOf(run.fixture.path()), 0600);

    // The data of before the restore was kept.
    const QStringList kept = QDir(backup::folder()).entryList({"信息-恢复前-*.db"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(rowsIn(QDir(backup::folder()).filePath(kept.first()), "SELECT 年级 FROM 班级表"), QStringList{"2005"});

    // Answered No, nothing changes.
    db::execute(Statement("DELETE FROM 班级表"));
    // With No scripted, restoreDatabase returns false and the emptied table stays empty.
    run.prompter.script({ui::Answer::No});
    QVERIFY(!app::restoreDatabase());
    QCOMPARE(classes(run.fixture), QStringList());
}

void TestLegacy::restoreRefusesWhatIsNotOurs_data()
{
    // `reason` is a substring of the error text, not the whole message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a text file") << "text" << "不是本程序的数据库文件。";
    QTest::newRow("an empty file") << "empty" << "不是本程序的数据库文件。";
    QTest::newRow("another program's database") << "other" << "不是本程序的数据库文件。";
    QTest::newRow("a database without our mark") << "unmarked" << "不是本程序的数据库文件。";
    QTest::newRow("made by a newer build") << "newer" << "由更新版本的程序创建，请使用新版本的程序。";
    QTest::newRow("damaged") << "damaged" << "已经损坏（完整性检查未通过）。";
    QTest::newRow("no administrator") << "noadmin" << "中没有管理员帐户，恢复后将无法管理系统。";
}

void TestLegacy::restoreRefusesWhatIsNotOurs()
{
    SKIP_ON_SERVER();
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    const QDir dir = QFileInfo(fixture.path()).dir();
    QString path = dir.filePath("来源.db");
    // Writes raw bytes as the candidate file. QVERIFY inside the lambda returns from the lambda,
    // not from the test.
    auto writeBytes = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    auto sqlite = [&](const QStringList &statements) {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "tst-make");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        for (const QString &sql : statements)
            QVERIFY2(QSqlQuery(other).exec(sql), qPrintable(sql));
        other.close();
        // Dropping the last handle before removeDatabase avoids Qt's "connection still in use"
        // warning.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("tst-make");
    };
    // Only called from the `fill` passed to ourFile, while the new file is the open database.
    auto withAdmin = [&] { fixture.addAccount("a", "b", "管理员"); };
    if (kind == "text") {
        writeBytes("年级,专业\n2004,计算机\n");
    } else if (kind == "empty") {
        writeBytes({});
    } else if (kind == "other") {
        // A valid SQLite file carrying a foreign application id.
        sqlite({"PRAGMA application_id = 1234", "CREATE TABLE t (x)"});
    } else if (kind == "unmarked") {
        // Tables and an administrator like ours, but no application id.
        sqlite({"CREATE TABLE 用户资料 (用户名, 密码, 身份)", "INSERT INTO 用户资料 VALUES ('a', 'b', '管理员')"});
    } else if (kind == "newer") {
        path = ourFile(fixture, "来源.db", [&] {
            withAdmin();
            // A user_version of 99 is higher than this build writes, so the file counts as made by
            // a newer program.
            db::execute(Statement("PRAGMA user_version = 99"));
        });
    } else if (kind == "damaged") {
        path = ourFile(fixture, "来源.db", [&] {
            withAdmin();
            // 2000 rows of 200 characters make the file large enough that its middle lies inside
            // data pages. 4096 bytes written there make the integrity check fail.
            for (int i = 0; i < 2000; ++i)
                db::insertRow(schema::Archive, {{"学号", QString::number(i)}, {"备注", QString(200, 'x')}});
        });
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(4096, '\xA5'));
    } else if (kind == "noadmin") {
        path = ourFile(fixture, "来源.db", [&] { fixture.addAccount("clerk", "pw", "用户"); });
    }
    db::close(); // everything in the one file
    // Digests are taken while the database is closed, so all the data sits in the main file.
    const QByteArray before = digest(fixture.path());
    const QByteArray source = digest(path);
    db::open(fixture.path());

    chooser.answer = path;
    QVERIFY(!app::restoreDatabase());
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY2(prompter.last().text.contains(reason) && prompter.last().text.endsWith("数据没有恢复。"),
             qPrintable(prompter.last().text));
    // A refused restore leaves the fixture open and its data as it was.
    QVERIFY(db::isOpen());
    QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
    // Closing again lets the comparison cover everything written; neither the database nor the
    // chosen file changed.
    db::close();
    QCOMPARE(digest(fixture.path()), before);
    QCOMPARE(digest(path), source);
    db::open(fixture.path());
    // A "备份" folder beside the database is either absent or empty: no pre-restore copy is kept
    // when the restore is refused.
    QVERIFY(!QDir(dir.filePath("备份")).exists() || QDir(dir.filePath("备份")).isEmpty());
    QCOMPARE(dir.entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestLegacy::restoreTakesOnlyExactlyOurFiles_data()
{
    QTest::addColumn<QStringList>("sql"); // run on a new file of ours holding an administrator
    QTest::addColumn<QString>("reason");  // "" when the file may be restored

    const QString different = "的结构与本程序的数据库不同：";
    // No statements and an empty reason: the unmodified file must restore.
    QTest::newRow("exactly ours") << QStringList() << "";
    // Differences are listed in a fixed order, joined by "；": missing then extra columns, then
    // indexes, tables, views and triggers.
    QTest::newRow("our mark, foreign tables")
        << QStringList{"DROP TABLE 用户资料", "CREATE TABLE 用户资料 (name, pw, role)",
                       "INSERT INTO 用户资料 VALUES ('a', 'b', '管理员')"}
        << different + "表 用户资料 缺少列 id、用户名、密码、身份；表 用户资料 多出列 name、pw、role；缺少索引 用户资料_用户名（表 用户资料）。";
    QTest::newRow("a column missing") << QStringList{"ALTER TABLE 学生档案 DROP COLUMN 备注"}
                                      << different + "表 学生档案 缺少列 备注。";
    QTest::newRow("a column more") << QStringList{"ALTER TABLE 班级表 ADD COLUMN 班长 TEXT"}
                                   << different + "表 班级表 多出列 班长。";
    QTest::newRow("a column of another kind")
        << QStringList{"DROP TABLE 交费表",
                       "CREATE TABLE 交费表 (id INTEGER PRIMARY KEY, 年级 TEXT, 学号 TEXT, 姓名 TEXT, 专业 TEXT, 学期 TEXT, "
                       "日期 TEXT, 本学期应交费用 TEXT, 实际交费 TEXT, 本次欠费 TEXT CHECK (本次欠费 > 0))",
                       "CREATE INDEX 交费表_年级 ON 交费表 (年级)"}
        // Made again without the indexes of the arrears list: they are missed too.
        << different + "表 交费表 的定义与本程序的不同；缺少索引 交费表_欠费（表 交费表）；缺少索引 交费表_欠费笔数（表 交费表）；缺少索引 交费表_欠费金额（表 交费表）。";
    // A trigger is refused like any other object the program does not create.
    QTest::newRow("a trigger that adds an administrator")
        << QStringList{"CREATE TRIGGER 后门 AFTER INSERT ON 班级表 BEGIN INSERT INTO 用户资料 (用户名, 密码, 身份) "
                       "VALUES ('mallory', 'x', '管理员'); END"}
        << different + "多余的触发器 后门（表 班级表）。";
    QTest::newRow("a view, a table, an index")
        << QStringList{"CREATE VIEW 名单 AS SELECT 学号 FROM 学生档案", "CREATE TABLE 其他 (x)",
                       "CREATE INDEX 成绩表_姓名 ON 成绩表 (姓名)"}
        << different + "多余的视图 名单；多余的表 其他；多余的索引 成绩表_姓名（表 成绩表）。";
    QTest::newRow("the trail with an index more") << QStringList{"CREATE INDEX 操作记录_用户名 ON 操作记录 (用户名)"}
                                                  << different + "多余的索引 操作记录_用户名（表 操作记录）。";
    QTest::newRow("the trail with a column more") << QStringList{"ALTER TABLE 操作记录 ADD COLUMN 备注 TEXT"}
                                                  << different + "表 操作记录 多出列 备注。";
    QTest::newRow("an index missing") << QStringList{"DROP INDEX 班级表_年级"}
                                      << different + "缺少索引 班级表_年级（表 班级表）。";
    QTest::newRow("the receipts missing")
        << QStringList{"DROP TABLE 收据表"}
        << different + "缺少表 收据表；缺少索引 收据表_收据编号（表 收据表）；缺少索引 收据表_有效（表 收据表）。";
    // Numbers given twice would make two receipts one.
    QTest::newRow("receipt numbers not unique")
        << QStringList{"DROP INDEX 收据表_收据编号", "CREATE INDEX 收据表_收据编号 ON 收据表 (收据编号)"}
        << different + "索引 收据表_收据编号（表 收据表） 的定义与本程序的不同。";
    // Password checks apply to every account row, not only administrators.
    QTest::newRow("an empty password")
        << QStringList{"INSERT INTO 用户资料 (用户名, 密码, 身份) VALUES ('guest', '', '用户')"}
        << "中有密码不是由本程序加密保存的，恢复后可能被他人冒用：帐户“guest”的密码为空。";
    QTest::newRow("a password in clear")
        << QStringList{"INSERT INTO 用户资料 (用户名, 密码, 身份) VALUES ('boss', 'secret', '管理员')"}
        << "中有密码不是由本程序加密保存的，恢复后可能被他人冒用：帐户“boss”的密码没有加密保存。";
    // Each login would take 2 GiB and minutes.
    QTest::newRow("a hash of crafted cost")
        << QStringList{"INSERT INTO 用户资料 (用户名, 密码, 身份) VALUES ('slow', '$argon2id$v=19$m=2097152,t=50,p=1$"
                       "c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g', '用户')"}
        << "帐户“slow”的密码散列的计算量（m=2097152，t=50）超出本程序使用的范围。";
}

void TestLegacy::restoreTakesOnlyExactlyOurFiles()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, reason);
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    // A temporary folder apart from the fixture's, so the candidate is not beside the open
    // database.
    QTemporaryDir dir;
    const QString path = dir.filePath("来源.db");
    {
        // The file's schema comes from the program's own migration. An administrator with a hashed
        // password makes the unmodified file acceptable, and the 2009 class marks data that came
        // from it.
        db::OtherFile file(path);
        schema::migrate(file.database());
        db::insertRow(schema::Users, {{"用户名", "admin"}, {"密码", password::hash("other")}, {"身份", "管理员"}},
                      file.database());
        db::insertRow(schema::Classes, {{"年级", "2009"}, {"专业", "英语"}}, file.database());
        for (const QString &statement : sql)
            db::execute(Statement(statement), file.database());
    }
    const QByteArray source = digest(path);

    chooser.answer = path;
    prompter.script({ui::Answer::Yes});
    const bool restored = app::restoreDatabase();
    // Whatever the outcome, the chosen file is only read.
    QCOMPARE(digest(path), source);
    if (reason.isEmpty()) {
        QVERIFY(restored);
        // A successful restore replaces the classes with the file's one 2009 class.
        QCOMPARE(classes(fixture), QStringList{"2009|英语"});
        return;
    }
    QVERIFY(!restored);
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    // The message starts with the file's native path and ends with the reason, a line break and
    // the not-restored notice.
    QVERIFY2(prompter.last().text.startsWith(QDir::toNativeSeparators(path))
                 && prompter.last().text.endsWith(reason + "\n数据没有恢复。"),
             qPrintable(prompter.last().text));
    QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
    // A refused restore leaves the accounts as they were.
    QCOMPARE(fixture.rows("SELECT 用户名 FROM 用户资料"), QList<QStringList>{{"admin"}});
}

void TestLegacy::restoreOnAFullDiskSaysSo()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    // A valid file with an administrator and about 150000 characters of notes, too large to copy
    // under the limit below.
    chooser.answer = ourFile(fixture, "来源.db", [&] {
        fixture.addAccount("a", "b", "管理员");
        for (int i = 0; i < 500; ++i)
            db::insertRow(schema::Archive, {{"学号", QString::number(i)}, {"备注", QString(300, 'x')}});
    });
    prompter.script({ui::Answer::Yes});
    bool restored = true;
    {
        // The chosen file reads well; the copy beside the database cannot be written.
        const FileSizeLimit full(64 * 1024);
        restored = app::restoreDatabase();
    }
    QVERIFY(!restored);
    const QString folder = QDir::toNativeSeparators(QFileInfo(fixture.path()).absolutePath());
    // Two messages: the confirmation first, then the error.
    QCOMPARE(prompter.shown().size(), 2);
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    // The error names the database's folder and the system's text for EFBIG, the error a write
    // over the file size limit gets.
    QVERIFY2(prompter.last().text.startsWith(QString("数据没有恢复：无法在 %1 中写入文件：%2").arg(folder, strerror(EFBIG))),
             qPrintable(prompter.last().text));
    QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
}

void TestLegacy::restoreWaitsForOtherPrograms()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    const QString copy = QFileInfo(fixture.path()).dir().filePath("副本.db");
    // The copy is taken before the class is inserted, so restoring it empties the class table.
    backup::writeCopy(copy);
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    {
        // Another program has the file open.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "tst-peer");
        other.setDatabaseName(fixture.path());
        QVERIFY(other.open());
        // A query through the peer connection, which has the file open.
        QVERIFY(QSqlQuery(other).exec("SELECT count(*) FROM 班级表"));
        // The restore throws DbError with this message and does not go ahead while the other
        // connection is open.
        try {
            backup::restore(copy);
            QFAIL("restored under another program");
        } catch (const DbError &error) {
            QCOMPARE(error.text(), QString("数据库文件正被其他程序使用，请先关闭其他程序再恢复。"));
        }
        QVERIFY(db::isOpen());
        QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
        other.close();
    }
    // Once the peer connection is closed and removed, the same restore succeeds.
    QSqlDatabase::removeDatabase("tst-peer");
    backup::restore(copy);
    QCOMPARE(classes(fixture), QStringList());
}

void TestLegacy::dailyCopyOnceADayKeepsFourteen()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    QDir dir(backup::folder());
    QVERIFY(dir.mkpath("."));
    // Fifteen older copies, a copy taken before a restore and a file of the user's own.
    QStringList others{"信息-恢复前-20260101-080000.db", "说明.txt"};
    // File names carry the day zero-padded to two digits, so copies 01 to 15 sort by name in date
    // order.
    for (int day = 1; day <= 15; ++day)
        others << QString("信息-202611%1-080000.db").arg(day, 2, 10, QChar('0'));
    for (const QString &name : others) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QDateTime now(QDate(2026, 12, 13), QTime(8, 30, 5));
    // The copy's name is built from the date and time given, as "信息-" followed by date, time and
    // ".db".
    QCOMPARE(backup::dailyCopy(now), std::optional<QString>(dir.filePath("信息-20261213-083005.db")));
    // A second call an hour later on the same day makes no copy.
    QCOMPARE(backup::dailyCopy(now.addSecs(3600)), std::nullopt); // the day has its copy
    const QStringList automatic = dir.entryList({"信息-2026*.db"}, QDir::Files, QDir::Name);
    // 15 old copies plus the new one make 16. The first copy kept is day 03, so days 01 and 02
    // were deleted and KeptCopies remain. Files not matching the automatic name pattern stay.
    QCOMPARE(automatic.size(), backup::KeptCopies);
    QCOMPARE(automatic.first(), QString("信息-20261103-080000.db"));
    QCOMPARE(automatic.last(), QString("信息-20261213-083005.db"));
    QVERIFY(dir.exists("信息-恢复前-20260101-080000.db"));
    QVERIFY(dir.exists("说明.txt"));
    // The backup folder is 0700: only the owner may enter it.
    QCOMPARE(modeOf(dir.path()), 0700);
    // An empty problem string means a daily copy of a database with an administrator can be
    // restored.
    QCOMPARE(backup::restoreProblem(dir.filePath(automatic.last())), QString());
    // The next day gets its own copy.
    QCOMPARE(backup::dailyCopy(now.addDays(1)).has_value(), true);
}

void TestLegacy::dailyCopyAtTheFirstAdministratorLogin()
{
    SKIP_ON_SERVER();
    AdminRun run;
    // A plain user's login makes no copy, and the backup, restore and import commands are
    // disabled.
    QPointer<Frm_Main> clerk = run.logIn({"clerk", "pw", "用户"});
    QVERIFY(clerk);
    QVERIFY(!QDir(backup::folder()).exists());
    for (const char *name : {"Mun_BackUp", "Mun_Restore", "Mun_ImportOld"})
        QVERIFY2(!clerk->command(name)->isEnabled(), name);
    clerk->close();

    QPointer<Frm_Main> admin = run.logIn();
    QVERIFY(admin);
    // The administrator's first login of the day makes one copy; the next login adds none and
    // shows no message.
    QCOMPARE(QDir(backup::folder()).entryList(QDir::Files).size(), 1);
    admin->close();
    QVERIFY(run.logIn());
    QCOMPARE(QDir(backup::folder()).entryList(QDir::Files).size(), 1);
    QCOMPARE(run.prompter.shown().size(), 0);
}

void TestLegacy::dailyCopyFailureIsToldOnceAndNeverBlocks()
{
    SKIP_ON_SERVER();
    AdminRun run;
    // A file where the backup folder should be.
    QFile blocker(backup::folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (int login = 0; login < 2; ++login) {
        QPointer<Frm_Main> main = run.logIn();
        QVERIFY(main);
        main->close();
    }
    // Two logins show only one message, and each login still reaches the main window.
    QCOMPARE(run.prompter.shown().size(), 1);
    QVERIFY(run.prompter.last().text.startsWith("今天的自动备份没有完成：无法创建文件夹"));
    QCOMPARE(run.prompter.last().icon, ui::Icon::Exclamation);
}

void TestLegacy::filesAreTheOwnersAlone()
{
    // With umask 0, the modes checked are exactly those the program sets. The old mask is put back
    // at the end.
    const mode_t old = ::umask(0);
    QTemporaryDir dir;
    const QString folder = dir.filePath("数据");
    const QString path = folder + "/信息.db";
    db::open(path);
    db::insertRow(schema::Classes, {{"年级", "2004"}});
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(path), 0600);
    // The -wal and -shm files beside the database are made owner-only too.
    QCOMPARE(modeOf(path + "-wal"), 0600);
    QCOMPARE(modeOf(path + "-shm"), 0600);
    backup::dailyCopy();
    QCOMPARE(modeOf(backup::folder()), 0700);
    for (const QString &name : QDir(backup::folder()).entryList(QDir::Files))
        QCOMPARE(modeOf(QDir(backup::folder()).filePath(name)), 0600);
    db::close();
    // A folder the user chose, which exists, keeps its mode.
    const QString shared = dir.filePath("共享");
    QVERIFY(QDir().mkpath(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    db::open(shared + "/信息.db");
    db::close();
    QCOMPARE(modeOf(shared), 0755);
    QCOMPARE(modeOf(shared + "/信息.db"), 0600);
    ::umask(old);
}

void TestLegacy::jetFileIsRead()
{
    QString error;
    // Only the tables named in the list are loaded, and `error` receives the reason when nothing
    // can be read.
    const std::unique_ptr<OldSource> file = readJetFile(Jet, {"DateTest"}, &error);
    QVERIFY2(file, qPrintable(error));
    QCOMPARE(file->tableNames(), QStringList{"DateTest"});
    const std::optional<OldTable> dates = file->table("DateTest", &error);
    QVERIFY(dates);
    QCOMPARE(dates->columns,
             (QStringList{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    QCOMPARE(dates->rows.size(), 6);
    auto day = [&](int row, int column) { return dates->rows.at(row).at(column).toDateTime(); };
    QCOMPARE(dates->rows.at(0).at(0).toString(), QString("1"));
    QCOMPARE(day(0, 1), QDateTime(QDate(2021, 12, 2), QTime(0, 0)));
    QCOMPARE(day(1, 1).date(), QDate(9999, 1, 1));
    QCOMPARE(day(2, 1).date(), QDate(1898, 1, 1));
    QCOMPARE(day(2, 3).date(), QDate(1900, 1, 1));
    QCOMPARE(day(3, 1).date(), QDate(632, 1, 1));
    QCOMPARE(dates->rows.at(1).at(5).toString(), QString("Year 1999"));
    // Line breaks inside a text field are kept as CR LF.
    QCOMPARE(dates->rows.at(5).at(4).toString(), QString("New line\r\nin field"));
    // Only the wanted tables are read.
    QVERIFY(!readJetFile(Jet, {}, &error)->table("DateTest", &error));
    // As our tables' values: ISO dates in date fields.
    QCOMPARE(storedValue("入学时间", dates->rows.at(3).at(1)), QVariant("0632-01-01"));
    // A midnight date-time stored in 备注 also becomes just the date.
    QCOMPARE(storedValue("备注", dates->rows.at(0).at(1)), QVariant("2021-12-02"));
}

void TestLegacy::jetDates_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("noon the next day") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
    // The whole-day part -1 goes one day before day zero, and the fraction 0.25 then counts
    // forward six hours, giving 06:00 rather than 18:00 of the day before.
    QTest::newRow("before day zero, time counts forward") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("an office day") << 38118.0 << QDateTime(QDate(2004, 5, 11), QTime(0, 0));
    // 86399 / 86400 of a day is one second short of midnight, so it must come out as 23:59:59, not
    // roll over to the next day.
    QTest::newRow("a second before midnight") << 38118.0 + 86399.0 / 86400 << QDateTime(QDate(2004, 5, 11), QTime(23, 59, 59));
    QTest::newRow("last day Jet holds") << 2958465.0 << QDateTime(QDate(9999, 12, 31), QTime(0, 0));
    // Values past the last day held, and NaN, give an invalid QDateTime.
    QTest::newRow("beyond it") << 2958466.0 << QDateTime();
    QTest::newRow("not a number") << std::nan("") << QDateTime();
}

void TestLegacy::jetDates()
{
    QFETCH(double, value);
    QFETCH(QDateTime, expected);
    QCOMPARE(jetDateTime(value), expected);
}

void TestLegacy::damagedJetFilesCostAMessage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("a page header libmdb trusts (crashed it)") << "byte" << "来源.mdb 已经损坏，无法读取。";
    QTest::newRow("cut short (libmdb loops for ever)") << "cut" << "读取 来源.mdb 超时，文件可能已经损坏。";
    QTest::newRow("empty") << "empty" << "来源.mdb 不是 Access 数据库文件（.mdb）。";
    QTest::newRow("a spreadsheet under another name") << "text" << "来源.mdb 不是 Access 数据库文件（.mdb）。";
    QTest::newRow("missing") << "missing" << "无法打开文件 来源.mdb";
}

void TestLegacy::damagedJetFilesCostAMessage()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("来源.mdb");
    QFile original(Jet);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    if (damage == "byte")
        bytes[8247] = char(0xFF);
    else if (damage == "cut")
        bytes.truncate(151155);
    else if (damage == "empty")
        bytes.clear();
    else if (damage == "text")
        bytes = "学号,姓名\n1,张三\n";
    // In the "missing" row no file is written at all.
    if (damage != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString error;
    // The two-second limit makes the cut-short file end in the timeout message instead of a hang.
    QVERIFY(!readJetFile(path, {"DateTest"}, &error, std::chrono::seconds(2)));
    QCOMPARE(error, message);
}

void TestLegacy::oldTablesMapOntoOurs()
{
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    TableSource old;
    // Row 1 repeats the existing admin, row 3 has a role the program lacks, and row 4's password
    // is only a space. Only 王老师 is ready, and his password is kept with its spaces.
    old.add("用户资料", table({"用户名", "密码", "身份"}, {{"admin", "x", "管理员"},
                                                     {"王老师", " 1234 ", "用户"},
                                                     {"黑客", "1", "18"}, // no role of ours
                                                     {"来宾", " ", "用户"}}));
    // 编号 is not one of our columns and is ignored. Row 1 matches the existing class once trimmed,
    // row 3 repeats row 2's grade and major, and row 4 has no 人数.
    old.add("班级表", table({"编号", "年级", "专业", "人数", "辅导员", "备注"},
                         {{"1", " 2004", "计算机 ", "40", "李", QVariant()},  // as stored, after trimming
                          {"2", "2005", "英语", "38", "张", "  "},
                          {"3", "2005", "英语", "39", "赵", ""},
                          {"4", "2006", "数学", QVariant(), "钱", ""}}));
    const QStringList students = schema::fieldsOf(schema::Archive);
    auto student = [&](const QString &number, const QString &name, const QVariant &born, const QVariant &enrolled,
                       const QVariant &phone) {
        return QVariantList{number, name, "2004", "计算机", "男", born, "汉", "浙江", "团员", "杭州", "310000", phone,
                            enrolled, QVariant()};
    };
    // Row 1 gives its birth date as a QDateTime, row 2 as text. 王五's enrolment "九月" is not a date
    // and is kept as text.
    old.add("学生档案", table(students, {student("001", "张三", QDateTime(QDate(1986, 3, 4), QTime(0, 0)), "2004/9/1", "0571-1234"),
                                      student("003", "王五", "1987-5-6", "九月", "0571-5678"),
                                      // 12 of 14 fields empty: the entry screen would refuse it.
                                      {"002", "李四", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                       QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}));
    const QStringList gradeColumns{"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点", "科目分数"};
    auto grade = [](const QString &number, const QString &subject, const QVariant &score, const QVariant &room) {
        return QVariantList{number, "张三", "2004", "计算机", "2004-09-01",
                            QDateTime(QDate(2005, 1, 10), QTime(9, 0)), subject, room, score};
    };
    // Rows 1 and 2 share 学号 001, so row 2 is skipped as a repeat. " 001" with its leading space is
    // imported as its own row, and row 4 has no 考试地点.
    old.add("成绩表", table(gradeColumns, {grade("001", "数学", "90", "301"), grade("001", "语文", "85", "302"),
                                        grade(" 001", "英语", "优", "303"), grade("004", "物理", "70", QVariant())}));
    auto fee = [](const QString &grade, const QString &number, const QString &paid, const QString &owed) {
        return QVariantList{grade, number, "张三", "计算机", "2004-09-01", "2004-09-10", "1200", paid, owed};
    };
    // The second fee matches the first only once "2004 " and " 001" are trimmed, so it is skipped
    // as a repeat.
    old.add("交费表", table(schema::fieldsOf(schema::Fees), {fee("2004", "001", "1000.5", "199.5"), fee("2004 ", " 001", "1200", "0")}));
    old.add("其他表", table({"x"}, {{"1"}}));

    QString error;
    std::optional<ImportPlan> plan = planImport(old, &error);
    QVERIFY2(plan, qPrintable(error));
    QStringList summary;
    for (const TablePlan &t : plan->tables) {
        QStringList skips;
        for (const SkippedRow &skip : t.skipped)
            skips << QString("%1:%2").arg(skip.row).arg(skip.reason);
        // Each line reads "table found rows/read ignored [row:reason;…]". 课程表 shows 0 0/0 because
        // the source has no such table, and 其他表 is not listed at all.
        summary << QString("%1 %2 %3/%4 %5 [%6]").arg(t.table).arg(t.found).arg(t.rows.size()).arg(t.read)
                       .arg(t.ignored.join(','), skips.join(';'));
    }
    QCOMPARE(summary, (QStringList{
        "用户资料 1 1/4  [1:数据库中已有此记录（用户名相同）;3:身份“18”不是本程序的身份（管理员、用户）;4:缺少必填内容：密码]",
        "班级表 1 1/4 编号 [1:数据库中已有此记录（年级、专业相同）;3:与第 2 行重复（年级、专业相同）;4:缺少必填内容：人数]",
        "学生档案 1 2/3  [3:缺少必填内容：年级、专业、性别、出生年月、民族、籍贯、政治面貌、家庭地址、邮政编码、联系电话、入学时间]",
        "课程表 0 0/0  []",
        "成绩表 1 2/4  [2:与第 1 行重复（学号相同）;4:缺少必填内容：考试地点]",
        "交费表 1 1/2  [2:与第 1 行重复（年级、学号相同）]",
    }));
    // 1 + 1 + 2 + 0 + 2 + 1 = 7 rows ready across the tables.
    QCOMPARE(plan->readyCount(), 7);
    // The preview hashes nothing: the password is hashed when it is stored.
    QCOMPARE(plan->tables.at(0).rows.at(0).values.value(1).second.toString(), QString(" 1234 "));

    // The file name is only a label for the trail entry.
    QVERIFY(storePlan(*plan, "旧数据.mdb"));
    // One entry for the whole import.
    QCOMPARE(fixture.rows("SELECT 操作, 表名, 关键字, 修改后 FROM 操作记录"),
             (QList<QStringList>{{"导入旧数据", "", "文件：旧数据.mdb",
                                  "用户资料：导入 1 行\n班级表：导入 1 行\n学生档案：导入 2 行\n成绩表：导入 2 行\n交费表：导入 1 行\n"
                                  "导入的记录：\n用户资料：用户名：王老师\n班级表：年级：2005；专业：英语\n"
                                  "学生档案：学号：001；姓名：张三\n学生档案：学号：003；姓名：王五\n"
                                  "成绩表：学号：001；姓名：张三；学期：2004-09-01；考试科目：数学\n"
                                  "成绩表：学号： 001；姓名：张三；学期：2004-09-01；考试科目：英语\n"
                                  "交费表：学号：001；姓名：张三；学期：2004-09-01；日期：2004-09-10"}}));
    QCOMPARE(joined(fixture.rows("SELECT 学期, 日期 FROM 交费表")), QStringList{"2004-09-01|2004-09-10"});
    QCOMPARE(joined(fixture.rows("SELECT 年级, 专业, 人数, 辅导员, 备注 FROM 班级表 ORDER BY id")),
             (QStringList{"2004|计算机|<NULL>|<NULL>|<NULL>", "2005|英语|38|张|  "}));
    // "1987-5-6" is stored zero-padded as 1987-05-06.
    QCOMPARE(joined(fixture.rows("SELECT 学号, 姓名, 出生年月, 入学时间, 联系电话, 备注 FROM 学生档案 ORDER BY id")),
             (QStringList{"001|张三|1986-03-04|2004-09-01|0571-1234|<NULL>", "003|王五|1987-05-06|九月|0571-5678|<NULL>"}));
    QCOMPARE(joined(fixture.rows("SELECT 学号, 考试科目, 科目分数, 考试时间 FROM 成绩表 ORDER BY id")),
             (QStringList{"001|数学|90|2005-01-10", " 001|英语|优|2005-01-10"}));
    QCOMPARE(joined(fixture.rows("SELECT 实际交费, 本次欠费 FROM 交费表")), QStringList{"1000.5|199.5"});
    const QList<QStringList> teacher = fixture.rows("SELECT 密码, 身份 FROM 用户资料 WHERE 用户名 = '王老师'");
    QCOMPARE(teacher.size(), 1);
    QVERIFY(password::isHash(teacher.at(0).at(0)));
    // The stored hash matches "1234" without the spaces the old value had.
    QVERIFY(password::matches(teacher.at(0).at(0), "1234"));
    QCOMPARE(teacher.at(0).at(1), QString("用户"));
    // The existing admin plus 王老师.
    QCOMPARE(fixture.count(schema::Users), 2);

    // A second import of the same file finds everything there already.
    const std::optional<ImportPlan> again = planImport(old, &error);
    QCOMPARE(again->readyCount(), 0);

    // A source without any of our tables gives no plan, and the message names the six tables
    // looked for.
    TableSource unrelated;
    unrelated.add("DateTest", table({"x"}, {}));
    QVERIFY(!planImport(unrelated, &error));
    QCOMPARE(error, QString("文件中没有本程序的数据表（用户资料、班级表、学生档案、课程表、成绩表、交费表）。"));
}

void TestLegacy::rowAddedAfterThePreviewIsSkipped()
{
    TestDb fixture;
    TableSource old;
    old.add("班级表", table({"年级", "专业", "人数", "辅导员"}, {{"2004", "计算机", "40", "李"}, {"2005", "英语", "38", "张"}}));
    QString error;
    std::optional<ImportPlan> plan = planImport(old, &error);
    QCOMPARE(plan->readyCount(), 2);
    // A colleague adds one of them from another PC after the preview.
    fixture.insert(schema::Classes, {{"年级", "2005"}, {"专业", "英语"}});
    QVERIFY(storePlan(*plan, "旧数据.mdb"));
    // The class added after the preview has the lower id, so it comes first.
    QCOMPARE(classes(fixture), (QStringList{"2005|英语", "2004|计算机"}));
    // Plans come in a fixed table order with 用户资料 first, so index 1 is 班级表.
    const TablePlan &classesPlan = plan->tables.at(1);
    QCOMPARE(classesPlan.rows.size(), 1);
    QCOMPARE(classesPlan.skipped.size(), 1);
    // Row numbers count from 1 in the source table: the second old row is the one that now exists.
    QCOMPARE(classesPlan.skipped.at(0).row, 2);
    QCOMPARE(classesPlan.skipped.at(0).reason, QString("数据库中已有此记录（年级、专业相同），是在预览之后添加的"));
}

void TestLegacy::passwordsAreHashedAfterTheClerkConfirms()
{
    TestDb fixture;
    FakePrompter prompter;
    TableSource old;
    QList<QVariantList> accounts;
    for (int i = 0; i < 3; ++i)
        accounts << QVariantList{QString("老师%1").arg(i), QString("pw%1").arg(i), "用户"};
    old.add("用户资料", table({"用户名", "密码", "身份"}, accounts));
    QString error;
    const std::optional<ImportPlan> plan = planImport(old, &error);
    // The cancelled pass runs first, so the passing pass starts from an empty account table.
    for (const bool cancel : {true, false}) {
        OldImportReport report("信息.mdb", *plan);
        QStringList seen;
        QTimer poll;
        // Every progress label seen is recorded once. In the cancelling pass, each newly seen
        // dialog is cancelled at once.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(widget);
                if (progress && progress->isVisible() && !seen.contains(progress->labelText())) {
                    seen << progress->labelText();
                    if (cancel)
                        progress->cancel();
                }
            }
        });
        poll.start(1);
        press(&report, "importRows");
        poll.stop();
        // Shown while the passwords are hashed, before anything is written.
        QVERIFY2(!seen.isEmpty() && seen.first().startsWith("正在加密第 ") && seen.first().endsWith("个帐户的密码，共 3 个"),
                 qPrintable(seen.join('\n')));
        QCOMPARE(report.stored(), !cancel);
        QCOMPARE(fixture.count(schema::Users), cancel ? 0 : 3);
        QCOMPARE(prompter.texts(), cancel ? QStringList{"已取消导入，数据库没有改动。"} : QStringList());
        prompter.clear();
    }
    // After the accepting pass, each stored password matches its plain original.
    const QList<QStringList> stored = fixture.rows("SELECT 用户名, 密码 FROM 用户资料 ORDER BY id");
    for (int i = 0; i < 3; ++i)
        QVERIFY(password::matches(stored.at(i).at(1), QString("pw%1").arg(i)));
}

void TestLegacy::importIsAllOrNothing()
{
    TestDb fixture;
    TableSource old;
    old.add("班级表", table({"年级", "专业", "人数", "辅导员"}, {{"2004", "计算机", "40", "李"}, {"2005", "英语", "38", "张"}}));
    old.add("学生档案", table(schema::fieldsOf(schema::Archive),
                          {{"001", "张三", "2004", "计算机", "男", "1986-03-04", "汉", "浙江", "团员", "杭州", "310000",
                            "0571-1", "2004-09-01", QVariant()}}));
    QString error;
    std::optional<ImportPlan> plan = planImport(old, &error);
    QVERIFY(plan);
    // Two classes and one student.
    QCOMPARE(plan->readyCount(), 3);
    // The second table's rows cannot be written.
    TestDb::refuseInserts(schema::Archive);
    QVERIFY_THROWS_EXCEPTION(DbError, storePlan(*plan, "旧数据.mdb"));
    QCOMPARE(fixture.count(schema::Classes), 0);
}

void TestLegacy::importThroughTheMenu()
{
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    // The fixture file holds none of our tables: nothing is written, and the user is told.
    chooser.answer = Jet;
    QCOMPARE(runCommand("Mun_ImportOld"), QStringList());
    QCOMPARE(chooser.titles, QStringList{"导入旧数据"});
    QCOMPARE(prompter.texts(),
             QStringList{"无法从 jet4-datetest.mdb 导入：\n文件中没有本程序的数据表（用户资料、班级表、学生档案、课程表、成绩表、交费表）。\n数据库没有改动。"});
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // The report of a readable file: the counts per table and every skipped row.
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    TableSource old;
    old.add("班级表", table({"年级", "专业", "人数", "辅导员"}, {{"2004", "计算机", "40", "李"}, {"2005", "英语", "38", "张"}}));
    QString error;
    std::optional<ImportPlan> plan = planImport(old, &error);
    // The same plan is shown twice: first cancelled, then accepted.
    for (const bool accept : {false, true}) {
        OldImportReport report("信息.mdb", *plan);
        auto *tables = report.findChild<QTableWidget *>("tables");
        // Row 0 is 用户资料, which the source lacks; row 1 is 班级表.
        QCOMPARE(tables->item(1, 0)->text(), QString("班级表"));
        // The three count cells of 班级表 joined: the source's 2 rows, of which 1 is already in the
        // database and skipped.
        QCOMPARE(tables->item(1, 1)->text() + tables->item(1, 2)->text() + tables->item(1, 3)->text(), QString("211"));
        QCOMPARE(tables->item(0, 4)->text(), QString("文件中没有这张表"));
        auto *skipped = report.findChild<QTableWidget *>("skipped");
        QCOMPARE(skipped->rowCount(), 1);
        QCOMPARE(skipped->item(0, 2)->text(), QString("数据库中已有此记录（年级、专业相同）"));
        press(&report, accept ? "importRows" : "cancel");
        QCOMPARE(report.stored(), accept);
        QCOMPARE(classes(fixture), accept ? (QStringList{"2004|计算机", "2005|英语"}) : QStringList{"2004|计算机"});
    }
}

void TestLegacy::importWithoutAWholeReaderSaysSo_data()
{
    // An empty value means the reader file is missing; a number is handed to ModuleCut.
    QTest::addColumn<std::optional<qint64>>("cutTo"); // what ModuleCut keeps of the reader; none: no reader
    QTest::addColumn<QString>("told"); // a pattern; <reader>: the reader's path

    // "\\d+" stands for the required minimum size, which is not fixed here.
    const QString cut = "无法载入读取 Access 数据库文件所需的文件 <reader>（文件不完整：只有 %1 字节，至少应有 \\d+ 字节），"
                        "请重新安装 Morvane。";
    QTest::newRow("missing") << std::optional<qint64>() << "找不到读取 Access 数据库文件所需的文件 <reader>，请重新安装 Morvane。";
    QTest::newRow("cut to 4 KiB") << std::optional<qint64>(4096) << cut.arg("4096");
    // -1 gives a size not known in advance, so the pattern accepts any byte count.
    QTest::newRow("last byte missing") << std::optional<qint64>(-1) << cut.arg("\\d+");
}

// The program starts without its old-file reader, or with one cut short, which would die on
// start as if the old file were damaged; importing says what is wrong with the reader.
void TestLegacy::importWithoutAWholeReaderSaysSo()
{
    QFETCH(std::optional<qint64>, cutTo);
    QFETCH(QString, told);

    TestDb fixture;
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    FakePrompter prompter;
    FakeChooser chooser;
    chooser.answer = Jet;
    const QString name = "morvane-jetreader";
    // The missing or cut reader stays so for the test's lifetime.
    const std::unique_ptr<ModuleMissing> missing =
        cutTo ? std::make_unique<ModuleCut>(name, *cutTo) : std::make_unique<ModuleMissing>(name);
    QCOMPARE(runCommand("Mun_ImportOld"), QStringList());
    // The reader's path is escaped because it becomes part of a regular expression.
    told.replace("<reader>", QRegularExpression::escape(QDir(missing->folder()).filePath(name)));
    const QRegularExpression wanted(
        QRegularExpression::anchoredPattern("无法从 jet4-datetest\\.mdb 导入：\n" + told + "\n数据库没有改动。"));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(wanted.match(prompter.last().text).hasMatch(), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    // The data is unchanged after the failed import.
    QCOMPARE(classes(fixture), QStringList{"2004|计算机"});
}

// QTEST_MAIN creates the QApplication that the dialogs and windows need and runs every TestLegacy
// slot.
QTEST_MAIN(TestLegacy)
#include "tst_legacy.moc"
