/*
 * Tests of the database layer against a fresh database that each test builds with TestDb, either a
 * file or a server, depending on how the suite is run. The tests cover opening or refusing
 * foreign, damaged, locked and newer files, upgrades that happen only after a copy is written,
 * cursors and paged grids reading while others write or connections drop, error texts, bound
 * values, password hashes and their cost limits, shared settings, receipt numbering, backup and
 * restore, and keys that are never reused. Some tests run on only one engine and skip on the
 * other. initTestCase must run first, because it switches QStandardPaths into test mode before any
 * copy is written.
 */
#include "records/accounts.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/entry.h"
#include "records/login.h"
#include "records/password.h"
#include "records/receipts.h"
#include "engine/rowcursor.h"
#include "engine/schema.h"
#include "records/settings.h"
#include "engine/sql.h"
#include "support/testdb.h"
#include "ui/pagedquerymodel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <algorithm>

namespace {

// SHA-256 of a file's whole contents, used to show that a file kept every byte. A file that cannot
// be opened gives an empty array, so two unreadable files would compare equal.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each private slot is one QTest case, and a slot with a _data twin runs once for each row that
// twin adds.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void schemaHasItsTablesInOrder();
    void existingFileOpensUnchanged();
    void olderDatabaseIsUpgradedOnlyAfterItsCopy();
    void missingFolderIsCreated();
    void unusableFileIsRefusedAndKept_data();
    void unusableFileIsRefusedAndKept();
    void lockedFileIsReported();
    void onlyOurFilesAreOpened_data();
    void onlyOurFilesAreOpened();
    void openCursorDoesNotBlockWriters();
    void cursorGivesWhatAQueryGives();
    void serverCursorsOutliveEachOthersFailures();
    void gridReadsOnAfterItsServerConnectionIsCut();
    void serverIndexesEndInTheKey();
    void refusedWriteLeavesTheRowsAsTheyWere();
    void engineErrorsAlwaysGiveAReason_data();
    void engineErrorsAlwaysGiveAReason();
    void transactionRollsBackUnlessCommitted();
    void valuesAreBoundNotPasted();
    void scoresKeepWhatWasTyped();
    void passwordsAreStoredAsHashes();
    void weakOrClearPasswordsAskForANewHash();
    void hashesBeyondOurCostNeverMatch_data();
    void hashesBeyondOurCostNeverMatch();
    void settingsAreSharedAndKeptOncePerItem();
    void receiptNumbersRunPerYearAndAReprintKeepsItsNumber();
    void backupAndRestoreCarrySettingsAndReceipts();
    void olderFileRestoresWithoutSettingsOrReceipts();
    void keysAreNeverGivenTwice();
    void upgradeVoidsReceiptsWhosePaymentIdWasReused();
};

void TestDatabase::initTestCase()
{
    // A server's copies go to this PC's data folder: a temporary one here.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode points AppDataLocation at a test folder, and clearing it means no copy left by an
    // earlier run is counted by the checks that expect exactly one copy.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

void TestDatabase::schemaHasItsTablesInOrder()
{
    TestDb fixture;
    const QList<QPair<QString, QStringList>> expected = {
        {"用户资料", {"用户名", "密码", "身份"}},
        {"班级表", {"年级", "专业", "人数", "辅导员", "备注"}},
        {"学生档案", {"学号", "姓名", "年级", "专业", "性别", "出生年月", "民族", "籍贯", "政治面貌", "家庭地址",
                      "邮政编码", "联系电话", "入学时间", "备注"}},
        {"课程表", {"专业", "年级", "学期", "课程名称", "教材", "任课老师", "课时", "上课地点", "课程性质", "考试性质"}},
        {"成绩表", {"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点", "课程性质", "科目分数",
                    "违纪类型", "备注"}},
        {"交费表", {"年级", "学号", "姓名", "专业", "学期", "日期", "本学期应交费用", "实际交费", "本次欠费"}},
        {"操作记录", {"序号", "时间", "用户名", "身份", "电脑", "操作", "表名", "关键字", "修改前", "修改后", "校验值"}},
        {"设置表", {"项目", "内容"}},
        {"收据表", {"收据编号", "交费编号", "打印时间", "打印人", "学校", "年级", "学号", "姓名", "专业", "学期", "日期",
                    "本学期应交费用", "实际交费", "大写", "本次欠费", "状态", "作废时间", "作废人", "作废原因"}},
    };
    // Tables are compared by position, so adding a table or changing their order fails here. Each
    // table's columns must be "id" followed by the listed fields in order.
    const QStringList tables = fixture.tables();
    QCOMPARE(tables.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(tables.at(i), expected.at(i).first);
        QCOMPARE(fixture.columnsOf(tables.at(i)), QStringList{"id"} + expected.at(i).second);
    }
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
}

void TestDatabase::existingFileOpensUnchanged()
{
    // A file is needed to hash, so a server run skips this test.
    SKIP_ON_SERVER();
    QString path;
    QByteArray before;
    {
        TestDb fixture;
        fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
        // Closing first means the hash is of the file at rest. The later open, read and close must
        // then leave that same hash.
        db::close();
        path = fixture.path();
        before = fileHash(path);
        db::open(path);
        QCOMPARE(fixture.rows("SELECT 年级, 专业 FROM 班级表"), (QList<QStringList>{{"2004", "计算机"}}));
        db::close();
        QCOMPARE(fileHash(path), before);
    }
}

void TestDatabase::olderDatabaseIsUpgradedOnlyAfterItsCopy()
{
    TestDb fixture;
    const QString folder = backup::folder();
    const QString name = backup::baseName();
    // The database as the version before the trail left it.
    if (TestDb::onServer()) {
        fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
        for (const char *sql : {"DROP TABLE 收据表", "DROP TABLE 设置表", "DROP INDEX 交费表_欠费", "DROP INDEX 交费表_欠费金额",
                                "DROP INDEX 交费表_欠费笔数", "DROP TABLE 操作记录"})
            db::execute(Statement(QString::fromUtf8(sql)));
        db::execute(Statement("UPDATE morvane_meta SET value = '2' WHERE key = 'schema_version'"));
        db::close();
    } else {
        // The fixture's connection must be closed before its file can be removed and remade.
        db::close();
        QVERIFY(QFile::remove(fixture.path()));
        const db::OtherFile file(fixture.path());
        schema::makeAtVersion(file.database(), 2);
        db::insertRow(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}}, file.database());
    }

    // Without its copy it is not changed.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    try {
        fixture.reopen();
        QFAIL("upgraded without a copy");
    } catch (const DbError &error) {
        QVERIFY2(error.text().startsWith("更新数据库前无法备份，数据库没有改动："), qPrintable(error.text()));
    }
    // A refused upgrade must leave nothing open, and on a file the mark must still read 2 with no
    // audit table, so nothing was half done.
    QVERIFY(!db::isOpen());
    // Removing the blocker lets the next reopen write its copy and then upgrade.
    QVERIFY(QFile::remove(folder));
    if (!TestDb::onServer()) {
        const db::OtherFile file(fixture.path(), db::OtherFile::ReadOnly);
        QCOMPARE(schema::readMark(file.database()).version, 2);
        QVERIFY(!db::exists(Statement("SELECT 1 FROM sqlite_master WHERE name = ?", {schema::AuditLog}), file.database()));
    }

    fixture.reopen();
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    QVERIFY(fixture.tables().contains(schema::AuditLog));
    QCOMPARE(fixture.rows("SELECT 年级, 专业 FROM 班级表"), (QList<QStringList>{{"2004", "计算机"}}));
    // The copy is the database of before, exactly as that version makes it.
    const QStringList copies = QDir(folder).entryList({name + "-更新前-*.db"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const db::OtherFile copy(QDir(folder).filePath(copies.first()), db::OtherFile::ReadOnly);
    QCOMPARE(schema::readMark(copy.database()).version, 2);
    // An empty list means the copy matches what version 2 itself would have made.
    QCOMPARE(schema::differencesFromOurFile(copy.database(), 2), QStringList());
    QCOMPARE(db::records(Statement("SELECT 年级 FROM 班级表"), copy.database()).size(), 1);

    // Opened again, it is up to date: no second copy.
    db::close();
    // A second open finds the database already at the latest version, so the count of copies stays
    // at 1.
    fixture.reopen();
    QCOMPARE(QDir(folder).entryList({name + "-更新前-*.db"}, QDir::Files).size(), 1);
}

void TestDatabase::missingFolderIsCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("学校/办公室/信息.db");
    // The path's two missing parent folders are made before the new database is created at the
    // latest version.
    db::open(path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    db::close();
}

void TestDatabase::unusableFileIsRefusedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // Neither content is a database: the first is repeated text, and the second is 8192 bytes of
    // 0x01.
    QTest::newRow("text") << QByteArray("这不是数据库文件。").repeated(200);
    QTest::newRow("zeros") << QByteArray(8192, '\x01');
}

