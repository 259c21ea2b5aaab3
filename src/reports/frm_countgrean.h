#pragma once

#include "data/statement.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_CountGrean;
}

// Prints the courses selected by the ticked conditions.
class Frm_CountGrean : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_CountGrean(QWidget *parent = nullptr);
    ~Frm_CountGrean() override;

private:
    Statement selection() const;
    void countAndPrint();
    void clearInputs();

    std::unique_ptr<Ui::Frm_CountGrean> m_ui;
};
