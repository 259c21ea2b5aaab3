#pragma once

#include "records/login.h"
#include "users/frm_updatepass.h"

#include <functional>

#include <QString>

namespace app {

// A login as the screens of its main window see it: who works (a query screen hands its
// AdminFlag on to the modification screen it opens) and what the change-password screen
// keeps for that login.
struct LoggedIn
{
    Login login;
    Frm_UpdatePass::LoginState passwordChange = {};
};

// What a menu command does when chosen (by the command's name) under `loggedIn`; empty for
// none. Most commands open one screen modally, fresh each time (ui::runScreens).
using CommandAction = std::function<void(LoggedIn &loggedIn)>;
CommandAction commandAction(const QString &command);

} // namespace app
