/*
 * Creates an account from a user name, a password typed twice and a role. registerAccount checks
 * that all four are filled, then gives ui::addRow an append step and a refresh that empties the
 * form and re-reads the shared user list. The append step refuses a taken name or unequal
 * passwords before accounts::add.
 */
#include "users/frm_adduser.h"

#include "records/accounts.h"
#include "ui/prompt.h"
#include "ui/rowactions.h"
#include "ui_frm_adduser.h"
#include "users/usersource.h"

namespace {
const QString WarningTitle = QStringLiteral("警告");
}

Frm_AddUser::Frm_AddUser(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AddUser>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Combo1->addItems({accounts::AdminRole, QStringLiteral("用户")});
    clearInputs();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_AddUser::registerAccount);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QWidget::close);
    // 5400 by 4050 twips: (5400·2+15)/30 = 360 by (4050·2+15)/30 = 270 pixels.
    finishSetup(5400, 4050);
    m_ui->Text1->setFocus();
}

Frm_AddUser::~Frm_AddUser() = default;

void Frm_AddUser::clearInputs()
{
    m_ui->Text1->clear();
    m_ui->Text2->clear();
    m_ui->Text3->clear();
    // No role is chosen, and the box's edit text is emptied as well.
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QString());
}

void Frm_AddUser::registerAccount()
{
    const QString name = m_ui->Text1->text().trimmed();
    const QString plain = m_ui->Text2->text().trimmed();
    const QString again = m_ui->Text3->text().trimmed();
    const QString role = m_ui->Combo1->currentText();
    // A role of only blanks counts as missing, though a filled role is stored untrimmed.
    if (name.isEmpty() || plain.isEmpty() || again.isEmpty() || role.trimmed().isEmpty()) {
        ui::tell(QStringLiteral("请填写完整所有资料！"), WarningTitle);
        m_ui->Text1->setFocus();
        return;
    }
    // A false from accounts::add is treated as a taken name, just as a hit from find is.
    const auto append = [&] {
        // A name taken is told before passwords that differ.
        if (accounts::find(name))
            return ui::Appended::Duplicate;
        if (again != plain) {
            ui::tell(QStringLiteral("两次输入的密码不同！"), WarningTitle);
            m_ui->Text3->setFocus();
            return ui::Appended::Refused;
        }
        // Name and password go in trimmed, as the login and change-password compare them;
        // the role as typed, as the login compares it.
        return accounts::add(name, plain, role) ? ui::Appended::Added : ui::Appended::Duplicate;
    };
    ui::addRow({.append = append,
                .duplicate = {QStringLiteral("该用户名已经存在，请使用其他用户名！"), WarningTitle},
                .focus = m_ui->Text1,
                .refresh = [this] { clearInputs(); users::refreshUserList(); },
                .added = {QStringLiteral("注册成功！"), QStringLiteral("提示")}});
}
