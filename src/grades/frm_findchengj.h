#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindChengJ;
}

// Grade query: builds a statement from one or two "=" conditions or from a range of terms
// or exam dates and hands it over, as QuerySql, to the grade modification screen, which it
// opens with its AdminFlag.
class Frm_FindChengJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindChengJ(qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_FindChengJ() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindChengJ> m_ui;
    const qint16 m_AdminFlag;
    ui::TwoModeQueryBoxes m_boxes;
};
