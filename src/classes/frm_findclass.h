#pragma once

#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_FindClass;
}

// Query screen of the classes: builds a statement from one or two conditions and hands it
// over, as QuerySql, to the class modification screen, which it opens with its AdminFlag.
class Frm_FindClass : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_FindClass(qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_FindClass() override;

private:
    void find();

    std::unique_ptr<Ui::Frm_FindClass> m_ui;
    const qint16 m_AdminFlag;
};
