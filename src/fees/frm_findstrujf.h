#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindStruJF;
}

// Query screen of the fee payments: builds a statement from one or two conditions and
// hands it over, as QuerySql, to the fee modification screen, which it opens with its
// AdminFlag.
class Frm_FindStruJF : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindStruJF(qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_FindStruJF() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindStruJF> m_ui;
    const qint16 m_AdminFlag;
};
