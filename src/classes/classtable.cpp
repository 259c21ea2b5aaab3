/*
 * Holds what the class screens share: the full class listing, the grid widths, the grade-and-major
 * key and the box mapping.
 */
#include "classes/classtable.h"

#include "engine/schema.h"

#include <QLineEdit>

namespace classes {

Statement allClasses()
{
    // Sorting by grade keeps the classes of one grade next to each other in the grid after each
    // refresh.
    return Statement(QStringLiteral("select * from %1 order by %2").arg(schema::Classes, Grade));
}

QList<int> columnWidthsTwips()
{
    return {1140, 1650, 645, 1095, 4275};
}

ui::DuplicateKey duplicateKey()
{
    return {{Grade, Major}, QStringLiteral("该班级已经存在，请重新输入！")};
}

ui::FieldBoxes boxes(QLineEdit *grade, QLineEdit *major, QLineEdit *size, QLineEdit *counsellor, QLineEdit *remark)
{
    // Pairs each field with its box, so fill, values and clear on the result all reach the same
    // five widgets.
    return {{Grade, grade}, {Major, major}, {Size, size}, {Counsellor, counsellor}, {Remark, remark}};
}

} // namespace classes
