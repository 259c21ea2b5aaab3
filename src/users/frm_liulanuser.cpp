/*
 * Shows every account sorted by 用户名 in a grid whose record source the other account screens also
 * repoint. The constructor reads it once and makes the first row current.
 */
#include "users/frm_liulanuser.h"

#include "engine/dberror.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "ui_frm_liulanuser.h"
#include "users/usersource.h"

Frm_LiulanUser::Frm_LiulanUser(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_LiulanUser>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setColumnWidthsTwips({2100, 1800, 1800});
    m_ui->DataGrid1->setRecordSource(users::sortedUsers());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_LiulanUser::back);
    finishSetup(6600, 4800);
    try {
        requery();
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

Frm_LiulanUser::~Frm_LiulanUser() = default;

RecordGrid &Frm_LiulanUser::grid() const
{
    return *m_ui->DataGrid1;
}

void Frm_LiulanUser::requery()
{
    m_ui->DataGrid1->refresh();
    m_ui->DataGrid1->setCurrentRow(0);
}

void Frm_LiulanUser::back()
{
    // Restores the sorted record source before closing, since other screens may have pointed the
    // shared grid at one name or at stored order.
    m_ui->DataGrid1->setRecordSource(users::sortedUsers());
    close();
}