void TestDatabase::unusableFileIsRefusedAndKept()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("信息.db");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // The open must throw, leave nothing open, and leave the bad file exactly as it was written.
    QVERIFY_THROWS_EXCEPTION(DbError, db::open(path));
    QVERIFY(!db::isOpen());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestDatabase::lockedFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("信息.db");
    db::open(path);
    db::insertRow(schema::Classes, {{"年级", "2004"}});
    {
        // Another program holds a write transaction: reading goes on, a write is refused
        // with a message that says why, and nothing stored is lost.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery query(other);
        // BEGIN IMMEDIATE takes SQLite's write lock on the other connection, so this program can
        // still read the file but cannot write to it until COMMIT.
        QVERIFY(query.exec("BEGIN IMMEDIATE"));
        QVERIFY(query.exec("INSERT INTO 班级表 (年级) VALUES ('held')"));

        // The reader sees only the committed 2004 row, not the other connection's uncommitted
        // "held" row.
        QCOMPARE(db::records(Statement("SELECT 年级 FROM 班级表")).size(), 1);
        try {
            entry::append(schema::Classes, {{"年级", "2005"}});
            QFAIL("wrote while another program held the file");
        } catch (const DbError &error) {
            QVERIFY2(error.text().startsWith("数据库文件正被其他程序使用，请稍后再试。"), qPrintable(error.text()));
        }
        QVERIFY(query.exec("COMMIT"));
        // The query is reset before close, so the connection has no live statement when it is
        // closed and removed.
        query = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other");
    // Usable once the other program let go.
    entry::append(schema::Classes, {{"年级", "2005"}});
    // The count is 3: 2004, the other program's "held" row once committed, and 2005.
    QCOMPARE(db::records(Statement("SELECT 年级 FROM 班级表")).size(), 3);
    db::close();
}

void TestDatabase::onlyOurFilesAreOpened_data()
{
    // The three columns are whether the file starts as one this build made, the statements another
    // program runs on it, and the refusal text, where empty means the file is accepted.
    QTest::addColumn<bool>("ours"); // start from a file this build made
    QTest::addColumn<QStringList>("then"); // statements run on it by another program
    QTest::addColumn<QString>("refusal"); // empty: accepted

    // A zero-byte file is accepted and becomes a new database of ours, with no class rows.
    QTest::newRow("empty file") << false << QStringList() << "";
    QTest::newRow("our own") << true << QStringList() << "";
    // A file of ours with application_id 0 and user_version 1 stands for one made before files
    // were marked, and it must still open.
    QTest::newRow("ours, made before files were marked")
        << true << QStringList{"PRAGMA application_id = 0", "PRAGMA user_version = 1"} << "";
    QTest::newRow("another program's") << false << QStringList{"CREATE TABLE 账目 (金额)"} << "不是本程序的数据库文件";
    // A table named like ours at version 1 is not enough: without our mark the file is refused.
    QTest::newRow("another program's, version 1")
        << false << QStringList{"CREATE TABLE 班级表 (年级)", "PRAGMA user_version = 1"} << "不是本程序的数据库文件";
    QTest::newRow("marked by another program")
        << false << QStringList{"PRAGMA application_id = 1234", "CREATE TABLE t (x)"} << "是其他程序的数据库文件";
    // A user_version of 99, beyond the latest, is refused with a message that names a newer build.
    QTest::newRow("from a newer build") << true << QStringList{"PRAGMA user_version = 99"} << "由更新版本的程序创建";
}

void TestDatabase::onlyOurFilesAreOpened()
{
    QFETCH(bool, ours);
    QFETCH(QStringList, then);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath("信息.db");
    if (ours) {
        db::open(path);
        db::insertRow(schema::Classes, {{"年级", "2004"}});
        db::close();
    } else {
        // An empty file for the rows that do not start from our own database.
        QFile(path).open(QIODevice::WriteOnly);
    }
    {
        // A plain QSQLITE connection plays the other program, and its QSqlDatabase leaves scope
        // before removeDatabase so the name is no longer in use.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        for (const QString &statement : then)
            QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
        other.close();
    }
    QSqlDatabase::removeDatabase("other");
    // The hash is taken after the other program's changes, so a refused open can be shown to
    // change nothing.
    const QByteArray before = fileHash(path);

    if (!refusal.isEmpty()) {
        try {
            db::open(path);
            QFAIL("opened a file that is not ours");
        } catch (const DbError &error) {
            QVERIFY2(error.text().contains(refusal), qPrintable(error.text()));
            // The refusal must name the file's path as well as the reason.
            QVERIFY(error.text().contains(path));
        }
        QVERIFY(!db::isOpen());
        QCOMPARE(fileHash(path), before); // not a byte changed
        return;
    }
    db::open(path);
    // An accepted file ends up stamped with our application_id and brought to the latest version.
    QCOMPARE(db::records(Statement("PRAGMA application_id")).value(0).value(0).toInt(), schema::ApplicationId);
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    QCOMPARE(db::records(Statement("SELECT * FROM 班级表")).size(), ours ? 1 : 0);
    db::close();
}

