/*
 * Entry screen of the classes. Clicking a grid row copies it into the boxes, disables "增加" and
 * enables the delete button; changing the grade enables "增加" again. Adding and deleting both
 * require the first four boxes. Either action, when it succeeds, goes through showAllClasses,
 * which relists every class and empties the boxes.
 */
#include "classes/frm_addclass.h"

#include "ui_frm_addclass.h"
#include "classes/classtable.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "ui/rowactions.h"

using namespace classes;

Frm_AddClass::Frm_AddClass(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AddClass>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_boxes = boxes(m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text5);
    m_ui->DataGrid1->setColumnWidthsTwips(columnWidthsTwips());
    // Any change of the grade, typed or assigned, enables "增加".
    connect(m_ui->Text1, &QLineEdit::textChanged, m_ui->Command1, [this] { m_ui->Command1->setEnabled(true); });
    connect(m_ui->DataGrid1, &RecordGrid::rowClicked, this, &Frm_AddClass::copyClickedRow);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_AddClass::addClass);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Frm_AddClass::deleteClass);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9270, 6150);
    m_ui->DataGrid1->showRows(allClasses());
}

Frm_AddClass::~Frm_AddClass() = default;

QList<QWidget *> Frm_AddClass::requiredBoxes() const
{
    // The remark box (Text5) is optional; add and delete both require these four.
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4};
}

void Frm_AddClass::copyClickedRow()
{
    m_boxes.fill(m_ui->DataGrid1->currentRecord());
    // This must follow fill: filling assigns the grade, and the textChanged handler then turns
    // "增加" back on, so this line turns it off again.
    m_ui->Command1->setEnabled(false);
    m_ui->Command2->setEnabled(true);
}

void Frm_AddClass::addClass()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("班级资料不能为空,请填写完整！")))
        return;
    db::FieldValues row = m_boxes.values({Grade, Major, Size, Counsellor});
    // The remark is appended last and passes through entry::storedRemark, while the other four
    // values are taken from the boxes as they are.
    row.append({Remark, entry::storedRemark(m_boxes.text(Remark))});
    // The test trims, the stored values do not.
    ui::addRow({.append = ui::appendUnlessDuplicate(schema::Classes, m_boxes.trimmedValues(duplicateKey().fields), row),
                .duplicate = {duplicateKey().message},
                .focus = m_ui->Text1,
                .refresh = [this] { showAllClasses(); }});
}

void Frm_AddClass::deleteClass()
{
    if (!ui::requireFilled(requiredBoxes(), QStringLiteral("请填写要删除班级的资料！")))
        return;
    // Without a click, the class is found by its grade, trimmed.
    const entry::RowKey key{schema::Classes, Grade, m_boxes.text(Grade).trimmed(), m_boxes.values(duplicateKey().fields)};
    // The grid is refreshed and the boxes cleared only when the delete succeeded; otherwise the
    // boxes keep what was typed.
    if (ui::deleteChosenRow(*m_ui->DataGrid1, key))
        showAllClasses();
}

void Frm_AddClass::showAllClasses()
{
    m_ui->DataGrid1->showRows(allClasses());
    m_boxes.clear();
}
