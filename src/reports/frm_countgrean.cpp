/*
 * Builds the course selection from 课程表 for the course report. The course type is picked from a
 * fixed list in a combo box, and the other values are typed. The constructor fills the combo and
 * passes its line edit to the base screen alongside the two text boxes.
 */
#include "reports/frm_countgrean.h"

#include "ui_frm_countgrean.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece = QStringLiteral("SELECT * FROM 课程表 ");
// This is true for each row whose 专业 and 课程名称 are not NULL, so the pieces below can each begin
// with "and".
const QString BaseCondition = QStringLiteral("WHERE 专业=专业 AND 课程名称=课程名称 ");
} // namespace

Frm_CountGrean::Frm_CountGrean(QWidget *parent)
    : reports::StatisticsScreen(reports::Dat_Main().rsDat_Grean, reports::Dat_Grean(), parent),
      m_ui(std::make_unique<Ui::Frm_CountGrean>())
{
    m_ui->setupUi(this);
    // These three course types are the only choices offered.
    m_ui->Combo1->addItems({QStringLiteral("必修"), QStringLiteral("选修"), QStringLiteral("自开")});
    // Index -1 leaves the combo empty until the user picks a type.
    m_ui->Combo1->setCurrentIndex(-1);
    finishStatistics(m_ui->Command1, m_ui->Command2, {m_ui->Text1, m_ui->Combo1->lineEdit(), m_ui->Text3}, 7230, 2205);
}

Frm_CountGrean::~Frm_CountGrean() = default;

// The ticked conditions in table order; each typed value is bound.
Statement Frm_CountGrean::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    appendTicked(statement, m_ui->Check1, QStringLiteral("and 专业=? "), {m_ui->Text1->text()});
    // The combo's current text is what is bound, so an empty combo binds an empty string.
    appendTicked(statement, m_ui->Check2, QStringLiteral("and 课程性质=? "), {m_ui->Combo1->currentText()});
    appendTicked(statement, m_ui->Check4, QStringLiteral("and 课程名称=? "), {m_ui->Text3->text()});
    return statement;
}
