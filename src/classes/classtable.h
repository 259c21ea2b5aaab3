#pragma once

#include "engine/schema.h"
#include "engine/statement.h"
#include "ui/fieldboxes.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>

class QLineEdit;

// What the class screens share about 班级表.
namespace classes {

inline const QString &Grade = schema::field::Grade;
inline const QString &Major = schema::field::Major;
inline const QString &Size = schema::field::Size;
inline const QString &Counsellor = schema::field::Counsellor;
inline const QString &Remark = schema::field::Remark;

// Every class, ordered by grade: the grids' list after each change.
Statement allClasses();
// Widths of the grid columns 年级, 专业, 人数, 辅导员, 备注, in twips.
QList<int> columnWidthsTwips();
// A class is its grade and major: "增加" refuses a second one, a delete acts only on a class
// with the grade and major typed, and a change may not make a class another's twin.
ui::DuplicateKey duplicateKey();
// The class boxes Text1 to Text5 of an entry or modification screen.
ui::FieldBoxes boxes(QLineEdit *grade, QLineEdit *major, QLineEdit *size, QLineEdit *counsellor, QLineEdit *remark);

} // namespace classes
