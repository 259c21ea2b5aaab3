/*
 * Describes the grade query once in a shared TwoModeQuery and binds this screen's boxes to it.
 * find asks the query layer for a statement from those boxes. If one comes back, it opens the
 * grade modification screen with that statement and this screen's AdminFlag.
 */
#include "grades/frm_findchengj.h"

#include "ui_frm_findchengj.h"
#include "engine/schema.h"
#include "grades/frm_updatechengj.h"
#include "grades/gradetable.h"

using namespace grades;

namespace {

const ui::TwoModeQuery &gradeQuery()
{
    // The function-local static is built on the first call and then shared by the constructor and
    // find, so both use the same fields, operators and date fields.
    static const ui::TwoModeQuery query{
        schema::Grades,
        {Number, Name, Grade, Major, Subject, Room, CourseKind, Score},
        {QStringLiteral("=")}, // a typed "like" gives no condition on this screen
        QStringLiteral("select * from %1 where ").arg(schema::Grades),
        QStringLiteral("select * from %1 where ").arg(schema::Grades),
        {Term, ExamDate},
        1999,
        2010,
    };
    return query;
}

} // namespace

Frm_FindChengJ::Frm_FindChengJ(qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_FindChengJ>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_boxes = {m_ui->Option3, m_ui->Option4, m_ui->Combo1, m_ui->Combo2, m_ui->Text1, m_ui->Combo3, m_ui->Combo4,
               m_ui->Text2,   m_ui->Option1, m_ui->Option2,
               {m_ui->Combo5, m_ui->Combo6, m_ui->Combo7, m_ui->Combo8, m_ui->Combo9, m_ui->Combo10, m_ui->Combo11}};
    // The boxes are set up from the same description that find later reads them against.
    ui::setUpQueryBoxes(m_boxes, gradeQuery());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_FindChengJ::find);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9870, 5595);
}

Frm_FindChengJ::~Frm_FindChengJ() = default;

void Frm_FindChengJ::find()
{
    const std::optional<Statement> statement = ui::acceptedQuery(m_boxes, gradeQuery());
    if (!statement)
        return;
    handOver(ui::factory<Frm_UpdateChengJ>(*statement, m_AdminFlag));
}
