#pragma once

#include "engine/sql.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateDangA;
}

// Modification screen of the student archive: shows the rows of QuerySql, the statement its
// query screen handed over, and lets an administrator (AdminFlag 1) change the record of a
// student number.
class Frm_UpdateDangA : public ui::Screen
{
    Q_OBJECT
public:
    Frm_UpdateDangA(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_UpdateDangA() override;

private:
    void modifyStudent();
    // What to write into the row with this id.
    db::FieldValues changes(qint64 id) const;
    void back();

    std::unique_ptr<Ui::Frm_UpdateDangA> m_ui;
    const qint16 m_AdminFlag;
    ui::FieldBoxes m_boxes;
};
