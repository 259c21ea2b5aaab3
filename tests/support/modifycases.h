#pragma once

#include <QString>
#include <QStringList>

class FakePrompter;
class QWidget;
class TestDb;

// Data-driven cases of a modification screen, each a change as a clerk makes it: grid rows
// clicked in turn, "box=text" entries (as clickThenEnter enters them), then "修改" pressed and
// its question answered Yes.

// The columns: clicks (QList<int>), entries, prompts (the texts shown, in order) and edits
// ("row:field=text" of the stored rows afterwards, as TestDb::edited applies them).
void addModifyColumns();

struct ModifyScreen
{
    QString stored; // every row of the table in stored order, `fields` in order
    QStringList fields;
    QStringList boxes; // the text boxes: emptied after a change, kept after a refusal
    int rowWithoutDates = -1; // after a click on this row, each of `pickers` shows no date
    QStringList pickers = {};
};

// Runs the current case on `screen`, shown over the rows of `db`, and checks what `prompter`
// was shown, what is stored and what the boxes hold.
void runModifyCase(QWidget *screen, FakePrompter &prompter, const TestDb &db, const ModifyScreen &spec);
