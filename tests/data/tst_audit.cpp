#include "records/accounts.h"
#include "records/audit.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/entry.h"
#include "records/login.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "records/witness.h"
#include "support/testdb.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>

// The trail: every write's entry in the write's own transaction, what it says, and the chain
// that shows an entry altered, removed or put in with another program.
namespace {

const Login Clerk{QStringLiteral("王老师"), QStringLiteral("管理员")};

// The trail as a clerk reads it, oldest first: who, where, what, which row, before, after.
QList<QStringList> trail(const TestDb &fixture)
{
    return fixture.rows("SELECT 序号, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后 FROM 操作记录 ORDER BY 序号");
}

QStringList entryOf(int number, const QString &action, const QString &table, const QString &key, const QString &before,
                    const QString &after)
{
    return {QString::number(number), Clerk.userName, Clerk.role, QSysInfo::machineHostName(), action, table, key, before, after};
}

// An entry's hash as the trail's layout has it, worked out apart from the program: SHA-256
// over the previous entry's hash (as hex text), then each value of the entry as its UTF-8
// bytes, preceded by their count in 8 bytes, most significant first.
QString documentedHash(const QString &previous, const QStringList &content)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous.toUtf8());
    for (const QString &value : content) {
        const QByteArray bytes = value.toUtf8();
        QByteArray length(8, '\0');
        for (int i = 0; i < 8; ++i)
            length[7 - i] = char(quint64(bytes.size()) >> (8 * i));
        hash.addData(length);
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

const db::FieldValues ClassRow{{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}, {"辅导员", "李老师"}, {"备注", " "}};

} // namespace

class TestAudit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { login::setCurrent(&Clerk); }
    void cleanup() { login::setCurrent(nullptr); }

    void everyWriteRecordsWhoChangedWhat();
    void accountsAreRecordedWithoutPasswords();
    void anyTextChainsAlikeHereAndOnTheServer();
    void refusedWriteLeavesNoEntry_data();
    void refusedWriteLeavesNoEntry();
    void valueTheFileCannotTakeLeavesNoEntry();
    void tamperingIsNamed_data();
    void tamperingIsNamed();
    void backupAndRestoreCarryTheTrail();
    void witnessNamesTamperingAtTheNextOpening_data();
    void witnessNamesTamperingAtTheNextOpening();
    void witnessFileFaultsAreNeverAllWell_data();
    void witnessFileFaultsAreNeverAllWell();
    void witnessIsPrivateAndMovesOnlyAlongTheChain();
    void identityTravelsWithTheDatabase();
    void serverTrailIsAppendOnly();
};

void TestAudit::initTestCase()
{
    // A server's copies go to this PC's data folder: a temporary one here.
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

void TestAudit::everyWriteRecordsWhoChangedWhat()
{
    TestDb fixture;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    const QStringList identity{"年级", "专业"};
    const std::optional<qint64> id = entry::appendNew(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}}, ClassRow);
    QVERIFY(id);
    // Only what changed, before and after; a change that changes nothing is no entry.
    db::FieldValues changed = ClassRow;
    changed[2].second = "46";
    QCOMPARE(entry::updateUnlessDuplicate(schema::Classes, *id, identity, changed), entry::Rewritten::Done);
    QCOMPARE(entry::updateUnlessDuplicate(schema::Classes, *id, identity, changed), entry::Rewritten::Done);
    QVERIFY(entry::remove(schema::Classes, *id));
    // A write that did nothing (the row is gone) records nothing.
    QVERIFY(!entry::remove(schema::Classes, *id));

    const QString key = "年级：2004；专业：计算机";
    QCOMPARE(trail(fixture),
             (QList<QStringList>{
                 entryOf(1, "增加", "班级表", key, "", "年级：2004\n专业：计算机\n人数：45\n辅导员：李老师\n备注： "),
                 entryOf(2, "修改", "班级表", key, "人数：45", "人数：46"),
                 entryOf(3, "删除", "班级表", key, "年级：2004\n专业：计算机\n人数：46\n辅导员：李老师\n备注： ", ""),
             }));
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);
    for (const QStringList &row : fixture.rows("SELECT 时间 FROM 操作记录")) {
        const QDateTime at = QDateTime::fromString(row.value(0), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(at >= start && at <= end, qPrintable(row.value(0)));
    }
    const audit::Verdict verdict = audit::check();
    QCOMPARE(verdict.entries, qint64(3));
    QCOMPARE(verdict.firstBroken, std::nullopt);
}

