/*
 * Builds the fee table's shared pieces from the schema names: the two list statements, the
 * grade-and-number duplicate key with its refusal message, the grid widths, and the field-to-box
 * map that the entry and modification screens fill and read.
 */
#include "fees/feetable.h"

#include "engine/schema.h"

#include <QLineEdit>

namespace fees {

Statement allPaymentsByGrade()
{
    return Statement(QStringLiteral("select * from %1 order by %2").arg(schema::Fees, Grade));
}

Statement allPayments()
{
    return Statement(QStringLiteral("select * from %1").arg(schema::Fees));
}

ui::DuplicateKey duplicateKey()
{
    return {{Grade, Number}, QStringLiteral("该生已经交费，请重新输入！")};
}

QList<int> columnWidthsTwips()
{
    // One width per grid column, nine in all, which the grid takes in this order.
    return {840, 960, 840, 960, 1110, 1110, 1500, 1020, 1020};
}

ui::FieldBoxes boxes(QLineEdit *grade, QLineEdit *number, QLineEdit *name, QLineEdit *major, QLineEdit *due,
                     QLineEdit *paid, QLineEdit *owed)
{
    return {{Grade, grade}, {Number, number}, {Name, name}, {Major, major},
            {Due, due},     {Paid, paid},     {Owed, owed}};
}

} // namespace fees
