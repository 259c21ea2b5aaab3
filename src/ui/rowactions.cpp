#include "ui/rowactions.h"

#include "records/audit.h"
#include "engine/dberror.h"
#include "records/receipts.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"

#include <QWidget>
#include <functional>

namespace ui {

namespace {

const QString QuestionTitle = QStringLiteral("提示");
const QString ChangedElsewhere = QStringLiteral("该记录已被其他用户修改或删除，请重新查询。");

void tellNoRow(RowAction action)
{
    tell(action == RowAction::Delete ? QStringLiteral("没有找到要删除的记录！") : QStringLiteral("没有找到要修改的记录！"));
}

} // namespace

bool addRow(const Addition &addition)
{
    try {
        switch (addition.append()) {
        case Appended::Added:
            break;
        case Appended::Duplicate:
            tell(addition.duplicate.text, addition.duplicate.title);
            addition.focus->setFocus();
            return false;
        case Appended::Refused:
            return false;
        }
    } catch (const DbError &error) {
        reportDbError(error);
        return false;
    }
    tell(addition.added.text, addition.added.title);
    addition.refresh();
    return true;
}

std::function<Appended()> appendUnlessDuplicate(const QString &table, const db::FieldValues &key,
                                                const db::FieldValues &row)
{
    return [=] { return entry::appendNew(table, key, row) ? Appended::Added : Appended::Duplicate; };
}

bool allowedToModify(qint16 adminFlag)
{
    if (adminFlag == 1)
        return true;
    tell(QStringLiteral("对不起，您没有这个权限！"), QuestionTitle, Icon::Exclamation);
    return false;
}

bool confirmDelete()
{
    return askYesNo(QStringLiteral("您确定要删除吗？"), QuestionTitle);
}

bool confirmModify()
{
    return askYesNo(QStringLiteral("您确定要修改吗？"), QuestionTitle);
}

std::optional<qint64> chosenRow(const RecordGrid &grid, const entry::RowKey &key, RowAction action)
{
    const entry::RowChoice choice = entry::chooseRow(key, grid.clickedId());
    switch (choice.outcome) {
    case entry::RowChoice::Chosen:
        return choice.id;
    case entry::RowChoice::Several:
        tell(QStringLiteral("有多条记录符合条件，请先在表格中选择要操作的记录！"));
        break;
    case entry::RowChoice::NoRow:
        tellNoRow(action);
        break;
    case entry::RowChoice::ClickedGone:
        tell(ChangedElsewhere);
        break;
    }
    return std::nullopt;
}

namespace {

// The row chosen as the clerk saw it: as it was read at the click, or as it is stored now
// when it was looked up by what is typed.
QSqlRecord seenRow(const RecordGrid &grid, const entry::RowKey &key, qint64 id)
{
    if (grid.clickedId() == id)
        return grid.clickedRecord();
    return audit::rowOf(key.table, id);
}

// A modification screen never writes the field that finds the row. Typed over the clicked
// row's, it would be dropped without a word: the clerk is told first, and nothing is written.
bool keyKept(const RecordGrid &grid, const entry::RowKey &key)
{
    if (!grid.clickedId())
        return true;
    const QString stored = grid.clickedRecord().value(key.field).toString();
    if (stored.trimmed() == key.value.trimmed())
        return true;
    tell(QStringLiteral("本窗口不能修改%1：所选记录的%1是“%2”，您输入的是“%3”。请把%1改回“%2”后再修改。")
             .arg(key.field, stored, key.value));
    return false;
}

// The chosen row, the question, and on Yes `write` of that row as `guard` allows. A payment
// whose valid receipt the write would leave wrong asks again, naming the receipt, and on Yes
// writes voiding it.
bool actOnChosenRow(const RecordGrid &grid, const entry::RowKey &key, RowAction action,
                    const std::function<entry::Rewritten(qint64, const entry::Guard &)> &write)
{
    try {
        const std::optional<qint64> id = chosenRow(grid, key, action);
        if (!id)
            return false;
        entry::Guard guard{seenRow(grid, key, *id)};
        if (!(action == RowAction::Delete ? confirmDelete() : confirmModify()))
            return true;
        for (;;) {
            switch (write(*id, guard)) {
            case entry::Rewritten::Done:
                return true;
            case entry::Rewritten::Gone:
                if (grid.clickedId() == id)
                    tell(ChangedElsewhere);
                else
                    tellNoRow(action);
                return true;
            case entry::Rewritten::Changed:
                tell(ChangedElsewhere);
                return true;
            case entry::Rewritten::Duplicate:
                return false;
            case entry::Rewritten::ReceiptIssued: {
                const std::optional<QString> number = receipts::validNumberOf(*id);
                if (!number)
                    continue; // voided meanwhile: nothing to ask any more
                const QString question = QStringLiteral("该交费记录已开具收据 %1，%2后这张收据作废，是否继续？")
                                             .arg(*number, action == RowAction::Delete ? QStringLiteral("删除")
                                                                                       : QStringLiteral("修改"));
                if (!askYesNo(question, QuestionTitle))
                    return false;
                guard.voidReceipt = *number;
                break;
            }
            }
        }
    } catch (const DbError &error) {
        reportDbError(error);
        return false;
    }
}

} // namespace

bool deleteChosenRow(const RecordGrid &grid, const entry::RowKey &key)
{
    return actOnChosenRow(grid, key, RowAction::Delete,
                          [&key](qint64 id, const entry::Guard &guard) { return entry::removeChosen(key.table, id, guard); });
}

bool modifyChosenRow(const RecordGrid &grid, const entry::RowKey &key, const DuplicateKey &duplicate,
                     const std::function<db::FieldValues(qint64 id)> &changes)
{
    if (!keyKept(grid, key))
        return false;
    return actOnChosenRow(grid, key, RowAction::Modify, [&](qint64 id, const entry::Guard &guard) {
        const entry::Rewritten result = entry::updateUnlessDuplicate(key.table, id, duplicate.fields, changes(id), guard);
        if (result == entry::Rewritten::Duplicate)
            tell(duplicate.message);
        return result;
    });
}

} // namespace ui
