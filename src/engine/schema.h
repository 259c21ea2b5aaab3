#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Table and field names of the database file. They appear verbatim in SQL, so the
// names here are the single place they are spelled.
namespace schema {

inline const QString Users = QStringLiteral("用户资料");
inline const QString Classes = QStringLiteral("班级表");
inline const QString Archive = QStringLiteral("学生档案");
inline const QString Courses = QStringLiteral("课程表");
inline const QString Grades = QStringLiteral("成绩表");
inline const QString Fees = QStringLiteral("交费表");
// Settings every PC shares (the school's name), one row per item.
inline const QString Settings = QStringLiteral("设置表");
// One row per receipt number given: the payment's id, when and by whom, what it printed, and
// whether, when, by whom and why it was voided.
inline const QString Receipts = QStringLiteral("收据表");

// The trail of who changed what, when (see records/audit); kept beside the six tables.
inline const QString AuditLog = QStringLiteral("操作记录");

// The fields of the tables, each spelled here once; a subject's own names for them (its table
// description) refer to these.
namespace field {
inline const QString UserName = QStringLiteral("用户名");
inline const QString Password = QStringLiteral("密码");
inline const QString Role = QStringLiteral("身份");
inline const QString Grade = QStringLiteral("年级");
inline const QString Major = QStringLiteral("专业");
inline const QString Size = QStringLiteral("人数");
inline const QString Counsellor = QStringLiteral("辅导员");
inline const QString Remark = QStringLiteral("备注");
inline const QString Number = QStringLiteral("学号");
inline const QString Name = QStringLiteral("姓名");
inline const QString Sex = QStringLiteral("性别");
inline const QString Birth = QStringLiteral("出生年月");
inline const QString Nation = QStringLiteral("民族");
inline const QString Origin = QStringLiteral("籍贯");
inline const QString Politics = QStringLiteral("政治面貌");
inline const QString Address = QStringLiteral("家庭地址");
inline const QString Postcode = QStringLiteral("邮政编码");
inline const QString Phone = QStringLiteral("联系电话");
inline const QString Enrolled = QStringLiteral("入学时间");
inline const QString Semester = QStringLiteral("学期");
inline const QString CourseName = QStringLiteral("课程名称");
inline const QString Textbook = QStringLiteral("教材");
inline const QString Teacher = QStringLiteral("任课老师");
inline const QString Hours = QStringLiteral("课时");
inline const QString ClassRoom = QStringLiteral("上课地点");
inline const QString CourseKind = QStringLiteral("课程性质");
inline const QString ExamKind = QStringLiteral("考试性质");
inline const QString ExamDate = QStringLiteral("考试时间");
inline const QString Subject = QStringLiteral("考试科目");
inline const QString ExamRoom = QStringLiteral("考试地点");
inline const QString Score = QStringLiteral("科目分数");
inline const QString Violation = QStringLiteral("违纪类型");
inline const QString Date = QStringLiteral("日期");
inline const QString Due = QStringLiteral("本学期应交费用");
inline const QString Paid = QStringLiteral("实际交费");
inline const QString Owed = QStringLiteral("本次欠费");
inline const QString Sequence = QStringLiteral("序号");
inline const QString Time = QStringLiteral("时间");
inline const QString Computer = QStringLiteral("电脑");
inline const QString Action = QStringLiteral("操作");
inline const QString TableName = QStringLiteral("表名");
inline const QString Key = QStringLiteral("关键字");
inline const QString Before = QStringLiteral("修改前");
inline const QString After = QStringLiteral("修改后");
inline const QString Hash = QStringLiteral("校验值");
inline const QString Item = QStringLiteral("项目");
inline const QString Content = QStringLiteral("内容");
inline const QString ReceiptNumber = QStringLiteral("收据编号");
inline const QString PaymentId = QStringLiteral("交费编号");
inline const QString Issued = QStringLiteral("打印时间");
inline const QString IssuedBy = QStringLiteral("打印人");
inline const QString School = QStringLiteral("学校");
inline const QString Capitals = QStringLiteral("大写");
inline const QString Status = QStringLiteral("状态");
inline const QString VoidedAt = QStringLiteral("作废时间");
inline const QString VoidedBy = QStringLiteral("作废人");
inline const QString VoidReason = QStringLiteral("作废原因");
} // namespace field

// The hidden surrogate key every table carries; no grid, report or export shows it.
inline const QString IdField = QStringLiteral("id");

struct Table
{
    QString name;
    QStringList fields; // in stored order, without `id`
    // The fields that tell a clerk which row it is: what the trail (records/audit) records of a row.
    QStringList keys = {};
};

// The six tables of the screens.
const QList<Table> &tables();
// The trail's table: its fields in stored order, without `id`.
const Table &auditTable();
// The receipts' register: each number given, the content it printed, and whether it was voided.
const Table &receiptTable();
// The six table names, in the order of tables().
QStringList tableNames();
// Every table a database of schema `version` holds, in the order they were made: the six,
// then those later versions added. What backup, restore and the copy to a server carry.
QList<Table> tablesAt(int version);
// tablesAt(latestVersion()).
QList<Table> allTables();
// Fields of `table` in stored order; empty for an unknown table.
QStringList fieldsOf(const QString &table);
// The key fields of `table` (Table::keys); empty for an unknown table.
const QStringList &keyFieldsOf(const QString &table);
// True when `field` (exactly, after trimming) names a field of `table`.
bool hasField(const QString &table, const QString &field);
// The fields entered with a date picker; they hold ISO dates (yyyy-MM-dd).
bool isDateField(const QString &field);

// The program's mark on its databases ("Morv"): a file's PRAGMA application_id, a server
// database's row in the table MetaTable.
inline constexpr qint32 ApplicationId = 0x4D6F7276;
inline const QString MetaTable = QStringLiteral("morvane_meta");
// On a server, the table clerks' trail entries queue on (records/audit): it holds no rows, so the
// program's role may lock it without being allowed to change the trail.
inline const QString TrailLock = QStringLiteral("morvane_trail_lock");

// The database's identity: made once, when the database is made (or brought up to the version
// that keeps it), and carried with its data by every copy, so that a PC knows the database
// wherever it is (records/witness). Empty for a database of an older version. Throws DbError.
QString identityOf(const QSqlDatabase &database);
// Gives `database` the identity `identity` (a copy taking its source's). Throws DbError.
void setIdentity(const QSqlDatabase &database, const QString &identity);
// True when a database of schema `version` keeps an identity.
bool keepsIdentity(int version);

// What a database says about itself before the program writes anything to it.
struct Mark
{
    qint32 application = 0; // 0: unmarked
    int version = 0; // the schema version
    bool empty = true; // no tables at all
    bool earlierBuild = false; // unmarked, but the six tables of version 1 that early builds made
};
Mark readMark(const QSqlDatabase &database);

// What bringing a database up to date needs of the records the program keeps, which the engine
// below them cannot know (set once at start: records/upgrades.h): the copy of the program's
// database before it changes, and each step's work beyond its statements. Without them no
// database is brought up to date.
struct Upgrades
{
    std::function<void()> copyBefore; // throws DbError to leave the database as it is
    std::function<void(const QSqlDatabase &database, int version)> afterStep; // `version` just made
};
void setUpgrades(const Upgrades &upgrades);
const Upgrades &upgrades();
// The version whose step makes receipts keep what they printed.
int keptReceiptsVersion();

// Newest schema version this build writes.
int latestVersion();
// How the database file on `file` differs from the file this program makes at schema
// `version`: tables (their columns and definitions) and indexes, and nothing else: no
// trigger, no view, no other table. One line per difference, none when the file is
// exactly ours. Throws DbError.
QStringList differencesFromOurFile(const QSqlDatabase &file, int version);
// True when `mark` is a database of ours (or of an earlier build) made at an older version,
// which opening brings up to date.
bool needsUpgrade(const Mark &mark);
// Makes the schema of `version` on the new, empty database file `file` and marks it so
// (a copy of a database of that version). Throws DbError.
void makeAtVersion(const QSqlDatabase &file, int version);
// Brings the database on `database` to latestVersion() and marks it, in one transaction.
// Several PCs opening one new server database at once create it once. Throws DbError.
void migrate(const QSqlDatabase &database);

// What the engine wants once a connection is open, and before it is closed.
void prepareConnection(const QSqlDatabase &database);
void finishConnection(const QSqlDatabase &database);
// What every connection of the program to a server sets first.
QString serverSessionSettings();

} // namespace schema
