#include "data/schema.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/sql.h"

#include <functional>

namespace schema {

const QList<Table> &tables()
{
    static const QList<Table> all = {
        {Users, {"用户名", "密码", "身份"}},
        {Classes, {"年级", "专业", "人数", "辅导员", "备注"}},
        {Archive, {"学号", "姓名", "年级", "专业", "性别", "出生年月", "民族", "籍贯", "政治面貌",
                   "家庭地址", "邮政编码", "联系电话", "入学时间", "备注"}},
        {Courses, {"专业", "年级", "学期", "课程名称", "教材", "任课老师", "课时", "上课地点",
                   "课程性质", "考试性质"}},
        {Grades, {"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点",
                  "课程性质", "科目分数", "违纪类型", "备注"}},
        {Fees, {"年级", "学号", "姓名", "专业", "学期", "日期", "本学期应交费用", "实际交费",
                "本次欠费"}},
    };
    return all;
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    return names;
}

QStringList fieldsOf(const QString &table)
{
    for (const Table &t : tables()) {
        if (t.name == table)
            return t.fields;
    }
    return {};
}

bool hasField(const QString &table, const QString &field)
{
    return fieldsOf(table).contains(field.trimmed());
}

bool isDateField(const QString &field)
{
    static const QStringList dates = {"出生年月", "入学时间", "学期", "考试时间", "日期"};
    return dates.contains(field);
}

namespace {

// Version 1: the six tables with their key columns, and indexes on the fields the
// screens look rows up and sort by.
void createTables()
{
    for (const Table &t : tables()) {
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY")};
        // Every field keeps exactly what was typed (科目分数 too: "90.0" and "优" alike);
        // a statement that needs a score as a number says so itself.
        for (const QString &field : t.fields)
            columns << field + QStringLiteral(" TEXT");
        db::execute(Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                  .arg(t.name, columns.join(QStringLiteral(", ")))));
    }
    const QList<QPair<QString, QString>> indexes = {
        {Users, "用户名"}, {Classes, "年级"}, {Archive, "学号"},
        {Courses, "专业"}, {Grades, "学号"}, {Fees, "年级"},
    };
    for (const auto &[table, field] : indexes) {
        db::execute(Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%2)")
                                  .arg(table, field)));
    }
}

// Numbered migrations: entry i brings version i to version i + 1.
const QList<std::function<void()>> &migrations()
{
    static const QList<std::function<void()>> steps = {createTables};
    return steps;
}

} // namespace

int latestVersion()
{
    return int(migrations().size());
}

void migrate(int fromVersion)
{
    if (fromVersion >= latestVersion())
        return;
    db::Transaction transaction;
    for (int v = fromVersion; v < latestVersion(); ++v)
        migrations().at(v)();
    db::execute(Statement(QStringLiteral("PRAGMA user_version = %1").arg(latestVersion())));
    db::execute(Statement(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)));
    transaction.commit();
}

} // namespace schema
