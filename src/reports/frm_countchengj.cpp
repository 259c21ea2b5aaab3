#include "reports/frm_countchengj.h"

#include "ui_frm_countchengj.h"
#include "engine/dialect.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece = QStringLiteral("SELECT * FROM 成绩表 ");
const QString BaseCondition = QStringLiteral("WHERE 学号=学号 AND 姓名=姓名 ");
// A score made of digits (and a decimal point) whose value is below 60: violation rows (no
// score) and text scores such as "优" are never failing.
QString failingPiece()
{
    return QStringLiteral("and ") + dialect::numberBelow(QStringLiteral("科目分数"), 60);
}
} // namespace

Frm_CountChengJ::Frm_CountChengJ(QWidget *parent)
    : reports::StatisticsScreen(reports::Dat_Main().rsDat_ChengJ, reports::Dat_ChengJ(), parent),
      m_ui(std::make_unique<Ui::Frm_CountChengJ>())
{
    m_ui->setupUi(this);
    finishStatistics(m_ui->Command1, m_ui->Command2, {m_ui->Text1, m_ui->Text2, m_ui->Text3}, 7185, 2160);
}

Frm_CountChengJ::~Frm_CountChengJ() = default;

// The ticked conditions in table order; each typed value is bound.
Statement Frm_CountChengJ::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    appendTicked(statement, m_ui->Check1, QStringLiteral("and 学号=? "), {m_ui->Text1->text()});
    appendTicked(statement, m_ui->Check2, QStringLiteral("and 姓名=? "), {m_ui->Text2->text()});
    appendTicked(statement, m_ui->Check3, QStringLiteral("and 考试科目=? "), {m_ui->Text3->text()});
    appendTicked(statement, m_ui->Check4, failingPiece());
    return statement;
}
