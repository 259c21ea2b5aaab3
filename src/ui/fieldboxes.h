#pragma once

#include "engine/sql.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QDateEdit;
class QWidget;

namespace ui {

// Text of an input box (text box or combo box), as shown.
QString boxText(const QWidget *box);
void setBoxText(QWidget *box, const QString &text);

// Required-field test: true when each box's text, trimmed, is not empty; otherwise shows
// `message` (application title, no icon) and returns false.
bool requireFilled(const QList<QWidget *> &boxes, const QString &message);

// What a date picker shows when it holds no date: the row it was filled from had none.
inline const QString NoDate = QStringLiteral("未设置");
// A picker holds a date unless it shows NoDate; the user sets one by choosing a date.
bool hasDate(const QDateEdit *picker);

// The input boxes of a screen, each named by the field it edits: text boxes, combo boxes
// and date pickers (a picker gives its date, and keeps it when the boxes are emptied).
// Text boxes take any stored text whole, however long.
class FieldBoxes
{
public:
    using Box = std::pair<QString, QWidget *>;

    FieldBoxes() = default;
    FieldBoxes(std::initializer_list<Box> boxes);
    void add(const QString &field, QWidget *box);

    QString text(const QString &field) const;
    // The fields' texts exactly as typed, for storing; a picker without a date gives none.
    db::FieldValues values(const QStringList &fields) const;
    // The texts trimmed, as the duplicate tests compare what is typed.
    db::FieldValues trimmedValues(const QStringList &fields) const;
    // The values to rewrite the row with this id: when the boxes were last filled from that
    // row, only the fields the user changed since, so that nothing else of the row is touched;
    // otherwise every field, as values() gives them.
    db::FieldValues changes(const QStringList &fields, qint64 id) const;
    // Copies a row into the boxes of its fields; a field without a value gives an empty text,
    // a date field without a date a picker showing NoDate.
    void fill(const QSqlRecord &row);
    // Empties the text boxes; the pickers keep what they show.
    void clear();

private:
    QWidget *box(const QString &field) const;
    // What the box of `field` holds, to tell whether the user changed it.
    QString shown(const QString &field) const;

    QList<Box> m_boxes;
    std::optional<qint64> m_filledFrom; // the id of the row last filled in
    QHash<QString, QString> m_filled; // what each box showed after that
};

} // namespace ui
