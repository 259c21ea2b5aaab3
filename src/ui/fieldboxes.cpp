/*
 * Moves field values between a screen's input boxes and database rows. FieldBoxes keeps its boxes
 * in order by field name; fill copies a row in and records the row's id and what each box then
 * shows, so that changes can later return only the fields edited since. A date picker marks a
 * missing date by showing NoDate at its minimum date, and a DateStart filter on it makes the
 * user's first choice start from the date it held before.
 */
#include "ui/fieldboxes.h"

#include "engine/dialect.h"
#include "engine/schema.h"
#include "ui/prompt.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

namespace ui {

namespace {

// A picker without a date shows its earliest date as NoDate. Choosing a date from there
// starts where the picker was before, not in 1752: its calendar opens on that month, and the
// first key or wheel turn that would change the date starts from that date.
class DateStart : public QObject
{
    Q_OBJECT
public:
    // Parented to the picker, so it is deleted with it; it watches both the picker and its
    // calendar popup.
    explicit DateStart(QDateEdit *picker) : QObject(picker), m_picker(picker)
    {
        picker->installEventFilter(this);
        if (QCalendarWidget *calendar = picker->calendarWidget())
            calendar->installEventFilter(this);
    }
    void remember(const QDate &date) { m_start = date; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once the picker holds a date, or no earlier date was remembered, every event passes
        // through untouched.
        if (hasDate(m_picker) || !m_start.isValid())
            return false;
        if (watched != m_picker) {
            // The calendar is the only other object watched; each time it opens it turns to the
            // remembered month.
            if (event->type() == QEvent::Show)
                static_cast<QCalendarWidget *>(watched)->setCurrentPage(m_start.year(), m_start.month());
            return false;
        }
        if (event->type() == QEvent::Wheel) {
            // Setting the date first means the wheel step that follows is taken from the
            // remembered date rather than the minimum.
            m_picker->setDate(m_start);
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            const bool steps = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                               || key->key() == Qt::Key_PageDown;
            const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
            if (plain && (steps || digit)) {
                m_picker->setDate(m_start);
                if (digit) // typed from the year on
                    m_picker->setSelectedSection(m_picker->sectionAt(0));
            }
        }
        // The event always goes on to the picker, which then applies the step or digit to the date
        // just set.
        return false;
    }

private:
    QDateEdit *m_picker;
    QDate m_start;
};

void clearDate(QDateEdit *picker)
{
    // One filter per picker: a later clear finds the first among the picker's direct children
    // instead of adding another.
    auto *start = picker->findChild<DateStart *>(QString(), Qt::FindDirectChildrenOnly);
    if (!start)
        start = new DateStart(picker);
    // A picker already showing NoDate keeps the date remembered earlier, so clearing twice does
    // not lose it.
    if (hasDate(picker))
        start->remember(picker->date());
    picker->setSpecialValueText(NoDate);
    // The special value text shows only while the date equals the minimum, so this step is what
    // makes the picker read as NoDate.
    picker->setDate(picker->minimumDate());
}

// A text box holds at most 32767 characters unless told otherwise, and would cut a longer
// stored text on the way in.
void takeAnyLength(QWidget *box)
{
    constexpr int Unlimited = std::numeric_limits<int>::max();
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->setMaxLength(Unlimited);
    else if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->lineEdit())
        combo->lineEdit()->setMaxLength(Unlimited);
}

} // namespace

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
        // Whitespace alone counts as empty; the first empty box gives the one message and ends the
        // test.
        if (boxText(box).trimmed().isEmpty()) {
            tell(message);
            return false;
        }
    }
    return true;
}

bool hasDate(const QDateEdit *picker)
{
    // Without a special value text a picker always holds a date; with one, only once its date has
    // moved off the minimum.
    return picker->specialValueText().isEmpty() || picker->date() != picker->minimumDate();
}

FieldBoxes::FieldBoxes(std::initializer_list<Box> boxes)
{
    for (const Box &entry : boxes)
        add(entry.first, entry.second);
}

void FieldBoxes::add(const QString &field, QWidget *box)
{
    takeAnyLength(box);
    m_boxes.append({field, box});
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

QString FieldBoxes::shown(const QString &field) const
{
    if (const auto *picker = qobject_cast<const QDateEdit *>(box(field)))
        return hasDate(picker) ? picker->date().toString(Qt::ISODate) : QString();
    return text(field);
}

db::FieldValues FieldBoxes::values(const QStringList &fields) const
{
    db::FieldValues result;
    for (const QString &field : fields) {
        // A picker without a date adds no entry, so its field is left out of the values.
        if (const auto *picker = qobject_cast<const QDateEdit *>(box(field))) {
            if (hasDate(picker))
                result.append({field, dialect::dateValue(picker->date())});
        } else {
            result.append({field, text(field)});
        }
    }
    return result;
}

db::FieldValues FieldBoxes::trimmedValues(const QStringList &fields) const
{
    db::FieldValues result;
    // A picker's field gives an empty text here, since boxText reads only text boxes and combo
    // boxes.
    for (const QString &field : fields)
        result.append({field, text(field).trimmed()});
    return result;
}

db::FieldValues FieldBoxes::changes(const QStringList &fields, qint64 id) const
{
    // Also taken when nothing was filled or the fill had no id. E.g. after filling from row 7 and
    // editing one field, changes(fields, 7) gives that field alone and changes(fields, 8) gives
    // all of them.
    if (m_filledFrom != id)
        return values(fields);
    QStringList changed;
    for (const QString &field : fields) {
        // Compared through shown(), the same way the snapshot was taken, so a picker still at
        // NoDate matches its empty snapshot.
        if (shown(field) != m_filled.value(field))
            changed << field;
    }
    return values(changed);
}

void FieldBoxes::fill(const QSqlRecord &row)
{
    for (const auto &[field, widget] : m_boxes) {
        const int column = row.indexOf(field);
        if (auto *picker = qobject_cast<QDateEdit *>(widget)) {
            // A date the row lacks (empty, or a text that is no date) shows as none, so that
            // it is neither mistaken for the date shown before nor written back.
            const QDate date = column < 0 ? QDate() : dialect::dateFromValue(row.value(column));
            if (date.isValid())
                picker->setDate(date);
            else
                clearDate(picker);
            continue;
        }
        setBoxText(widget, column < 0 ? QString() : dialect::displayText(row.value(column)));
    }
    const int id = row.indexOf(schema::IdField);
    // Without an id column, or with a null id, changes will not narrow to the edited fields for
    // any id.
    m_filledFrom = id < 0 || row.isNull(id) ? std::nullopt : std::optional<qint64>(row.value(id).toLongLong());
    m_filled.clear();
    // Taken after every box is set, so the snapshot holds what the boxes show, not the raw row
    // values.
    for (const auto &entry : m_boxes)
        m_filled.insert(entry.first, shown(entry.first));
}

void FieldBoxes::clear()
{
    for (const auto &[field, widget] : m_boxes) {
        if (!qobject_cast<QDateEdit *>(widget)) // pickers keep their dates
            setBoxText(widget, QString());
    }
    m_filledFrom.reset();
    m_filled.clear();
}

} // namespace ui

#include "fieldboxes.moc"
