#pragma once

#include "engine/statement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCalendarWidget;
class QComboBox;
class QDialog;
class RecordGrid;

namespace ui {
class Screen;
}

// Driving a screen as a user does: controls found by their objectName, typed into,
// clicked; and reading back what the screen shows.

// The control `name` of `screen`; a missing control ends the test run (a renamed control
// is a fault of the form, not a failed comparison).
QWidget *findControl(const QWidget *screen, const QString &name);
template<typename T = QWidget>
T *control(const QWidget *screen, const QString &name)
{
    T *found = qobject_cast<T *>(findControl(screen, name));
    if (!found)
        qFatal("control %s is not a %s", qPrintable(name), T::staticMetaObject.className());
    return found;
}
template<typename T = QWidget>
T *control(const QWidget &screen, const QString &name)
{
    return control<T>(&screen, name);
}

// Types `text` key by key at the focus of `widget`; Chinese characters too.
void typeText(QWidget *widget, const QString &text);
// Replaces what a text box, an editable combo box or a date box shows with `text`, typed:
// the box takes the focus, its text is selected and typed over ("" erases it). A date box
// takes a date as yyyy-MM-dd, its year, month and day each chosen and typed over.
void type(QWidget *box, const QString &text);
void type(const QWidget *screen, const QString &name, const QString &text);
// Replaces what a text box or an editable combo box shows with `text` pasted from the
// clipboard (Ctrl+V): how a user enters what no key gives, such as control characters,
// characters beyond the keyboard or a long text.
void paste(QWidget *box, const QString &text);
// Chooses `text` in a list box (a combo box that takes no typing) with the keyboard.
void choose(QComboBox *list, const QString &text);
// The text a box shows (text box, combo box, date box as shown).
QString textOf(const QWidget *screen, const QString &name);
// Types each text into the box at the same place in `boxes`.
void typeInto(const QWidget *screen, const QStringList &boxes, const QStringList &texts);
// What each of `boxes` shows.
QStringList boxTexts(const QWidget *screen, const QStringList &boxes);
// Clicks a button, option button or check box.
void press(const QWidget *screen, const QString &name);
// On a query screen: chooses the date-range mode, fills its boxes (field, first y/m/d,
// last y/m/d) and presses "查询".
void runRange(QWidget *screen, const QStringList &range);

// Shows `screen` and waits until it is the active window.
void showActive(QWidget &screen);
// The objectName of the control with the focus; an editable combo box stands for its edit field.
QString focusName(const QWidget &screen);
QStringList comboItems(const QComboBox *combo);
// The names among `names` in the order the Tab key reaches them, from the first of them.
QStringList tabChain(const QWidget *screen, const QStringList &names);

// The texts `widget` draws when it paints itself, in drawing order, as the user reads them:
// a caption the style cut short shows cut ("增加班…W)"); one caption may come in pieces.
QStringList drawnTexts(QWidget *widget);

// The screen's record grid, DataGrid1.
RecordGrid *gridOf(const QWidget *screen);
// Clicks a cell of `row`, as the user chooses a row.
void clickRow(RecordGrid *grid, int row);
// Opens a date box's calendar with a click on the box's arrow; null when none opened.
QCalendarWidget *openCalendar(const QWidget *screen, const QString &name);
// Chooses `date` in a date box's calendar, as the user does: a click on the box's arrow opens
// the calendar, the user turns to the month and clicks the day. Returns the month the
// calendar opened on (its first day); a null date when it did not open.
QDate pickDate(const QWidget *screen, const QString &name, const QDate &date);
// Clicks the rows of `clicks` in turn, then enters each "box=text" of `entries`: typed, or
// pasted when longer than a user would type; a date box's date (yyyy-MM-dd) picked.
void clickThenEnter(const QWidget *screen, const QList<int> &clicks, const QStringList &entries);
// The rows a grid shows (fetching them all), each as its visible cells joined by '|'.
QStringList shownRows(RecordGrid *grid);
// Of every row the screen's grid shows, the visible cells `first` to `last` joined by '|'.
QStringList shownKeys(const QWidget *screen, int first = 0, int last = 1);
// Rows (lists of texts) each joined by '|', to compare with shownRows().
QStringList joined(const QList<QStringList> &rows);

// Runs `trigger` (a menu command chosen, say); `inspect` sees the modal screen it opened,
// which is then closed. Returns the class name and caption of that screen (empty when none
// opened).
QStringList runModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect = {});
// Runs a menu command under a fresh administrator's login, as runModal.
QStringList runCommand(const QString &command, const std::function<void(QWidget *)> &inspect = {});

// The screen `from` handed over to (a query screen's modification screen, or back), opened
// and shown; null when it handed over none.
std::unique_ptr<QDialog> openNext(ui::Screen &from);
