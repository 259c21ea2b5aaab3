/*
 * Collects a grade, a major and an optional semester into an arrears filter. The filter's rows are
 * fetched when Command1 is pressed and shown in the report preview. A database error while
 * fetching is reported to the user, and no preview opens.
 */
#include "reports/frm_qianfeimd.h"

#include "engine/dberror.h"
#include "reports/reportpreview.h"
#include "ui/prompt.h"
#include "ui_frm_qianfeimd.h"

Frm_QianFeiMD::Frm_QianFeiMD(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_QianFeiMD>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    // The picker starts at today, so ticking Check1 without choosing a date filters on the current
    // date.
    m_ui->DTPicker1->setDate(QDate::currentDate());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_QianFeiMD::print);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    setCancelButton(m_ui->Command2);
    finishSetup(7335, 2325);
}

Frm_QianFeiMD::~Frm_QianFeiMD() = default;

reports::ArrearsFilter Frm_QianFeiMD::filter() const
{
    // Grade and major pass as typed, and an empty box means every grade or major. The semester
    // stays unset unless Check1 is ticked.
    reports::ArrearsFilter filter{m_ui->Text1->text(), m_ui->Text2->text(), std::nullopt};
    if (m_ui->Check1->isChecked())
        filter.semester = m_ui->DTPicker1->date();
    return filter;
}

void Frm_QianFeiMD::print()
{
    reports::RowSet rows;
    try {
        // Every row and total is computed here, before the preview opens, so a failure shows up as
        // one message and no empty report.
        rows = reports::arrearsRows(filter());
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    reports::showReport(reports::Dat_QianFeiMD(), rows, this);
}
