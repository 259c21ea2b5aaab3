/*
 * Checks two entry screens against faults of the open database file, and checks startup against
 * files that cannot be opened. In the screen test, the test seeds two rows and opens the screen,
 * then starts a Fault. It tries to add a row, and also to delete one when the fault should refuse
 * deletes. It expects one critical prompt that gives the reason, with the screen, the typed text
 * and the grid all unchanged. After the fault ends, the stored rows and the audit count must be as
 * before, and the same entry must then succeed. The startup test gives app::openDatabase a path
 * that should open or fail, then checks the message and that the file's bytes are unchanged.
 * s_survived counts the data rows that ran to the end.
 */
#include "app/startup.h"
#include "archive/frm_adddanga.h"
#include "classes/frm_addclass.h"
#include "records/audit.h"
#include "engine/database.h"
#include "engine/schema.h"
#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The database file misbehaves under an open screen, or cannot serve at start: the user reads
// why in Chinese, the screen goes on working once the fault is gone, and nothing stored is lost.
namespace {

// Every failure prompt must start with this prefix followed by one of the reasons below.
const QString DbFailed = QStringLiteral("数据库操作失败：");
const QString ReadOnly = QStringLiteral("数据库文件是只读的，不能保存修改。");
const QString Busy = QStringLiteral("数据库文件正被其他程序使用，请稍后再试。");
const QString Full = QStringLiteral("磁盘空间已满，修改没有保存。");
const QString CannotOpen = QStringLiteral("无法打开数据库文件。");
const QString NotADatabase = QStringLiteral("该文件不是数据库文件。");
// These wordings replace ReadOnly and Busy when TestDb::onServer() is true.
const QString ServerReadOnly = QStringLiteral("数据库是只读的，不能保存修改。");
const QString ServerBusy = QStringLiteral("数据正被其他用户使用，请稍后再试。");

// A fault of the open database, made and taken away again.
class Fault
{
public:
    // The TestDb is held by reference, so it must outlive the Fault; the test declares the
    // database before the Fault.
    Fault(const QString &kind, const TestDb &db, const QString &table) : m_kind(kind), m_db(db), m_table(table) {}
    // If the test returns early, the destructor still undoes the fault before the next data row.
    ~Fault() { end(); }

    void begin()
    {
        QSqlQuery own(db::connection());
        if (m_kind == "read-only") {
            // Root ignores file permissions; the engine's own switch refuses every write alike.
            TestDb::setReadOnly(true);
        } else if (m_kind == "locked") {
            // Another program (another PC) holds a write transaction on the table.
            m_other = std::make_unique<QSqlQuery>(m_db.otherConnection("other program"));
            // On a server, an explicit table lock blocks writes to that table. On the file engine,
            // BEGIN IMMEDIATE takes the write lock for the whole file.
            if (TestDb::onServer()) {
                QVERIFY(m_other->exec("BEGIN"));
                QVERIFY(m_other->exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(m_table)));
            } else {
                QVERIFY(m_other->exec("BEGIN IMMEDIATE"));
            }
            // This row stays uncommitted and is rolled back later, so it must never turn up in the
            // counts made after the fault.
            QVERIFY(m_other->exec("INSERT INTO 班级表 (年级) VALUES ('其他程序')"));
        } else if (m_kind == "disk full") {
            // The file may not grow by a single page: the engine answers as on a full disk.
            QVERIFY(own.exec("PRAGMA page_count") && own.next());
            // Capping the page count at the current size leaves no room to grow. Deletes free
            // pages instead of adding them, so they still succeed.
            const int pages = own.value(0).toInt();
            QVERIFY(own.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        m_active = true;
    }

    void end()
    {
        if (!m_active)
            return;
        // Cleared first, so the destructor's call after an explicit end does nothing.
        m_active = false;
        if (m_kind == "locked") {
            // The rollback drops the other program's row and releases its lock. The query is
            // destroyed before the connection is removed, since Qt expects no query to still use a
            // connection being removed.
            m_other->exec("ROLLBACK");
            m_other.reset();
            QSqlDatabase::database("other program", false).close();
            QSqlDatabase::removeDatabase("other program");
            return;
        }
        if (m_kind == "read-only")
            TestDb::setReadOnly(false);
        else
            QSqlQuery(db::connection()).exec("PRAGMA max_page_count = 1073741823");
    }

private:
    QString m_kind;
    const TestDb &m_db;
    QString m_table;
    std::unique_ptr<QSqlQuery> m_other;
    bool m_active = false;
};

// Fills an entry screen's boxes with a new row; the remark is long enough to need pages of
// its own, so that storing it must grow the file.
void fillNewRow(QWidget *screen, const QString &name, const QString &key)
{
    // 2000 copies of a five-character text give 10,000 characters.
    const QString remark = QStringLiteral("很长的备注").repeated(2000);
    QList<QPair<QString, QString>> boxes;
    if (name == "Frm_AddClass") {
        boxes = {{"Text1", key}, {"Text2", "物理"}, {"Text3", "30"}, {"Text4", "赵老师"}};
        paste(control(screen, "Text5"), remark);
    } else {
        boxes = {{"Text1", key},     {"Text2", "赵六"},   {"Text3", "2007"},   {"Text4", "物理"},
                 {"Combo2", "男"},   {"Text7", "汉"},     {"Text8", "南京"},   {"Combo1", "团员"},
                 {"Text9", "南京市"}, {"Text10", "210000"}, {"Text11", "025-1234"}};
        paste(control(screen, "Text12"), remark);
    }
    for (const auto &[box, text] : boxes)
        type(screen, box, text);
}

// The table of a screen, its key field and the rows stored before any fault.
struct Stored
{
    QString table;
    QString key;
    QList<QStringList> rows;
};

// Inserts two rows for the screen's table and reads them back before any fault, so later checks
// can compare rows field by field.
Stored seed(TestDb &db, const QString &screen)
{
    if (screen == "Frm_AddClass") {
        db.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}, {"辅导员", "王老师"}, {"备注", " "}});
        db.insert(schema::Classes, {{"年级", "2005"}, {"专业", "会计"}, {"人数", "38"}, {"辅导员", "李老师"}, {"备注", "优秀"}});
        return {schema::Classes, "年级", db.rows("SELECT * FROM 班级表 ORDER BY id")};
    }
    for (const char *number : {"S001", "S002"}) {
        db.insert(schema::Archive, {{"学号", number},         {"姓名", "张三"},        {"年级", "2004"},
                                    {"专业", "计算机"},       {"性别", "男"},          {"出生年月", "1985-03-01"},
                                    {"民族", "汉"},           {"籍贯", "北京"},        {"政治面貌", "团员"},
                                    {"家庭地址", "北京市"},   {"邮政编码", "100000"}, {"联系电话", "010-1234"},
                                    {"入学时间", "2004-09-01"}, {"备注", " "}});
    }
    return {schema::Archive, "学号", db.rows("SELECT * FROM 学生档案 ORDER BY id")};
}

