#include "app/frm_createadmin.h"

#include "records/accounts.h"
#include "engine/dberror.h"
#include "records/login.h"
#include "ui/prompt.h"
#include "ui_frm_createadmin.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {
const QString WarningTitle = QStringLiteral("警告");
}

Frm_CreateAdmin::Frm_CreateAdmin(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_CreateAdmin>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    // Enter moves on to the next box; in the last one it creates the account.
    connect(m_ui->Text1, &QLineEdit::returnPressed, m_ui->Text2, qOverload<>(&QWidget::setFocus));
    connect(m_ui->Text2, &QLineEdit::returnPressed, m_ui->Text3, qOverload<>(&QWidget::setFocus));
    connect(m_ui->Text3, &QLineEdit::returnPressed, this, &Frm_CreateAdmin::create);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_CreateAdmin::create);
    connect(m_ui->Command2, &QPushButton::clicked, this, [this] {
        if (confirmLeaving())
            reject();
    });
    setCancelButton(m_ui->Command2);
    finishSetup(5295, 3225);
    m_ui->Text1->setFocus();
}

Frm_CreateAdmin::~Frm_CreateAdmin() = default;

void Frm_CreateAdmin::keyPressEvent(QKeyEvent *event)
{
    // Enter on a button presses it, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    if (enter && button && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        button->click();
        event->accept();
        return;
    }
    ui::Screen::keyPressEvent(event);
}

void Frm_CreateAdmin::closeEvent(QCloseEvent *event)
{
    // The title bar's close button: without an administrator the program ends, so ask first.
    if (!confirmLeaving()) {
        event->ignore();
        return;
    }
    ui::Screen::closeEvent(event);
}

bool Frm_CreateAdmin::confirmLeaving()
{
    return ui::askYesNo(QStringLiteral("确定要退出系统吗？"), QStringLiteral("请问"));
}

void Frm_CreateAdmin::create()
{
    // Stored trimmed, as the login compares them.
    const QString name = m_ui->Text1->text().trimmed();
    const QString plain = m_ui->Text2->text().trimmed();
    const QString again = m_ui->Text3->text().trimmed();
    if (name.isEmpty() || plain.isEmpty() || again.isEmpty()) {
        ui::tell(QStringLiteral("请填写完整所有资料！"), WarningTitle);
        m_ui->Text1->setFocus();
        return;
    }
    if (plain != again) {
        ui::tell(QStringLiteral("两次输入的密码不同！"), WarningTitle);
        m_ui->Text3->setFocus();
        return;
    }
    try {
        // Another PC on the same server may have made this account a moment ago.
        const login::Acting acting(Login{name, accounts::AdminRole});
        if (!accounts::add(name, plain, accounts::AdminRole)) {
            ui::tell(QStringLiteral("该用户名已经存在，请使用其他用户名！"), WarningTitle);
            m_ui->Text1->setFocus();
            return;
        }
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    ui::tell(QStringLiteral("管理员账户已创建，请登录！"), QStringLiteral("提示"));
    accept();
}
