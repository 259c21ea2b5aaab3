/*
 * Query screen of the classes. Two condition rows, each a field, an operator and a value, are
 * joined by the and/or option into a statement built by query::build. When that statement is
 * accepted, the class modification screen opens with it and with the same admin flag.
 */
#include "classes/frm_findclass.h"

#include "ui_frm_findclass.h"
#include "classes/classtable.h"
#include "classes/frm_updateclass.h"
#include "engine/schema.h"
#include "ui/conditionquery.h"

using namespace classes;

Frm_FindClass::Frm_FindClass(qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_FindClass>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Option1->setFont(ui::songFont(10.5, true));
    m_ui->Option2->setFont(ui::songFont(10.5, true));
    // Both condition rows offer the same four fields, and equality is the only operator either row
    // allows.
    const QStringList fields{Grade, Major, Size, Counsellor};
    ui::setChoices(m_ui->Combo1, fields);
    ui::setChoices(m_ui->Combo2, {QStringLiteral("=")});
    ui::setChoices(m_ui->Combo3, fields);
    ui::setChoices(m_ui->Combo4, {QStringLiteral("=")});
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_FindClass::find);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9480, 5730);
    // Focus starts on the search button, so Enter runs the query at once.
    m_ui->Command1->setFocus();
}

Frm_FindClass::~Frm_FindClass() = default;

void Frm_FindClass::find()
{
    const query::Query query = query::build(
        schema::Classes, QStringLiteral("select * from %1 where ").arg(schema::Classes),
        ui::conditionRow(m_ui->Combo1, m_ui->Combo2, m_ui->Text1),
        ui::conditionRow(m_ui->Combo3, m_ui->Combo4, m_ui->Text2), ui::connector(m_ui->Option1, m_ui->Option2));
    const std::optional<Statement> statement = ui::acceptedQuery(query);
    if (!statement)
        return;
    handOver(ui::factory<Frm_UpdateClass>(*statement, m_AdminFlag));
}
