#include "classes/frm_addclass.h"
#include "records/audit.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/entry.h"
#include "records/login.h"
#include "records/receipts.h"
#include "engine/schema.h"
#include "engine/server.h"
#include "engine/sql.h"
#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "support/subjectscreens.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

// Several clerks on one database: each test's other clerk is a second connection or a second
// process, on a file and on a server alike.
namespace {

using ui::Answer;

constexpr int Keys = 100;
const char *const AddOption = "--add-classes";
const char *const OpenOption = "--open-server";
const char *const ReceiptsOption = "--print-receipts";
const char *const AddOneOption = "--add-one-class";
const QStringList Boxes{"Text1", "Text2", "Text3", "Text4", "Text5"};

// The database the fixture opened, as a child process is told it: a path or a conninfo.
QString whereIsTheDatabase(const TestDb &fixture)
{
    if (const std::optional<server::Address> address = db::serverAddress())
        return QStringLiteral("server:") + server::conninfo(*address);
    return QStringLiteral("file:") + fixture.path();
}

void openDatabaseAt(const QString &where)
{
    if (where.startsWith(QLatin1String("server:")))
        db::openServer(server::parse(where.mid(7)));
    else
        db::open(where.mid(5));
}

// A child: adds classes 1..Keys of one major through the entry layer, each at the parent's
// word, telling for each whether it stored it or found it stored.
int addClasses(const QString &where)
{
    try {
        openDatabaseAt(where);
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        for (int key = 1; key <= Keys && std::fgets(go, sizeof go, stdin); ++key) {
            const db::FieldValues row{{"年级", QString::number(key)}, {"专业", "计算机"}};
            const std::optional<qint64> id = entry::appendNew(schema::Classes, row, row);
            std::printf("%d %s\n", key, id ? "stored" : "found");
            std::fflush(stdout);
        }
        db::close();
    } catch (const DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    return 0;
}

// A child: prints the receipt of every payment (ids `first` to `last`, in an order of its own
// when `backwards`), telling each number given: "ID NUMBER".
int printReceipts(const QString &where, qint64 first, qint64 last, bool backwards)
{
    try {
        openDatabaseAt(where);
        const Login clerk{QStringLiteral("会计%1").arg(backwards ? 2 : 1), QStringLiteral("管理员")};
        login::setCurrent(&clerk);
        for (qint64 i = 0; i <= last - first; ++i) {
            const qint64 id = backwards ? last - i : first + i;
            const std::optional<receipts::Receipt> receipt = receipts::forPayment(id, QDateTime::currentDateTime());
            std::printf("%lld %s\n", static_cast<long long>(id), receipt ? qPrintable(receipt->number) : "none");
        }
        std::fflush(stdout);
        login::setCurrent(nullptr);
        db::close();
    } catch (const DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    return 0;
}

// A child: another program adding the class `grade` to the database file and leaving again.
int addOneClass(const QString &where, const QString &grade)
{
    try {
        openDatabaseAt(where);
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
        db::close();
    } catch (const DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    return 0;
}

// A child: opens (and so makes) the server database.
int openServerDatabase(const QString &conninfo)
{
    try {
        db::openServer(server::parse(conninfo));
        db::close();
    } catch (const DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    return 0;
}

using Children = std::vector<std::unique_ptr<QProcess>>;

// Starts `count` children with the same arguments at the same moment.
Children startChildren(int count, const QStringList &arguments)
{
    Children children;
    for (int i = 0; i < count; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QCoreApplication::applicationFilePath(), arguments);
    }
    return children;
}

// What each child said (`said` before the rest), once all have ended; "failed" for one that failed.
QList<QByteArray> outputsOf(const Children &children, QList<QByteArray> said = {})
{
    said.resize(qsizetype(children.size()));
    for (std::size_t i = 0; i < children.size(); ++i) {
        QProcess &child = *children[i];
        child.closeWriteChannel();
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            qWarning("child failed: %s", child.readAllStandardError().constData());
            said[qsizetype(i)] = "failed";
        } else {
            said[qsizetype(i)] += child.readAllStandardOutput();
        }
    }
    return said;
}

// Runs `count` children with the same arguments at the same moment; their outputs.
QList<QByteArray> atOnce(int count, const QStringList &arguments)
{
    return outputsOf(startChildren(count, arguments));
}

// `count` clerks adding the classes (addClasses()) in step: once all are connected, each class
// is added by all of them at the same moment. What each said.
QList<QByteArray> clerksInStep(int count, const QString &where)
{
    const Children clerks = startChildren(count, {AddOption, where});
    QList<QByteArray> said(count);
    const auto nextLine = [&clerks, &said](std::size_t i) {
        while (!clerks[i]->canReadLine() && clerks[i]->waitForReadyRead(60000)) {
        }
        if (clerks[i]->canReadLine())
            said[qsizetype(i)] += clerks[i]->readLine();
        return said[qsizetype(i)].endsWith('\n');
    };
    bool going = true;
    for (std::size_t i = 0; i < clerks.size(); ++i)
        going = going && nextLine(i) && said[qsizetype(i)] == "ready\n";
    if (!going)
        return outputsOf(clerks, said);
    for (QByteArray &text : said)
        text.clear();
    for (int key = 1; going && key <= Keys; ++key) {
        // Written now, not when each clerk's answer is awaited.
        for (const auto &clerk : clerks) {
            clerk->write("go\n");
            clerk->waitForBytesWritten(60000);
        }
        for (std::size_t i = 0; going && i < clerks.size(); ++i)
            going = nextLine(i);
    }
    return outputsOf(clerks, said);
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void sameClassesAddedByFourClerksAtOnceAreStoredOnce();
    void screenTellsTheDuplicateAnotherClerkStored();
    void twoTestsAndAppendsOfOneClassHaveOneWinner();
    void twoPcsPrintingReceiptsAtOnceGiveEachNumberOnce();
    void lastingConflictIsWaitedOut_data();
    void lastingConflictIsWaitedOut();
    void rowDeletedByAnotherClerkIsNotModified_data();
    void rowDeletedByAnotherClerkIsNotModified();
    void gridsShowWhatIsCommitted();

    void twoPcsMakingANewServerDatabaseMakeItOnce();
    void onlyOurServerDatabasesAreOpened_data();
    void onlyOurServerDatabasesAreOpened();
    void serverBackupAndRestoreGoThroughFiles();
    void restoredFileIsStillSharedSafely();
};

void TestConcurrency::initTestCase()
{
    // The server's copies go to this PC's data folder: a temporary one here.
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

void TestConcurrency::sameClassesAddedByFourClerksAtOnceAreStoredOnce()
{
    TestDb fixture;
    const QString where = whereIsTheDatabase(fixture);
    db::close(); // the children hold the database alone
    constexpr int Clerks = 4;
    const QList<QByteArray> outputs = clerksInStep(Clerks, where);
    fixture.reopen();

    // Every class once; for every class one clerk stored it and the others were told it exists.
    QList<QStringList> expected;
    for (int key = 1; key <= Keys; ++key)
        expected << QStringList{QString::number(key), "1"};
    QCOMPARE(fixture.rows("SELECT 年级, count(*) FROM 班级表 GROUP BY 年级 ORDER BY CAST(年级 AS INTEGER)"), expected);
    QHash<int, QStringList> told;
    for (const QByteArray &output : outputs) {
        QVERIFY2(output != "failed", "a clerk's additions failed");
        for (const QByteArray &line : output.split('\n')) {
            if (!line.isEmpty())
                told[line.split(' ').at(0).toInt()] << QString::fromLatin1(line.split(' ').at(1));
        }
    }
    for (int key = 1; key <= Keys; ++key) {
        QStringList answers = told.value(key);
        answers.sort();
        QCOMPARE(answers, (QStringList{"found", "found", "found", "stored"}));
    }
    // However the clerks met, each class stored has its one entry, in one unbroken chain.
    QCOMPARE(fixture.count(schema::AuditLog), Keys);
    const audit::Verdict verdict = audit::check();
    QCOMPARE(verdict.firstBroken, std::nullopt);
    QCOMPARE(verdict.entries, qint64(Keys));
}

void TestConcurrency::screenTellsTheDuplicateAnotherClerkStored()
{
    TestDb fixture;
    FakePrompter prompter;
    Frm_AddClass screen;
    showActive(screen);
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    {
        QSqlDatabase other = fixture.otherConnection("other clerk");
        QVERIFY(QSqlQuery(other).exec("INSERT INTO 班级表 (年级, 专业, 人数, 辅导员, 备注) VALUES ('2004', '计算机', '44', '李老师', ' ')"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other clerk");
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), QStringList{"该班级已经存在，请重新输入！"});
    QCOMPARE(fixture.rows("SELECT 辅导员 FROM 班级表"), QList<QStringList>{{"李老师"}});
}

void TestConcurrency::twoTestsAndAppendsOfOneClassHaveOneWinner()
{
    TestDb fixture;
    FakePrompter prompter;
    Frm_AddClass screen;
    showActive(screen);
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    QSqlDatabase other = fixture.otherConnection("other clerk");
    {
        // The other clerk has tested for the class and appended it, not yet committed.
        QSqlQuery clerk(other);
        QVERIFY(clerk.exec(TestDb::onServer() ? "BEGIN ISOLATION LEVEL SERIALIZABLE" : "BEGIN IMMEDIATE"));
        QVERIFY(clerk.exec("SELECT 1 FROM 班级表 WHERE 年级 = '2004' AND 专业 = '计算机'") && !clerk.next());
        QVERIFY(clerk.exec("INSERT INTO 班级表 (年级, 专业, 人数, 辅导员, 备注) VALUES ('2004', '计算机', '44', '李老师', ' ')"));
        press(&screen, "Command1");
        const bool otherCommitted = clerk.exec("COMMIT");
        if (TestDb::onServer()) {
            // The server lets the first to commit win; the later one learns of the conflict.
            QCOMPARE(prompter.texts(), QStringList{"添加成功!"});
            QVERIFY(!otherCommitted);
            QCOMPARE(clerk.lastError().nativeErrorCode(), QString("40001"));
        } else {
            // A file is written by one at a time: the screen waited, then said so.
            QCOMPARE(prompter.texts().size(), 1);
            QVERIFY2(prompter.texts().first().contains("数据库文件正被其他程序使用"), qPrintable(prompter.texts().first()));
            QVERIFY(otherCommitted);
        }
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other clerk");
    QCOMPARE(fixture.count(schema::Classes), 1);
}

void TestConcurrency::twoPcsPrintingReceiptsAtOnceGiveEachNumberOnce()
{
    TestDb fixture;
    constexpr int Payments = 40;
    QList<qint64> ids;
    for (int i = 0; i < Payments; ++i)
        ids << fixture.insert(schema::Fees, {{"学号", QString::number(i)}, {"本学期应交费用", "100"}, {"实际交费", "100"}, {"本次欠费", "0"}});
    const QString where = whereIsTheDatabase(fixture);
    db::close();
    // One PC from the first payment up, the other from the last down: they meet in the middle.
    const QString first = QString::number(ids.first());
    const QString last = QString::number(ids.last());
    Children pcs;
    for (const char *order : {"up", "down"}) {
        pcs.push_back(std::make_unique<QProcess>());
        pcs.back()->start(QCoreApplication::applicationFilePath(), {ReceiptsOption, where, first, last, order});
    }
    const QList<QByteArray> outputs = outputsOf(pcs);
    fixture.reopen();

    // Each payment has one receipt, and whichever PC asked second was shown the same number.
    QHash<QString, QSet<QString>> numbersOf;
    for (const QByteArray &output : outputs) {
        QVERIFY2(output != "failed", "a PC's printing failed");
        for (const QByteArray &line : output.split('\n')) {
            if (!line.isEmpty())
                numbersOf[QString::fromLatin1(line.split(' ').at(0))] << QString::fromLatin1(line.split(' ').at(1));
        }
    }
    QCOMPARE(numbersOf.size(), Payments);
    for (const QSet<QString> &numbers : numbersOf)
        QCOMPARE(numbers.size(), 1);
    // The numbers run from 1 without a gap or a repeat.
    const int year = QDate::currentDate().year();
    QList<QStringList> expected;
    for (int sequence = 1; sequence <= Payments; ++sequence)
        expected << QStringList{receipts::number(year, sequence)};
    QCOMPARE(fixture.rows("SELECT 收据编号 FROM 收据表 ORDER BY 收据编号"), expected);
    QCOMPARE(audit::check().firstBroken, std::nullopt);
    // Each number given once, and each payment reprinted by the PC that came second.
    QCOMPARE(fixture.rows("SELECT 操作, COUNT(*) FROM 操作记录 GROUP BY 操作 ORDER BY 操作"),
             (QList<QStringList>{{"增加", QString::number(Payments)}, {"补打", QString::number(Payments)}}));
}

void TestConcurrency::lastingConflictIsWaitedOut_data()
{
    QTest::addColumn<QString>("lasting"); // for how long the server refuses additions as conflicts
    QTest::addColumn<QString>("told");

    QTest::newRow("a moment") << "300 milliseconds" << "添加成功!";
    QTest::newRow("for good") << "100 years" << "数据库操作失败：其他用户同时修改了同样的数据，请再试一次。（";
}

void TestConcurrency::lastingConflictIsWaitedOut()
{
    SKIP_UNLESS_ON_SERVER();
    QFETCH(QString, lasting);
    QFETCH(QString, told);
    TestDb fixture;
    // As under heavy contention: every addition meets another clerk's for a while.
    db::execute(Statement("CREATE TABLE busy_until (moment timestamptz)"));
    db::execute(Statement(QStringLiteral("INSERT INTO busy_until VALUES (clock_timestamp() + interval '%1')").arg(lasting)));
    db::execute(Statement("CREATE FUNCTION busy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF clock_timestamp() < (SELECT moment FROM busy_until) THEN "
                          "RAISE EXCEPTION 'busy' USING ERRCODE = 'serialization_failure'; END IF; RETURN new; END $$"));
    db::execute(Statement("CREATE TRIGGER busy BEFORE INSERT ON 班级表 FOR EACH ROW EXECUTE FUNCTION busy()"));
    FakePrompter prompter;
    Frm_AddClass screen;
    showActive(screen);
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    press(&screen, "Command1");
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(told), qPrintable(prompter.last().text));
    QCOMPARE(fixture.count(schema::Classes), told == "添加成功!" ? 1 : 0);
}

void TestConcurrency::rowDeletedByAnotherClerkIsNotModified_data()
{
    QTest::addColumn<bool>("modify"); // on the modification screen, else deleted on the entry screen
    QTest::addColumn<QString>("told");
    QTest::newRow("modify") << true << "该记录已被其他用户修改或删除，请重新查询。";
    QTest::newRow("delete") << false << "该记录已被其他用户修改或删除，请重新查询。";
}

void TestConcurrency::rowDeletedByAnotherClerkIsNotModified()
{
    QFETCH(bool, modify);
    QFETCH(QString, told);
    TestDb fixture;
    FakePrompter prompter;
    const db::FieldValues row{{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}, {"辅导员", "王老师"}, {"备注", "甲"}};
    const qint64 chosen = fixture.insert(schema::Classes, row);
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "会计"}, {"人数", "38"}, {"辅导员", "李老师"}, {"备注", "乙"}});
    const std::unique_ptr<QDialog> screen = makeScreen(modify ? "Frm_UpdateClass" : "Frm_AddClass",
                                                       Statement("select * from 班级表 where 年级 = ?", {"2004"}));
    showActive(*screen);
    clickRow(gridOf(screen.get()), 0);
    QCOMPARE(textOf(screen.get(), "Text2"), QString("计算机"));
    if (modify)
        type(screen.get(), "Text3", "50");
    {
        QSqlDatabase other = fixture.otherConnection("other clerk");
        QSqlQuery remove(other);
        remove.prepare("DELETE FROM 班级表 WHERE id = ?");
        remove.addBindValue(chosen);
        QVERIFY(remove.exec());
        remove = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other clerk");
    prompter.script({Answer::Yes});
    press(screen.get(), modify ? "Command1" : "Command2");
    QCOMPARE(prompter.texts().last(), told);
    // The other class of that grade was nobody's choice: it is as it was.
    QCOMPARE(fixture.rows("SELECT 年级, 专业, 人数 FROM 班级表"), (QList<QStringList>{{"2004", "会计", "38"}}));
}

void TestConcurrency::gridsShowWhatIsCommitted()
{
    TestDb fixture;
    FakePrompter prompter;
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    QSqlDatabase other = fixture.otherConnection("other clerk");
    QSqlQuery writing(other);
    QVERIFY(writing.exec("BEGIN"));
    QVERIFY(writing.exec("INSERT INTO 班级表 (年级, 专业) VALUES ('2005', '会计')"));
    {
        // Another clerk's class not yet committed is not shown.
        Frm_AddClass screen;
        showActive(screen);
        QCOMPARE(shownRows(gridOf(&screen)).size(), 1);
    }
    QVERIFY(writing.exec("COMMIT"));
    writing = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other clerk");
    // Committed, it is there when the screen is opened again.
    Frm_AddClass screen;
    showActive(screen);
    QCOMPARE(shownRows(gridOf(&screen)).size(), 2);
    QVERIFY(shownRows(gridOf(&screen)).last().startsWith("2005|会计"));
    QCOMPARE(prompter.texts(), QStringList());
}

void TestConcurrency::twoPcsMakingANewServerDatabaseMakeItOnce()
{
    SKIP_UNLESS_ON_SERVER();
    const server::Address address = *TestDb::emptiedServerDatabase();
    const QList<QByteArray> outputs = atOnce(2, {OpenOption, server::conninfo(address)});
    QCOMPARE(outputs, (QList<QByteArray>{"", ""}));
    QCOMPARE(TestDb::administer(address, {"SELECT key, value FROM morvane_meta WHERE key <> 'database_id' ORDER BY key"}),
             (QList<QStringList>{{"application_id", QString::number(schema::ApplicationId)},
                                 {"schema_version", QString::number(schema::latestVersion())}}));
    // One identity, made once.
    QCOMPARE(TestDb::administer(address, {"SELECT count(*) FROM morvane_meta WHERE key = 'database_id'"}),
             QList<QStringList>{{"1"}});
    // The tables, the mark's and the trail's lock table.
    QCOMPARE(TestDb::administer(address, {"SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"}),
             QList<QStringList>{{QString::number(schema::allTables().size() + 2)}});
}

void TestConcurrency::onlyOurServerDatabasesAreOpened_data()
{
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("another program's") << QStringList{"CREATE TABLE 账目 (金额 TEXT)"} << "不是本程序的数据库";
    QTest::newRow("marked by another program")
        << QStringList{"CREATE TABLE morvane_meta (key TEXT PRIMARY KEY, value TEXT)",
                       "INSERT INTO morvane_meta VALUES ('application_id', '1234')"}
        << "是其他程序的数据库";
    QTest::newRow("from a newer build")
        << QStringList{"CREATE TABLE morvane_meta (key TEXT PRIMARY KEY, value TEXT)",
                       QStringLiteral("INSERT INTO morvane_meta VALUES ('application_id', '%1'), ('schema_version', '99')")
                           .arg(schema::ApplicationId)}
        << "由更新版本的程序创建";
}

void TestConcurrency::onlyOurServerDatabasesAreOpened()
{
    SKIP_UNLESS_ON_SERVER();
    QFETCH(QStringList, made);
    QFETCH(QString, refusal);
    const server::Address address = *TestDb::emptiedServerDatabase();
    TestDb::administer(address, made);
    const QString tables = QStringLiteral("SELECT table_name FROM information_schema.tables "
                                          "WHERE table_schema = 'public' ORDER BY table_name");
    const QList<QStringList> before = TestDb::administer(address, {tables});
    try {
        db::openServer(address);
        QFAIL("opened a database that is not ours");
    } catch (const DbError &error) {
        QVERIFY2(error.text().contains(refusal), qPrintable(error.text()));
        QVERIFY(error.text().contains(address.name));
    }
    QVERIFY(!db::isOpen());
    QCOMPARE(TestDb::administer(address, {tables}), before);
}

void TestConcurrency::restoredFileIsStillSharedSafely()
{
    SKIP_ON_SERVER();
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    QTemporaryDir dir;
    const QString copy = dir.filePath("备份.db");
    backup::writeCopy(copy);
    backup::restore(copy);
    // The program holds the restored file as it held the one before: a program that opens it
    // and leaves again neither takes the log away from under it nor writes where it cannot see.
    for (const QString &grade : {"2005", "2006"}) {
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {AddOneOption, whereIsTheDatabase(fixture), grade});
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY(QFile::exists(fixture.path() + "-wal"));
    }
    QCOMPARE(fixture.rows("SELECT 年级 FROM 班级表 ORDER BY 年级"), (QList<QStringList>{{"2004"}, {"2005"}, {"2006"}}));
}

void TestConcurrency::serverBackupAndRestoreGoThroughFiles()
{
    SKIP_UNLESS_ON_SERVER();
    TestDb fixture;
    fixture.addAccount("admin", "secret", "管理员");
    fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    const qint64 last = fixture.insert(schema::Classes, {{"年级", "2005"}, {"专业", "英语"}});
    QTemporaryDir dir;
    const QString copy = dir.filePath("服务器备份.db");
    backup::writeCopy(copy);
    QCOMPARE(backup::restoreProblem(copy), QString()); // a file of ours, with an administrator

    db::execute(Statement("DELETE FROM 班级表 WHERE 年级 = '2004'"));
    fixture.addAccount("late", "pw", "用户");
    backup::restore(copy);
    QCOMPARE(fixture.rows("SELECT id, 年级 FROM 班级表 ORDER BY id"),
             (QList<QStringList>{{QString::number(last - 1), "2004"}, {QString::number(last), "2005"}}));
    QCOMPARE(fixture.rows("SELECT 用户名 FROM 用户资料"), QList<QStringList>{{"admin"}});
    // What the server held before is kept in this PC's data folder, named after the database.
    const QString name = db::serverAddress()->name;
    const QStringList kept = QDir(backup::folder()).entryList({name + "-恢复前-*.db"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(backup::restoreProblem(QDir(backup::folder()).filePath(kept.first())), QString());
    // Rows added afterwards get keys of their own.
    QVERIFY(fixture.insert(schema::Classes, {{"年级", "2006"}}) > last);
    // The day's copy too.
    const std::optional<QString> daily = backup::dailyCopy(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    QCOMPARE(daily, std::optional<QString>(QDir(backup::folder()).filePath(name + "-20261213-080000.db")));
    QCOMPARE(backup::restoreProblem(*daily), QString());
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], AddOption) == 0) {
        QCoreApplication application(argc, argv);
        return addClasses(QString::fromUtf8(argv[2]));
    }
    if (argc == 6 && qstrcmp(argv[1], ReceiptsOption) == 0) {
        QCoreApplication application(argc, argv);
        return printReceipts(QString::fromUtf8(argv[2]), QByteArray(argv[3]).toLongLong(), QByteArray(argv[4]).toLongLong(),
                             qstrcmp(argv[5], "down") == 0);
    }
    if (argc == 4 && qstrcmp(argv[1], AddOneOption) == 0) {
        QCoreApplication application(argc, argv);
        return addOneClass(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    }
    if (argc == 3 && qstrcmp(argv[1], OpenOption) == 0) {
        QCoreApplication application(argc, argv);
        return openServerDatabase(QString::fromUtf8(argv[2]));
    }
    QApplication application(argc, argv);
    TestConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
