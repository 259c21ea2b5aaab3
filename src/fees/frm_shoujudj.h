#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_ShouJuDJ;
}

// The receipt register (收据登记): every number given, in order, valid or voided, with what it
// was for, who gave it and when, who voided it, when and why, and whether its payment is still
// stored; chosen by year and state. The chosen number is reprinted as it printed, a voided one
// with 作废 across it.
class Frm_ShouJuDJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_ShouJuDJ(QWidget *parent = nullptr);
    ~Frm_ShouJuDJ() override;

private:
    void find();
    void reprintChosen();

    std::unique_ptr<Ui::Frm_ShouJuDJ> m_ui;
};
