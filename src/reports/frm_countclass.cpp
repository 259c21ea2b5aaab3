#include "reports/frm_countclass.h"

#include "ui_frm_countclass.h"
#include "reports/dat_main.h"
#include "reports/printedreports.h"
#include "reports/statistics.h"

namespace {
const QString SelectPiece = QStringLiteral("SELECT 年级,专业,人数,辅导员,备注 FROM 班级表 ");
const QString BaseCondition = QStringLiteral("WHERE 年级=年级 AND 专业=专业 ");
} // namespace

Frm_CountClass::Frm_CountClass(QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_CountClass>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    clearInputs();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_CountClass::countAndPrint);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(7005, 2115);
}

Frm_CountClass::~Frm_CountClass() = default;

// The ticked conditions in table order; each typed value is bound.
// A blank follows each '?': Qt's driver would read "?and" as one parameter name.
Statement Frm_CountClass::selection() const
{
    Statement statement(SelectPiece + BaseCondition);
    if (m_ui->Check1->isChecked())
        statement.append(QStringLiteral("and 年级=? "), {m_ui->Text1->text()});
    if (m_ui->Check2->isChecked())
        statement.append(QStringLiteral("and 专业=? "), {m_ui->Text2->text()});
    if (m_ui->Check3->isChecked())
        statement.append(QStringLiteral("and 人数=? "), {m_ui->Text3->text()});
    if (m_ui->Check4->isChecked())
        statement.append(QStringLiteral("and 辅导员=? "), {m_ui->Text4->text()});
    return statement;
}

void Frm_CountClass::countAndPrint()
{
    if (!reports::printSelection(reports::Dat_Main().rsDat_Class, selection(), reports::Dat_Class(), this))
        return;
    clearInputs();
}

void Frm_CountClass::clearInputs()
{
    m_ui->Text1->clear();
    m_ui->Text2->clear();
    m_ui->Text3->clear();
    m_ui->Text4->clear();
}
