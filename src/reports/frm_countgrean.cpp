#include "reports/frm_countgrean.h"

#include "ui_frm_countgrean.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece = QStringLiteral("SELECT * FROM 课程表 ");
const QString BaseCondition = QStringLiteral("WHERE 专业=专业 AND 课程名称=课程名称 ");
} // namespace

Frm_CountGrean::Frm_CountGrean(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_CountGrean>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    clearInputs();
    m_ui->Combo1->addItems({QStringLiteral("必修"), QStringLiteral("选修"), QStringLiteral("自开")});
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QString());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_CountGrean::countAndPrint);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(7230, 2205);
}

Frm_CountGrean::~Frm_CountGrean() = default;

// The ticked conditions in table order; each typed value is bound.
// A blank follows each '?': Qt's driver would read "?and" as one parameter name.
Statement Frm_CountGrean::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    if (m_ui->Check1->isChecked())
        statement.append(QStringLiteral("and 专业=? "), {m_ui->Text1->text()});
    if (m_ui->Check2->isChecked())
        statement.append(QStringLiteral("and 课程性质=? "), {m_ui->Combo1->currentText()});
    if (m_ui->Check4->isChecked())
        statement.append(QStringLiteral("and 课程名称=? "), {m_ui->Text3->text()});
    return statement;
}

void Frm_CountGrean::countAndPrint()
{
    if (!reports::printSelection(reports::Dat_Main().rsDat_Grean, selection(), reports::Dat_Grean(), this))
        return;
    clearInputs();
}

void Frm_CountGrean::clearInputs()
{
    m_ui->Text1->clear();
    m_ui->Combo1->setEditText(QString());
    m_ui->Text3->clear();
}
