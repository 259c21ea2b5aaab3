#pragma once

#include "reports/statistics.h"

#include <memory>

namespace Ui {
class Frm_CountChengJ;
}

// Prints the grades selected by the ticked conditions.
class Frm_CountChengJ : public reports::StatisticsScreen
{
    Q_OBJECT
public:
    explicit Frm_CountChengJ(QWidget *parent = nullptr);
    ~Frm_CountChengJ() override;

private:
    Statement selection() const override;

    std::unique_ptr<Ui::Frm_CountChengJ> m_ui;
};
