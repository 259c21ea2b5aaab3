/*
 * Query screen of the course table. One static description holds the table, the condition fields,
 * the operators, the two select prefixes, the semester range field and two year bounds.
 * setUpQueryBoxes fills the widgets from that description, and acceptedQuery later reads the same
 * widgets back into a statement. An accepted statement opens the course modification screen with
 * the admin flag.
 */
#include "courses/frm_findgrean.h"

#include "ui_frm_findgrean.h"
#include "courses/coursetable.h"
#include "courses/frm_updategrean.h"
#include "engine/schema.h"

using namespace courses;

namespace {

const ui::TwoModeQuery &courseQuery()
{
    // The range lists its columns; `id` leads so that the modification screen's grid can
    // tell which row was clicked (the grid hides it).
    static const ui::TwoModeQuery query{
        schema::Courses,
        {Major, Grade, Name, Textbook, Teacher, Kind, ExamKind},
        query::EqualsAndLike,
        QStringLiteral("select * from %1 where ").arg(schema::Courses),
        QStringLiteral("select id,专业,年级,学期,课程名称,教材,任课老师,课时,上课地点,课程性质,考试性质 from %1 where ")
            .arg(schema::Courses),
        {Semester},
        1999,
        2010,
    };
    return query;
}

} // namespace

Frm_FindGrean::Frm_FindGrean(qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_FindGrean>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    // The widgets are given by position, so this order must follow the order TwoModeQueryBoxes
    // expects; the seven combos in the inner braces are Combo5 to Combo11.
    m_boxes = {m_ui->Option3, m_ui->Option4, m_ui->Combo1, m_ui->Combo2, m_ui->Text1, m_ui->Combo3, m_ui->Combo4,
               m_ui->Text2,   m_ui->Option1, m_ui->Option2,
               {m_ui->Combo5, m_ui->Combo6, m_ui->Combo7, m_ui->Combo8, m_ui->Combo9, m_ui->Combo10, m_ui->Combo11}};
    ui::setUpQueryBoxes(m_boxes, courseQuery());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_FindGrean::find);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9870, 5595);
}

Frm_FindGrean::~Frm_FindGrean() = default;

void Frm_FindGrean::find()
{
    const std::optional<Statement> statement = ui::acceptedQuery(m_boxes, courseQuery());
    // When no statement is accepted, nothing is handed over and the query screen stays open.
    if (!statement)
        return;
    handOver(ui::factory<Frm_UpdateGrean>(*statement, m_AdminFlag));
}
