/*
 * Shows the classes chosen on the query screen and writes an administrator's changes back to one
 * of them. The grid is loaded once from the handed-over statement, and a click copies a row into
 * the boxes. Saving checks the admin flag, then the first four boxes, then writes to the chosen
 * row, and finally lists every class with the boxes emptied.
 */
#include "classes/frm_updateclass.h"

#include "ui_frm_updateclass.h"
#include "classes/classtable.h"
#include "classes/frm_findclass.h"
#include "engine/schema.h"
#include "ui/rowactions.h"

using namespace classes;

Frm_UpdateClass::Frm_UpdateClass(const Statement &QuerySql, qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_UpdateClass>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_boxes = boxes(m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text5);
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this,
            [this] { m_boxes.fill(m_ui->DataGrid1->currentRecord()); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_UpdateClass::modifyClass);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Frm_UpdateClass::back);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9360, 6270);
    // The query's rows, once, when the screen opens.
    m_ui->DataGrid1->setRecordSource(QuerySql);
    m_ui->DataGrid1->refreshWhenShown();
}

Frm_UpdateClass::~Frm_UpdateClass() = default;

void Frm_UpdateClass::modifyClass()
{
    // The right to modify is checked before the required boxes, so a user without it never sees
    // the blank-box prompt.
    if (!ui::allowedToModify(m_AdminFlag))
        return;
    // The remark (Text5) is not required here; see changes() for how an empty one is handled.
    if (!ui::requireFilled({m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4},
                           QStringLiteral("请填写要修改班级资料的内容！")))
        return;
    // Without a click, the grade finds the class as typed; it is never changed here.
    if (!ui::modifyChosenRow(*m_ui->DataGrid1, {schema::Classes, Grade, m_boxes.text(Grade)}, duplicateKey(),
                             [this](qint64 id) { return changes(id); }))
        return;
    // After a change the grid lists every class instead of the query's rows.
    m_ui->DataGrid1->showRows(allClasses());
    m_boxes.clear();
}

// Grade is missing from the list, so the grade that locates the class is never written.
db::FieldValues Frm_UpdateClass::changes(qint64 id) const
{
    // A remark left empty keeps the stored one.
    QStringList fields{Major, Size, Counsellor};
    if (!m_boxes.text(Remark).isEmpty())
        fields << Remark;
    return m_boxes.changes(fields, id);
}

void Frm_UpdateClass::back()
{
    // Back opens a new query screen with the same AdminFlag.
    handOver(ui::factory<Frm_FindClass>(m_AdminFlag));
}
