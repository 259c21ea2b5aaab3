/*
 * Entry screen for student archive records. The constructor maps field names to their boxes in
 * m_boxes, fills the choice lists and shows every record. A grid click copies that row into the
 * boxes and enables deletion. addStudent builds a row from the boxes and date pickers, then
 * appends it unless the trimmed number and name already exist. deleteStudent removes the chosen
 * record. After a change, both reload the grid and clear the boxes.
 */
#include "archive/frm_adddanga.h"

#include "ui_frm_adddanga.h"
#include "archive/archivetable.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace archive;

Frm_AddDangA::Frm_AddDangA(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AddDangA>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Combo1->setFont(ui::songFont(10.5));
    m_ui->Text12->setFont(ui::songFont(9));
    m_ui->DataGrid1->setFont(ui::songFont(9));
    ui::setChoices(m_ui->Combo2, sexes());
    ui::setChoices(m_ui->Combo1, politicalStatuses());
    // The dates are not among the boxes: a click leaves the pickers where they are.
    m_boxes = {{Number, m_ui->Text1}, {Name, m_ui->Text2},     {Grade, m_ui->Text3},    {Major, m_ui->Text4},
               {Sex, m_ui->Combo2},   {Nation, m_ui->Text7},   {Origin, m_ui->Text8},   {Politics, m_ui->Combo1},
               {Address, m_ui->Text9}, {Postcode, m_ui->Text10}, {Phone, m_ui->Text11}, {Remark, m_ui->Text12}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, &Frm_AddDangA::copyClickedRow);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_AddDangA::addStudent);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_AddDangA::deleteStudent);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10260, 7080);
    m_ui->DataGrid1->showRows(allStudents());
}

Frm_AddDangA::~Frm_AddDangA() = default;

// Every box but the remark.
QList<QWidget *> Frm_AddDangA::requiredBoxes() const
{
    // The remark box and the two date pickers are left out, so the remark may be empty.
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4,  m_ui->Combo2, m_ui->Text7,
            m_ui->Text8, m_ui->Combo1, m_ui->Text9, m_ui->Text10, m_ui->Text11};
}

void Frm_AddDangA::copyClickedRow()
{
    m_boxes.fill(m_ui->DataGrid1->currentRecord());
    m_ui->Command2->setEnabled(true);
}

void Frm_AddDangA::addStudent()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("学生档案资料不能为空,请填写！")))
        return;
    // Fields are appended in the same order as the archive import lists them. Each date is taken
    // from its picker and converted by dialect::dateValue.
    db::FieldValues row = m_boxes.values({Number, Name, Grade, Major, Sex});
    row.append({Birth, dialect::dateValue(m_ui->DTPicker2->date())});
    row.append(m_boxes.values({Nation, Origin, Politics, Address, Postcode, Phone}));
    row.append({Enrolled, dialect::dateValue(m_ui->DTPicker3->date())});
    // The remark is always written, through entry::storedRemark, even when its box is empty.
    row.append({Remark, entry::storedRemark(m_boxes.text(Remark))});
    // The test trims, the stored values do not.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Archive, m_boxes.trimmedValues(duplicateKey().fields), row),
                .duplicate = {duplicateKey().message},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllStudents(); }});
}

void Frm_AddDangA::deleteStudent()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("请填写要删除学生档案的资料！")))
        return;
    // Without a click, the number finds the record as typed.
    const entry::RowKey key{schema::Archive, Number, m_boxes.text(Number), m_boxes.values(duplicateKey().fields)};
    // The grid is reloaded and the boxes cleared only when deleteChosenRow reports a deletion.
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllStudents();
}

void Frm_AddDangA::showAllStudents()
{
    m_ui->DataGrid1->showRows(allStudents());
    m_boxes.clear();
}
