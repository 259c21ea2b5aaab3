#include "data/accounts.h"
#include "data/audit.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/entry.h"
#include "data/login.h"
#include "data/schema.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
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
    const QList<QStringList> restored = trail(fixture);
    QCOMPARE(restored.size(), 3);
    QCOMPARE(restored.mid(0, 2), before);
    QCOMPARE(restored.at(2).mid(4, 3), (QStringList{"数据恢复", "", "文件：" + QDir::toNativeSeparators(copy)}));
    QVERIFY2(restored.at(2).at(8).startsWith("恢复前的数据已保存到 " + QDir::toNativeSeparators(backup::folder())),
             qPrintable(restored.at(2).at(8)));
    QCOMPARE(audit::check().firstBroken, std::nullopt);
    // The restored chain goes on.
    entry::append(schema::Classes, {{"年级", "2007"}});
    const audit::Verdict verdict = audit::check();
    QCOMPARE(verdict.firstBroken, std::nullopt);
    QCOMPARE(verdict.entries, qint64(fixture.count(schema::AuditLog)));
}

QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
