#pragma once

#include "engine/sql.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateStruJF;
}

// Modification screen of the fee payments: shows the rows of QuerySql, the statement its
// query screen handed over, and lets an administrator (AdminFlag 1) overwrite the payment
// chosen in the grid.
class Frm_UpdateStruJF : public ui::Screen
{
    Q_OBJECT
public:
    Frm_UpdateStruJF(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_UpdateStruJF() override;

private:
    void modifyPayment();
    // What to write into the row with this id.
    db::FieldValues changes(qint64 id) const;
    void back();

    std::unique_ptr<Ui::Frm_UpdateStruJF> m_ui;
    const qint16 m_AdminFlag;
    ui::FieldBoxes m_boxes;
};
