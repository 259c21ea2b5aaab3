#pragma once

#include "engine/statement.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateGrean;
}

// Modification screen of the course table: shows the rows of QuerySql, the statement its
// query screen handed over, and lets an administrator (AdminFlag 1) rewrite the course
// chosen by its major.
class Frm_UpdateGrean : public ui::Screen
{
    Q_OBJECT
public:
    Frm_UpdateGrean(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_UpdateGrean() override;

private:
    void modifyCourse();
    void back();

    std::unique_ptr<Ui::Frm_UpdateGrean> m_ui;
    const qint16 m_AdminFlag;
    ui::FieldBoxes m_boxes;
};
