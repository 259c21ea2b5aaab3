#include "app/frm_login.h"

#include "ui_frm_login.h"
#include "data/accounts.h"
#include "data/audit.h"
#include "data/dberror.h"
#include "data/login.h"
#include "data/password.h"
#include "data/schema.h"
#include "ui/prompt.h"

namespace {
const QString WarningTitle = QStringLiteral("警告");

// A login tried, in the trail under the name typed and the role chosen (never the password).
// Best effort: a read-only database still lets the office log in.
void recordLogin(const QString &action, const QString &name, const QString &role, const QString &outcome = {})
{
    try {
        audit::appendAlone({action, schema::Users, QStringLiteral("用户名：") + name, {}, outcome, Login{name, role}});
    } catch (const DbError &) {
    }
}

} // namespace

Frm_Login::Frm_Login(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_Login>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Combo1->addItems({QStringLiteral("管理员"), QStringLiteral("用户")});
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QString());
    connect(m_ui->Text1, &QLineEdit::returnPressed, m_ui->Text2, qOverload<>(&QWidget::setFocus));
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_Login::logIn);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_Login::leave);
    finishSetup(5295, 3225);
    m_ui->Text1->setFocus();
}

Frm_Login::~Frm_Login() = default;

void Frm_Login::fail(const QString &message)
{
    ui::tell(message, WarningTitle, ui::Icon::Exclamation);
    ++m_failures;
}

void Frm_Login::logIn()
{
    // The press after the third failure ends the program without a word.
    if (m_failures >= 3) {
        close();
        return;
    }
    const QString name = m_ui->Text1->text();
    if (name.trimmed().isEmpty()) {
        fail(QStringLiteral("没有输入用户名,请输入!"));
        m_ui->Text1->setFocus();
        m_ui->Text2->clear();
        return;
    }
    try {
        const std::optional<accounts::Account> account = accounts::find(name);
        const QString role = m_ui->Combo1->currentText();
        if (!account) {
            recordLogin(audit::LoginFailed, name, role, QStringLiteral("没有这个用户"));
            fail(QStringLiteral("没有这个用户,请重新输入用户名!"));
            m_ui->Text1->setFocus();
            m_ui->Text1->clear();
            m_ui->Text2->clear();
            return;
        }
        const QString typedPassword = m_ui->Text2->text().trimmed();
        if (!password::matches(account->storedPassword, typedPassword)) {
            recordLogin(audit::LoginFailed, name, role, QStringLiteral("密码不正确"));
            fail(QStringLiteral("密码不正确,请重新输入!"));
            m_ui->Text2->setFocus();
            return;
        }
        if (role != account->role) {
            recordLogin(audit::LoginFailed, name, role, QStringLiteral("身份不正确"));
            fail(QStringLiteral("身份不正确,请重新选择!"));
            m_ui->Combo1->setFocus();
            return;
        }
        // A password kept in clear by an older file, or hashed with weaker settings, is
        // hashed anew now. Best effort: on a read-only file it happens at a later login.
        if (password::needsRehash(account->storedPassword)) {
            try {
                const login::Acting acting(Login{account->name, account->role});
                accounts::setPassword(account->id, typedPassword);
            } catch (const DbError &) {
            }
        }
        recordLogin(audit::LoggedIn, account->name, account->role);
        emit loggedIn(Login{account->name, account->role});
        close();
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

void Frm_Login::leave()
{
    if (ui::askYesNo(QStringLiteral("确定要退出系统吗？"), QStringLiteral("请问"))) {
        close();
        return;
    }
    m_ui->Text1->clear();
    m_ui->Text2->clear();
    m_ui->Text1->setFocus();
}
