#include "ui/rowactions.h"

#include "data/dberror.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"

#include <QWidget>
#include <functional>

namespace ui {

namespace {

const QString QuestionTitle = QStringLiteral("提示");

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
    }
    return std::nullopt;
}

namespace {

enum class Written { Done, Gone, Refused };

// The chosen row, the question, and on Yes `write` of that row.
bool actOnChosenRow(const RecordGrid &grid, const entry::RowKey &key, RowAction action,
                    const std::function<Written(qint64)> &write)
{
    try {
        const std::optional<qint64> id = chosenRow(grid, key, action);
        if (!id)
            return false;
        if (!(action == RowAction::Delete ? confirmDelete() : confirmModify()))
            return true;
        switch (write(*id)) {
        case Written::Done:
            return true;
        case Written::Gone:
            tellNoRow(action);
            return true;
        case Written::Refused:
            return false;
        }
        return false;
    } catch (const DbError &error) {
        reportDbError(error);
        return false;
    }
}

} // namespace

bool deleteChosenRow(const RecordGrid &grid, const entry::RowKey &key)
{
    return actOnChosenRow(grid, key, RowAction::Delete, [&key](qint64 id) {
        return entry::remove(key.table, id) ? Written::Done : Written::Gone;
    });
}

bool modifyChosenRow(const RecordGrid &grid, const entry::RowKey &key, const DuplicateKey &duplicate,
                     const std::function<db::FieldValues(qint64 id)> &changes)
{
    return actOnChosenRow(grid, key, RowAction::Modify, [&](qint64 id) {
        switch (entry::updateUnlessDuplicate(key.table, id, duplicate.fields, changes(id))) {
        case entry::Rewritten::Done:
            return Written::Done;
        case entry::Rewritten::Gone:
            return Written::Gone;
        case entry::Rewritten::Duplicate:
            tell(duplicate.message);
            return Written::Refused;
        }
        return Written::Refused;
    });
}

} // namespace ui
