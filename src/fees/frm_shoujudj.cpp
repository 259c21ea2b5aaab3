/*
 * Shows the receipt register, filtered by year and state, and reprints the receipt chosen in its
 * grid. The constructor builds the year list, with 全部 first and then the register's years, starts
 * both lists on 全部 and the grid on the unfiltered rows. find maps 全部 to no condition, passing year
 * 0 or an empty state. reprintChosen reads the clicked row's 收据编号 and hands the reprinted receipt
 * to the fee receipt preview.
 */
#include "fees/frm_shoujudj.h"

#include "ui_frm_shoujudj.h"
#include "engine/dberror.h"
#include "records/receipts.h"
#include "fees/receiptprint.h"
#include "ui/conditionquery.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"

namespace {

// The first item of both lists: no condition.
const QString Any = QStringLiteral("全部");

} // namespace

Frm_ShouJuDJ::Frm_ShouJuDJ(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_ShouJuDJ>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    QStringList years{Any};
    try {
        for (const int year : receipts::registerYears())
            years << QString::number(year);
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
    ui::setChoices(m_ui->Combo1, years);
    ui::setChoices(m_ui->Combo2, {Any, receipts::Valid, receipts::Voided});
    m_ui->Combo1->setCurrentIndex(0);
    m_ui->Combo2->setCurrentIndex(0);
    RecordGrid *grid = m_ui->DataGrid1;
    grid->setShownFields({"收据编号", "状态", "年级", "学号", "姓名", "实际交费", "打印人", "打印时间", "作废人",
                          "作废时间", "作废原因", "交费记录"});
    grid->setColumnWidthsTwips({1500, 700, 900, 1200, 1000, 1200, 1000, 2500, 1000, 2500, 1500, 1000});
    // Year 0 and an empty state are the same "no condition" values that find passes for 全部.
    grid->setRecordSource(receipts::registerRows(0, {}));
    grid->refreshWhenShown();
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_ShouJuDJ::find);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_ShouJuDJ::reprintChosen);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    setCancelButton(m_ui->Command3);
    finishSetup(11400, 7200);
    m_ui->Command1->setDefault(true);
}

Frm_ShouJuDJ::~Frm_ShouJuDJ() = default;

void Frm_ShouJuDJ::find()
{
    const QString year = m_ui->Combo1->currentText();
    const QString status = m_ui->Combo2->currentText();
    // For example, 2015 with 全部 reads the rows of 2015 in every state, and 全部 with a state reads
    // that state in every year.
    m_ui->DataGrid1->showRows(receipts::registerRows(year == Any ? 0 : year.toInt(), status == Any ? QString() : status));
}

void Frm_ShouJuDJ::reprintChosen()
{
    const RecordGrid *grid = m_ui->DataGrid1;
    if (!grid->clickedId()) {
        ui::tell(QStringLiteral("请先在表格中选择要补打的收据！"));
        return;
    }
    std::optional<receipts::Receipt> receipt;
    try {
        receipt = receipts::reprint(grid->clickedRecord().value(QStringLiteral("收据编号")).toString(),
                                    QDateTime::currentDateTime());
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    if (!receipt) {
        ui::tell(QStringLiteral("没有找到要补打的收据！"));
        return;
    }
    // The reprint goes through the same preview as a first printing.
    fees::showReceipt(*receipt, this);
}
