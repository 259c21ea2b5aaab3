#pragma once

#include "engine/sql.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {
struct ImportTarget;
}

// What the grade and violation screens share about 成绩表: grades and violations are rows
// of the same table, told apart by which of their fields hold values.
namespace grades {

inline const QString Number = QStringLiteral("学号");
inline const QString Name = QStringLiteral("姓名");
inline const QString Grade = QStringLiteral("年级");
inline const QString Major = QStringLiteral("专业");
inline const QString Term = QStringLiteral("学期");
inline const QString ExamDate = QStringLiteral("考试时间");
inline const QString Subject = QStringLiteral("考试科目");
inline const QString Room = QStringLiteral("考试地点");
inline const QString CourseKind = QStringLiteral("课程性质");
inline const QString Score = QStringLiteral("科目分数");
inline const QString Violation = QStringLiteral("违纪类型");
inline const QString Remark = QStringLiteral("备注");

// The ten columns of the grade grids and of the violation grid.
QStringList gradeColumns();
QStringList violationColumns();
// Every row of the table, grades and violations alike, ordered by student number, with the
// hidden id first: the grade list and the violation list.
Statement allGrades();
Statement allViolations();
// Widths of the ten grid columns, in twips.
QList<int> columnWidthsTwips();
// The items of the course-kind list.
QStringList courseKinds();

// A row is its student number as typed (any row, grade or violation), one row per student:
// the grade entry screen refuses a second one (as the violation screen does, in its own
// words), and a delete acts only on the row of the number typed.
ui::DuplicateKey duplicateKey();

// "从表格导入成绩": grades from a spreadsheet, by the grade entry screen's rules.
const exchange::ImportTarget &importTarget();

} // namespace grades