void TestAudit::accountsAreRecordedWithoutPasswords()
{
    TestDb fixture;
    const std::optional<qint64> id = accounts::add("clerk", "secret-1", accounts::UserRole);
    QVERIFY(id);
    QVERIFY(accounts::setPassword(*id, "secret-2"));
    QVERIFY(accounts::remove(*id));
    const QString key = "用户名：clerk";
    QCOMPARE(trail(fixture), (QList<QStringList>{
                                 entryOf(1, "增加", "用户资料", key, "", "用户名：clerk\n身份：用户"),
                                 entryOf(2, "修改密码", "用户资料", key, "", ""),
                                 entryOf(3, "删除", "用户资料", key, "用户名：clerk\n身份：用户", ""),
                             }));
    for (const QStringList &row : fixture.rows("SELECT * FROM 操作记录")) {
        const QString all = row.join('|');
        QVERIFY(!all.contains("secret") && !all.contains("$argon2"));
    }
}

void TestAudit::anyTextChainsAlikeHereAndOnTheServer()
{
    // A server numbers and hashes an entry itself; the check here hashes it again.
    TestDb fixture;
    const QStringList texts{"", " ", "'", "\\'", "\\", "%_", "😀", "e\u0301", "\t\r\n", QString(10000, u'字'), "0", "-1"};
    for (const QString &text : texts)
        entry::append(schema::Classes, {{"年级", text}, {"专业", text}, {"备注", text}});
    const Login nobody{QString(), QString()};
    login::setCurrent(&nobody);
    entry::append(schema::Classes, {{"年级", "2010"}});
    const audit::Verdict verdict = audit::check();
    QCOMPARE(verdict.firstBroken, std::nullopt);
    QCOMPARE(verdict.entries, qint64(texts.size() + 1));
    QCOMPARE(fixture.rows("SELECT 修改后 FROM 操作记录 WHERE 序号 = 7"), (QList<QStringList>{{"年级：😀\n专业：😀\n备注：😀"}}));
    // Each stored hash is the layout's: without the lengths, "ab" + "c" would chain as "a" + "bc",
    // and the check, which hashes as the append does, would not see it.
    QString previous;
    for (const QStringList &row : fixture.rows("SELECT 序号, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值 "
                                               "FROM 操作记录 ORDER BY 序号")) {
        QCOMPARE(row.last(), documentedHash(previous, row.mid(0, row.size() - 1)));
        previous = row.last();
    }
}

void TestAudit::refusedWriteLeavesNoEntry_data()
{
    QTest::addColumn<QString>("refused"); // the table whose writes the engine refuses
    QTest::addColumn<bool>("deleting");
    QTest::newRow("the row of an addition") << "班级表" << false;
    QTest::newRow("the entry of an addition") << "操作记录" << false;
    QTest::newRow("the entry of a delete") << "操作记录" << true;
}

void TestAudit::refusedWriteLeavesNoEntry()
{
    QFETCH(QString, refused);
    QFETCH(bool, deleting);
    TestDb fixture;
    const qint64 id = fixture.insert(schema::Classes, ClassRow);
    const QList<QStringList> rows = fixture.rows("SELECT * FROM 班级表");
    TestDb::refuseInserts(refused);
    // The entry is the write's last step: refused, it takes the change with it.
    QVERIFY_THROWS_EXCEPTION(DbError, deleting ? entry::remove(schema::Classes, id) : entry::append(schema::Classes, ClassRow));
    QCOMPARE(fixture.rows("SELECT * FROM 班级表"), rows);
    QCOMPARE(fixture.count(schema::AuditLog), 0);
}

