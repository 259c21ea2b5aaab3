#pragma once

#include "engine/query.h"

#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// The query screens that offer both modes: conditions (as on the class query screen) or
// a range of days on one of the table's date fields, chosen with year, month and day lists.
namespace ui {

// The date field box and the year, month and day boxes of the first and the last day.
struct DateRangeBoxes
{
    QComboBox *field;
    QComboBox *firstYear;
    QComboBox *firstMonth;
    QComboBox *firstDay;
    QComboBox *lastYear;
    QComboBox *lastMonth;
    QComboBox *lastDay;
};

// The range statement, or nothing after telling the user what is wrong: "请正确选择年份！",
// "请正确选择月份！" or "请正确选择日期！" (title "信息提示", exclamation, focus in the first
// year, month or day box), "请输入完整的日期" or "查询类别不存在，请重新选择！" (title "警告"),
// "请输入有效的日期！" ("信息提示", exclamation, focus in the first year box).
std::optional<Statement> acceptedDateRange(const DateRangeBoxes &boxes, const QString &head,
                                           const QStringList &dateFields);

// What a two-mode query screen asks of its table.
struct TwoModeQuery
{
    QString table;
    QStringList fields; // offered in both field lists
    QStringList operators = query::EqualsAndLike; // understood when typed; the lists offer "="
    QString conditionHead; // "select * from <table> where "
    QString rangeHead;
    QStringList dateFields; // offered in the date field list, in this order
    int firstYear; // the year lists run from firstYear to lastYear
    int lastYear;
};

struct TwoModeQueryBoxes
{
    QAbstractButton *byCondition;
    QAbstractButton *byDate;
    QComboBox *field1;
    QComboBox *operator1;
    QLineEdit *value1;
    QComboBox *field2;
    QComboBox *operator2;
    QLineEdit *value2;
    QAbstractButton *andButton;
    QAbstractButton *orButton;
    DateRangeBoxes range;
};

// Fills the lists (years, months 1 to 12, days 1 to 31, fields, "=", date fields) and
// empties every box, so that nothing is preselected.
void setUpQueryBoxes(const TwoModeQueryBoxes &boxes, const TwoModeQuery &query);
// The statement of the chosen mode, or nothing after telling the user what is wrong
// ("请选择查询方式！" when no mode is chosen, title "警告").
std::optional<Statement> acceptedQuery(const TwoModeQueryBoxes &boxes, const TwoModeQuery &query);

} // namespace ui
