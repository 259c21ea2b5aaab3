#pragma once

#include "engine/schema.h"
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

inline const QString &Number = schema::field::Number;
inline const QString &Name = schema::field::Name;
inline const QString &Grade = schema::field::Grade;
inline const QString &Major = schema::field::Major;
inline const QString &Term = schema::field::Semester;
inline const QString &ExamDate = schema::field::ExamDate;
inline const QString &Subject = schema::field::Subject;
inline const QString &Room = schema::field::ExamRoom;
inline const QString &CourseKind = schema::field::CourseKind;
inline const QString &Score = schema::field::Score;
inline const QString &Violation = schema::field::Violation;
inline const QString &Remark = schema::field::Remark;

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
