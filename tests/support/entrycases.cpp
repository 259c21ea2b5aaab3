/*
 * Types a clerk's entry into an entry screen, presses its add command and checks the result
 * against both the prompter and the table, comparing the table's rows from before and after the
 * press.
 */
#include "support/entrycases.h"

#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "support/testdb.h"

#include <QTest>

void checkAddition(QWidget *screen, FakePrompter &prompter, const TestDb &db, const EntryScreen &spec,
                   const QStringList &typed, bool refused)
{
    // Read before typing so the refused case can show that the table did not change.
    const QList<QStringList> before = db.rows(spec.stored);
    typeInto(screen, spec.boxes, typed);
    press(screen, QStringLiteral("Command1"));

    const QList<QStringList> after = db.rows(spec.stored);
    if (refused) {
        QCOMPARE(prompter.shown(), QList<ui::Prompt>({{spec.duplicate}}));
        QCOMPARE(after, before);
        QCOMPARE(boxTexts(screen, spec.boxes), typed);
        QCOMPARE(focusName(*screen), QStringLiteral("Text1"));
    } else {
        QCOMPARE(prompter.shown(), QList<ui::Prompt>({{QStringLiteral("添加成功!")}}));
        QCOMPARE(after.size(), before.size() + 1);
        // With 3 rows before, after has 4 and after[0..2] must equal before.
        QCOMPARE(after.mid(0, before.size()), before);
    }
}
