#pragma once

#include "data/statement.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_CountChengJ;
}

// Prints the grades selected by the ticked conditions.
class Frm_CountChengJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_CountChengJ(QWidget *parent = nullptr);
    ~Frm_CountChengJ() override;

private:
    Statement selection() const;
    void countAndPrint();
    void clearInputs();

    std::unique_ptr<Ui::Frm_CountChengJ> m_ui;
};
