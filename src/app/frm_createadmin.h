#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_CreateAdmin;
}

// Shown at start while 用户资料 is empty: creates the first administrator, since the
// program has no built-in account. Leaving it (退出, Esc, the close button) ends the program
// once the user confirmed.
class Frm_CreateAdmin : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_CreateAdmin(QWidget *parent = nullptr);
    ~Frm_CreateAdmin() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void create();
    bool confirmLeaving();

    std::unique_ptr<Ui::Frm_CreateAdmin> m_ui;
};
