/*
 * Supplies the course screens with the full course listing, the grid widths, the uniqueness key
 * and the two kind lists. It also wraps the common required-box check so that a failed check
 * empties both kind lists.
 */
#include "courses/coursetable.h"

#include "engine/schema.h"
#include "ui/fieldboxes.h"

#include <QComboBox>

namespace courses {

Statement allCourses()
{
    return Statement(QStringLiteral("select * from %1 order by %2").arg(schema::Courses, Major));
}

QList<int> columnWidthsTwips()
{
    return {1200, 600, 1050, 1350, 1500, 900, 540, 900, 870, 870};
}

ui::DuplicateKey duplicateKey()
{
    // Semester is not part of the key, so the same major, grade and name in another semester
    // counts as a duplicate.
    return {{Major, Grade, Name}, QStringLiteral("该课程已经存在，请重新输入！")};
}

QStringList courseKinds()
{
    return {QStringLiteral("必修"), QStringLiteral("选修"), QStringLiteral("自开")};
}

QStringList examKinds()
{
    return {QStringLiteral("考试"), QStringLiteral("查考")};
}

bool requireFilled(const QList<QWidget *> &boxes, QComboBox *kind, QComboBox *examKind, const QString &message)
{
    // When every box is filled the list boxes are left as they are; only a failed check blanks
    // their text.
    if (ui::requireFilled(boxes, message))
        return true;
    kind->setEditText(QString());
    examKind->setEditText(QString());
    return false;
}

} // namespace courses
