/*
 * Shows the student rows chosen on the query screen and writes an administrator's edits back to
 * one of them. The grid is filled once from the handed-over statement, and clicking a row copies
 * it into the boxes. Saving checks the admin flag, then the required boxes, then writes to the
 * chosen row, and finally lists every student with the boxes emptied. "Back" opens a fresh query
 * screen with the same flag.
 */
#include "archive/frm_updatedanga.h"

#include "ui_frm_updatedanga.h"
#include "archive/archivetable.h"
#include "archive/frm_finddanga.h"
#include "engine/schema.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace archive;

Frm_UpdateDangA::Frm_UpdateDangA(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdateDangA>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Text13->setFont(ui::songFont(9));
    m_ui->DataGrid1->setFont(ui::songFont(9));
    ui::setChoices(m_ui->Combo2, sexes());
    ui::setChoices(m_ui->Combo1, politicalStatuses());
    // Each field name is paired with its widget, and fill, text, changes and clear all go through
    // this one map, so a field missing here would be neither filled by a click nor written.
    m_boxes = {{Number, m_ui->Text1},    {Name, m_ui->Text2},      {Grade, m_ui->Text3},
               {Major, m_ui->Text4},     {Sex, m_ui->Combo2},      {Birth, m_ui->DTPicker1},
               {Nation, m_ui->Text7},    {Origin, m_ui->Text8},    {Politics, m_ui->Combo1},
               {Address, m_ui->Text9},   {Postcode, m_ui->Text10}, {Phone, m_ui->Text11},
               {Enrolled, m_ui->DTPicker2}, {Remark, m_ui->Text13}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this,
            [this] { m_boxes.fill(m_ui->DataGrid1->currentRecord()); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdateDangA::modifyStudent);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Frm_UpdateDangA::back);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10365, 7095);
    // The query's rows, once, when the screen opens.
    m_ui->DataGrid1->setRecordSource(QuerySql);
    m_ui->DataGrid1->refreshWhenShown();
}

Frm_UpdateDangA::~Frm_UpdateDangA() = default;

void Frm_UpdateDangA::modifyStudent()
{
    // The right to modify is checked before the required boxes, so a user without it never sees
    // the blank-box prompt.
    if (!ui::allowedToModify(m_AdminFlag))
        return;
    if (!ui::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Combo2},
                           QStringLiteral("请填写要修改学生档案资料的内容！")))
        return;
    // Without a click, the number finds the record as typed; it is never changed here.
    if (!ui::modifyChosenRow(*m_ui->DataGrid1, {schema::Archive, Number, m_boxes.text(Number)}, duplicateKey(),
                             [this](qint64 id) { return changes(id); }))
        return;
    // After a successful change the grid lists every student, not just the query's rows, and every
    // box is emptied.
    m_ui->DataGrid1->showRows(allStudents());
    m_boxes.clear();
}

// The row's new values come from the boxes named here, keyed to the given id; Number is not in the
// list and is never written.
db::FieldValues Frm_UpdateDangA::changes(qint64 id) const
{
    // A remark left empty keeps the stored one.
    QStringList fields{Name, Grade, Major, Sex, Birth, Nation, Origin, Politics, Address, Postcode, Phone, Enrolled};
    if (!m_boxes.text(Remark).isEmpty())
        fields << Remark;
    return m_boxes.changes(fields, id);
}

void Frm_UpdateDangA::back()
{
    // The query screen is made through a factory with the same AdminFlag, so the user's rights
    // carry over when they go back.
    handOver(ui::factory<Frm_FindDangA>(m_AdminFlag));
}
