#pragma once

#include "reports/arrears.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_QianFeiMD;
}

// 欠费名单: the payments still owing, chosen by grade, major and semester (each optional),
// shown in the report preview.
class Frm_QianFeiMD : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_QianFeiMD(QWidget *parent = nullptr);
    ~Frm_QianFeiMD() override;

private:
    reports::ArrearsFilter filter() const;
    void print();

    std::unique_ptr<Ui::Frm_QianFeiMD> m_ui;
};
