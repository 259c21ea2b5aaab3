#include "archive/archivetable.h"

#include "engine/schema.h"
#include "exchange/importrules.h"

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

const exchange::ImportTarget &importTarget()
{
    // Every field but the remark is required, as the entry screen's boxes and date pickers;
    // the remark is always written, as the entry screen writes one.
    static const exchange::ImportTarget target{
        schema::Archive,
        QStringLiteral("从表格导入档案"),
        {Number, Name, Grade, Major, Sex, Birth, Nation, Origin, Politics, Address, Postcode, Phone, Enrolled},
        duplicateKey().fields,
        true,
        QStringLiteral("该学生档案已经存在"),
        {Remark},
    };
    return target;
}

} // namespace archive
