#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_CreateAdmin;
}

// Shown at start while 用户资料 is empty: creates the first administrator, since the
// program has no built-in account.
class Frm_CreateAdmin : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_CreateAdmin(QWidget *parent = nullptr);
    ~Frm_CreateAdmin() override;

private:
    void create();

    std::unique_ptr<Ui::Frm_CreateAdmin> m_ui;
};
