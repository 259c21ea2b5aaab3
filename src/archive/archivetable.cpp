#include "archive/archivetable.h"

#include "data/schema.h"

namespace archive {

Statement allStudents()
{
    return Statement(QStringLiteral("select * from %1 order by %2").arg(schema::Archive, Number));
}

QList<int> columnWidthsTwips()
{
    return {1050, 840, 630, 1050, 480, 1110, 630, 840, 900, 2100, 900, 1260, 1110, 1500};
}

ui::DuplicateKey duplicateKey()
{
    return {{Number, Name}, QStringLiteral("该学生档案已经存在，请重新输入！")};
}

QStringList sexes()
{
    return {QStringLiteral("男"), QStringLiteral("女")};
}

QStringList politicalStatuses()
{
    return {QStringLiteral("团员"), QStringLiteral("党员"), QStringLiteral("无")};
}

} // namespace archive
