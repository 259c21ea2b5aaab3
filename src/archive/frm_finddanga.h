#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindDangA;
}

// Query screen of the student archive: builds a statement from one or two conditions or
// from a range of birth or enrolment dates, stores it in QuerySql and hands over to the
// archive modification screen.
class Frm_FindDangA : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindDangA(QWidget *parent = nullptr);
    ~Frm_FindDangA() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindDangA> m_ui;
    ui::TwoModeQueryBoxes m_boxes;
};
