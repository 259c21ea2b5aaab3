#pragma once

#include "engine/statement.h"
#include "ui/fieldboxes.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>

class QLineEdit;

// What the fee screens share about 交费表.
namespace fees {

inline const QString Grade = QStringLiteral("年级");
inline const QString Number = QStringLiteral("学号");
inline const QString Name = QStringLiteral("姓名");
inline const QString Major = QStringLiteral("专业");
inline const QString Semester = QStringLiteral("学期");
inline const QString Date = QStringLiteral("日期");
inline const QString Due = QStringLiteral("本学期应交费用");
inline const QString Paid = QStringLiteral("实际交费");
inline const QString Owed = QStringLiteral("本次欠费");

// Every payment, ordered by grade: the entry screen's list.
Statement allPaymentsByGrade();
// Every payment in stored order: the modification screen's list after a change.
Statement allPayments();
// A payment is its grade and student number: "增加" refuses a second one, a delete acts only
// on a payment with the grade and number typed, and a change may not make a payment
// another's twin.
ui::DuplicateKey duplicateKey();
// Widths of the nine grid columns, in twips.
QList<int> columnWidthsTwips();
// The text boxes Text1 to Text4 and Text7 to Text9 of an entry or modification screen.
// The dates are not among them: on the entry screen a grid click leaves the pickers where
// they are.
ui::FieldBoxes boxes(QLineEdit *grade, QLineEdit *number, QLineEdit *name, QLineEdit *major, QLineEdit *due,
                     QLineEdit *paid, QLineEdit *owed);

} // namespace fees
