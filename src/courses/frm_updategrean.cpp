/*
 * Shows the courses chosen on the query screen and rewrites one of them for an administrator. A
 * click copies the whole row into the boxes, semester included. Saving checks the admin flag, then
 * the nine required boxes, then writes every field except the major to the chosen row, and finally
 * lists all courses with the boxes emptied.
 */
#include "courses/frm_updategrean.h"

#include "ui_frm_updategrean.h"
#include "courses/coursetable.h"
#include "courses/frm_findgrean.h"
#include "engine/schema.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace courses;

Frm_UpdateGrean::Frm_UpdateGrean(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdateGrean>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    ui::setChoices(m_ui->Combo1, courseKinds());
    ui::setChoices(m_ui->Combo2, examKinds());
    // A click copies the whole row, its semester into the picker too.
    m_boxes = {{Major, m_ui->Text1},    {Grade, m_ui->Text2},    {Semester, m_ui->DTPicker1}, {Name, m_ui->Text4},
               {Textbook, m_ui->Text5}, {Teacher, m_ui->Text6},  {Hours, m_ui->Text7},        {Room, m_ui->Text8},
               {Kind, m_ui->Combo1},    {ExamKind, m_ui->Combo2}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this,
            [this] { m_boxes.fill(m_ui->DataGrid1->currentRecord()); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdateGrean::modifyCourse);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Frm_UpdateGrean::back);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10500, 6600);
    // The query's rows, once, when the screen opens.
    m_ui->DataGrid1->setRecordSource(QuerySql);
    m_ui->DataGrid1->refreshWhenShown();
}

Frm_UpdateGrean::~Frm_UpdateGrean() = default;

void Frm_UpdateGrean::modifyCourse()
{
    // The right to modify is checked before the required boxes, so a user without it never sees
    // the blank-box prompt.
    if (!ui::allowedToModify(m_AdminFlag))
        return;
    // These are the same nine boxes the entry screen requires; the semester picker always holds a
    // date and is not checked.
    if (!courses::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Text4, m_ui->Text5, m_ui->Text6, m_ui->Text7,
                                 m_ui->Text8, m_ui->Combo1, m_ui->Combo2},
                                m_ui->Combo1, m_ui->Combo2, QStringLiteral("请填写要修改课程资料的内容！")))
        return;
    // Without a click, the major finds the course as typed; it is never changed here.
    const auto changes = [this](qint64 id) {
        // Semester is written from the picker together with the other nine fields; Major is left
        // out and keeps its stored value.
        return m_boxes.changes({Grade, Semester, Name, Textbook, Teacher, Hours, Room, Kind, ExamKind}, id);
    };
    // The major is passed as typed, without trimming, to find the row when none was clicked.
    if (!ui::modifyChosenRow(*m_ui->DataGrid1, {schema::Courses, Major, m_boxes.text(Major)}, duplicateKey(),
                             changes))
        return;
    // After a change the grid lists every course instead of the query's rows.
    m_ui->DataGrid1->showRows(allCourses());
    m_boxes.clear();
}

void Frm_UpdateGrean::back()
{
    // Back opens a new query screen with the same AdminFlag.
    handOver(ui::factory<Frm_FindGrean>(m_AdminFlag));
}
