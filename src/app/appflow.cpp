#include "app/appflow.h"

#include "app/datacommands.h"
#include "app/frm_login.h"
#include "app/frm_main.h"

#include <QCoreApplication>

AppFlow::AppFlow(QObject *parent) : QObject(parent) {}

AppFlow::~AppFlow()
{
    delete m_login;
    delete m_main;
    if (login::current() == &m_loggedIn.login)
        login::setCurrent(nullptr);
}

void AppFlow::showLogin()
{
    // Nobody works while the login window is on show.
    if (login::current() == &m_loggedIn.login)
        login::setCurrent(nullptr);
    auto *login = new Frm_Login;
    login->setAttribute(Qt::WA_DeleteOnClose);
    connect(login, &Frm_Login::loggedIn, this, &AppFlow::openMain);
    m_login = login;
    login->show();
}

void AppFlow::openMain(const Login &login)
{
    // A fresh state for the screens at every login.
    m_loggedIn = {login};
    login::setCurrent(&m_loggedIn.login);
    auto *window = new Frm_Main(m_loggedIn);
    connect(window, &Frm_Main::reloginRequested, this, &AppFlow::showLogin);
    m_main = window;
    window->show();
    const bool admin = login.isAdministrator();
    if (admin) {
        window->setCommandEnabled(QStringLiteral("Mun_LiulanUser"), true);
    } else {
        for (const QString &name : Frm_Main::AdminCommands)
            window->setCommandEnabled(name, false);
    }
    // The day's copy is taken once the window is up; it never keeps anyone from working.
    if (admin)
        app::dailyBackup();
}
