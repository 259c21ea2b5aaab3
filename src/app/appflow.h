#pragma once

#include <QObject>
#include <QPointer>

#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/screens.h"

// Which top-level window the program shows: the login window until a login succeeds,
// then the main window, and a fresh login window after "重新登录". It owns the login the
// main window works under, and makes it the current one (login::current()) meanwhile.
class AppFlow : public QObject
{
    Q_OBJECT
public:
    explicit AppFlow(QObject *parent = nullptr);
    ~AppFlow() override;

    void showLogin();
    Frm_Login *loginWindow() const { return m_login; }
    Frm_Main *mainWindow() const { return m_main; }

private:
    void openMain(const Login &login);

    QPointer<Frm_Login> m_login;
    QPointer<Frm_Main> m_main;
    app::LoggedIn m_loggedIn;
};
