#pragma once

#include "data/statement.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_CountClass;
}

// Prints the classes selected by the ticked conditions.
class Frm_CountClass : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_CountClass(QWidget *parent = nullptr);
    ~Frm_CountClass() override;

private:
    Statement selection() const;
    void countAndPrint();
    void clearInputs();

    std::unique_ptr<Ui::Frm_CountClass> m_ui;
};
