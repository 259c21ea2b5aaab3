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
    explicit Frm_UpdatePass(QWidget *parent = nullptr);
    ~Frm_UpdatePass() override;

    // The menu command: opens the screen, unless too many wrong old passwords were given
    // since the last login.
    static void openFromMenu();

private:
    void changePassword();
    void clearInputs();

    std::unique_ptr<Ui::Frm_UpdatePass> m_ui;
};
