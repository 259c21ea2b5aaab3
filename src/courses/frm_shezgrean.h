#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_SheZGrean;
}

// Entry screen of the course table: lists every course, appends a new one and deletes the
// one chosen in the grid.
class Frm_SheZGrean : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_SheZGrean(QWidget *parent = nullptr);
    ~Frm_SheZGrean() override;

private:
    bool requireFilled(const QString &message);
    void copyClickedRow();
    void addCourse();
    void deleteCourse();
    void showAllCourses();

    std::unique_ptr<Ui::Frm_SheZGrean> m_ui;
    ui::FieldBoxes m_boxes;
};
