#pragma once

#include <QString>

// Settings every PC of the office shares, kept in the database (设置表).
namespace settings {

// The school's name, printed at the top of a receipt; none until the administrator sets it.
inline const QString SchoolName = QStringLiteral("学校名称");

// The value of `item`; "" when it was never set. Throws DbError.
QString value(const QString &item);
// Sets `item` to `value`, in one transaction. Throws DbError.
void setValue(const QString &item, const QString &value);

} // namespace settings
