#pragma once

#include <QString>
#include <QStringList>

class FakePrompter;
class QWidget;
class TestDb;

// What an entry screen's tests share.
struct EntryScreen
{
    QStringList boxes; // the text inputs "增加" reads, in the order typed
    QString stored; // every row of the table in stored order
    QString duplicate; // what "增加" says of a duplicate
};

// `typed` entered into the boxes of `screen`, shown over the rows of `db`, then "增加" pressed,
// as a clerk does; checks what `prompter` was shown and what is stored: when `refused`, the
// duplicate's message, nothing stored, the boxes as typed and the focus back in Text1;
// otherwise "添加成功!" and one row more after the rows stored before, which stay as they were.
void checkAddition(QWidget *screen, FakePrompter &prompter, const TestDb &db, const EntryScreen &spec,
                   const QStringList &typed, bool refused);
