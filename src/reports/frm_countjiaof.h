#pragma once

#include "reports/statistics.h"

#include <memory>

namespace Ui {
class Frm_CountJiaoF;
}

// Prints the fee payments selected by the ticked conditions.
class Frm_CountJiaoF : public reports::StatisticsScreen
{
    Q_OBJECT
public:
    explicit Frm_CountJiaoF(QWidget *parent = nullptr);
    ~Frm_CountJiaoF() override;

private:
    Statement selection() const override;

    std::unique_ptr<Ui::Frm_CountJiaoF> m_ui;
};
