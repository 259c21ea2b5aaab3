#include "grades/gradetable.h"

#include "engine/schema.h"
#include "exchange/importrules.h"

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

const exchange::ImportTarget &importTarget()
{
    // The grade entry screen's text boxes, course kind and two date pickers are required; the
    // number is one row per student, as typed. A violation's kind and remark are written only
    // from columns of their own.
    static const exchange::ImportTarget target{
        schema::Grades,
        QStringLiteral("从表格导入成绩"),
        {Number, Name, Grade, Major, Term, ExamDate, Subject, Room, CourseKind, Score},
        duplicateKey().fields,
        false,
        QStringLiteral("该学生成绩已经存在"),
    };
    return target;
}

} // namespace grades