void TestDatabase::openCursorDoesNotBlockWriters()
{
    TestDb fixture;
    {
        db::Transaction transaction;
        // Three pages of rows in one transaction ensure the model below reads only part of them
        // and keeps its cursor open.
        for (int i = 0; i < 3 * PagedQueryModel::PageSize; ++i)
            fixture.insert(schema::Classes, {{"年级", QString::number(i)}});
        transaction.commit();
    }
    {
        // A grid's model partly read, its cursor open.
        PagedQueryModel model;
        model.load(Statement("SELECT * FROM 班级表"));
        QVERIFY(model.canFetchMore());

        QSqlDatabase other = fixture.otherConnection("other");
        QSqlQuery write(other);
        // The other connection's write must succeed while the grid's cursor is still open.
        QVERIFY2(write.exec("INSERT INTO 班级表 (年级) VALUES ('another program')"), qPrintable(write.lastError().text()));
        write = QSqlQuery();
        other.close();
        model.fetchAll();
    }
    QSqlDatabase::removeDatabase("other");
    // Closed, the database is one file again.
    if (!TestDb::onServer()) {
        db::close();
        // After close on a file, no -wal file may remain, so the database is again a single file.
        // It is then reopened so the count below can run.
        QVERIFY(!QFile::exists(fixture.path() + "-wal"));
        db::open(fixture.path());
    }
    // The expected count is 3 * PageSize rows plus the other connection's one row.
    QCOMPARE(fixture.count(schema::Classes), 3 * PagedQueryModel::PageSize + 1);
}

void TestDatabase::cursorGivesWhatAQueryGives()
{
    TestDb fixture;
    // A value that reads like SQL. It is only ever passed as a bound value, and the WHERE clause
    // must exclude exactly its row.
    const QString hostile = "2004'; DROP TABLE 班级表; --";
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "O'Brien"}, {"人数", "45"}});
    fixture.insert(schema::Classes, {{"年级", hostile}, {"专业", "不取"}});
    fixture.insert(schema::Classes, {{"年级", "2006"}, {"专业", QVariant(QMetaType(QMetaType::QString))}});
    fixture.insert(schema::Classes, {{"年级", "二〇〇七"}, {"专业", "?"}});
    fixture.insert(schema::Classes, {{"年级", "2008"}, {"专业", "会计"}, {"人数", "38"}});
    // Numbers, texts, a NULL, a computed text holding a quoted '?', a bound value that
    // reads like SQL: the values and their types are those of a query on the program's
    // connection, read across blocks.
    const Statement statement("SELECT id, 年级, 专业, length(年级) AS 长度, 年级 || '?' AS 问, "
                              "CAST(length(年级) AS REAL) / 4 AS 四分, "
                              "(SELECT count(*) FROM 班级表) AS 总数 FROM 班级表 WHERE 年级 <> ? ORDER BY id",
                              {hostile});
    // Of the five rows, the hostile one is excluded, so the plain query gives 4, and these are the
    // reference values and types.
    const QList<QSqlRecord> expected = db::records(statement);
    QCOMPARE(expected.size(), 4);

    db::RowCursor cursor(statement);
    QVERIFY(cursor.isOpen());
    QCOMPARE(cursor.fields().count(), expected.first().count());
    for (int c = 0; c < expected.first().count(); ++c)
        QCOMPARE(cursor.fields().fieldName(c), expected.first().fieldName(c));
    QList<QVariantList> rows;
    QString error;
    // Reads in blocks of 3 until the cursor closes itself: with 4 rows that takes two reads,
    // giving 3 and then 1.
    while (cursor.isOpen())
        rows += cursor.read(3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(rows.size(), expected.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < expected[r].count(); ++c) {
            const QVariant want = expected[r].value(c);
            const QVariant got = rows[r].value(c);
            const QString where = QStringLiteral("row %1, %2").arg(r).arg(expected[r].fieldName(c));
            QVERIFY2(got.metaType() == want.metaType() && got.isNull() == want.isNull() && got == want,
                     qPrintable(QStringLiteral("%1: %2 %3 / %4 %5")
                                    .arg(where, got.metaType().name(), got.toString(), want.metaType().name(),
                                         want.toString())));
        }
    }
    // Row 1 is the 2006 class, whose 专业 was stored as a null QString and must come back null. Row
    // 3 is 2008 with 会计.
    QCOMPARE(rows[1].value(2).isNull(), true);
    QCOMPARE(rows[3].value(2).toString(), QString("会计"));
    // Read to its end, it is closed and gives nothing more.
    QVERIFY(cursor.read(3, &error).isEmpty());
    QCOMPARE(error, QString());

    // The engine's refusal comes as DbError, before any row.
    QVERIFY_THROWS_EXCEPTION(DbError, db::RowCursor(Statement("SELECT 没有这列 FROM 班级表")));
}

