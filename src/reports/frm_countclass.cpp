/*
 * Builds the statement that picks rows of 班级表 for the class report from the ticked check boxes and
 * their text boxes. The constructor hands the screen's base the class recordset, the class report
 * and the four text boxes, and the base calls selection() through its override.
 */
#include "reports/frm_countclass.h"

#include "ui_frm_countclass.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
// Only these five columns reach the report, in this order.
const QString SelectPiece = QStringLiteral("SELECT 年级,专业,人数,辅导员,备注 FROM 班级表 ");
// This holds for each row whose 年级 and 专业 are not NULL, so every ticked piece can start with
// "and".
const QString BaseCondition = QStringLiteral("WHERE 年级=年级 AND 专业=专业 ");
} // namespace

Frm_CountClass::Frm_CountClass(QWidget *parent)
    : reports::StatisticsScreen(reports::Dat_Main().rsDat_Class, reports::Dat_Class(), parent),
      m_ui(std::make_unique<Ui::Frm_CountClass>())
{
    m_ui->setupUi(this);
    finishStatistics(m_ui->Command1, m_ui->Command2, {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4}, 7005, 2115);
}

Frm_CountClass::~Frm_CountClass() = default;

// The ticked conditions in table order; each typed value is bound.
Statement Frm_CountClass::selection() const
{
    // Each piece ends in a space, so the pieces that follow join cleanly.
    Statement statement(SelectPiece + BaseCondition);
    appendTicked(statement, m_ui->Check1, QStringLiteral("and 年级=? "), {m_ui->Text1->text()});
    appendTicked(statement, m_ui->Check2, QStringLiteral("and 专业=? "), {m_ui->Text2->text()});
    appendTicked(statement, m_ui->Check3, QStringLiteral("and 人数=? "), {m_ui->Text3->text()});
    appendTicked(statement, m_ui->Check4, QStringLiteral("and 辅导员=? "), {m_ui->Text4->text()});
    return statement;
}
