/*
 * Fills the boxes from the saved choice, and lets only the boxes of the ticked kind take input.
 * typedChoice turns the boxes into a DbChoice, or refuses with the user told why, for both the
 * test and the save. The test opens the server with the typed password and stores nothing. The
 * save first keeps or forgets this PC's server password as the tick box says, then writes the
 * choice, and closes the dialog only when both steps succeeded.
 */
#include "app/frm_dbsettings.h"

#include "engine/dberror.h"
#include "engine/server.h"
#include "ui/filechooser.h"
#include "ui/prompt.h"
#include "ui_frm_dbsettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIntValidator>

namespace {

const QString Title = QStringLiteral("数据库设置");

// A password file that cannot be read keeps nothing the dialog could show.
bool hasOwnPasswordLine(const server::Address &address)
{
    try {
        return server::hasOwnLine(address);
    } catch (const DbError &) {
        // The box then shows unticked instead of the dialog failing to open.
        return false;
    }
}

} // namespace

Frm_DbSettings::Frm_DbSettings(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_DbSettings>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->txtPassword->setEchoMode(QLineEdit::Password);
    m_ui->txtPort->setValidator(new QIntValidator(1, 65535, m_ui->txtPort));

    const app::DbChoice saved = app::savedChoice();
    (saved.engine == db::Engine::Server ? m_ui->optServer : m_ui->optFile)->setChecked(true);
    m_ui->txtFile->setText(QDir::toNativeSeparators(saved.file));
    m_ui->txtHost->setText(saved.address.host);
    m_ui->txtPort->setText(saved.address.port);
    m_ui->txtName->setText(saved.address.name);
    m_ui->txtUser->setText(saved.address.user);
    // Whether this PC keeps the server's password; the password itself is never shown.
    m_ui->chkSavePassword->setChecked(!saved.address.name.isEmpty() && hasOwnPasswordLine(saved.address));
    // The toggled connection below is made only after the boxes are filled, so the enabled states
    // for the saved choice are set here by hand.
    showChosenKind();

    connect(m_ui->optFile, &QRadioButton::toggled, this, &Frm_DbSettings::showChosenKind);
    connect(m_ui->cmdBrowse, &QPushButton::clicked, this, &Frm_DbSettings::browse);
    connect(m_ui->cmdTest, &QPushButton::clicked, this, &Frm_DbSettings::testConnection);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &Frm_DbSettings::save);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    setCancelButton(m_ui->cmdCancel);
    finishSetup(6900, 4935);
}

Frm_DbSettings::~Frm_DbSettings() = default;

void Frm_DbSettings::showChosenKind()
{
    const bool file = m_ui->optFile->isChecked();
    // The test button belongs to the server group, since only a server connection can be tested
    // here.
    for (QWidget *box : QList<QWidget *>{m_ui->txtFile, m_ui->cmdBrowse})
        box->setEnabled(file);
    for (QWidget *box : QList<QWidget *>{m_ui->txtHost, m_ui->txtPort, m_ui->txtName, m_ui->txtUser, m_ui->txtPassword,
                                         m_ui->chkSavePassword, m_ui->cmdTest})
        box->setEnabled(!file);
}

void Frm_DbSettings::browse()
{
    const QString path = ui::fileChooser().openFile(this, QStringLiteral("选择数据库文件"),
                                                    QStringLiteral("数据库文件 (*.db);;所有文件 (*)"));
    if (!path.isEmpty())
        m_ui->txtFile->setText(QDir::toNativeSeparators(path));
}

std::optional<app::DbChoice> Frm_DbSettings::typedChoice()
{
    app::DbChoice choice;
    choice.engine = m_ui->optServer->isChecked() ? db::Engine::Server : db::Engine::File;
    // Separators are made forward before the path is made absolute, so a relative entry such as
    // "data\x.db" is resolved against the folder the program runs in now.
    choice.file = QDir::fromNativeSeparators(m_ui->txtFile->text().trimmed());
    // The program may start in any folder.
    if (!choice.file.isEmpty())
        choice.file = QFileInfo(choice.file).absoluteFilePath();
    // An empty host is the server on this PC, reached through its Unix socket.
    choice.address.host = m_ui->txtHost->text().trimmed();
    choice.address.port = m_ui->txtPort->text().trimmed();
    choice.address.name = m_ui->txtName->text().trimmed();
    choice.address.user = m_ui->txtUser->text().trimmed();

    // Tells the message, moves focus to the box at fault and gives nullopt, so each check below
    // ends typedChoice in one line.
    auto refuse = [](const QString &text, QLineEdit *box) {
        ui::tell(text, Title, ui::Icon::Exclamation);
        box->setFocus();
        return std::nullopt;
    };
    // A file choice is not checked for its server boxes; what they hold is still saved.
    if (choice.engine == db::Engine::File) {
        if (choice.file.isEmpty())
            return refuse(QStringLiteral("请输入数据库文件的路径！"), m_ui->txtFile);
        return choice;
    }
    // An empty box is not acceptable input to the 1–65535 validator, so the validator is consulted
    // only when a port was typed, and an empty port passes.
    if (!choice.address.port.isEmpty() && !m_ui->txtPort->hasAcceptableInput())
        return refuse(QStringLiteral("端口必须是 1 到 65535 之间的数字！"), m_ui->txtPort);
    if (choice.address.name.isEmpty())
        return refuse(QStringLiteral("请输入数据库名！"), m_ui->txtName);
    return choice;
}

void Frm_DbSettings::testConnection()
{
    const std::optional<app::DbChoice> choice = typedChoice();
    if (!choice)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const server::Attempt attempt = server::open(choice->address, m_ui->txtPassword->text());
    QApplication::restoreOverrideCursor();
    if (attempt.outcome == server::Outcome::Connected)
        ui::tell(QStringLiteral("连接成功。"), Title);
    else
        ui::tell(attempt.message, Title, ui::Icon::Critical);
}

void Frm_DbSettings::save()
{
    const std::optional<app::DbChoice> choice = typedChoice();
    if (!choice)
        return;
    const QString password = m_ui->txtPassword->text();
    // Only a server choice touches saved passwords; a file choice leaves any saved one in place.
    if (choice->engine == db::Engine::Server) {
        // Ticked without a new password, the saved one stays; unticked, none stays.
        const bool keep = m_ui->chkSavePassword->isChecked();
        try {
            if (keep && !password.isEmpty())
                server::savePassword(choice->address, password);
            else if (!keep)
                server::forgetPassword(choice->address);
        } catch (const DbError &error) {
            // The message names which step failed, and the choice is not written, so the dialog
            // stays open with the boxes as typed.
            ui::tell((keep ? QStringLiteral("密码没有保存：") : QStringLiteral("保存的密码没有删除：")) + error.text(), Title,
                     ui::Icon::Critical);
            return;
        }
    }
    // By this point a new password may already be saved; a failure here does not undo it.
    if (!app::saveChoice(*choice)) {
        ui::tell(QStringLiteral("设置没有保存：无法写入本机的设置文件。"), Title, ui::Icon::Critical);
        return;
    }
    ui::tell(QStringLiteral("设置已保存，下次启动程序时使用新的数据库。"), Title);
    accept();
}
