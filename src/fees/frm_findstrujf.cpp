/*
 * Builds a query on the fee table from up to two field conditions, joined by the chosen connector.
 * An accepted query opens the fee modification screen with the same AdminFlag, which takes this
 * screen's place.
 */
#include "fees/frm_findstrujf.h"

#include "ui_frm_findstrujf.h"
#include "engine/schema.h"
#include "fees/feetable.h"
#include "fees/frm_updatestrujf.h"
#include "ui/conditionquery.h"

using namespace fees;

Frm_FindStruJF::Frm_FindStruJF(qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_FindStruJF>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Option5->setFont(ui::songFont(10.5, true));
    m_ui->Option6->setFont(ui::songFont(10.5, true));
    // The dates and the fee due are not offered; a field typed by hand is checked when queried.
    const QStringList fields{Grade, Number, Name, Major, Paid, Owed};
    // The second and fourth lists offer only "=", so each condition from these boxes is an
    // equality test on one of the six offered fields.
    ui::setChoices(m_ui->Combo1, fields);
    ui::setChoices(m_ui->Combo2, {QStringLiteral("=")});
    ui::setChoices(m_ui->Combo3, fields);
    ui::setChoices(m_ui->Combo4, {QStringLiteral("=")});
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_FindStruJF::find);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9480, 3615);
}

Frm_FindStruJF::~Frm_FindStruJF() = default;

void Frm_FindStruJF::find()
{
    const query::Query query = query::build(
        schema::Fees, QStringLiteral("select * from %1 where ").arg(schema::Fees),
        ui::conditionRow(m_ui->Combo1, m_ui->Combo2, m_ui->Text1),
        ui::conditionRow(m_ui->Combo3, m_ui->Combo4, m_ui->Text4), ui::connector(m_ui->Option5, m_ui->Option6));
    const std::optional<Statement> statement = ui::acceptedQuery(query, QStringLiteral("请输入查询条件！"));
    // On nullopt nothing is opened and this screen stays as it is, with its boxes unchanged.
    if (!statement)
        return;
    // The statement becomes the new screen's QuerySql, so its grid shows exactly the rows this
    // query found.
    handOver(ui::factory<Frm_UpdateStruJF>(*statement, m_AdminFlag));
}
