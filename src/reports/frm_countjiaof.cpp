/*
 * Builds the statement for the fee-payment report from 交费表. Four ticked conditions match student
 * number, name, amount paid and amount still owing. The constructor gives the base screen the
 * payment recordset, the payment report and the four text boxes.
 */
#include "reports/frm_countjiaof.h"

#include "ui_frm_countjiaof.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
// Only these six columns reach the report, in this order.
const QString SelectPiece =
    QStringLiteral("SELECT 学号,姓名,学期,本学期应交费用,实际交费,本次欠费 FROM 交费表 ");
// This holds for each row whose 学号 and 姓名 are not NULL, so each ticked condition can start with
// "and".
const QString BaseCondition = QStringLiteral("WHERE 学号=学号 AND 姓名=姓名 ");
} // namespace

Frm_CountJiaoF::Frm_CountJiaoF(QWidget *parent)
    : reports::StatisticsScreen(reports::Dat_Main().rsDat_JiaoF, reports::Dat_JiaoF(), parent),
      m_ui(std::make_unique<Ui::Frm_CountJiaoF>())
{
    m_ui->setupUi(this);
    finishStatistics(m_ui->Command1, m_ui->Command2, {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4}, 7335, 2325);
}

Frm_CountJiaoF::~Frm_CountJiaoF() = default;

// The ticked conditions in table order; each typed value is bound.
Statement Frm_CountJiaoF::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    appendTicked(statement, m_ui->Check1, QStringLiteral("and 学号=? "), {m_ui->Text1->text()});
    appendTicked(statement, m_ui->Check2, QStringLiteral("and 姓名=? "), {m_ui->Text2->text()});
    // The amounts are bound as the typed text, so the database decides how that text compares with
    // the stored value.
    appendTicked(statement, m_ui->Check3, QStringLiteral("and 实际交费=? "), {m_ui->Text3->text()});
    appendTicked(statement, m_ui->Check4, QStringLiteral("and 本次欠费=? "), {m_ui->Text4->text()});
    return statement;
}
