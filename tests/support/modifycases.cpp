#include "support/modifycases.h"

#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "support/testdb.h"

#include <QTest>

void addModifyColumns()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("edits");
}

void runModifyCase(QWidget *screen, FakePrompter &prompter, const TestDb &db, const ModifyScreen &spec)
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, edits);
    const QList<QStringList> before = db.rows(spec.stored);
    clickThenEnter(screen, clicks, {});
    if (!clicks.isEmpty() && clicks.last() == spec.rowWithoutDates) {
        for (const QString &picker : spec.pickers)
            QCOMPARE(textOf(screen, picker), QStringLiteral("未设置"));
    }
    clickThenEnter(screen, {}, entries);
    const QStringList typed = boxTexts(screen, spec.boxes);
    prompter.script({ui::Answer::Yes});
    press(screen, QStringLiteral("Command1"));

    QCOMPARE(prompter.texts(), prompts);
    QCOMPARE(db.rows(spec.stored), TestDb::edited(before, spec.fields, edits));
    // A change empties the boxes; a refusal keeps what the clerk typed.
    QCOMPARE(boxTexts(screen, spec.boxes),
             prompts.size() == 1 ? QStringList(spec.boxes.size(), QString()) : typed);
}
