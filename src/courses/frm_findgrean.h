#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindGrean;
}

// Query screen of the course table: builds a statement from one or two conditions or from
// a range of semester dates, stores it in QuerySql and hands over to the course
// modification screen.
class Frm_FindGrean : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindGrean(QWidget *parent = nullptr);
    ~Frm_FindGrean() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindGrean> m_ui;
    ui::TwoModeQueryBoxes m_boxes;
};
