/*
 * Fills and reads the two-mode query screens. One mode builds a statement from two condition rows
 * and a connector, the other from a date field and first and last year, month and day lists.
 * setUpQueryBoxes fills every list and groups the mode buttons; acceptedQuery then follows
 * whichever mode button is checked and gives a statement, or tells the user why there is none.
 */
#include "ui/daterangequery.h"

#include "ui/conditionquery.h"
#include "ui/prompt.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

namespace ui {

namespace {

const QString RangeTitle = QStringLiteral("信息提示");
const QString Warning = QStringLiteral("警告");

// Each whole number from `from` to `to` as text, both ends included; the list is empty when from
// is above to.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int n = from; n <= to; ++n)
        list << QString::number(n);
    return list;
}

// Warns with the range title and the exclamation icon, then puts the focus in the box to correct.
void refuse(const QString &text, QComboBox *focus)
{
    tell(text, RangeTitle, Icon::Exclamation);
    focus->setFocus();
}

} // namespace

std::optional<Statement> acceptedDateRange(const DateRangeBoxes &boxes, const QString &head,
                                           const QStringList &dateFields)
{
    const query::DateRange range{
        boxes.field->currentText(),
        {boxes.firstYear->currentText(), boxes.firstMonth->currentText(), boxes.firstDay->currentText()},
        {boxes.lastYear->currentText(), boxes.lastMonth->currentText(), boxes.lastDay->currentText()}};
    // query::dateRange makes the order, completeness, field and validity checks; each problem it
    // reports picks its own message here and, for order and validity, the box that gets the focus.
    const query::RangeQuery built = query::dateRange(head, dateFields, range);
    switch (built.problem) {
    case query::RangeProblem::None:
        return built.statement;
    case query::RangeProblem::YearOrder:
        refuse(QStringLiteral("请正确选择年份！"), boxes.firstYear);
        break;
    case query::RangeProblem::MonthOrder:
        refuse(QStringLiteral("请正确选择月份！"), boxes.firstMonth);
        break;
    case query::RangeProblem::DayOrder:
        refuse(QStringLiteral("请正确选择日期！"), boxes.firstDay);
        break;
    case query::RangeProblem::Incomplete:
        tell(QStringLiteral("请输入完整的日期"), Warning);
        break;
    case query::RangeProblem::UnknownField:
        tell(QStringLiteral("查询类别不存在，请重新选择！"), Warning);
        break;
    case query::RangeProblem::InvalidDate:
        refuse(QStringLiteral("请输入有效的日期！"), boxes.firstYear);
        break;
    }
    return std::nullopt;
}

void setUpQueryBoxes(const TwoModeQueryBoxes &boxes, const TwoModeQuery &query)
{
    const DateRangeBoxes &range = boxes.range;
    // Both year lists offer the same span, firstYear to lastYear; the day lists run to 31 whatever
    // the month, and an impossible day comes back from the range check as InvalidDate.
    for (QComboBox *year : {range.firstYear, range.lastYear})
        setChoices(year, numbers(query.firstYear, query.lastYear));
    for (QComboBox *month : {range.firstMonth, range.lastMonth})
        setChoices(month, numbers(1, 12));
    for (QComboBox *day : {range.firstDay, range.lastDay})
        setChoices(day, numbers(1, 31));
    for (QComboBox *field : {boxes.field1, boxes.field2})
        setChoices(field, query.fields);
    for (QComboBox *op : {boxes.operator1, boxes.operator2})
        setChoices(op, {QStringLiteral("=")});
    setChoices(range.field, query.dateFields);
    boxes.value1->clear();
    boxes.value2->clear();
    // One of the two modes. Left to themselves the mode buttons would count the connector
    // buttons in the frame among theirs, and a click on the chosen mode would clear it.
    auto *modes = new QButtonGroup(boxes.byCondition->parent());
    modes->addButton(boxes.byCondition);
    modes->addButton(boxes.byDate);
}

std::optional<Statement> acceptedQuery(const TwoModeQueryBoxes &boxes, const TwoModeQuery &query)
{
    if (boxes.byCondition->isChecked()) {
        // The screen's operators go both to the build, which checks the typed operator against
        // them, and to the message, which names them.
        return acceptedQuery(query::build(query.table, query.conditionHead,
                                          conditionRow(boxes.field1, boxes.operator1, boxes.value1),
                                          conditionRow(boxes.field2, boxes.operator2, boxes.value2),
                                          connector(boxes.andButton, boxes.orButton), query.operators),
                             NoCondition, query.operators);
    }
    if (boxes.byDate->isChecked())
        return acceptedDateRange(boxes.range, query.rangeHead, query.dateFields);
    tell(QStringLiteral("请选择查询方式！"), Warning);
    return std::nullopt;
}

} // namespace ui