void TestDatabase::serverCursorsOutliveEachOthersFailures()
{
    SKIP_UNLESS_ON_SERVER();
    TestDb fixture;
    {
        db::Transaction transaction;
        // Row 150 holds "abc", so a CAST of every row to integer fails only once reading reaches
        // it, partway through.
        for (int i = 0; i < 300; ++i)
            fixture.insert(schema::Classes, {{"年级", i == 150 ? QStringLiteral("abc") : QString::number(i)}});
        transaction.commit();
    }
    QSqlDatabase other = fixture.otherConnection("other");
    // Tries ACCESS EXCLUSIVE with NOWAIT in a transaction that is always rolled back. That lock
    // conflicts with every other lock on the table, including a plain read's, so it is taken only
    // when no cursor of ours holds the table.
    auto exclusive = [&other] {
        // What a schema change on another PC would need.
        other.transaction();
        QSqlQuery lock(other);
        const bool taken = lock.exec("LOCK TABLE 班级表 IN ACCESS EXCLUSIVE MODE NOWAIT");
        other.rollback();
        return taken;
    };
    {
        db::RowCursor first(Statement("SELECT 年级 FROM 班级表 ORDER BY id"));
        QString error;
        // The first cursor reads 100 rows, then stays open while other cursors fail around it.
        QCOMPARE(first.read(100, &error).size(), 100);

        // One statement refused when declared, another when read: neither ends the first.
        QVERIFY_THROWS_EXCEPTION(DbError, db::RowCursor(Statement("SELECT 没有这列 FROM 班级表")));
        db::RowCursor failing(Statement("SELECT CAST(年级 AS integer) FROM 班级表 ORDER BY id"));
        // The failing cursor returns no rows, reports an error through the out parameter, and
        // closes itself. The error is cleared so later checks start empty.
        QVERIFY(failing.read(300, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(!failing.isOpen());
        error.clear();
        db::RowCursor second(Statement("SELECT 年级 FROM 班级表 WHERE 年级 = ?", {"7"}));

        // The first cursor goes on at row 100. Its remaining 200 rows run from "100" to "299", and
        // rest[50] is row 150, "abc".
        const QList<QVariantList> rest = first.read(300, &error);
        QCOMPARE(error, QString());
        QCOMPARE(rest.size(), 200);
        QCOMPARE(rest.first().value(0).toString(), QString("100"));
        QCOMPARE(rest[50].value(0).toString(), QString("abc"));
        QCOMPARE(rest.last().value(0).toString(), QString("299"));
        QVERIFY(!first.isOpen());
        QCOMPARE(second.read(5, &error), (QList<QVariantList>{{"7"}}));
        // An open cursor holds its table, as another program's open read would.
        db::RowCursor held(Statement("SELECT * FROM 班级表"));
        QVERIFY(!exclusive());
    }
    // With the last cursor closed the server holds nothing for the program's reads.
    QVERIFY(exclusive());
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
}

void TestDatabase::gridReadsOnAfterItsServerConnectionIsCut()
{
    SKIP_UNLESS_ON_SERVER();
    TestDb fixture;
    // Two pages and ten rows, so the load shows one page and leaves more to fetch through the open
    // cursor.
    const int total = 2 * PagedQueryModel::PageSize + 10;
    {
        db::Transaction transaction;
        for (int i = 0; i < total; ++i)
            fixture.insert(schema::Classes, {{"年级", QString::number(1000 + i)}});
        transaction.commit();
    }
    PagedQueryModel model;
    QSignalSpy failed(&model, &PagedQueryModel::readFailed);
    model.load(Statement("SELECT * FROM 班级表 ORDER BY 年级"));
    QCOMPARE(model.rowCount(), PagedQueryModel::PageSize);

    // The server ends every connection but the program's own (a restart of the server's
    // keeper's choosing, a dropped network link) while the grid's cursor is open.
    const QString own = db::records(Statement("SELECT pg_backend_pid()")).value(0).value(0).toString();
    const QString others = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND pid <> pg_backend_pid() AND pid <> %1").arg(own);
    TestDb::administer(*db::serverAddress(), {"SELECT pg_terminate_backend(pid) " + others});
    // pg_terminate_backend only signals the sessions, so the check retries until none of them
    // remain.
    QTRY_COMPARE(TestDb::administer(*db::serverAddress(), {"SELECT count(*) " + others}),
                 (QList<QStringList>{{"0"}}));

    // Fetching the rest must still give every row, in order, and must never emit readFailed.
    model.fetchAll();
    QCOMPARE(model.rowCount(), total);
    // The rows checked are the first row, the first of the second page and the last, each matching
    // its 1000 + row value.
    for (int row : {0, PagedQueryModel::PageSize, total - 1})
        QCOMPARE(model.record(row).value("年级").toString(), QString::number(1000 + row));
    QCOMPARE(failed.count(), 0);
    // Later grids connect again.
    PagedQueryModel later;
    later.load(Statement("SELECT * FROM 班级表 WHERE 年级 = ?", {"1003"}));
    QCOMPARE(later.rowCount(), 1);
}

void TestDatabase::serverIndexesEndInTheKey()
{
    SKIP_UNLESS_ON_SERVER();
    TestDb fixture;
    fixture.insert(schema::Classes, {{"年级", "2004"}});
    const QList<QStringList> indexed = {{"用户资料", "用户名"}, {"班级表", "年级"}, {"学生档案", "学号"},
                                        {"课程表", "专业"},     {"成绩表", "学号"}, {"交费表", "年级"}};
    auto indexes = [&fixture] {
        // Lists each table's non-primary index with the column list taken from between its
        // parentheses. The meta and audit tables and the four named partial indexes are left out.
        return fixture.rows("SELECT tablename, substring(indexdef from '[(](.*)[)]') FROM pg_indexes "
                            "WHERE schemaname = current_schema() AND indexname <> tablename || '_pkey' "
                            "AND tablename NOT IN ('morvane_meta', '操作记录') "
                            // The arrears list's own and the valid receipts', partial ones.
                            "AND indexname NOT IN ('交费表_欠费', '交费表_欠费金额', '交费表_欠费笔数', '收据表_有效') "
                            "ORDER BY indexname");
    };
    QList<QStringList> endInTheKey;
    for (const QStringList &index : indexed)
        endInTheKey << QStringList{index[0], QStringLiteral("\"%1\", id").arg(index[1])};
    // Settings and receipts are looked up by their unique keys alone.
    endInTheKey << QStringList{"收据表", "\"收据编号\""} << QStringList{"设置表", "\"项目\""};
    // Sorting orders the pairs by table name and then by columns. The comparison holds only while
    // that matches the query's ORDER BY indexname.
    std::sort(endInTheKey.begin(), endInTheKey.end());
    QCOMPARE(indexes(), endInTheKey);

    // A database the first server build made: one field an index, version 1. Opening it
    // brings its indexes up to date and keeps its rows.
    for (const QStringList &index : indexed) {
        // Each index ending in id is replaced with a single-field one and the mark is set to 1,
        // which imitates the first server build. Reopening must restore the (field, id) indexes
        // and keep the row.
        db::execute(Statement(QStringLiteral("DROP INDEX %1_%2_id").arg(index[0], index[1])));
        db::execute(Statement(QStringLiteral("CREATE INDEX %1_%2 ON %1 (%2)").arg(index[0], index[1])));
    }
    db::execute(Statement("UPDATE morvane_meta SET value = '1' WHERE key = 'schema_version'"));
    db::close();
    fixture.reopen();
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    QCOMPARE(indexes(), endInTheKey);
    QCOMPARE(fixture.rows("SELECT 年级 FROM 班级表"), (QList<QStringList>{{"2004"}}));
}

void TestDatabase::engineErrorsAlwaysGiveAReason_data()
{
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("told");

    // Each row gives the driver's text, its SQLSTATE, the engine, and the text the user is shown.
    // An empty driver text still yields a fixed reason.
    QTest::newRow("a file's engine says nothing") << "" << "" << false << "数据库没有说明原因。";
    QTest::newRow("a server's driver says nothing") << "" << "" << true << "数据库没有说明原因。";
    // The server's driver ends its text with the SQLSTATE in brackets, empty when there is none.
    QTest::newRow("broken connection") << "server closed the connection unexpectedly\n()" << "" << true
                                       << "server closed the connection unexpectedly";
    // State 53300 is told as "slots full", with the driver's own text kept in full-width brackets.
    QTest::newRow("slots full") << "FATAL:  sorry, too many clients already(53300)" << "53300" << true
                                << "数据库服务器的连接数已满，请稍后再试。（FATAL:  sorry, too many clients already(53300)）";
}

void TestDatabase::engineErrorsAlwaysGiveAReason()
{
    QFETCH(QString, databaseText);
    QFETCH(QString, state);
    QFETCH(bool, onServer);
    QFETCH(QString, told);
    // A QSqlError is built by hand, and the engine is passed explicitly, so the server rows run
    // without any server.
    const QSqlError error(QString(), databaseText, QSqlError::StatementError, state);
    QCOMPARE(db::errorText(error, onServer ? db::Engine::Server : db::Engine::File), told);
}

void TestDatabase::refusedWriteLeavesTheRowsAsTheyWere()
{
    TestDb fixture;
    fixture.insert(schema::Classes, {{"年级", "2004"}});
    // With the engine refusing writes, the insert must throw, and once writing is allowed again
    // the earlier 2004 row must be the only one.
    TestDb::setReadOnly(true); // the engine now refuses every write
    QVERIFY_THROWS_EXCEPTION(DbError, db::insertRow(schema::Classes, {{"年级", "2005"}}));
    TestDb::setReadOnly(false);
    QCOMPARE(fixture.rows("SELECT 年级 FROM 班级表"), (QList<QStringList>{{"2004"}}));
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    TestDb fixture;
    try {
        db::Transaction transaction;
        db::insertRow(schema::Classes, {{"年级", "2004"}});
        // A failing statement throws before commit, so the Transaction is destroyed uncommitted
        // and the 2004 insert is rolled back, leaving a count of 0.
        db::run(Statement("SELECT * FROM 没有这个表"));
        transaction.commit();
    } catch (const DbError &) {
    }
    QCOMPARE(fixture.count(schema::Classes), 0);

    {
        db::Transaction transaction;
        db::insertRow(schema::Classes, {{"年级", "2005"}});
        // Committed, the 2005 insert stays, giving a count of 1.
        transaction.commit();
    }
    QCOMPARE(fixture.count(schema::Classes), 1);
}

void TestDatabase::valuesAreBoundNotPasted()
{
    TestDb fixture;
    const QString hostile = "2004'; DROP TABLE 班级表; --";
    fixture.insert(schema::Classes, {{"年级", hostile}, {"专业", "O'Brien"}});
    // The bound value matches exactly one stored row, the table still exists, and the apostrophe
    // in "O'Brien" comes back unchanged.
    QCOMPARE(db::records(Statement("SELECT * FROM 班级表 WHERE 年级 = ?", {hostile})).size(), 1);
    QCOMPARE(fixture.rows("SELECT 专业 FROM 班级表"), (QList<QStringList>{{"O'Brien"}}));
}

void TestDatabase::scoresKeepWhatWasTyped()
{
    TestDb fixture;
    // Each value must come back as the text typed: "059" keeps its zero, " 60 " keeps its spaces,
    // and "1e2" is not turned into 100.
    const QStringList typed = {"90.0", "059", "优", " 60 ", "1e2"};
    for (const QString &score : typed)
        fixture.insert(schema::Grades, {{"学号", score}, {"科目分数", score}});
    QStringList stored;
    for (const QStringList &row : fixture.rows("SELECT 科目分数 FROM 成绩表 ORDER BY id"))
        stored << row.value(0);
    QCOMPARE(stored, typed);
}

void TestDatabase::passwordsAreStoredAsHashes()
{
    TestDb fixture;
    fixture.addAccount("张老师", "secret", "管理员");
    const QString stored = fixture.rows("SELECT 密码 FROM 用户资料").value(0).value(0);
    QVERIFY(stored != "secret");
    QVERIFY(password::isHash(stored));
    QVERIFY(password::matches(stored, "secret"));
    QVERIFY(!password::matches(stored, "Secret"));
    // A clear-text value from an older file still compares exactly.
    QVERIFY(password::matches("old pw", "old pw"));
    QVERIFY(!password::matches("old pw", "old"));
}

void TestDatabase::weakOrClearPasswordsAskForANewHash()
{
    TestDb fixture;
    QVERIFY(!password::needsRehash(password::hash("secret")));
    QVERIFY(password::needsRehash("secret")); // clear text from an older file
    // A hash made with weaker settings than the program uses now.
    char weak[crypto_pwhash_STRBYTES];
    // Cost settings are the library's minimum, so the hash still verifies but asks for a new one.
    // The 6 is the length of "secret".
    QCOMPARE(crypto_pwhash_str(weak, "secret", 6, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
    QVERIFY(password::matches(QString::fromLatin1(weak), "secret"));
    QVERIFY(password::needsRehash(QString::fromLatin1(weak)));

    // Setting the password of an account that is gone writes nothing and says so.
    const qint64 id = fixture.addAccount("张老师", "secret", "管理员");
    QVERIFY(accounts::setPassword(id, "new"));
    // The id after the only account names no row, so setPassword returns false and the account
    // count stays at 1.
    QVERIFY(!accounts::setPassword(id + 1, "new"));
    QCOMPARE(fixture.count(schema::Users), 1);
}

namespace {

// The hash of "secret" made with these costs (memory in KiB).
QString hashWith(quint64 passes, quint64 memoryKiB)
{
    // sodium_init runs before hashing. Any failure returns a null QString, which
    // hashesBeyondOurCostNeverMatch rejects with its isNull check.
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_str(out, "secret", 6, passes, size_t(memoryKiB * 1024)) != 0)
        return {};
    return QString::fromLatin1(out);
}

} // namespace

void TestDatabase::hashesBeyondOurCostNeverMatch_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("problem"); // "" for a hash that is verified
    const QString ours = password::hash("secret");
    // The library's interactive memory limit in KiB, 65536, which matches the m in the program's
    // own hashes. Its interactive passes are 2.
    const quint64 memory = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
    QTest::newRow("ours") << ours << "";
    QTest::newRow("weaker, from an older build") << hashWith(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN / 1024)
                                                 << "";
    // Passes of 2 × 2 = 4 and memory of 2 × 65536 = 131072 KiB, four times our work in total, are
    // still accepted.
    QTest::newRow("four times our work") << hashWith(2 * crypto_pwhash_OPSLIMIT_INTERACTIVE, 2 * memory) << "";
    // 4 × 2 + 1 = 9 passes is one more than four times ours, so it is refused, and the message
    // quotes m=65536, t=9.
    QTest::newRow("more passes than that") << hashWith(4 * crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, memory)
                                           << "密码散列的计算量（m=65536，t=9）超出本程序使用的范围";
    // 4 × 65536 + 1024 = 263168 KiB is just past four times our memory, so even one pass is
    // refused.
    QTest::newRow("more memory than that") << hashWith(1, 4 * memory + 1024)
                                           << "密码散列的计算量（m=263168，t=1）超出本程序使用的范围";
    // Verifying it would take 2 GiB and minutes.
    QString crafted = ours;
    // Only the encoded costs are changed and the salt and hash are kept, so the string must be
    // refused from its parameters alone, before any verification is tried.
    crafted.replace("m=65536,t=2,", "m=2097152,t=50,");
    QTest::newRow("2 GiB, 50 passes") << crafted << "密码散列的计算量（m=2097152，t=50）超出本程序使用的范围";
    QString lanes = ours;
    // Four lanes instead of one, and a string cut by 10 characters, are both refused as a wrong
    // format.
    lanes.replace("p=1$", "p=4$");
    QTest::newRow("four lanes") << lanes << "密码散列的格式不对";
    QTest::newRow("cut short") << ours.chopped(10) << "密码散列的格式不对";
    QTest::newRow("empty") << "" << "密码为空";
    QTest::newRow("clear text") << "secret" << "密码没有加密保存";
}

void TestDatabase::hashesBeyondOurCostNeverMatch()
{
    QFETCH(QString, stored);
    QFETCH(QString, problem);
    QVERIFY(!stored.isNull());
    QCOMPARE(password::hashProblem(stored), problem);
    // Matching is checked only for strings taken as hashes, and it must succeed exactly when
    // hashProblem found nothing.
    if (password::isHash(stored))
        QCOMPARE(password::matches(stored, "secret"), problem.isEmpty());
}

void TestDatabase::settingsAreSharedAndKeptOncePerItem()
{
    TestDb fixture;
    QCOMPARE(settings::value(settings::SchoolName), QString());
    settings::setValue(settings::SchoolName, "第一中学");
    // Setting the same item twice keeps one row holding the later value.
    settings::setValue(settings::SchoolName, "第二中学");
    QCOMPARE(settings::value(settings::SchoolName), QString("第二中学"));
    QCOMPARE(fixture.rows("SELECT 项目, 内容 FROM 设置表"), (QList<QStringList>{{"学校名称", "第二中学"}}));
    // Another PC reads what was set.
    {
        // A second connection, standing for another PC, reads the value straight from 设置表.
        const QSqlDatabase other = fixture.otherConnection("other");
        QCOMPARE(db::records(Statement("SELECT 内容 FROM 设置表"), other).first().value(0).toString(), QString("第二中学"));
    }
    QSqlDatabase::removeDatabase("other");
}

void TestDatabase::receiptNumbersRunPerYearAndAReprintKeepsItsNumber()
{
    TestDb fixture;
    const Login clerk{"张会计", "管理员"};
    login::setCurrent(&clerk);
    QList<qint64> payments;
    for (const QString &number : {"001", "002", "003", "004"})
        payments << fixture.insertRow(schema::Fees, {"2004", number, "学生" + number, "计算机", "2004-09-01", "2004-09-05",
                                                     "1500", "1200", "300"});
    // The 500 ms are dropped when stored: the reprint later reports 09:30:15, and the row holds
    // "2026-12-13T09:30:15".
    const QDateTime first(QDate(2026, 12, 13), QTime(9, 30, 15, 500));
    const QDateTime later(QDate(2026, 12, 14), QTime(10, 0));

    // The first number of 2026 is 2026-000001, with the login's name as printer and the payment's
    // 学号 copied in.
    const std::optional<receipts::Receipt> one = receipts::forPayment(payments.at(0), first);
    QVERIFY(one);
    QCOMPARE(one->number, QString("2026-000001"));
    QVERIFY(!one->reprint);
    QCOMPARE(one->printedBy, QString("张会计"));
    QCOMPARE(one->studentNumber, QString("001"));
    QCOMPARE(receipts::forPayment(payments.at(1), first)->number, QString("2026-000002"));

    // A reprint, by someone else on another day: the same receipt, and who reprinted it when.
    const Login other{"李老师", "管理员"};
    login::setCurrent(&other);
    // A second request for the same payment is a reprint that keeps the number and first issue,
    // while recording who printed it now and when.
    const std::optional<receipts::Receipt> again = receipts::forPayment(payments.at(0), later);
    QCOMPARE(again->number, QString("2026-000001"));
    QVERIFY(again->reprint);
    QCOMPARE(again->issuedBy, QString("张会计"));
    QCOMPARE(again->issued, QDateTime(QDate(2026, 12, 13), QTime(9, 30, 15)));
    QCOMPARE(again->printedBy, QString("李老师"));
    QCOMPARE(again->printedAt, later);

    // A new year starts again at 1; a year past 999999 receipts goes on counting.
    QCOMPARE(receipts::forPayment(payments.at(2), QDateTime(QDate(2027, 1, 2), QTime(8, 0)))->number,
             QString("2027-000001"));
    // Two direct rows, for payments 9001 and 9002 that do not exist, push 2026 to 1000000, so the
    // next number is 2026-1000001, one digit wider.
    fixture.insert(schema::Receipts, {{"收据编号", "2026-999999"}, {"交费编号", 9001}, {"打印时间", "2026-12-14T08:00:00"},
                                      {"打印人", "张会计"}});
    fixture.insert(schema::Receipts, {{"收据编号", "2026-1000000"}, {"交费编号", 9002}, {"打印时间", "2026-12-14T08:00:00"},
                                      {"打印人", "张会计"}});
    QCOMPARE(receipts::forPayment(payments.at(3), later)->number, QString("2026-1000001"));
    // The filter 交费编号 < 9000 leaves out the two direct rows.
    QCOMPARE(fixture.rows("SELECT 收据编号, 交费编号, 打印时间, 打印人 FROM 收据表 WHERE 交费编号 < 9000 ORDER BY id"),
             (QList<QStringList>{{"2026-000001", QString::number(payments.at(0)), "2026-12-13T09:30:15", "张会计"},
                                 {"2026-000002", QString::number(payments.at(1)), "2026-12-13T09:30:15", "张会计"},
                                 {"2027-000001", QString::number(payments.at(2)), "2027-01-02T08:00:00", "李老师"},
                                 {"2026-1000001", QString::number(payments.at(3)), "2026-12-14T10:00:00", "李老师"}}));
    // Each number given and each reprint is in the trail under who printed it.
    QCOMPARE(fixture.rows("SELECT 用户名, 操作, 表名, 关键字 FROM 操作记录 ORDER BY 序号"),
             (QList<QStringList>{{"张会计", "增加", "收据表", "收据编号：2026-000001；交费编号：" + QString::number(payments.at(0))},
                                 {"张会计", "增加", "收据表", "收据编号：2026-000002；交费编号：" + QString::number(payments.at(1))},
                                 {"李老师", "补打", "收据表", "收据编号：2026-000001；交费编号：" + QString::number(payments.at(0))},
                                 {"李老师", "增加", "收据表", "收据编号：2027-000001；交费编号：" + QString::number(payments.at(2))},
                                 {"李老师", "增加", "收据表", "收据编号：2026-1000001；交费编号：" + QString::number(payments.at(3))}}));

    // A payment deleted from another PC has no receipt; nothing is recorded.
    db::deleteRow(schema::Fees, payments.at(1));
    // A payment that has been deleted gets no receipt, and the count stays at 6: four issued plus
    // the two direct rows.
    QVERIFY(!receipts::forPayment(payments.at(1), later));
    QCOMPARE(fixture.count(schema::Receipts), 6);
    // Numbers are given once, and a payment has one receipt, whatever writes the table.
    QVERIFY_THROWS_EXCEPTION(DbError, fixture.insert(schema::Receipts, {{"收据编号", "2026-000001"}, {"交费编号", 9003},
                                                                      {"打印时间", "x"}, {"打印人", "x"}}));
    QVERIFY_THROWS_EXCEPTION(DbError, fixture.insert(schema::Receipts, {{"收据编号", "2026-000777"},
                                                                      {"交费编号", payments.at(2)},
                                                                      {"打印时间", "x"}, {"打印人", "x"}}));
    // Only those who may enter payments give receipts, whatever screen asks.
    const Login user{"王用户", "用户"};
    login::setCurrent(&user);
    // The 用户 role, and no login at all, both raise NotAllowed, and no receipt row is added.
    QVERIFY_THROWS_EXCEPTION(NotAllowed, receipts::forPayment(payments.at(3), later));
    QVERIFY_THROWS_EXCEPTION(NotAllowed, receipts::reprint("2026-000001", later));
    login::setCurrent(nullptr);
    QVERIFY_THROWS_EXCEPTION(NotAllowed, receipts::forPayment(payments.at(3), later));
    QCOMPARE(fixture.count(schema::Receipts), 6);
}

void TestDatabase::backupAndRestoreCarrySettingsAndReceipts()
{
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    const Login clerk{"admin", "管理员"};
    login::setCurrent(&clerk);
    const auto pay = [&fixture](const QString &number, const QString &name) {
        return fixture.insertRow(schema::Fees, {"2004", number, name, "计算机", "2004-09-01", "2004-09-05", "1500", "1500", "0"});
    };
    const qint64 payment = pay("001", "王一");
    const qint64 second = pay("002", "王二");
    settings::setValue(settings::SchoolName, "第一中学");
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    receipts::forPayment(payment, now);
    QTemporaryDir dir;
    const QString copy = dir.filePath("备份.db");
    // The copy holds payments 001 and 002, receipt 2026-000001 and the school name 第一中学.
    backup::writeCopy(copy);
    QCOMPARE(backup::restoreProblem(copy), QString());

    // After the backup: a number for a payment the backup holds, one for a payment it lacks.
    settings::setValue(settings::SchoolName, "第二中学");
    QCOMPARE(receipts::forPayment(second, now)->number, QString("2026-000002"));
    const qint64 third = pay("003", "王三");
    QCOMPARE(receipts::forPayment(third, now)->number, QString("2026-000003"));
    // Written after the copy: 000002 for a payment the copy holds and 000003 for payment 003,
    // which the copy lacks.
    backup::restore(copy);
    QCOMPARE(settings::value(settings::SchoolName), QString("第一中学"));
    // No number is rolled back: the one whose payment the restore removed is voided.
    QCOMPARE(fixture.rows("SELECT 收据编号, 交费编号, 姓名, 学校, 状态, 作废原因 FROM 收据表 ORDER BY 收据编号"),
             (QList<QStringList>{{"2026-000001", QString::number(payment), "王一", "第一中学", "有效", ""},
                                 {"2026-000002", QString::number(second), "王二", "第二中学", "有效", ""},
                                 {"2026-000003", QString::number(third), "王三", "第二中学", "作废", "数据恢复"}}));
    QVERIFY(receipts::forPayment(payment, now)->reprint);
    QCOMPARE(receipts::forPayment(second, now)->number, QString("2026-000002"));
    // Neither a number nor a key given before the restore is given again.
    const qint64 fourth = pay("004", "王四");
    QVERIFY(fourth > third);
    const std::optional<receipts::Receipt> next = receipts::forPayment(fourth, now);
    // The count goes on at 000004 rather than reusing a number given before the restore.
    QCOMPARE(next->number, QString("2026-000004"));
    QVERIFY(!next->reprint);
    // The restore's entry in the trail must mention 2 receipts.
    QVERIFY(fixture.rows("SELECT 修改后 FROM 操作记录 WHERE 操作 = '数据恢复'").last().first().contains("2 张收据"));
    login::setCurrent(nullptr);
}

void TestDatabase::olderFileRestoresWithoutSettingsOrReceipts()
{
    TestDb fixture;
    const Login clerk{"admin", "管理员"};
    login::setCurrent(&clerk);
    settings::setValue(settings::SchoolName, "第一中学");
    receipts::forPayment(fixture.insertRow(schema::Fees, {"2004", "001", "王一", "计算机", "2004-09-01", "2004-09-05", "1500",
                                                          "1500", "0"}),
                         QDateTime::currentDateTime());
    // A file of the version before settings and receipts.
    QTemporaryDir dir;
    const QString older = dir.filePath("旧.db");
    {
        db::OtherFile file(older);
        // A version 3 file, made before settings and receipts, with one administrator and one
        // class.
        schema::makeAtVersion(file.database(), 3);
        db::insertRow(schema::Users, {{"用户名", "admin"}, {"密码", password::hash("pw")}, {"身份", "管理员"}},
                      file.database());
        db::insertRow(schema::Classes, {{"年级", "2009"}, {"专业", "英语"}}, file.database());
    }
    QCOMPARE(backup::restoreProblem(older), QString());
    backup::restore(older);
    // Restoring it replaces the classes and leaves the school name empty. The receipt printed
    // earlier stays, voided because its payment is gone, and the database is back at the latest
    // version.
    QCOMPARE(fixture.rows("SELECT 年级, 专业 FROM 班级表"), (QList<QStringList>{{"2009", "英语"}}));
    QCOMPARE(settings::value(settings::SchoolName), QString());
    // The number given stays in the register, voided with its payment gone.
    QCOMPARE(fixture.rows("SELECT 收据编号, 状态, 作废原因 FROM 收据表"),
             (QList<QStringList>{{receipts::number(QDate::currentDate().year(), 1), "作废", "数据恢复"}}));
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    login::setCurrent(nullptr);
}

void TestDatabase::keysAreNeverGivenTwice()
{
    TestDb fixture;
    // For every table except the audit log, two rows are added and the second deleted. The next
    // row must get a key above the deleted one.
    for (const schema::Table &table : schema::allTables()) {
        if (table.name == schema::AuditLog)
            continue; // only ever appended to
        const auto row = [&table](int n) {
            db::FieldValues values;
            for (const QString &field : table.fields)
                values.append({field, field == u"交费编号" ? QVariant(n) : QVariant(QStringLiteral("%1").arg(n))});
            return values;
        };
        fixture.insert(table.name, row(1));
        const qint64 last = fixture.insert(table.name, row(2));
        db::deleteRow(table.name, last);
        QVERIFY2(fixture.insert(table.name, row(3)) > last, qPrintable(table.name));
    }
}

void TestDatabase::upgradeVoidsReceiptsWhosePaymentIdWasReused()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    // The fixture's connection is closed so its file can be replaced by an older one.
    db::close();
    // A file of the version before: a deleted payment's id went to the next payment added.
    QFile::remove(fixture.path());
    {
        const db::OtherFile file(fixture.path());
        schema::makeAtVersion(file.database(), 5);
        const QSqlDatabase &older = file.database();
        db::insertRow(schema::Users, {{"用户名", "admin"}, {"密码", password::hash("pw")}, {"身份", "管理员"}}, older);
        const auto pay = [&older](const QString &number, const QString &name) {
            return db::insertRow(schema::Fees, {{"年级", "2004"}, {"学号", number}, {"姓名", name}, {"专业", "计算机"},
                                                {"学期", "2004-09-01"}, {"日期", "2004-09-05"}, {"本学期应交费用", "1500"},
                                                {"实际交费", "100"}, {"本次欠费", "1400"}},
                                 older);
        };
        const qint64 zhang = pay("001", "张三");
        // In this version-5 file the keys run on, so 王五's payment is 张三's plus one.
        QCOMPARE(pay("002", "王五"), zhang + 1);
        const auto receipt = [&older](const QString &number, qint64 payment) {
            db::insertRow(schema::Receipts, {{"收据编号", number}, {"交费编号", payment}, {"打印时间", "2026-12-01T09:00:00"},
                                             {"打印人", "admin"}},
                          older);
        };
        // Receipt 000001 names 王五's payment, and 000002 names payment 9, which does not exist.
        receipt("2026-000001", zhang + 1);
        receipt("2026-000002", 9); // its payment deleted since
        // 王五's payment deleted after its receipt, and 李四's added under its id.
        db::deleteRow(schema::Fees, zhang + 1, older);
        // Once 王五's payment is deleted, the older file gives its id to 李四, so 000001 now points at
        // a different payment.
        QCOMPARE(pay("003", "李四"), zhang + 1);
        const auto entry = [&older](const QString &time, const QString &action, const QString &key) {
            // Trail entries are written raw, with 序号 as the row count plus one and an empty 校验值.
            // They date the delete and the add on 12-02.
            db::execute(Statement("INSERT INTO 操作记录 (序号, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值) "
                                  "VALUES ((SELECT COUNT(*) + 1 FROM 操作记录), ?, 'admin', '管理员', 'pc', ?, '交费表', ?, '', '', '')",
                                  {time, action, key}),
                        older);
        };
        entry("2026-12-02 10:00:00", "删除", "学号：002；姓名：王五；学期：2004-09-01；日期：2004-09-05");
        entry("2026-12-02 10:05:00", "增加", "学号：003；姓名：李四；学期：2004-09-01；日期：2004-09-05");
        // Receipt 000003 for 张三 is dated 12-03, after those entries, so the upgrade leaves it
        // valid.
        receipt("2026-000003", zhang); // printed after: stays
        db::execute(Statement("UPDATE 收据表 SET 打印时间 = '2026-12-03T09:00:00' WHERE 收据编号 = '2026-000003'"), older);
    }
    fixture.reopen();
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    // Both earlier receipts end up voided with 数据升级时发现. 000001 is filled from 李四's payment,
    // showing 100.00 and its amount in words, while 000002 has no payment and stays blank.
    QCOMPARE(fixture.rows("SELECT 收据编号, 姓名, 实际交费, 大写, 状态, 作废原因 FROM 收据表 ORDER BY 收据编号"),
             (QList<QStringList>{{"2026-000001", "李四", "100.00", "壹佰元整", "作废", "数据升级时发现"},
                                 {"2026-000002", "", "", "", "作废", "数据升级时发现"},
                                 {"2026-000003", "张三", "100.00", "壹佰元整", "有效", ""}}));
    // 李四's payment gets a number of its own; no payment gets an id a receipt names.
    const Login clerk{"admin", "管理员"};
    login::setCurrent(&clerk);
    const QDateTime now(QDate(2026, 12, 14), QTime(8, 0));
    // Payment 2 is 李四's, since 张三 took the fresh file's first key. It gets a new number, 000004,
    // not a reprint of 000001.
    const std::optional<receipts::Receipt> own = receipts::forPayment(2, now);
    QCOMPARE(own->number, QString("2026-000004"));
    QVERIFY(!own->reprint);
    // A new payment's key must pass 9, the highest payment id any receipt names.
    QVERIFY(fixture.insertRow(schema::Fees, {"2004", "004", "赵六"}) > 9);
    // The upgraded file is one this version makes.
    db::close();
    {
        const db::OtherFile file(fixture.path(), db::OtherFile::ReadOnly);
        // The upgraded file must differ in nothing from one the latest version makes.
        QCOMPARE(schema::differencesFromOurFile(file.database(), schema::latestVersion()), QStringList());
    }
    login::setCurrent(nullptr);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
