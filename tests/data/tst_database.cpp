#include "data/accounts.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/password.h"
#include "data/schema.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void schemaHasTheSixTablesInOrder();
    void existingFileOpensUnchanged();
    void missingFolderIsCreated();
    void unusableFileIsRefusedAndKept_data();
    void unusableFileIsRefusedAndKept();
    void lockedFileIsReported();
    void refusedWriteLeavesTheRowsAsTheyWere();
    void transactionRollsBackUnlessCommitted();
    void valuesAreBoundNotPasted();
    void scoresKeepWhatWasTyped();
    void passwordsAreStoredAsHashes();
};

void TestDatabase::schemaHasTheSixTablesInOrder()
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
    };
    const QList<QStringList> tables =
        fixture.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    QCOMPARE(tables.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(tables.at(i).value(0), expected.at(i).first);
        QStringList columns;
        for (const QStringList &row : fixture.rows(QStringLiteral("PRAGMA table_info(%1)").arg(expected.at(i).first)))
            columns << row.value(1);
        QCOMPARE(columns, QStringList{"id"} + expected.at(i).second);
    }
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
}

void TestDatabase::existingFileOpensUnchanged()
{
    QString path;
    QByteArray before;
    {
        TestDb fixture;
        fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
        db::close();
        path = fixture.path();
        before = fileHash(path);
        db::open(path);
        QCOMPARE(fixture.rows("SELECT 年级, 专业 FROM 班级表"), (QList<QStringList>{{"2004", "计算机"}}));
        db::close();
        QCOMPARE(fileHash(path), before);
    }
}

void TestDatabase::missingFolderIsCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("学校/办公室/信息.db");
    db::open(path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(db::schemaVersion(), schema::latestVersion());
    db::close();
}

void TestDatabase::unusableFileIsRefusedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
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

    QVERIFY_THROWS_EXCEPTION(DbError, db::open(path));
    QVERIFY(!db::isOpen());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestDatabase::lockedFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("信息.db");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec("BEGIN EXCLUSIVE"));
        QVERIFY(query.exec("CREATE TABLE held (x)"));

        try {
            db::open(path);
            QFAIL("a locked file was opened");
        } catch (const DbError &error) {
            QVERIFY2(error.text().contains("locked"), qPrintable(error.text()));
        }
        QVERIFY(!db::isOpen());
        QVERIFY(query.exec("COMMIT"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other");
    db::open(path); // usable once the other program let go
    QVERIFY(db::records(Statement("SELECT * FROM held")).isEmpty());
    db::close();
}

void TestDatabase::refusedWriteLeavesTheRowsAsTheyWere()
{
    TestDb fixture;
    fixture.insert(schema::Classes, {{"年级", "2004"}});
    db::execute(Statement("PRAGMA query_only = ON")); // the engine now refuses every write
    QVERIFY_THROWS_EXCEPTION(DbError, db::insertRow(schema::Classes, {{"年级", "2005"}}));
    db::execute(Statement("PRAGMA query_only = OFF"));
    QCOMPARE(fixture.rows("SELECT 年级 FROM 班级表"), (QList<QStringList>{{"2004"}}));
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    TestDb fixture;
    try {
        db::Transaction transaction;
        db::insertRow(schema::Classes, {{"年级", "2004"}});
        db::run(Statement("SELECT * FROM 没有这个表"));
        transaction.commit();
    } catch (const DbError &) {
    }
    QCOMPARE(fixture.count(schema::Classes), 0);

    {
        db::Transaction transaction;
        db::insertRow(schema::Classes, {{"年级", "2005"}});
        transaction.commit();
    }
    QCOMPARE(fixture.count(schema::Classes), 1);
}

void TestDatabase::valuesAreBoundNotPasted()
{
    TestDb fixture;
    const QString hostile = "2004'; DROP TABLE 班级表; --";
    fixture.insert(schema::Classes, {{"年级", hostile}, {"专业", "O'Brien"}});
    QCOMPARE(db::records(Statement("SELECT * FROM 班级表 WHERE 年级 = ?", {hostile})).size(), 1);
    QCOMPARE(fixture.rows("SELECT 专业 FROM 班级表"), (QList<QStringList>{{"O'Brien"}}));
}

void TestDatabase::scoresKeepWhatWasTyped()
{
    TestDb fixture;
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

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
