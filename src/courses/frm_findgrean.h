#pragma once

#include "ui/daterangequery.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindGrean;
}

// Query screen of the course table: builds a statement from one or two conditions or from
// a range of semester dates and hands it over, as QuerySql, to the course modification
// screen, which it opens with its AdminFlag.
class Frm_FindGrean : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindGrean(qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_FindGrean() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindGrean> m_ui;
    const qint16 m_AdminFlag;
    ui::TwoModeQueryBoxes m_boxes;
};