void TestAudit::valueTheFileCannotTakeLeavesNoEntry()
{
    TestDb fixture;
    if (fixture.onServer())
        QSKIP("the file's own limit on a text's length");
    entry::append(schema::Classes, ClassRow);
    // The new row's values fit the file's limit; the entry's lines of them do not.
    db::FieldValues row = ClassRow;
    row.last().second = QString(100, u'字');
    const int limit = int(audit::added(schema::Classes, row).after.toUtf8().size()) - 1;
    sqlite3 *file = db::fileHandleOf(db::connection());
    const int kept = sqlite3_limit(file, SQLITE_LIMIT_LENGTH, limit);
    // Refused, the write is not stored with an entry that lacks what it could not take.
    QString said;
    try {
        entry::append(schema::Classes, row);
    } catch (const DbError &error) {
        said = error.text();
    }
    sqlite3_limit(file, SQLITE_LIMIT_LENGTH, kept);
    QVERIFY2(said.startsWith(QStringLiteral("内容太长，超过了数据库文件允许的长度。")), qPrintable(said));
    QCOMPARE(fixture.count(schema::Classes), 1);
    QCOMPARE(fixture.count(schema::AuditLog), 1);
    entry::append(schema::Classes, row);
    QCOMPARE(fixture.rows("SELECT 修改后 FROM 操作记录 WHERE 序号 = 2"),
             (QList<QStringList>{{audit::added(schema::Classes, row).after}}));
    QCOMPARE(audit::check().firstBroken, std::nullopt);
}

void TestAudit::tamperingIsNamed_data()
{
    QTest::addColumn<QStringList>("sql"); // run by another program on the database
    QTest::addColumn<qint64>("named");    // 0: every entry intact
    QTest::addColumn<QString>("told");

    const QString columns = "时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值";
    QTest::newRow("intact") << QStringList() << qint64(0) << "全部 4 条操作记录完好。";
    QTest::newRow("altered") << QStringList{"UPDATE 操作记录 SET 修改后 = '年级：2099' WHERE 序号 = 2"} << qint64(2)
                             << "第 2 号操作记录被改动、删除或插入，从这一条起的记录不可信。";
    QTest::newRow("its time altered") << QStringList{"UPDATE 操作记录 SET 时间 = '2001-01-01 00:00:00' WHERE 序号 = 3"}
                                      << qint64(3) << "第 3 号";
    QTest::newRow("removed") << QStringList{"DELETE FROM 操作记录 WHERE 序号 = 2"} << qint64(2) << "第 2 号";
    QTest::newRow("put in, the later ones renumbered")
        << QStringList{"UPDATE 操作记录 SET 序号 = 序号 + 10 WHERE 序号 >= 3", "UPDATE 操作记录 SET 序号 = 序号 - 9 WHERE 序号 >= 13",
                       QStringLiteral("INSERT INTO 操作记录 (序号, %1) SELECT 3, %1 FROM 操作记录 WHERE 序号 = 2").arg(columns)}
        << qint64(3) << "第 3 号";
    QTest::newRow("put in before the first")
        << QStringList{QStringLiteral("INSERT INTO 操作记录 (序号, %1) SELECT 0, %1 FROM 操作记录 WHERE 序号 = 1").arg(columns)}
        << qint64(0) << "第 0 号";
    QTest::newRow("moved") << QStringList{"UPDATE 操作记录 SET 序号 = 序号 + 10 WHERE 序号 = 2", "UPDATE 操作记录 SET 序号 = 2 WHERE 序号 = 3",
                                          "UPDATE 操作记录 SET 序号 = 3 WHERE 序号 = 12"}
                           << qint64(2) << "第 2 号";
}

