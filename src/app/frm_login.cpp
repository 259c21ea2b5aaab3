#include "app/frm_login.h"

#include "ui_frm_login.h"
#include "records/accounts.h"
#include "records/audit.h"
#include "engine/dberror.h"
#include "records/login.h"
#include "records/password.h"
#include "engine/schema.h"
#include "app/datacommands.h"
#include "ui/prompt.h"

#include <QApplication>

namespace {
const QString WarningTitle = QStringLiteral("警告");

// Shows on the login window that it waits for the trail (another clerk's long import may hold
// it), for as long as the login's entry is being written.
class WaitingForTrail
{
public:
    explicit WaitingForTrail(QLabel *text) : m_text(text)
    {
        m_text->setText(QStringLiteral("正在写入操作记录，请稍候……"));
        m_text->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitingForTrail()
    {
        QApplication::restoreOverrideCursor();
        m_text->clear();
    }
    WaitingForTrail(const WaitingForTrail &) = delete;
    WaitingForTrail &operator=(const WaitingForTrail &) = delete;

private:
    QLabel *m_text;
};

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

void Frm_Login::refuse(const QString &name, const QString &role, const QString &reason, const QString &message)
{
    // Recorded under the name typed and the role chosen (never the password); when the entry
    // cannot be written the clerk hears why beside the refusal.
    QString told = message;
    try {
        const WaitingForTrail waiting(m_ui->WaitText);
        accounts::recordFailedLogin(name, role, reason);
    } catch (const DbError &error) {
        told += QStringLiteral("\n\n这次登录失败没能记入操作记录：") + error.text();
    }
    fail(told);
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
            refuse(name, role, QStringLiteral("没有这个用户"), QStringLiteral("没有这个用户,请重新输入用户名!"));
            m_ui->Text1->setFocus();
            m_ui->Text1->clear();
            m_ui->Text2->clear();
            return;
        }
        const QString typedPassword = m_ui->Text2->text().trimmed();
        if (!password::matches(account->storedPassword, typedPassword)) {
            refuse(name, role, QStringLiteral("密码不正确"), QStringLiteral("密码不正确,请重新输入!"));
            m_ui->Text2->setFocus();
            return;
        }
        if (role != account->role) {
            refuse(name, role, QStringLiteral("身份不正确"), QStringLiteral("身份不正确,请重新选择!"));
            m_ui->Combo1->setFocus();
            return;
        }
        // Every login is in the trail, or does not happen. A password kept in clear by an older
        // file, or hashed with weaker settings, is hashed anew with it.
        try {
            const WaitingForTrail waiting(m_ui->WaitText);
            accounts::recordLogin(*account, typedPassword);
        } catch (const DbError &error) {
            ui::tell(QStringLiteral("登录没有完成：这次登录无法记入操作记录。\n") + error.text(), WarningTitle, ui::Icon::Critical);
            return;
        }
        const Login login{account->name, account->role};
        app::witnessAfterLogin(login);
        emit loggedIn(login);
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
