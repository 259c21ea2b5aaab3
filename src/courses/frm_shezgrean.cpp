/*
 * Entry screen of the course table. Clicking a grid row copies it into every box except the
 * semester picker, and enables delete. Adding requires all nine boxes, stores the picker's date as
 * the semester, and refuses a course whose trimmed major, grade and name already exist. Adding and
 * deleting both go through showAllCourses after success.
 */
#include "courses/frm_shezgrean.h"

#include "ui_frm_shezgrean.h"
#include "courses/coursetable.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace courses;

Frm_SheZGrean::Frm_SheZGrean(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_SheZGrean>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    // The grid gets its own 9-point Song font after the standard fonts are applied, so it is not
    // overridden.
    m_ui->DataGrid1->setFont(ui::songFont(9));
    ui::setChoices(m_ui->Combo1, courseKinds());
    ui::setChoices(m_ui->Combo2, examKinds());
    // The semester is not among the boxes: a click leaves the picker where it is.
    m_boxes = {{Major, m_ui->Text1},   {Grade, m_ui->Text2}, {Name, m_ui->Text4},
               {Textbook, m_ui->Text5}, {Teacher, m_ui->Text6}, {Hours, m_ui->Text7},
               {Room, m_ui->Text8},    {Kind, m_ui->Combo1},  {ExamKind, m_ui->Combo2}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, &Frm_SheZGrean::copyClickedRow);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_SheZGrean::addCourse);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_SheZGrean::deleteCourse);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10500, 6600);
    m_ui->DataGrid1->showRows(allCourses());
}

Frm_SheZGrean::~Frm_SheZGrean() = default;

// Every box; the date takes no part.
bool Frm_SheZGrean::requireFilled(const QString &message)
{
    // The two combo boxes appear both as required boxes and as the lists to blank on failure, so a
    // missing kind is chosen again from scratch.
    return courses::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Text4, m_ui->Text5, m_ui->Text6, m_ui->Text7,
                                   m_ui->Text8, m_ui->Combo1, m_ui->Combo2},
                                  m_ui->Combo1, m_ui->Combo2, message);
}

void Frm_SheZGrean::copyClickedRow()
{
    m_boxes.fill(m_ui->DataGrid1->currentRecord());
    // Unlike the class screen, "增加" stays enabled after a click, so a copied row can be edited and
    // added as a new course.
    m_ui->Command2->setEnabled(true);
}

void Frm_SheZGrean::addCourse()
{
    if (!requireFilled(QStringLiteral("基本课程设置资料不能为空,请填写完整！")))
        return;
    // The row is built in table order: major and grade, then the semester from the picker
    // converted by dialect::dateValue, then the remaining seven boxes.
    db::FieldValues row = m_boxes.values({Major, Grade});
    row.append({Semester, dialect::dateValue(m_ui->DTPicker1->date())});
    row.append(m_boxes.values({Name, Textbook, Teacher, Hours, Room, Kind, ExamKind}));
    // The test trims, the stored values do not.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Courses, m_boxes.trimmedValues(duplicateKey().fields), row),
                .duplicate = {duplicateKey().message},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllCourses(); }});
}

void Frm_SheZGrean::deleteCourse()
{
    if (!requireFilled(QStringLiteral("请填写要删除基本课程设置的资料！")))
        return;
    // Without a click, the major finds the course as typed; several courses of one major are
    // told apart by the click.
    const entry::RowKey key{schema::Courses, Major, m_boxes.text(Major), m_boxes.values(duplicateKey().fields)};
    // The grid is refreshed and the boxes cleared only when the delete succeeded.
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllCourses();
}

void Frm_SheZGrean::showAllCourses()
{
    m_ui->DataGrid1->showRows(allCourses());
    // The picker is not in the boxes, so clearing leaves the chosen semester in place for the next
    // entry.
    m_boxes.clear();
}