void TestAudit::tamperingIsNamed()
{
    QFETCH(QStringList, sql);
    QFETCH(qint64, named);
    QFETCH(QString, told);
    TestDb fixture;
    for (const QString &grade : {"2001", "2002", "2003", "2004"})
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
    {
        QSqlDatabase other = fixture.otherConnection("another program");
        // On a server its owner can lift the triggers that refuse the change (a role that is not
        // the owner cannot change the trail at all: serverTrailIsAppendOnly).
        if (TestDb::onServer() && !sql.isEmpty())
            QVERIFY(QSqlQuery(other).exec("ALTER TABLE 操作记录 DISABLE TRIGGER USER"));
        for (const QString &statement : sql) {
            QSqlQuery query(other);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        other.close();
    }
    QSqlDatabase::removeDatabase("another program");
    const audit::Verdict verdict = audit::check();
    QVERIFY2(verdict.text().startsWith(told), qPrintable(verdict.text()));
    if (sql.isEmpty()) {
        QCOMPARE(verdict.firstBroken, std::nullopt);
        QCOMPARE(verdict.entries, qint64(4));
    } else {
        QCOMPARE(verdict.firstBroken, std::optional<qint64>(named));
    }
}

void TestAudit::backupAndRestoreCarryTheTrail()
{
    TestDb fixture;
    fixture.addAccount("admin", "secret", accounts::AdminRole);
    entry::append(schema::Classes, {{"年级", "2004"}});
    entry::append(schema::Classes, {{"年级", "2005"}});
    const QList<QStringList> before = trail(fixture);
    QTemporaryDir dir;
    const QString copy = dir.filePath("备份.db");
    backup::writeCopy(copy);
    {
        const db::OtherFile file(copy, db::OtherFile::ReadOnly);
        QCOMPARE(audit::check(file.database()).entries, qint64(2));
    }
    entry::append(schema::Classes, {{"年级", "2006"}});
    backup::restore(copy);
    // The file's own entries, then the restore's: the file restored from, the data of before kept.
    // A server's trail is only ever added to: it keeps the entry made after the copy too.
    const QList<QStringList> restored = trail(fixture);
    const int kept = TestDb::onServer() ? 3 : 2;
    QCOMPARE(restored.size(), kept + 1);
    QCOMPARE(restored.mid(0, 2), before);
    QCOMPARE(restored.at(kept).mid(4, 3), (QStringList{"数据恢复", "", "文件：" + QDir::toNativeSeparators(copy)}));
    QVERIFY2(restored.at(kept).at(8).startsWith("恢复前的数据已保存到 " + QDir::toNativeSeparators(backup::folder())),
             qPrintable(restored.at(kept).at(8)));
    QVERIFY2(restored.at(kept).at(8).contains(TestDb::onServer() ? "服务器上的操作记录保留" : "本机的见证改为这一条"),
             qPrintable(restored.at(kept).at(8)));
    QCOMPARE(audit::check().firstBroken, std::nullopt);
    // The restored chain goes on.
    entry::append(schema::Classes, {{"年级", "2007"}});
    const audit::Verdict verdict = audit::check();
    QCOMPARE(verdict.firstBroken, std::nullopt);
    QCOMPARE(verdict.entries, qint64(fixture.count(schema::AuditLog)));
}

namespace {

const QString TrailFields = "序号, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值";

} // namespace

void TestAudit::witnessNamesTamperingAtTheNextOpening_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<bool>("rechain"); // the chain made anew from entry 2 after `sql`
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<qint64>("broken"); // where the chain's own check finds a row put in

    QTest::newRow("the newest deleted") << QStringList{"DELETE FROM 操作记录 WHERE 序号 > 2"} << false
                                        << int(witness::Finding::Removed) << "操作记录第 2 号以后的记录已被删除" << qint64(0);
    QTest::newRow("every entry deleted") << QStringList{"DELETE FROM 操作记录"} << false << int(witness::Finding::Removed)
                                         << "操作记录已被全部删除" << qint64(0);
    QTest::newRow("one changed, the later ones made anew")
        << QStringList{"UPDATE 操作记录 SET 修改后 = '年级：2099' WHERE 序号 = 2"} << true << int(witness::Finding::Rewritten)
        << "操作记录第 4 号或它以前的记录已被改写" << qint64(0);
    QTest::newRow("one put in at the smallest key")
        << QStringList{QStringLiteral("INSERT INTO 操作记录 (id, 序号, %1) SELECT -9223372036854775808, 0, %1 FROM 操作记录 WHERE 序号 = 2")
                           .arg(TrailFields.section(", ", 1))}
        << false << int(witness::Finding::Inserted) << "操作记录中有记录被插入或删除：第 0 号起的记录不可信" << qint64(0);
}

