#pragma once

#include "data/sql.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateStruJF;
}

// Modification screen of the fee payments: shows the rows of QuerySql and lets an
// administrator overwrite the payment chosen in the grid.
class Frm_UpdateStruJF : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_UpdateStruJF(QWidget *parent = nullptr);
    ~Frm_UpdateStruJF() override;

private:
    void modifyPayment();
    // What to write into the row with this id.
    db::FieldValues changes(qint64 id) const;
    void back();

    std::unique_ptr<Ui::Frm_UpdateStruJF> m_ui;
    ui::FieldBoxes m_boxes;
};
