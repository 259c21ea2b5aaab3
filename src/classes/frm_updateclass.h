#pragma once

#include "engine/sql.h"
#include "ui/fieldboxes.h"
#include "ui/screen.h"

#include <memory>

namespace Ui {
class Frm_UpdateClass;
}

// Modification screen of the classes: shows the rows of QuerySql, the statement its query
// screen handed over, and lets an administrator (AdminFlag 1) change the major, head count,
// counsellor and remark of a class.
class Frm_UpdateClass : public ui::Screen
{
    Q_OBJECT
public:
    Frm_UpdateClass(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent = nullptr);
    ~Frm_UpdateClass() override;

private:
    void modifyClass();
    // What to write into the row with this id.
    db::FieldValues changes(qint64 id) const;
    void back();

    std::unique_ptr<Ui::Frm_UpdateClass> m_ui;
    const qint16 m_AdminFlag;
    ui::FieldBoxes m_boxes;
};
