/*
 * Drives Qt widgets as a user would, through QTest key and mouse events on controls found by
 * objectName, and reads back what they show. Typing goes through typeText; type and paste first
 * find the line edit inside a combo or date box. clickThenEnter combines clicks on grid rows with
 * typing, pasting or picking from a calendar. runModal polls for the modal window a trigger opens,
 * and drawnTexts records painted text through an offscreen paint device.
 */
#include "support/screendriver.h"

#include "app/screens.h"
#include "support/login.h"
#include "ui/recordgrid.h"
#include "ui/screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

QWidget *findControl(const QWidget *screen, const QString &name)
{
    QWidget *found = screen->findChild<QWidget *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // Printable ASCII other than space maps to a key QTest knows. A space, or any other
        // character such as 中, is sent as a raw press and release carrying the character as event
        // text, with Key_unknown where no key matches.
        if (ch.unicode() < 0x80 && ch.isPrint() && ch != QLatin1Char(' ')) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            const Qt::Key key = ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
        }
    }
}

namespace {

QLineEdit *editOf(QWidget *box)
{
    // This is the line edit that actually receives keystrokes: a combo's own edit (null for a
    // non-editable combo), the inner edit of a spin or date box, or the box itself when it is a
    // QLineEdit. Anything else gives null.
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->lineEdit();
    if (auto *dates = qobject_cast<QAbstractSpinBox *>(box))
        return dates->findChild<QLineEdit *>();
    return qobject_cast<QLineEdit *>(box);
}

} // namespace

void choose(QComboBox *list, const QString &text)
{
    const int index = list->findText(text);
    // findText matches the whole text exactly and case-sensitively, so a partial label ends the
    // run.
    if (index < 0)
        qFatal("%s offers no %s", qPrintable(list->objectName()), qPrintable(text));
    list->setFocus();
    // Home selects the first item and each Down moves one item on. For example, index 2 takes Home
    // and then two Downs, all through the combo's own key handling.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

void type(QWidget *box, const QString &text)
{
    QLineEdit *edit = editOf(box);
    if (!edit)
        qFatal("%s takes no typing", qPrintable(box->objectName()));
    // The focus is set first so that the key events reach the box as a user's would.
    box->setFocus();
    if (auto *dates = qobject_cast<QDateTimeEdit *>(box)) {
        // Typed over as a whole, a date box drops the year; a user types into each part in
        // turn (the box moves on by itself once a part is full, so separators would skip one).
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
        // The loop stops at whichever runs out first, the parts or the box's sections. For
        // example, "2004-05-11" splits into 2004, 05 and 11, typed into sections 0, 1 and 2.
        for (int i = 0; i < parts.size() && i < dates->sectionCount(); ++i) {
            dates->setSelectedSection(dates->sectionAt(i));
            typeText(box, parts.at(i));
        }
        return;
    }
    // Other spin boxes are typed over as a whole once everything in them is selected.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(box)) {
        spin->selectAll();
        typeText(box, text);
        return;
    }
    edit->selectAll();
    // An empty text sends no keys, so Backspace over the selection is what erases the box.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        typeText(edit, text);
}

void type(const QWidget *screen, const QString &name, const QString &text)
{
    type(findControl(screen, name), text);
}

