/*
 * Runs grade entry. The grid lists every grade row, and a click copies the row's fields into the
 * boxes and enables delete. Add appends a row unless the student number already has one, and
 * delete removes the typed or clicked row. The two date pickers are read separately from the box
 * map when a row is built. After any change, the grid is reloaded and the boxes are emptied.
 */
#include "grades/frm_addchengj.h"

#include "ui_frm_addchengj.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "grades/gradetable.h"
#include "ui/conditionquery.h"
#include "ui/rowactions.h"

using namespace grades;

Frm_AddChengJ::Frm_AddChengJ(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AddChengJ>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    // The course kind is picked from the fixed kinds that courseKinds gives, rather than typed.
    ui::setChoices(m_ui->Combo2, courseKinds());
    // The dates are not among the boxes: a click leaves the pickers where they are.
    m_boxes = {{Number, m_ui->Text1}, {Name, m_ui->Text2},  {Grade, m_ui->Text3},       {Major, m_ui->Text4},
               {Subject, m_ui->Text6}, {Room, m_ui->Text7}, {CourseKind, m_ui->Combo2}, {Score, m_ui->Text8}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, &Frm_AddChengJ::copyClickedRow);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_AddChengJ::addGrade);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_AddChengJ::deleteGrade);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10260, 6360);
    m_ui->DataGrid1->showRows(allGrades());
}

Frm_AddChengJ::~Frm_AddChengJ() = default;

// Every text box and the course kind; the pickers always hold a date.
QList<QWidget *> Frm_AddChengJ::requiredBoxes() const
{
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text6, m_ui->Text7, m_ui->Combo2, m_ui->Text8};
}

void Frm_AddChengJ::copyClickedRow()
{
    m_boxes.fill(m_ui->DataGrid1->currentRecord());
    m_ui->Command2->setEnabled(true);
}

void Frm_AddChengJ::addGrade()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("成绩资料不能为空,请填写！")))
        return;
    // Fields are appended in this order: the four student fields, then the term and exam date as
    // dialect date values, then subject, room, course kind and score.
    db::FieldValues row = m_boxes.values({Number, Name, Grade, Major});
    row.append({Term, dialect::dateValue(m_ui->DTPicker1->date())});
    row.append({ExamDate, dialect::dateValue(m_ui->DTPicker2->date())});
    row.append(m_boxes.values({Subject, Room, CourseKind, Score}));
    // The number as typed: one row per student.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Grades, m_boxes.values(duplicateKey().fields), row),
                .duplicate = {duplicateKey().message},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllGrades(); }});
}

void Frm_AddChengJ::deleteGrade()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("请填写要删除成绩的资料！")))
        return;
    // Without a click, the number finds the row as typed.
    const entry::RowKey key{schema::Grades, Number, m_boxes.text(Number), m_boxes.values(duplicateKey().fields)};
    // deleteChosenRow reports whether a row was removed. Only then is the list reloaded and the
    // boxes cleared, so a refused delete keeps what was typed.
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllGrades();
}

void Frm_AddChengJ::showAllGrades()
{
    m_ui->DataGrid1->showRows(allGrades());
    m_boxes.clear();
}
