#pragma once

#include "data/sql.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <utility>

class QWidget;

namespace ui {

// Text of an input box (text box or combo box), as shown.
QString boxText(const QWidget *box);
void setBoxText(QWidget *box, const QString &text);

// Required-field test: true when each box's text, trimmed, is not empty; otherwise shows
// `message` (application title, no icon) and returns false.
bool requireFilled(const QList<QWidget *> &boxes, const QString &message);

// The input boxes of a screen, each named by the field it edits: text boxes, combo boxes
// and date pickers (a picker gives its date, and keeps it when the boxes are emptied).
class FieldBoxes
{
public:
    using Box = std::pair<QString, QWidget *>;

    FieldBoxes() = default;
    FieldBoxes(std::initializer_list<Box> boxes) : m_boxes(boxes) {}

    QString text(const QString &field) const;
    // The fields' texts exactly as typed, for storing.
    db::FieldValues values(const QStringList &fields) const;
    // Copies a row into the boxes of its fields; a field without a value gives an empty text.
    void fill(const QSqlRecord &row);
    void clear();

private:
    QWidget *box(const QString &field) const;

    QList<Box> m_boxes;
};

} // namespace ui
