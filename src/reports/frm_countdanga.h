#pragma once

#include "reports/statistics.h"

#include <memory>

namespace Ui {
class Frm_CountDangA;
}

// Prints the student archive records selected by the ticked conditions.
class Frm_CountDangA : public reports::StatisticsScreen
{
    Q_OBJECT
public:
    explicit Frm_CountDangA(QWidget *parent = nullptr);
    ~Frm_CountDangA() override;

private:
    Statement selection() const override;

    std::unique_ptr<Ui::Frm_CountDangA> m_ui;
};
