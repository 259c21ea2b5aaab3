#pragma once

#include "engine/schema.h"
#include "engine/statement.h"
#include "ui/fieldboxes.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>

class QLineEdit;

// What the fee screens share about 交费表.
namespace fees {

inline const QString &Grade = schema::field::Grade;
inline const QString &Number = schema::field::Number;
inline const QString &Name = schema::field::Name;
inline const QString &Major = schema::field::Major;
inline const QString &Semester = schema::field::Semester;
inline const QString &Date = schema::field::Date;
inline const QString &Due = schema::field::Due;
inline const QString &Paid = schema::field::Paid;
inline const QString &Owed = schema::field::Owed;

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
