#pragma once

#include "reports/statistics.h"

#include <memory>

namespace Ui {
class Frm_CountClass;
}

// Prints the classes selected by the ticked conditions.
class Frm_CountClass : public reports::StatisticsScreen
{
    Q_OBJECT
public:
    explicit Frm_CountClass(QWidget *parent = nullptr);
    ~Frm_CountClass() override;

private:
    Statement selection() const override;

    std::unique_ptr<Ui::Frm_CountClass> m_ui;
};
