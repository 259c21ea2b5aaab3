#pragma once

#include "app/screens.h"

#include <QString>

class Frm_Login;

// One try at the login window.
struct Attempt
{
    QString name;
    QString password;
    QString role;
};

// Types one attempt into the login window and presses "登录".
void attempt(Frm_Login *login, const Attempt &a);

// A login of `role` as a main window and its commands work under, fresh.
app::LoggedIn loggedInAs(const QString &role = QStringLiteral("管理员"));