std::unique_ptr<QDialog> openEntryScreen(const QString &name)
{
    std::unique_ptr<QDialog> screen;
    if (name == "Frm_AddClass")
        screen = std::make_unique<Frm_AddClass>();
    else
        screen = std::make_unique<Frm_AddDangA>();
    showActive(*screen);
    return screen;
}

// The data rows that reached their end, logged by cleanupTestCase.
int s_survived = 0;

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();

    void screenSurvivesAFaultOfItsFile_data();
    void screenSurvivesAFaultOfItsFile();
    void startupSaysWhyTheFileCannotServe_data();
    void startupSaysWhyTheFileCannotServe();
};

void TestFaults::cleanupTestCase()
{
    qInfo("database faults: %d survived", s_survived);
}

void TestFaults::screenSurvivesAFaultOfItsFile_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("deleteRefused"); // deleting frees pages: a full disk allows it
    for (const char *screen : {"Frm_AddClass", "Frm_AddDangA"}) {
        // A server's disk is its keeper's: no fault of it can be made from here.
        if (TestDb::onServer()) {
            QTest::addRow("%s read-only", screen) << screen << "read-only" << ServerReadOnly << true;
            QTest::addRow("%s locked", screen) << screen << "locked" << ServerBusy << true;
            continue;
        }
        QTest::addRow("%s read-only", screen) << screen << "read-only" << ReadOnly << true;
        QTest::addRow("%s locked", screen) << screen << "locked" << Busy << true;
        QTest::addRow("%s disk full", screen) << screen << "disk full" << Full << false;
    }
}

