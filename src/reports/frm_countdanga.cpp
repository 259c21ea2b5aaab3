#include "reports/frm_countdanga.h"

#include "ui_frm_countdanga.h"
#include "data/dialect.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece = QStringLiteral("SELECT * FROM 学生档案 ");
const QString BaseCondition = QStringLiteral("WHERE 学号=学号 AND 姓名=姓名 ");
} // namespace

Frm_CountDangA::Frm_CountDangA(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_CountDangA>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    clearInputs();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_CountDangA::countAndPrint);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(7095, 2145);
}

Frm_CountDangA::~Frm_CountDangA() = default;

// The ticked conditions in table order; each typed value and the picker's day are bound.
// A blank follows each '?': Qt's driver would read "?and" as one parameter name.
Statement Frm_CountDangA::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    if (m_ui->Check1->isChecked())
        statement.append(QStringLiteral("and 学号=? "), {m_ui->Text1->text()});
    if (m_ui->Check2->isChecked())
        statement.append(QStringLiteral("and 姓名=? "), {m_ui->Text2->text()});
    if (m_ui->Check3->isChecked())
        statement.append(QStringLiteral("and 专业=? "), {m_ui->Text3->text()});
    if (m_ui->Check4->isChecked())
        statement.append(QStringLiteral(" and 出生年月= ? "), {dialect::dateValue(m_ui->DTPicker1->date())});
    return statement;
}

void Frm_CountDangA::countAndPrint()
{
    if (!reports::printSelection(reports::Dat_Main().rsDat_Strudent, selection(), reports::Dat_Strudent(), this))
        return;
    clearInputs();
}

// The picker keeps its day.
void Frm_CountDangA::clearInputs()
{
    m_ui->Text1->clear();
    m_ui->Text2->clear();
    m_ui->Text3->clear();
}
