#include "app/appflow.h"

#include "app/datacommands.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/session.h"
#include "data/accounts.h"

#include <QCoreApplication>

AppFlow::AppFlow(QObject *parent) : QObject(parent) {}

AppFlow::~AppFlow()
{
    delete m_login;
    delete m_main;
}

void AppFlow::showLogin()
{
    auto *login = new Frm_Login;
    login->setAttribute(Qt::WA_DeleteOnClose);
    connect(login, &Frm_Login::loggedIn, this, &AppFlow::openMain);
    m_login = login;
    login->show();
}

void AppFlow::openMain(const QString &role)
{
    auto *window = new Frm_Main;
    connect(window, &Frm_Main::reloginRequested, this, &AppFlow::showLogin);
    m_main = window;
    window->show();
    const bool admin = role == accounts::AdminRole;
    if (admin) {
        window->setCommandEnabled(QStringLiteral("Mun_LiulanUser"), true);
    } else {
        for (const QString &name : Frm_Main::AdminCommands)
            window->setCommandEnabled(name, false);
    }
    session::AdminFlag = admin ? 1 : 0;
    // The day's copy is taken once the window is up; it never keeps anyone from working.
    if (admin)
        app::dailyBackup();
}
