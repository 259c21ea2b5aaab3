#pragma once

#include "records/entry.h"
#include "ui/prompt.h"

#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

class QWidget;
class RecordGrid;

// The steps the entry and modification screens share around a write: adding a row, who may
// change rows, the questions before a delete or a change, and which row the action works on.
namespace ui {

// What an entry screen's append did: Added; Duplicate, a stored row has the same key and
// nothing was written; or Refused, the append told the user why itself.
enum class Appended { Added, Duplicate, Refused };

// A message without an icon.
struct Message
{
    QString text;
    QString title = AppTitle;
};

// The "增加" of an entry screen, after its required-field test.
struct Addition
{
    std::function<Appended()> append; // throws DbError
    Message duplicate;                // told after a Duplicate; the focus then goes to `focus`
    QWidget *focus = nullptr;
    std::function<void()> refresh;    // after a row was added: the list afresh, the boxes emptied
    Message added = {QStringLiteral("添加成功!")};
};

// Appends; a duplicate is told and the focus put back in the first box; a database error is
// reported; an added row is told, then the screen refreshed. True when a row was added.
bool addRow(const Addition &addition);
// The append of a table's entry screen: `row`, unless a stored row has the values of `key`
// (the duplicate test, with the values as the screen's test takes them). Test and append
// are one transaction (entry::appendNew).
std::function<Appended()> appendUnlessDuplicate(const QString &table, const db::FieldValues &key,
                                                const db::FieldValues &row);

// The modification screens refuse changes unless the AdminFlag they were opened with is 1:
// "对不起，您没有这个权限！" (title "提示", exclamation). Returns true when allowed.
bool allowedToModify(qint16 adminFlag);

// "您确定要删除吗？" / "您确定要修改吗？", title "提示", Yes and No; true for Yes.
bool confirmDelete();
bool confirmModify();

// An entry screen's duplicate test: the fields that make a row the same as another, and what
// the screen says when one exists ("该班级已经存在，请重新输入！").
struct DuplicateKey
{
    QStringList fields;
    QString message;
};

enum class RowAction { Delete, Modify };

// The row the user chose for `action` (entry::chooseRow with the row last clicked in the
// grid). When there is no such row, tells the user why and returns nothing.
// Throws DbError.
std::optional<qint64> chosenRow(const RecordGrid &grid, const entry::RowKey &key, RowAction action);

// Deletes the chosen row after the question, while it still holds what the clerk chose
// (else "该记录已被其他用户修改或删除，请重新查询。" and nothing is written). A payment with a valid
// receipt is deleted only after a second question, naming the receipt, which is then voided.
// True when the question was answered, Yes or No (the screen then shows its list afresh);
// false when there was no row to act on, the receipt's question was answered No, or the
// database failed (the user has been told).
bool deleteChosenRow(const RecordGrid &grid, const entry::RowKey &key);
// Rewrites the chosen row with `changes` of it after the question, unless that would make it
// a duplicate under `duplicate` (the user is told its message and nothing is written). The
// key field is never written: typed over the clicked row's, the clerk is told before the
// question and nothing is written. Otherwise true and false as for a delete; false also after
// a refused duplicate.
bool modifyChosenRow(const RecordGrid &grid, const entry::RowKey &key, const DuplicateKey &duplicate,
                     const std::function<db::FieldValues(qint64 id)> &changes);

} // namespace ui
