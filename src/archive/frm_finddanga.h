#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindDangA;
}

// Query screen of the student archive: builds a statement from one or two conditions or
// from a range of birth or enrolment dates and hands it over, as QuerySql, to the archive
// modification screen, which it opens with its AdminFlag.
class Frm_FindDangA : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindDangA(qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_FindDangA() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindDangA> m_ui;
    const qint16 m_AdminFlag;
    ui::TwoModeQueryBoxes m_boxes;
};
