#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AuditLog;
}

// The administrator's view of the trail (操作记录): the entries that match the filters, newest
// first, in the paged grid; the chosen entry in full below it; and the check of the chain.
class Frm_AuditLog : public ui::Screen
{
    Q_OBJECT
public:
    // Starts with every entry, newest first.
    explicit Frm_AuditLog(QWidget *parent = nullptr);
    ~Frm_AuditLog() override;

private:
    void find();
    void showChosen();
    void checkTrail();

    std::unique_ptr<Ui::Frm_AuditLog> m_ui;
};
