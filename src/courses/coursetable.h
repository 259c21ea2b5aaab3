#pragma once

#include "engine/schema.h"
#include "engine/statement.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// What the course screens share about 课程表.
namespace courses {

inline const QString &Major = schema::field::Major;
inline const QString &Grade = schema::field::Grade;
inline const QString &Semester = schema::field::Semester;
inline const QString &Name = schema::field::CourseName;
inline const QString &Textbook = schema::field::Textbook;
inline const QString &Teacher = schema::field::Teacher;
inline const QString &Hours = schema::field::Hours;
inline const QString &Room = schema::field::ClassRoom;
inline const QString &Kind = schema::field::CourseKind;
inline const QString &ExamKind = schema::field::ExamKind;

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
