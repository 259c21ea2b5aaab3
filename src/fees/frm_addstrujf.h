#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AddStruJF;
}

// Entry screen of the fee payments: lists every payment, appends a new one and deletes
// the one chosen in the grid.
class Frm_AddStruJF : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_AddStruJF(QWidget *parent = nullptr);
    ~Frm_AddStruJF() override;

private:
    QList<QWidget *> requiredBoxes() const;
    void copyClickedRow();
    void addPayment();
    void deletePayment();
    void showAllPayments();

    std::unique_ptr<Ui::Frm_AddStruJF> m_ui;
    ui::FieldBoxes m_boxes;
    ui::FieldBoxes m_dates;
};
