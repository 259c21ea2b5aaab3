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

std::optional<Statement> acceptedQuery(const query::Query &query, const QString &noCondition)
{
    const QString warning = QStringLiteral("警告");
    switch (query.problem) {
    case query::Problem::None:
        return query.statement;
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
