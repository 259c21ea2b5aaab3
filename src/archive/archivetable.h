#pragma once

#include "engine/statement.h"
#include "ui/rowactions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {
struct ImportTarget;
}

// What the archive screens share about 学生档案.
namespace archive {

inline const QString Number = QStringLiteral("学号");
inline const QString Name = QStringLiteral("姓名");
inline const QString Grade = QStringLiteral("年级");
inline const QString Major = QStringLiteral("专业");
inline const QString Sex = QStringLiteral("性别");
inline const QString Birth = QStringLiteral("出生年月");
inline const QString Nation = QStringLiteral("民族");
inline const QString Origin = QStringLiteral("籍贯");
inline const QString Politics = QStringLiteral("政治面貌");
inline const QString Address = QStringLiteral("家庭地址");
inline const QString Postcode = QStringLiteral("邮政编码");
inline const QString Phone = QStringLiteral("联系电话");
inline const QString Enrolled = QStringLiteral("入学时间");
inline const QString Remark = QStringLiteral("备注");

// Every record, ordered by student number: the grids' list after each change.
Statement allStudents();
// Widths of the fourteen grid columns, in twips.
QList<int> columnWidthsTwips();
// A record is its student number and name: "增加" refuses a second one, a delete acts only on
// a record with the number and name typed, and a change may not make a record another's twin.
ui::DuplicateKey duplicateKey();
// The items of the sex and political-status lists.
QStringList sexes();
QStringList politicalStatuses();

// "从表格导入档案": records from a spreadsheet, by the entry screen's rules.
const exchange::ImportTarget &importTarget();

} // namespace archive