void TestAudit::witnessNamesTamperingAtTheNextOpening()
{
    QFETCH(QStringList, sql);
    QFETCH(bool, rechain);
    QFETCH(int, kind);
    QFETCH(QString, told);
    QFETCH(qint64, broken);
    const bool rowInserted = kind == witness::Finding::Inserted;
    TestDb fixture;
    entry::append(schema::Classes, {{"年级", "2001"}, {"专业", "计算机"}});
    // A login kept the first witness of the new database; the program closing moves it to entry 4.
    witness::start();
    for (const QString &grade : {"2002", "2003", "2004"})
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
    witness::update();
    QCOMPARE(witness::compare().kind, witness::Finding::Holds);
    const QByteArray kept = [&] {
        QFile file(fixture.witnessFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(kept.contains("\"number\": 4"));

    fixture.tamper(sql);
    if (rechain)
        fixture.tamper(fixture.rechained(2));
    db::close();
    fixture.reopen();
    // Before anything is appended, the opening names it.
    const std::optional<witness::Finding> opening = witness::takeOpeningFinding();
    QVERIFY(opening);
    QCOMPARE(int(opening->kind), kind);
    QVERIFY2(opening->text().startsWith(told), qPrintable(opening->text()));
    // The chain alone cannot tell three of them.
    QCOMPARE(audit::check().firstBroken, rowInserted ? std::optional<qint64>(broken) : std::nullopt);
    // Entries appended since, and the program closing, never move the witness past it.
    entry::append(schema::Classes, {{"年级", "2010"}});
    entry::append(schema::Classes, {{"年级", "2011"}});
    entry::append(schema::Classes, {{"年级", "2012"}});
    witness::update();
    QVERIFY(witness::compare().mismatch());
    QFile file(fixture.witnessFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kept);
}

void TestAudit::witnessFileFaultsAreNeverAllWell_data()
{
    QTest::addColumn<QByteArray>("content"); // of the witness file; empty: a folder in its place
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("damaged") << QByteArray("{\"databases\": {\"x\": {\"number\": \"four\"}}}") << int(witness::Finding::Unreadable)
                             << "已损坏，无法与本机的见证比较";
    QTest::newRow("not even JSON") << QByteArray("\x01\x02garbage") << int(witness::Finding::Unreadable) << "已损坏";
    QTest::newRow("unreadable") << QByteArray() << int(witness::Finding::Unreadable) << "无法读取本机的操作记录见证文件";
}

void TestAudit::witnessFileFaultsAreNeverAllWell()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, told);
    TestDb fixture;
    entry::append(schema::Classes, {{"年级", "2001"}});
    // Missing: this PC never kept one, or it was deleted.
    QCOMPARE(witness::compare().kind, witness::Finding::NoFile);
    QVERIFY(witness::compare().text().contains("无法与本机的见证比较"));
    QVERIFY(QDir().mkpath(QFileInfo(fixture.witnessFile()).absolutePath()));
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(fixture.witnessFile()));
    } else {
        QFile file(fixture.witnessFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const witness::Finding finding = witness::compare();
    QCOMPARE(int(finding.kind), kind);
    QVERIFY(finding.mismatch());
    QVERIFY2(finding.text().contains(told), qPrintable(finding.text()));
    // Never written over without an administrator's word.
    witness::update();
    QCOMPARE(int(witness::compare().kind), kind);
}

void TestAudit::witnessIsPrivateAndMovesOnlyAlongTheChain()
{
    TestDb fixture;
    entry::append(schema::Classes, {{"年级", "2001"}});
    QCOMPARE(witness::compare().kind, witness::Finding::NoFile);
    witness::start();
    // Its owner's alone (0600), whatever the umask.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                            | QFileDevice::ExeOwner;
    const QFileDevice::Permissions mode = QFileInfo(fixture.witnessFile()).permissions();
    QVERIFY(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!(mode & others));
    entry::append(schema::Classes, {{"年级", "2002"}});
    witness::Finding finding = witness::compare();
    QCOMPARE(finding.kind, witness::Finding::Holds);
    QCOMPARE(finding.witnessed.number, qint64(1));
    QCOMPARE(finding.newest->number, qint64(2));
    QVERIFY(witness::advance(finding));
    QCOMPARE(witness::compare().witnessed, *audit::newest());
    // An entry after the witnessed one altered in place (not chained again) breaks the walk from it.
    entry::append(schema::Classes, {{"年级", "2003"}});
    fixture.tamper({"UPDATE 操作记录 SET 修改后 = '年级：1999' WHERE 序号 = 3"});
    finding = witness::compare();
    QCOMPARE(finding.kind, witness::Finding::Broken);
    QCOMPARE(finding.firstBroken, std::optional<qint64>(3));
    QVERIFY(!witness::advance(finding));
    // The administrator accepts the trail as it is: said in the trail, the witness moved to that entry.
    witness::accept(finding);
    const QList<QStringList> last = fixture.rows("SELECT 操作, 表名, 修改前 FROM 操作记录 ORDER BY id DESC LIMIT 1");
    QCOMPARE(last.value(0).mid(0, 2), (QStringList{"确认操作记录", "操作记录"}));
    QVERIFY2(last.value(0).value(2).contains("从第 3 号起的记录与本机记下的第 2 号接不上"), qPrintable(last.value(0).value(2)));
    QCOMPARE(witness::compare().witnessed, *audit::newest());
}

void TestAudit::identityTravelsWithTheDatabase()
{
    TestDb fixture;
    fixture.addAccount("admin", "secret", accounts::AdminRole);
    entry::append(schema::Classes, {{"年级", "2004"}});
    const QString identity = schema::identityOf(db::connection());
    QVERIFY(!QUuid::fromString(identity).isNull());
    witness::start();
    QTemporaryDir dir;
    const QString copy = dir.filePath("备份.db");
    backup::writeCopy(copy);
    {
        const db::OtherFile file(copy, db::OtherFile::ReadOnly);
        QCOMPARE(schema::identityOf(file.database()), identity);
    }
    // A copy without an identity, or with a trail altered, is not restored.
    {
        const QString altered = dir.filePath("改过.db");
        QVERIFY(QFile::copy(copy, altered));
        {
            const db::OtherFile file(altered);
            db::execute(Statement("UPDATE 操作记录 SET 修改后 = '年级：1999' WHERE 序号 = 1"), file.database());
        }
        QVERIFY2(backup::restoreProblem(altered).contains("中的操作记录不完整：第 1 号操作记录被改动"), qPrintable(backup::restoreProblem(altered)));
        {
            const db::OtherFile file(altered);
            db::execute(Statement("DELETE FROM morvane_meta"), file.database());
        }
        QVERIFY2(backup::restoreProblem(altered).contains("中没有有效的数据库标识"), qPrintable(backup::restoreProblem(altered)));
    }
    backup::restore(copy);
    QCOMPARE(schema::identityOf(db::connection()), identity);
    // The restore moved this PC's witness openly, to its own entry.
    const witness::Finding finding = witness::compare();
    QCOMPARE(finding.kind, witness::Finding::Holds);
    QCOMPARE(finding.witnessed, *audit::newest());
}

void TestAudit::serverTrailIsAppendOnly()
{
    SKIP_UNLESS_ON_SERVER();
    TestDb fixture;
    entry::append(schema::Classes, {{"年级", "2004"}});
    const server::Address owner = *db::serverAddress();
    // Even the owner's statements are refused while the triggers stand.
    for (const QString &sql : {"UPDATE 操作记录 SET 修改后 = ''", "DELETE FROM 操作记录", "TRUNCATE 操作记录"}) {
        QSqlDatabase other = fixture.otherConnection("owner");
        QSqlQuery query(other);
        QVERIFY2(!query.exec(sql), qPrintable(sql));
        QVERIFY2(query.lastError().text().contains("操作记录只能增加，不能修改或删除。"), qPrintable(query.lastError().text()));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("owner");
    }
    // A clerks' role given every right on the trail before the step that makes it append-only
    // runs (an older database brought up to date) keeps reading and adding only.
    const QString clerk = QStringLiteral("morvane_clerk_%1").arg(QCoreApplication::applicationPid());
    TestDb::administer(owner, {QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk), QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk),
                               QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(clerk),
                               QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(clerk),
                               QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(clerk),
                               "UPDATE morvane_meta SET value = '5' WHERE key = 'schema_version'"});
    db::close();
    fixture.reopen();
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    db::close();
    server::Address asClerk = owner;
    asClerk.user = clerk;
    db::openServer(asClerk);
    entry::append(schema::Classes, {{"年级", "2005"}});
    QCOMPARE(fixture.rows("SELECT 序号, 表名 FROM 操作记录 ORDER BY 序号"), (QList<QStringList>{{"1", "班级表"}, {"2", "班级表"}}));
    QCOMPARE(audit::check().firstBroken, std::nullopt);
    for (const QString &sql : {QStringLiteral("UPDATE 操作记录 SET 修改后 = ''"), QStringLiteral("DELETE FROM 操作记录"),
                               QStringLiteral("ALTER TABLE 操作记录 DISABLE TRIGGER USER"),
                               QStringLiteral("UPDATE morvane_meta SET value = 'x' WHERE key = 'database_id'")})
        QVERIFY_THROWS_EXCEPTION(DbError, db::execute(Statement(sql)));
    db::close();
    TestDb::administer(owner, {QStringLiteral("DROP OWNED BY %1").arg(clerk), QStringLiteral("DROP ROLE %1").arg(clerk)});
}

QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
