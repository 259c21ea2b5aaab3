#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdatePass;
}

// Replaces the password of any listed account once its old password is given.
class Frm_UpdatePass : public ui::Screen
{
    Q_OBJECT
public:
    // What the screen keeps for one login, across its openings: a fresh one at each login.
    struct LoginState
    {
        int wrongOldPasswords = 0;
    };

    explicit Frm_UpdatePass(LoginState &state, QWidget *parent = nullptr);
    ~Frm_UpdatePass() override;

    // The menu command: opens the screen, unless too many wrong old passwords were given
    // since the login `state` belongs to.
    static void openFromMenu(LoginState &state);

private:
    void changePassword();
    void clearInputs();

    std::unique_ptr<Ui::Frm_UpdatePass> m_ui;
    LoginState &m_state;
};