void paste(QWidget *box, const QString &text)
{
    QLineEdit *edit = editOf(box);
    if (!edit)
        qFatal("%s takes no pasting", qPrintable(box->objectName()));
    // This sets the application clipboard, so whatever it held before is lost.
    QGuiApplication::clipboard()->setText(text);
    box->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

QString textOf(const QWidget *screen, const QString &name)
{
    QWidget *box = findControl(screen, name);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->currentText();
    // Spin and date boxes return their displayed, formatted text, not their value.
    if (auto *dates = qobject_cast<QAbstractSpinBox *>(box))
        return dates->text();
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        return edit->text();
    // A widget of any other kind ends the run.
    qFatal("%s shows no text", qPrintable(name));
}

void typeInto(const QWidget *screen, const QStringList &boxes, const QStringList &texts)
{
    // The caller must pass at least as many names in boxes as there are texts; extra boxes are
    // left untouched.
    for (int i = 0; i < texts.size(); ++i)
        type(screen, boxes.at(i), texts.at(i));
}

QStringList boxTexts(const QWidget *screen, const QStringList &boxes)
{
    QStringList texts;
    for (const QString &box : boxes)
        texts << textOf(screen, box);
    return texts;
}

void press(const QWidget *screen, const QString &name)
{
    auto *button = control<QAbstractButton>(screen, name);
    // Option buttons and check boxes take a click on their mark, not anywhere in their rectangle.
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

void runRange(QWidget *screen, const QStringList &range)
{
    // Option4 selects the date-range mode. The range's entries fill Combo5 onward in order, so
    // three entries go to Combo5, Combo6 and Combo7.
    press(screen, "Option4");
    for (int i = 0; i < range.size(); ++i)
        type(screen, QStringLiteral("Combo%1").arg(5 + i), range.at(i));
    press(screen, "Command1");
}

void showActive(QWidget &screen)
{
    screen.show();
    QApplication::setActiveWindow(&screen);
    // QVERIFY returns only from this helper, so after a failure the caller carries on unless it
    // checks QTest::currentTestFailed().
    QVERIFY(QTest::qWaitForWindowActive(&screen));
}

QString focusName(const QWidget &screen)
{
    QWidget *focus = screen.focusWidget();
    // An editable combo box's focus sits in its edit field, a date box's in its own.
    if (focus && (qobject_cast<QComboBox *>(focus->parentWidget()) || qobject_cast<QAbstractSpinBox *>(focus->parentWidget())))
        focus = focus->parentWidget();
    // Empty when nothing in the window has the focus.
    return focus ? focus->objectName() : QString();
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList tabChain(const QWidget *screen, const QStringList &names)
{
    QStringList chain;
    QWidget *start = findControl(screen, names.first());
    QWidget *widget = start;
    // Walks the focus chain once around, from the first name back to itself, keeping each listed
    // name at its first visit and passing over other widgets. Names never reached are left out, so
    // comparing the result with names shows a missing stop. names must not be empty.
    do {
        if (names.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != start);
    return chain;
}

namespace {

// A paint device that keeps the text it is given and draws nothing else; it measures like
// an image of the widget's size, so fonts resolve as they do on screen.
class TextRecorder : public QPaintDevice, public QPaintEngine
{
public:
    explicit TextRecorder(QSize size) : QPaintEngine(AllFeatures), m_like(size, QImage::Format_ARGB32) {}
    ~TextRecorder() override = default;

    QStringList texts;

    // The device serves as its own paint engine, so painting on it needs no separate engine
    // object.
    QPaintEngine *paintEngine() const override { return const_cast<TextRecorder *>(this); }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return User; }

protected:
    // Size and resolution are answered from a real image, so layout and font metrics come out as
    // for a widget of that size. The device pixel ratio is fixed at 1.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_like.width();
        case PdmHeight: return m_like.height();
        case PdmWidthMM: return m_like.widthMM();
        case PdmHeightMM: return m_like.heightMM();
        case PdmNumColors: return m_like.colorCount();
        case PdmDepth: return m_like.depth();
        case PdmDpiX: return m_like.logicalDpiX();
        case PdmDpiY: return m_like.logicalDpiY();
        case PdmPhysicalDpiX: return m_like.physicalDpiX();
        case PdmPhysicalDpiY: return m_like.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    // Never painted on; only its metrics are read.
    QImage m_like;
};

} // namespace

QStringList drawnTexts(QWidget *widget)
{
    TextRecorder recorder(widget->size());
    // render paints the widget and its visible children, so the texts of child controls appear
    // too.
    widget->render(&recorder);
    return recorder.texts;
}

RecordGrid *gridOf(const QWidget *screen)
{
    return control<RecordGrid>(screen, QStringLiteral("DataGrid1"));
}

QStringList shownKeys(const QWidget *screen, int first, int last)
{
    QStringList keys;
    for (const QString &row : shownRows(gridOf(screen)))
        keys << row.section(QLatin1Char('|'), first, last);
    return keys;
}

void clickRow(RecordGrid *grid, int row)
{
    // Aims at the row's cell in column 1. An invalid rectangle means the row cannot be seen, and
    // the check then fails instead of clicking somewhere else.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QVERIFY2(cell.isValid(), "row not on screen");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QCalendarWidget *openCalendar(const QWidget *screen, const QString &name)
{
    auto *picker = control<QDateEdit>(screen, name);
    // The click lands 4 pixels in from the right edge, over the arrow of a date box with a
    // calendar popup.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QCalendarWidget *calendar = picker->calendarWidget();
    // Also null when the box has no calendar popup, or when the popup did not show.
    return calendar && calendar->isVisible() ? calendar : nullptr;
}

QDate pickDate(const QWidget *screen, const QString &name, const QDate &date)
{
    QCalendarWidget *calendar = openCalendar(screen, name);
    if (!calendar)
        return {};
    // Read before the page is turned, so the caller learns which month the calendar opened on.
    const QDate opened(calendar->yearShown(), calendar->monthShown(), 1);
    calendar->setCurrentPage(date.year(), date.month());
    // The day's cell: the first of its number from the month's first day on (the page also
    // shows the ends of the months around it).
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QAbstractItemModel *model = days->model();
    bool inMonth = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            bool isDay = false;
            // Cells that do not hold a number are skipped. Matching begins at the first cell
            // reading 1, so trailing days of the previous month at the top of the page, such as 29
            // or 30, are never clicked.
            const int day = model->index(row, column).data().toInt(&isDay);
            inMonth = inMonth || (isDay && day == 1);
            if (inMonth && isDay && day == date.day()) {
                QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                                  days->visualRect(model->index(row, column)).center());
                return opened;
            }
        }
    }
    // When no cell matches, nothing is clicked, and the month the calendar opened on is still
    // returned.
    return opened;
}

void clickThenEnter(const QWidget *screen, const QList<int> &clicks, const QStringList &entries)
{
    for (const int row : clicks)
        clickRow(gridOf(screen), row);
    for (const QString &entry : entries) {
        // The entry splits at its first '=', so the text may itself contain '='; for example,
        // "Text3=a=b" types "a=b" into Text3.
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString text = entry.section(QLatin1Char('='), 1);
        QWidget *box = findControl(screen, name);
        if (qobject_cast<QDateEdit *>(box))
            pickDate(screen, name, QDate::fromString(text, Qt::ISODate));
        else if (text.size() > 100)
            paste(box, text);
        else
            type(box, text);
    }
}

QStringList shownRows(RecordGrid *grid)
{
    QAbstractItemModel *model = grid->model();
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            // Hidden columns are skipped, so the n-th cell of a row is the n-th visible column.
            if (!grid->isColumnHidden(column))
                cells << model->index(row, column).data().toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList joined(const QList<QStringList> &rows)
{
    QStringList result;
    for (const QStringList &row : rows)
        result << row.join(QLatin1Char('|'));
    return result;
}

QStringList runModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect)
{
    QStringList seen;
    QTimer poll;
    // Polling is needed because trigger() blocks inside the modal window's own event loop until
    // that window closes. The timer's ticks are delivered inside that loop every 10 ms.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *screen = QApplication::activeModalWidget();
        if (!screen)
            return;
        // Stopped first, so no later tick can run again during inspect or catch a second modal
        // window.
        poll.stop();
        seen << QString::fromLatin1(screen->metaObject()->className()) << screen->windowTitle();
        if (inspect)
            inspect(screen);
        // Closing the window ends its event loop, which lets trigger() return.
        screen->close();
    });
    poll.start(10);
    trigger();
    // When no modal window opened, seen stays empty and the timer stops with its destruction here.
    return seen;
}

QStringList runCommand(const QString &command, const std::function<void(QWidget *)> &inspect)
{
    const app::CommandAction action = app::commandAction(command);
    if (!action) {
        qWarning("no action for %s", qPrintable(command));
        // An unknown command gives an empty list, which the caller's comparison then reports.
        return {};
    }
    app::LoggedIn administrator = loggedInAs();
    // administrator is captured by reference; it lives until runModal has returned.
    return runModal([&] { action(administrator); }, inspect);
}

std::unique_ptr<QDialog> openNext(ui::Screen &from)
{
    const ui::Screen::Factory next = from.takeNext();
    if (!next)
        return {};
    // The caller owns the new dialog, which is destroyed with the returned pointer.
    std::unique_ptr<QDialog> screen(next());
    showActive(*screen);
    return screen;
}

