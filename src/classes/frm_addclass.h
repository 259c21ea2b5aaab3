#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_AddClass;
}

// Entry screen of the classes: lists every class, appends a new one and deletes the one
// chosen in the grid.
class Frm_AddClass : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_AddClass(QWidget *parent = nullptr);
    ~Frm_AddClass() override;

private:
    QList<QWidget *> requiredBoxes() const;
    void copyClickedRow();
    void addClass();
    void deleteClass();
    void showAllClasses();

    std::unique_ptr<Ui::Frm_AddClass> m_ui;
    ui::FieldBoxes m_boxes;
};
