#include "users/frm_deluser.h"

#include "records/accounts.h"
#include "engine/dberror.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "ui_frm_deluser.h"
#include "users/usersource.h"

#include <QSignalBlocker>

namespace {
const QString WarningTitle = QStringLiteral("警告");
}

Frm_DelUser::Frm_DelUser(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_DelUser>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->List1->addItems(users::listUserNames());
    // No entry is current until the user chooses one; otherwise the list makes its first entry
    // current when it takes the focus, and it looks chosen while "删除" finds nothing chosen.
    m_ui->List1->setCurrentIndex(QModelIndex());
    connect(m_ui->List1, &QListWidget::itemSelectionChanged, this, &Frm_DelUser::pointAtSelection);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_DelUser::deleteSelected);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QWidget::close);
    finishSetup(6000, 4500);
    m_ui->List1->setFocus();
}

Frm_DelUser::~Frm_DelUser() = default;

void Frm_DelUser::pointAtSelection()
{
    const QList<QListWidgetItem *> selected = m_ui->List1->selectedItems();
    if (selected.isEmpty()) {
        // Unchosen (Ctrl+click): nothing stays marked either.
        m_ui->List1->setCurrentIndex(QModelIndex());
        return;
    }
    // The entry's own text: a name stored with blanks around it is that account, not
    // another account that has the trimmed name.
    try {
        users::loadUsers(users::userNamed(selected.first()->text()));
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

void Frm_DelUser::deleteSelected()
{
    const QList<QListWidgetItem *> selected = m_ui->List1->selectedItems();
    if (selected.isEmpty()) {
        ui::tell(QStringLiteral("请输入用户名！"), WarningTitle);
        return;
    }
    try {
        // The data source's current row is the selected account, unless pointing it there failed.
        const RecordGrid &source = users::userSource();
        const std::optional<qint64> id = source.currentId();
        if (!id || source.currentText(QStringLiteral("用户名")) != selected.first()->text()) {
            ui::tell(QStringLiteral("没有找到要删除的记录！"));
            return;
        }
        // Somebody must be left who can administer the program.
        if (accounts::isLastAdministrator(*id)) {
            ui::tell(QStringLiteral("不能删除最后一个管理员账户！"), WarningTitle);
            return;
        }
        if (ui::askOkCancel(QStringLiteral("确定要删除吗？"), WarningTitle)) {
            // Gone in the meantime: the list is read afresh below all the same.
            if (!accounts::remove(*id))
                ui::tell(QStringLiteral("没有找到要删除的记录！"));
            removeEntry(selected.first());
        }
        users::requeryUsers();
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

void Frm_DelUser::removeEntry(QListWidgetItem *entry)
{
    // Removing the entry must not select a neighbour: afterwards nothing is selected.
    const QSignalBlocker blocker(m_ui->List1);
    delete m_ui->List1->takeItem(m_ui->List1->row(entry));
    m_ui->List1->clearSelection();
    m_ui->List1->setCurrentRow(-1);
}
