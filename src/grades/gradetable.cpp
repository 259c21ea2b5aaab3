#include "grades/gradetable.h"

#include "data/entry.h"
#include "data/schema.h"

namespace grades {

namespace {

Statement listOf(const QStringList &columns)
{
    return Statement(QStringLiteral("select %1,%2 from %3 order by %4")
                         .arg(schema::IdField, columns.join(QLatin1Char(',')), schema::Grades, Number));
}

} // namespace

QStringList gradeColumns()
{
    return {Number, Name, Grade, Major, Term, ExamDate, Subject, Room, CourseKind, Score};
}

QStringList violationColumns()
{
    return {Number, Name, Grade, Major, Term, ExamDate, Subject, Room, Violation, Remark};
}

Statement allGrades()
{
    return listOf(gradeColumns());
}

Statement allViolations()
{
    return listOf(violationColumns());
}

QList<int> columnWidthsTwips()
{
    return {1050, 750, 600, 1050, 1110, 1110, 1050, 1050, 900, 900};
}

QStringList courseKinds()
{
    return {QStringLiteral("必修"), QStringLiteral("选修"), QStringLiteral("自开")};
}

ui::DuplicateKey duplicateKey()
{
    return {{Number}, QStringLiteral("该学生成绩已经存在，请重新输入！")};
}

bool numberTaken(const QString &number)
{
    return entry::exists(schema::Grades, {{Number, number}});
}

bool appendUnlessTaken(const QString &number, const db::FieldValues &row)
{
    return entry::appendNew(schema::Grades, {{Number, number}}, row).has_value();
}

} // namespace grades
