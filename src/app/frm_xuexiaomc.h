#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_XueXiaoMC;
}

// The administrator sets the school's name that every PC prints on its receipts.
class Frm_XueXiaoMC : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_XueXiaoMC(QWidget *parent = nullptr);
    ~Frm_XueXiaoMC() override;

    // Longer names would not fit the receipt's title line.
    static constexpr int MaxLength = 40;

private:
    void save();

    std::unique_ptr<Ui::Frm_XueXiaoMC> m_ui;
};
