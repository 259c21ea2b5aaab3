#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AddDangA;
}

// Entry screen of the student archive: lists every record, appends a new one and deletes
// the one chosen in the grid.
class Frm_AddDangA : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_AddDangA(QWidget *parent = nullptr);
    ~Frm_AddDangA() override;

private:
    QList<QWidget *> requiredBoxes() const;
    void copyClickedRow();
    void addStudent();
    void deleteStudent();
    void showAllStudents();

    std::unique_ptr<Ui::Frm_AddDangA> m_ui;
    ui::FieldBoxes m_boxes;
};
