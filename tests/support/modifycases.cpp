/*
 * Runs one data-driven modification case. It saves the stored rows, clicks grid rows, checks that
 * the date pickers read unset, enters the values, then presses 修改 with Yes scripted. Last it
 * compares the prompts, the stored rows and the box contents with the case's columns.
 */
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
    // The rows are taken before any click, so the expected table is these original rows with only
    // the case's edits applied.
    const QList<QStringList> before = db.rows(spec.stored);
    // Clicks and entries go through two separate calls so that the picker check can run between
    // them.
    clickThenEnter(screen, clicks, {});
    if (!clicks.isEmpty() && clicks.last() == spec.rowWithoutDates) {
        for (const QString &picker : spec.pickers)
            QCOMPARE(textOf(screen, picker), QStringLiteral("未设置"));
    }
    clickThenEnter(screen, {}, entries);
    const QStringList typed = boxTexts(screen, spec.boxes);
    // Yes is scripted only now, so no prompt raised while clicking or entering can use up the
    // answer meant for 修改's question.
    prompter.script({ui::Answer::Yes});
    press(screen, QStringLiteral("Command1"));

    QCOMPARE(prompter.texts(), prompts);
    QCOMPARE(db.rows(spec.stored), TestDb::edited(before, spec.fields, edits));
    // A change (the question answered, nothing told after it) empties the boxes; a refusal
    // keeps what the clerk typed.
    const bool changed = prompts.size() == 1 && prompts.first() == QStringLiteral("您确定要修改吗？");
    // For example, prompts {"您确定要修改吗？"} with two boxes expects {"", ""}. Any other prompt list
    // expects the texts that were read just before the press.
    QCOMPARE(boxTexts(screen, spec.boxes), changed ? QStringList(spec.boxes.size(), QString()) : typed);
}
