#include "fees/frm_updatestrujf.h"

#include "ui_frm_updatestrujf.h"
#include "engine/schema.h"
#include "fees/feetable.h"
#include "fees/frm_findstrujf.h"
#include "fees/receiptprint.h"
#include "ui/rowactions.h"

using namespace fees;

Frm_UpdateStruJF::Frm_UpdateStruJF(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdateStruJF>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->DataGrid1->setFont(ui::songFont(9));
    // A click copies the whole row, its dates into the pickers too.
    m_boxes = boxes(m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text7, m_ui->Text8, m_ui->Text9);
    m_boxes.add(Semester, m_ui->DTPicker1);
    m_boxes.add(Date, m_ui->DTPicker2);
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, [this] {
        m_boxes.fill(m_ui->DataGrid1->currentRecord());
        // Receipts are given by those who may enter payments.
        m_ui->cmdShouJu->setEnabled(m_AdminFlag == 1);
    });
    connect(m_ui->cmdShouJu, &QPushButton::clicked, this, [this] { printReceipt(*m_ui->DataGrid1, this); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdateStruJF::modifyPayment);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Frm_UpdateStruJF::back);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(10260, 6600);
    // The query's rows, once, when the screen opens.
    m_ui->DataGrid1->setRecordSource(QuerySql);
    m_ui->DataGrid1->refreshWhenShown();
}

Frm_UpdateStruJF::~Frm_UpdateStruJF() = default;

void Frm_UpdateStruJF::modifyPayment()
{
    if (!ui::allowedToModify(m_AdminFlag))
        return;
    if (!ui::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text7, m_ui->Text8, m_ui->Text9},
                           QStringLiteral("请填写要修改学生档案资料的内容！")))
        return;
    // Without a click, the grade finds the payment as typed; it is never changed here.
    if (!ui::modifyChosenRow(*m_ui->DataGrid1, {schema::Fees, Grade, m_boxes.text(Grade)}, duplicateKey(),
                             [this](qint64 id) { return changes(id); }))
        return;
    m_ui->DataGrid1->showRows(allPayments());
    m_boxes.clear();
    // The click is gone with the rows it was on.
    m_ui->cmdShouJu->setEnabled(false);
}

// Every field but the grade, texts as typed; of the clicked payment only those changed.
db::FieldValues Frm_UpdateStruJF::changes(qint64 id) const
{
    return m_boxes.changes({Number, Name, Major, Semester, Date, Due, Paid, Owed}, id);
}

void Frm_UpdateStruJF::back()
{
    handOver(ui::factory<Frm_FindStruJF>(m_AdminFlag));
}
