#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateChengJ;
}

// Grade modification: shows the rows of QuerySql and lets an administrator rewrite the
// grade of a student number.
class Frm_UpdateChengJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_UpdateChengJ(QWidget *parent = nullptr);
    ~Frm_UpdateChengJ() override;

private:
    void modifyGrade();
    void back();

    std::unique_ptr<Ui::Frm_UpdateChengJ> m_ui;
    ui::FieldBoxes m_boxes;
};
