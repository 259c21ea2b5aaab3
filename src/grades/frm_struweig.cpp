/*
 * Enters and removes exam-violation rows in the grade table. A click copies the row into the
 * boxes. Add builds a row from the boxes and both pickers and appends it unless the number already
 * has a grade-table row; it uses the grade duplicate key with this screen's own message. Delete
 * removes the typed or clicked row. After any change, the violation list is reloaded and the boxes
 * are cleared.
 */
#include "grades/frm_struweig.h"

#include "ui_frm_struweig.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "grades/gradetable.h"
#include "ui/rowactions.h"

using namespace grades;

Frm_StruWeiG::Frm_StruWeiG(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_StruWeiG>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    // The dates are not among the boxes: a click leaves the pickers where they are.
    m_boxes = {{Number, m_ui->Text1},  {Name, m_ui->Text2}, {Grade, m_ui->Text3},     {Major, m_ui->Text4},
               {Subject, m_ui->Text6}, {Room, m_ui->Text7}, {Violation, m_ui->Text8}, {Remark, m_ui->Text9}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this,
            [this] { m_boxes.fill(m_ui->DataGrid1->currentRecord()); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_StruWeiG::addViolation);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_StruWeiG::deleteRow);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10260, 6840);
    m_ui->DataGrid1->showRows(allViolations());
}

Frm_StruWeiG::~Frm_StruWeiG() = default;

// The violation kind and the remark may stay empty.
QList<QWidget *> Frm_StruWeiG::requiredBoxes() const
{
    // Text8 and Text9 are left out, so an add or delete goes through with them empty.
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text6, m_ui->Text7};
}

void Frm_StruWeiG::addViolation()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("学生考试违规资料不能为空,请填写！")))
        return;
    // The column order matches grade entry, except that violation and remark take the place of
    // course kind and score.
    db::FieldValues row = m_boxes.values({Number, Name, Grade, Major});
    row.append({Term, dialect::dateValue(m_ui->DTPicker1->date())});
    row.append({ExamDate, dialect::dateValue(m_ui->DTPicker2->date())});
    row.append(m_boxes.values({Subject, Room, Violation}));
    // The remark passes through entry::storedRemark, unlike the fields appended above it.
    row.append({Remark, entry::storedRemark(m_boxes.text(Remark))});
    // The grade entry screen's test, in this screen's own words.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Grades, m_boxes.values(duplicateKey().fields), row),
                .duplicate = {QStringLiteral("该学生已经存在，请重新输入！")},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllRows(); }});
}

// Grade rows and violation rows alike.
void Frm_StruWeiG::deleteRow()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("请填写要删除成绩的资料！")))
        return;
    // Without a click, the number finds the row as typed.
    const entry::RowKey key{schema::Grades, Number, m_boxes.text(Number), m_boxes.values(duplicateKey().fields)};
    // The typed number finds the row for an unclicked delete. A successful delete reloads the
    // list.
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllRows();
}

void Frm_StruWeiG::showAllRows()
{
    // The list is reloaded through allViolations, not the grade screen's allGrades.
    m_ui->DataGrid1->showRows(allViolations());
    m_boxes.clear();
}
