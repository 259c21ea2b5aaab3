/*
 * Builds the statement that picks student archive rows for the archive report from four ticked
 * conditions: three typed values and a birth date taken from the date picker. The constructor
 * gives the base screen the archive recordset, the archive report and the three text boxes.
 */
#include "reports/frm_countdanga.h"

#include "ui_frm_countdanga.h"
#include "engine/dialect.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
// Every column of 学生档案 is selected, so the report sees the table as it stands.
const QString SelectPiece = QStringLiteral("SELECT * FROM 学生档案 ");
// This is true for each row whose 学号 and 姓名 are not NULL, so each ticked piece can open with
// "and".
const QString BaseCondition = QStringLiteral("WHERE 学号=学号 AND 姓名=姓名 ");
} // namespace

Frm_CountDangA::Frm_CountDangA(QWidget *parent)
    : reports::StatisticsScreen(reports::Dat_Main().rsDat_Strudent, reports::Dat_Strudent(), parent),
      m_ui(std::make_unique<Ui::Frm_CountDangA>())
{
    m_ui->setupUi(this);
    finishStatistics(m_ui->Command1, m_ui->Command2, {m_ui->Text1, m_ui->Text2, m_ui->Text3}, 7095, 2145);
}

Frm_CountDangA::~Frm_CountDangA() = default;

// The ticked conditions in table order; each typed value and the picker's day are bound.
Statement Frm_CountDangA::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    appendTicked(statement, m_ui->Check1, QStringLiteral("and 学号=? "), {m_ui->Text1->text()});
    appendTicked(statement, m_ui->Check2, QStringLiteral("and 姓名=? "), {m_ui->Text2->text()});
    appendTicked(statement, m_ui->Check3, QStringLiteral("and 专业=? "), {m_ui->Text3->text()});
    // The picker's day is converted by the dialect before it is bound, so the comparison follows
    // the database's date form rather than the text in the picker.
    appendTicked(statement, m_ui->Check4, QStringLiteral(" and 出生年月= ? "), {dialect::dateValue(m_ui->DTPicker1->date())});
    return statement;
}
