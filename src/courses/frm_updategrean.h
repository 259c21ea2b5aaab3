#pragma once

#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateGrean;
}

// Modification screen of the course table: shows the rows of QuerySql and lets an
// administrator rewrite the course chosen by its major.
class Frm_UpdateGrean : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_UpdateGrean(QWidget *parent = nullptr);
    ~Frm_UpdateGrean() override;

private:
    void modifyCourse();
    void back();

    std::unique_ptr<Ui::Frm_UpdateGrean> m_ui;
    ui::FieldBoxes m_boxes;
};
