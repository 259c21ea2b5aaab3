#pragma once

#include "engine/query.h"

#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// The boxes and messages of the query screens around engine/query.h.
namespace ui {

// Fills a list box with `items` and leaves its text empty, nothing selected.
void setChoices(QComboBox *combo, const QStringList &items);

// One row of condition boxes: field, operator and value, as shown.
query::Row conditionRow(const QComboBox *field, const QComboBox *op, const QLineEdit *value);
// The connector chosen with the two option buttons (none when neither is selected).
query::Connector connector(const QAbstractButton *andButton, const QAbstractButton *orButton);

// What most query screens say when no row gives a condition.
inline const QString NoCondition = QStringLiteral("请输入查询类别！");

// The statement of a built query, or nothing after telling the user what is wrong
// (title "警告", no icon): "不能使用运算符“>”，请使用“=”或“like”！" (naming the
// `operators` the screen understands), "查询类别不存在，请重新选择！", `noCondition` or
// "请选择连接方式！".
std::optional<Statement> acceptedQuery(const query::Query &query,
                                       const QString &noCondition = NoCondition,
                                       const QStringList &operators = query::EqualsAndLike);

} // namespace ui
