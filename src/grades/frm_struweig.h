#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_StruWeiG;
}

// Exam violations: rows of the grade table with a violation kind and a remark instead of
// a course kind and a score. Lists every row, appends one per student, deletes any row.
class Frm_StruWeiG : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_StruWeiG(QWidget *parent = nullptr);
    ~Frm_StruWeiG() override;

private:
    QList<QWidget *> requiredBoxes() const;
    void addViolation();
    void deleteRow();
    void showAllRows();

    std::unique_ptr<Ui::Frm_StruWeiG> m_ui;
    ui::FieldBoxes m_boxes;
};
