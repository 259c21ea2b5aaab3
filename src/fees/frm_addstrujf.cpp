#include "fees/frm_addstrujf.h"

#include "ui_frm_addstrujf.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "fees/feetable.h"
#include "fees/receiptprint.h"
#include "ui/rowactions.h"

using namespace fees;

Frm_AddStruJF::Frm_AddStruJF(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AddStruJF>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    m_boxes = boxes(m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text7, m_ui->Text8, m_ui->Text9);
    m_dates = {{Semester, m_ui->DTPicker1}, {Date, m_ui->DTPicker2}};
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, &Frm_AddStruJF::copyClickedRow);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_AddStruJF::addPayment);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_AddStruJF::deletePayment);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    connect(m_ui->cmdShouJu, &QPushButton::clicked, this, [this] { printReceipt(*m_ui->DataGrid1, this); });
    finishSetup(10260, 6600);
    m_ui->DataGrid1->showRows(allPaymentsByGrade());
}

Frm_AddStruJF::~Frm_AddStruJF() = default;

// Every text box; the pickers always hold a date.
QList<QWidget *> Frm_AddStruJF::requiredBoxes() const
{
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text7, m_ui->Text8, m_ui->Text9};
}

void Frm_AddStruJF::copyClickedRow()
{
    m_boxes.fill(m_ui->DataGrid1->currentRecord());
    m_ui->Command2->setEnabled(true);
    m_ui->cmdShouJu->setEnabled(true);
}

void Frm_AddStruJF::addPayment()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("交费资料不能为空,请填写完整！")))
        return;
    // The amounts are stored as typed; none is derived from the others.
    db::FieldValues row = m_boxes.values({Grade, Number, Name, Major});
    row.append(m_dates.values({Semester, Date}));
    row.append(m_boxes.values({Due, Paid, Owed}));
    // The test trims, the stored values do not.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Fees, m_boxes.trimmedValues(duplicateKey().fields), row),
                .duplicate = {duplicateKey().message},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllPayments(); }});
}

void Frm_AddStruJF::deletePayment()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("请填写要删除学生交费的资料！")))
        return;
    // Without a click, the grade finds the payment as typed; of several in one grade, the
    // clicked one.
    const entry::RowKey key{schema::Fees, Grade, m_boxes.text(Grade), m_boxes.values(duplicateKey().fields)};
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllPayments();
}

void Frm_AddStruJF::showAllPayments()
{
    m_ui->DataGrid1->showRows(allPaymentsByGrade());
    m_boxes.clear();
    // The click is gone with the rows it was on.
    m_ui->cmdShouJu->setEnabled(false);
}
