#pragma once

#include "engine/statement.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateChengJ;
}

// Grade modification: shows the rows of QuerySql, the statement its query screen handed
// over, and lets an administrator (AdminFlag 1) rewrite the grade of a student number.
class Frm_UpdateChengJ : public ui::Screen
{
    Q_OBJECT
public:
    Frm_UpdateChengJ(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_UpdateChengJ() override;

private:
    void modifyGrade();
    void back();

    std::unique_ptr<Ui::Frm_UpdateChengJ> m_ui;
    const qint16 m_AdminFlag;
    ui::FieldBoxes m_boxes;
};
