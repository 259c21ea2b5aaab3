/*
 * Reads a query screen's condition boxes into the row and connector values the query engine builds
 * from, and turns a built query's problem into the warning the user sees. setChoices prepares the
 * lists, conditionRow and connector read them at search time, and acceptedQuery gives the
 * statement only when the build reported no problem.
 */
#include "ui/conditionquery.h"

#include "ui/prompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace ui {

void setChoices(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    // addItems on an empty box selects its first item; the index of -1 and the cleared edit text
    // undo that, so an editable box shows nothing chosen.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

query::Row conditionRow(const QComboBox *field, const QComboBox *op, const QLineEdit *value)
{
    return {field->currentText(), op->currentText(), value->text()};
}

query::Connector connector(const QAbstractButton *andButton, const QAbstractButton *orButton)
{
    if (andButton->isChecked())
        return query::Connector::And;
    if (orButton->isChecked())
        return query::Connector::Or;
    return query::Connector::None;
}

namespace {

// "“>”": an operator as the user typed it, cut short when it is long.
QString quoted(const QString &op)
{
    constexpr int Shown = 20;
    QString text = op;
    if (text.size() > Shown) {
        // Twenty characters at most, one fewer when the twentieth is the first half of a surrogate
        // pair, so no character is split: a 25-character operator shows its first 20 and "…".
        text.truncate(text.at(Shown - 1).isHighSurrogate() ? Shown - 1 : Shown);
        text += QStringLiteral("…");
    }
    return QStringLiteral("“%1”").arg(text);
}

} // namespace

std::optional<Statement> acceptedQuery(const query::Query &query, const QString &noCondition,
                                       const QStringList &operators)
{
    const QString warning = QStringLiteral("警告");
    switch (query.problem) {
    case query::Problem::None:
        return query.statement;
    case query::Problem::UnknownOperator: {
        // Every operator the screen understands is quoted the same way and joined with "或" in the
        // message.
        QStringList offered;
        for (const QString &op : operators)
            offered << quoted(op);
        tell(QStringLiteral("不能使用运算符%1，请使用%2！").arg(quoted(query.op), offered.join(QStringLiteral("或"))),
             warning);
        break;
    }
    case query::Problem::UnknownField:
        tell(QStringLiteral("查询类别不存在，请重新选择！"), warning);
        break;
    case query::Problem::NoCondition:
        tell(noCondition, warning);
        break;
    case query::Problem::NoConnector:
        tell(QStringLiteral("请选择连接方式！"), warning);
        break;
    }
    return std::nullopt;
}

} // namespace ui
