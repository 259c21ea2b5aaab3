#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AddUser;
}

// Creates an account in 用户资料: user name, password twice, role.
class Frm_AddUser : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_AddUser(QWidget *parent = nullptr);
    ~Frm_AddUser() override;

private:
    void registerAccount();
    void clearInputs();

    std::unique_ptr<Ui::Frm_AddUser> m_ui;
};
