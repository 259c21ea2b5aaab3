#pragma once

#include "engine/schema.h"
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

inline const QString &Number = schema::field::Number;
inline const QString &Name = schema::field::Name;
inline const QString &Grade = schema::field::Grade;
inline const QString &Major = schema::field::Major;
inline const QString &Sex = schema::field::Sex;
inline const QString &Birth = schema::field::Birth;
inline const QString &Nation = schema::field::Nation;
inline const QString &Origin = schema::field::Origin;
inline const QString &Politics = schema::field::Politics;
inline const QString &Address = schema::field::Address;
inline const QString &Postcode = schema::field::Postcode;
inline const QString &Phone = schema::field::Phone;
inline const QString &Enrolled = schema::field::Enrolled;
inline const QString &Remark = schema::field::Remark;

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
