#include "ui/fieldboxes.h"

#include "data/dialect.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace ui {

QString boxText(const QWidget *box)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(box))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    return {};
}

void setBoxText(QWidget *box, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->setEditText(text);
}

bool requireFilled(const QList<QWidget *> &boxes, const QString &message)
{
    for (const QWidget *box : boxes) {
        if (boxText(box).trimmed().isEmpty()) {
            tell(message);
            return false;
        }
    }
    return true;
}

QWidget *FieldBoxes::box(const QString &field) const
{
    for (const Box &entry : m_boxes) {
        if (entry.first == field)
            return entry.second;
    }
    return nullptr;
}

QString FieldBoxes::text(const QString &field) const
{
    return boxText(box(field));
}

db::FieldValues FieldBoxes::values(const QStringList &fields) const
{
    db::FieldValues result;
    for (const QString &field : fields) {
        if (const auto *picker = qobject_cast<const QDateEdit *>(box(field)))
            result.append({field, dialect::dateValue(picker->date())});
        else
            result.append({field, text(field)});
    }
    return result;
}

void FieldBoxes::fill(const QSqlRecord &row)
{
    for (const auto &[field, widget] : m_boxes) {
        const int column = row.indexOf(field);
        if (auto *picker = qobject_cast<QDateEdit *>(widget)) {
            // A row without a valid date leaves the picker where it was.
            const QDate date = column < 0 ? QDate() : dialect::dateFromValue(row.value(column));
            if (date.isValid())
                picker->setDate(date);
            continue;
        }
        setBoxText(widget, column < 0 ? QString() : dialect::displayText(row.value(column)));
    }
}

void FieldBoxes::clear()
{
    for (const auto &[field, widget] : m_boxes) {
        if (!qobject_cast<QDateEdit *>(widget)) // pickers keep their dates
            setBoxText(widget, QString());
    }
}

} // namespace ui
