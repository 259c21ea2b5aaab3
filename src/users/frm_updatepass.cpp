/*
 * Changes an account's password once its old password checks out. Wrong old passwords are counted
 * in a LoginState that every opening within one login shares. openFromMenu refuses to open once
 * that count reaches AllowedGuesses, and otherwise runs a fresh screen through ui::runScreens.
 * changePassword compares the two new entries, looks the account up, checks the old password and
 * then stores the new one.
 */
#include "users/frm_updatepass.h"

#include "records/accounts.h"
#include "engine/dberror.h"
#include "records/password.h"
#include "ui/prompt.h"
#include "ui_frm_updatepass.h"
#include "users/usersource.h"

namespace {

const QString WarningTitle = QStringLiteral("警告");
// Wrong old passwords allowed per login, as the login window allows three attempts.
constexpr int AllowedGuesses = 3;

bool lockedOut(const Frm_UpdatePass::LoginState &state)
{
    return state.wrongOldPasswords >= AllowedGuesses;
}

void tellLockedOut()
{
    ui::tell(QStringLiteral("密码错误次数过多，请重新登录后再试！"), WarningTitle, ui::Icon::Exclamation);
}

} // namespace

void Frm_UpdatePass::openFromMenu(LoginState &state)
{
    if (lockedOut(state)) {
        tellLockedOut();
        return;
    }
    // The state is captured by reference; runScreens returns only after the screen has closed, so
    // the state outlives the screen.
    ui::runScreens([&state] { return new Frm_UpdatePass(state); });
}

Frm_UpdatePass::Frm_UpdatePass(LoginState &state, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdatePass>()), m_state(state)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Combo1->addItems(users::listUserNames());
    clearInputs();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdatePass::changePassword);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QWidget::close);
    finishSetup(5400, 4050);
    m_ui->Combo1->setFocus();
}

Frm_UpdatePass::~Frm_UpdatePass() = default;

void Frm_UpdatePass::clearInputs()
{
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QString());
    m_ui->Text2->clear();
    m_ui->Text3->clear();
    m_ui->Text4->clear();
}

void Frm_UpdatePass::changePassword()
{
    const QString oldPlain = m_ui->Text2->text().trimmed();
    const QString newPlain = m_ui->Text3->text().trimmed();
    const QString again = m_ui->Text4->text().trimmed();
    // Unequal new entries are refused before any lookup and do not count as a wrong guess.
    if (again != newPlain) {
        ui::tell(QStringLiteral("两次输入的密码不一致，请重输！"), WarningTitle);
        m_ui->Text2->setFocus();
        return;
    }
    try {
        const std::optional<accounts::Account> account = accounts::find(m_ui->Combo1->currentText().trimmed());
        if (!account) {
            ui::tell(QStringLiteral("用户名不存在，请核实后输入！"), WarningTitle);
            return;
        }
        if (!password::matches(account->storedPassword, oldPlain)) {
            // Telling right from wrong old passwords without limit would let anyone at the
            // desk guess any account's password.
            if (++m_state.wrongOldPasswords >= AllowedGuesses) {
                // With three allowed, the first and second wrong guesses only warn. The third
                // makes the count 3 and closes the screen, and openFromMenu then refuses until a
                // new LoginState.
                tellLockedOut();
                close();
                return;
            }
            ui::tell(QStringLiteral("你输入的旧密码不正确，请重输！"), WarningTitle);
            m_ui->Text2->setFocus();
            return;
        }
        // False means the account vanished after the lookup.
        if (!accounts::setPassword(account->id, newPlain)) {
            ui::tell(QStringLiteral("没有找到要修改的记录！"));
            return;
        }
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    // Reached only when every step has passed: the inputs are emptied and the shared user list is
    // re-read.
    ui::tell(QStringLiteral("密码修改成功！"), QStringLiteral("恭喜"));
    clearInputs();
    users::refreshUserList();
}
