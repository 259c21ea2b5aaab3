#pragma once

#include "reports/statistics.h"

#include <memory>

namespace Ui {
class Frm_CountGrean;
}

// Prints the courses selected by the ticked conditions.
class Frm_CountGrean : public reports::StatisticsScreen
{
    Q_OBJECT
public:
    explicit Frm_CountGrean(QWidget *parent = nullptr);
    ~Frm_CountGrean() override;

private:
    Statement selection() const override;

    std::unique_ptr<Ui::Frm_CountGrean> m_ui;
};
