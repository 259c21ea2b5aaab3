#pragma once

#include "records/login.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_Login;
}

// The first window: checks user name, password and role against 用户资料.
class Frm_Login : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_Login(QWidget *parent = nullptr);
    ~Frm_Login() override;

signals:
    // A login succeeded: who logged in, with the stored name and role. The window closes
    // right after.
    void loggedIn(const Login &login);

private:
    void logIn();
    void leave();
    void fail(const QString &message);
    // A failed login: recorded for `reason`, then `message` told.
    void refuse(const QString &name, const QString &role, const QString &reason, const QString &message);

    std::unique_ptr<Ui::Frm_Login> m_ui;
    int m_failures = 0;
};
