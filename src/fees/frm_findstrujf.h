#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindStruJF;
}

// Query screen of the fee payments: builds a statement from one or two conditions,
// stores it in QuerySql and hands over to the fee modification screen.
class Frm_FindStruJF : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindStruJF(QWidget *parent = nullptr);
    ~Frm_FindStruJF() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindStruJF> m_ui;
};
