/*
 * Builds a subject screen from its class name and runs checks shared by the subjects: a layout
 * case read from data columns, the hand-over from a query screen to its modification screen and
 * back, and a refused query. makeScreen tries each subject's trio of entry, query and modification
 * screens in turn. Query screens receive the admin flag, and modification screens also receive the
 * statement.
 */
#include "support/subjectscreens.h"

#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "archive/frm_updatedanga.h"
#include "classes/frm_addclass.h"
#include "classes/frm_findclass.h"
#include "classes/frm_updateclass.h"
#include "courses/frm_findgrean.h"
#include "courses/frm_shezgrean.h"
#include "courses/frm_updategrean.h"
#include "fees/frm_addstrujf.h"
#include "fees/frm_findstrujf.h"
#include "fees/frm_updatestrujf.h"
#include "grades/frm_addchengj.h"
#include "grades/frm_findchengj.h"
#include "grades/frm_struweig.h"
#include "grades/frm_updatechengj.h"
#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "ui/recordgrid.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

template<typename Entry, typename Query, typename Modification>
std::unique_ptr<ui::Screen> oneOf(const QString &name, const Statement &query, qint16 adminFlag)
{
    // Names are compared with the exact class name from Qt's meta-object; an entry screen is built
    // with no arguments.
    if (name == QLatin1String(Entry::staticMetaObject.className()))
        return std::make_unique<Entry>();
    if (name == QLatin1String(Query::staticMetaObject.className()))
        return std::make_unique<Query>(adminFlag);
    if (name == QLatin1String(Modification::staticMetaObject.className()))
        return std::make_unique<Modification>(query, adminFlag);
    // Empty when none of the three names matched, so the caller moves on to the next trio.
    return {};
}

} // namespace

std::unique_ptr<ui::Screen> makeScreen(const QString &name, const Statement &query, qint16 adminFlag)
{
    // Frm_StruWeiG belongs to no trio, so it is matched by name before the trios are tried.
    if (name == QLatin1String("Frm_StruWeiG"))
        return std::make_unique<Frm_StruWeiG>();
    using Maker = std::function<std::unique_ptr<ui::Screen>(const QString &, const Statement &, qint16)>;
    // Wrapping each instantiation in std::function gives the five trios one element type for the
    // loop.
    for (const Maker &make : {Maker(&oneOf<Frm_AddClass, Frm_FindClass, Frm_UpdateClass>),
                              Maker(&oneOf<Frm_AddDangA, Frm_FindDangA, Frm_UpdateDangA>),
                              Maker(&oneOf<Frm_SheZGrean, Frm_FindGrean, Frm_UpdateGrean>),
                              Maker(&oneOf<Frm_AddChengJ, Frm_FindChengJ, Frm_UpdateChengJ>),
                              Maker(&oneOf<Frm_AddStruJF, Frm_FindStruJF, Frm_UpdateStruJF>)}) {
        if (std::unique_ptr<ui::Screen> screen = make(name, query, adminFlag))
            return screen;
    }
    // An unknown name ends the whole run.
    qFatal("no screen %s", qPrintable(name));
}

void addLayoutColumns()
{
    // checkLayout reads these columns back through QFETCH, so the names must match it.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QStringList>("tabOrder");
}

namespace {

void checkLayout(const QDialog &form)
{
    QFETCH(QString, screen);
    QFETCH(QString, title);
    QFETCH(QSize, client);
    QFETCH(QStringList, tabOrder);
    QCOMPARE(form.objectName(), screen);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.size(), client);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // tabChain returns only the names it reaches, so a control left out of the chain or reached
    // out of order fails this comparison.
    QCOMPARE(tabChain(&form, tabOrder), tabOrder);
    QCOMPARE(control(form, "Text1")->font().family(), QStringLiteral("宋体"));
    QCOMPARE(control(form, "Text1")->font().pointSizeF(), 10.5);
    for (const QLineEdit *edit : form.findChildren<QLineEdit *>())
        QVERIFY2(edit->text().isEmpty() || edit->parent()->inherits("QDateEdit"), qPrintable(edit->objectName()));
    for (const QDateEdit *picker : form.findChildren<QDateEdit *>())
        QCOMPARE(picker->date(), QDate(2004, 5, 11));
}

} // namespace

std::unique_ptr<ui::Screen> openLayoutCase(const Statement &query)
{
    QFETCH(QString, screen);
    std::unique_ptr<ui::Screen> form = makeScreen(screen, query);
    showActive(*form);
    checkLayout(*form);
    // A failing QCOMPARE returns only from checkLayout, so the failure is read here and the caller
    // gets null.
    if (QTest::currentTestFailed())
        return {};
    return form;
}

void checkBackOpensAFreshQuery(ui::Screen &modification, const QString &query)
{
    // Command3 must hide the modification screen and hand over a query screen of the given name
    // whose Combo1 is empty.
    press(&modification, QStringLiteral("Command3"));
    QVERIFY(!modification.isVisible());
    const std::unique_ptr<QDialog> next = openNext(modification);
    QVERIFY(next);
    QCOMPARE(next->objectName(), query);
    QCOMPARE(textOf(next.get(), QStringLiteral("Combo1")), QString());
}

void checkHandedOver(ui::Screen &query, const FakePrompter &prompter, const Statement &expected)
{
    // No prompt may have been shown; the joined texts of any that were shown appear in the failure
    // message.
    QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.texts().join(u',')));
    QVERIFY(!query.isVisible());
    const ui::Screen::Factory next = query.takeNext();
    QVERIFY(next);
    // Built but never shown, because only the record source of its grid is compared.
    const std::unique_ptr<QDialog> modification(next());
    QCOMPARE(gridOf(modification.get())->recordSource(), expected);
}

void checkQueryRefused(ui::Screen &query, const FakePrompter &prompter, const ui::Prompt &prompt)
{
    // Exactly one prompt, the given one, may have been shown; the query screen stays visible and
    // hands over nothing.
    QCOMPARE(prompter.shown(), QList<ui::Prompt>({prompt}));
    QVERIFY(query.isVisible());
    QVERIFY(!query.takeNext());
}
