/*
 * A screen that lists the rows of the statement it is handed and rewrites the grade fields of one
 * row. Clicking a row copies that record into the boxes. Pressing the modify button checks
 * permission and that the boxes are filled, then hands the chosen row, keyed by the student number
 * typed, to the shared row update. After a successful change the grid reloads the full grade list
 * and the boxes are emptied. The back button hands over to the grade query screen with the same
 * admin flag.
 */
#include "grades/frm_updatechengj.h"

#include "ui_frm_updatechengj.h"
#include "engine/schema.h"
#include "grades/frm_findchengj.h"
#include "grades/gradetable.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace grades;

Frm_UpdateChengJ::Frm_UpdateChengJ(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdateChengJ>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    ui::setChoices(m_ui->Combo2, courseKinds());
    // DTPicker2 holds the term and DTPicker1 the exam date.
    m_boxes = {{Number, m_ui->Text1},   {Name, m_ui->Text2},      {Grade, m_ui->Text3},
               {Major, m_ui->Text4},    {Term, m_ui->DTPicker2},  {ExamDate, m_ui->DTPicker1},
               {Subject, m_ui->Text6},  {Room, m_ui->Text7},      {CourseKind, m_ui->Combo2},
               {Score, m_ui->Text8}};
    // The query selects every field; the grid shows the grade columns only.
    m_ui->DataGrid1->setShownFields(gradeColumns());
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    // The boxes take the clicked record, so a later modify starts from that row's values.
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this,
            [this] { m_boxes.fill(m_ui->DataGrid1->currentRecord()); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdateChengJ::modifyGrade);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Frm_UpdateChengJ::back);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10260, 6360);
    // The query's rows, once, when the screen opens.
    m_ui->DataGrid1->setRecordSource(QuerySql);
    m_ui->DataGrid1->refreshWhenShown();
}

Frm_UpdateChengJ::~Frm_UpdateChengJ() = default;

void Frm_UpdateChengJ::modifyGrade()
{
    if (!ui::allowedToModify(m_AdminFlag))
        return;
    // The term and exam date pickers are not in this list, so only the text boxes and the course
    // kind are checked for content.
    if (!ui::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text6, m_ui->Text7,
                            m_ui->Combo2, m_ui->Text8},
                           QStringLiteral("请填写完整要修改成绩资料的内容！")))
        return;
    // Without a click, the number finds the row as typed; it is never changed here.
    const auto changes = [this](qint64 id) {
        return m_boxes.changes({Name, Grade, Major, Term, ExamDate, Subject, Room, CourseKind, Score}, id);
    };
    // The key is the Grades table, the number field and the number as typed. The duplicate rule is
    // the one the grade screens share. Returning false keeps the boxes and the grid as they are,
    // so the user can correct and retry.
    if (!ui::modifyChosenRow(*m_ui->DataGrid1, {schema::Grades, Number, m_boxes.text(Number)}, duplicateKey(),
                             changes))
        return;
    // The grid now shows allGrades, every row of the table, instead of the query the screen opened
    // with.
    m_ui->DataGrid1->showRows(allGrades());
    m_boxes.clear();
}

void Frm_UpdateChengJ::back()
{
    // The new query screen receives the same admin flag this one was given.
    handOver(ui::factory<Frm_FindChengJ>(m_AdminFlag));
}
