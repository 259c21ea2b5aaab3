#include "reports/frm_countjiaof.h"

#include "ui_frm_countjiaof.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece =
    QStringLiteral("SELECT 学号,姓名,学期,本学期应交费用,实际交费,本次欠费 FROM 交费表 ");
const QString BaseCondition = QStringLiteral("WHERE 学号=学号 AND 姓名=姓名 ");
} // namespace

Frm_CountJiaoF::Frm_CountJiaoF(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_CountJiaoF>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    clearInputs();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_CountJiaoF::countAndPrint);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(7335, 2325);
}

Frm_CountJiaoF::~Frm_CountJiaoF() = default;

// The ticked conditions in table order; each typed value is bound.
// A blank follows each '?': Qt's driver would read "?and" as one parameter name.
Statement Frm_CountJiaoF::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    if (m_ui->Check1->isChecked())
        statement.append(QStringLiteral("and 学号=? "), {m_ui->Text1->text()});
    if (m_ui->Check2->isChecked())
        statement.append(QStringLiteral("and 姓名=? "), {m_ui->Text2->text()});
    if (m_ui->Check3->isChecked())
        statement.append(QStringLiteral("and 实际交费=? "), {m_ui->Text3->text()});
    if (m_ui->Check4->isChecked())
        statement.append(QStringLiteral("and 本次欠费=? "), {m_ui->Text4->text()});
    return statement;
}

void Frm_CountJiaoF::countAndPrint()
{
    if (!reports::printSelection(reports::Dat_Main().rsDat_JiaoF, selection(), reports::Dat_JiaoF(), this))
        return;
    clearInputs();
}

void Frm_CountJiaoF::clearInputs()
{
    m_ui->Text1->clear();
    m_ui->Text2->clear();
    m_ui->Text3->clear();
    m_ui->Text4->clear();
}
