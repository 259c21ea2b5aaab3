#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AddChengJ;
}

// Grade entry: lists every row of the grade table, appends one grade per student and
// deletes the row chosen in the grid.
class Frm_AddChengJ : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_AddChengJ(QWidget *parent = nullptr);
    ~Frm_AddChengJ() override;

private:
    QList<QWidget *> requiredBoxes() const;
    void copyClickedRow();
    void addGrade();
    void deleteGrade();
    void showAllGrades();

    std::unique_ptr<Ui::Frm_AddChengJ> m_ui;
    ui::FieldBoxes m_boxes;
};
