#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindChengJ;
}

// Grade query: builds a statement from one or two "=" conditions or from a range of terms
// or exam dates, stores it in QuerySql and hands over to the grade modification screen.
class Frm_FindChengJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindChengJ(QWidget *parent = nullptr);
    ~Frm_FindChengJ() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindChengJ> m_ui;
    ui::TwoModeQueryBoxes m_boxes;
};
