#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindClass;
}

// Query screen of the classes: builds a statement from one or two conditions, stores it
// in QuerySql and hands over to the class modification screen.
class Frm_FindClass : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindClass(QWidget *parent = nullptr);
    ~Frm_FindClass() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindClass> m_ui;
};