void TestFaults::screenSurvivesAFaultOfItsFile()
{
    QFETCH(QString, screen);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(bool, deleteRefused);

    TestDb db;
    const Stored before = seed(db, screen);
    FakePrompter prompter;
    std::unique_ptr<QDialog> entry = openEntryScreen(screen);
    auto *grid = control<RecordGrid>(entry.get(), "DataGrid1");
    const QStringList shownBefore = shownRows(grid);
    // Counted before the fault, so a refused write can be shown to have logged nothing.
    const int entries = db.count(schema::AuditLog);

    Fault trouble(fault, db, before.table);
    trouble.begin();
    // On the class screen Text1 holds the grade; on the archive screen it holds the number.
    fillNewRow(entry.get(), screen, "2099");
    press(entry.get(), "Command1");
    // Exactly one prompt: the failure, with no success message after it.
    QCOMPARE(prompter.shown().size(), 1);
    const ui::Prompt told = prompter.last();
    QVERIFY2(told.text.startsWith(DbFailed + reason), qPrintable(told.text));
    QCOMPARE(told.title, QStringLiteral("错误"));
    QCOMPARE(told.icon, ui::Icon::Critical);
    QVERIFY(entry->isVisible());
    QCOMPARE(textOf(entry.get(), "Text1"), QStringLiteral("2099")); // what was typed is still there

    // A row is selected first, and the confirm question is answered Yes. That makes two prompts,
    // the question and then the failure.
    if (deleteRefused) {
        prompter.clear();
        prompter.script({ui::Answer::Yes});
        clickRow(grid, 0);
        press(entry.get(), "Command2");
        QVERIFY2(prompter.texts().size() == 2 && prompter.last().text.startsWith(DbFailed + reason),
                 qPrintable(prompter.texts().join(" | ")));
        QVERIFY(entry->isVisible());
    }
    QCOMPARE(shownRows(grid), shownBefore);
    trouble.end();

    // The fault gone, the same screen stores the row.
    QCOMPARE(db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(before.table)), before.rows);
    QCOMPARE(db.count(schema::AuditLog), entries); // no entry of a write refused
    QVERIFY(db.intact());
    prompter.clear();
    // The same key again: the refused attempt must have left nothing for it to clash with.
    fillNewRow(entry.get(), screen, "2099");
    press(entry.get(), "Command1");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("添加成功!")});
    const QList<QStringList> after = db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(before.table));
    // The seeded rows keep their place and content, and exactly one row follows them.
    QCOMPARE(after.mid(0, before.rows.size()), before.rows);
    QCOMPARE(after.size(), before.rows.size() + 1);
    QCOMPARE(shownRows(grid).size(), shownBefore.size() + 1);
    // The other program's class row was rolled back, so only the new row may be added across both
    // tables.
    QCOMPARE(db.count(schema::Classes) + db.count(schema::Archive), before.rows.size() + 1); // nothing of the other program
    QCOMPARE(db.count(schema::AuditLog), entries + 1);
    // An audit check with no broken entry means the refused writes left the log's chain whole.
    QCOMPARE(audit::check().firstBroken, std::nullopt);
    ++s_survived;
}

void TestFaults::startupSaysWhyTheFileCannotServe_data()
{
    QTest::addColumn<QString>("where"); // the file, in a fresh folder (%1)
    QTest::addColumn<QByteArray>("content"); // written there first, unless empty
    QTest::addColumn<QString>("reason"); // empty: the file opens

    // %1 becomes the fresh temporary folder. An empty reason means the file and any missing
    // folders must be created.
    QTest::newRow("file missing") << "%1/信息.db" << QByteArray() << "";
    QTest::newRow("folder missing") << "%1/新文件夹/再一层/信息.db" << QByteArray() << "";
    // "普通文件" is a plain file made below, so no folder can be created beneath it.
    QTest::newRow("folder cannot be made") << "%1/普通文件/信息.db" << QByteArray() << "无法创建文件夹";
    // Not even root may create files in /proc.
    QTest::newRow("folder not writable") << "/proc/信息.db" << QByteArray() << CannotOpen;
    // "文件夹.db" is a folder made below, so it cannot be opened as a database file.
    QTest::newRow("unreadable file") << "%1/文件夹.db" << QByteArray() << CannotOpen;
    QTest::newRow("not a database") << "%1/信息.db" << QByteArray("这不是数据库文件。").repeated(300) << NotADatabase;
}

void TestFaults::startupSaysWhyTheFileCannotServe()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // The /proc row has no %1 and is used as written.
    const QString path = where.contains("%1") ? where.arg(dir.path()) : where;
    // The plain file and the folder are made for every row, though only two rows point at them.
    QFile plain(dir.filePath("普通文件"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(dir.path()).mkdir("文件夹.db"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile file(path);
    // A path that cannot be read gives empty bytes, both here and after the attempt, so a missing
    // file also counts as left as it was.
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();

    FakePrompter prompter;
    const bool opened = app::openDatabase(path);
    if (reason.isEmpty()) {
        QVERIFY(opened);
        QVERIFY(prompter.shown().isEmpty());
        // A file that opens is brought to the latest schema at once.
        QCOMPARE(db::schemaVersion(), schema::latestVersion());
        db::close();
        QVERIFY(QFile::exists(path));
    } else {
        QVERIFY(!opened);
        // A failed start must leave no database open behind it.
        QVERIFY(!db::isOpen());
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY2(prompter.last().text.startsWith(DbFailed + reason), qPrintable(prompter.last().text));
        QCOMPARE(prompter.last().title, QStringLiteral("错误"));
        QCOMPARE(prompter.last().icon, ui::Icon::Critical);
        // The same QFile is opened again to read the bytes left after the failed attempt.
        const QByteArray after = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QCOMPARE(after, before); // left as it was
    }
    ++s_survived;
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
