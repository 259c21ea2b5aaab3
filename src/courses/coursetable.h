#pragma once

#include "engine/statement.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// What the course screens share about 课程表.
namespace courses {

inline const QString Major = QStringLiteral("专业");
inline const QString Grade = QStringLiteral("年级");
inline const QString Semester = QStringLiteral("学期");
inline const QString Name = QStringLiteral("课程名称");
inline const QString Textbook = QStringLiteral("教材");
inline const QString Teacher = QStringLiteral("任课老师");
inline const QString Hours = QStringLiteral("课时");
inline const QString Room = QStringLiteral("上课地点");
inline const QString Kind = QStringLiteral("课程性质");
inline const QString ExamKind = QStringLiteral("考试性质");

// Every course, ordered by major: the grids' list after each change.
Statement allCourses();
// Widths of the ten grid columns, in twips.
QList<int> columnWidthsTwips();
// A course is its major, grade and name, whatever the semester: "增加" refuses a second one, a
// delete acts only on a course with the three typed, and a change may not make a course
// another's twin.
ui::DuplicateKey duplicateKey();
// The items of the course-kind and exam-kind lists.
QStringList courseKinds();
QStringList examKinds();

// The required-field test of the course screens: when a box is blank the user is told
// `message` and the two list boxes lose their text, so the kinds are chosen afresh; the
// text boxes keep theirs.
bool requireFilled(const QList<QWidget *> &boxes, QComboBox *kind, QComboBox *examKind, const QString &message);

} // namespace courses
