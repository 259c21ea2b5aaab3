/*
 * Query screen for student archives. archiveQuery describes the search: the table, the fields
 * offered, equals-or-like matching, the statement prefixes, and the two date fields with a pair of
 * year bounds. The constructor wires the screen's boxes to that description. find turns the boxes
 * into a statement; when one is accepted, it hands over to the modification screen with that
 * statement and the AdminFlag given at construction.
 */
#include "archive/frm_finddanga.h"

#include "ui_frm_finddanga.h"
#include "archive/archivetable.h"
#include "archive/frm_updatedanga.h"
#include "engine/schema.h"

using namespace archive;

namespace {

const ui::TwoModeQuery &archiveQuery()
{
    // Built once and shared by every opening of the screen, used alike by the constructor's box
    // setup and by find.
    static const ui::TwoModeQuery query{
        schema::Archive,
        {Number, Name, Grade, Major, Sex, Nation, Origin, Politics, Postcode, Phone},
        query::EqualsAndLike,
        QStringLiteral("select * from %1 where ").arg(schema::Archive),
        QStringLiteral("select * from %1 where ").arg(schema::Archive),
        {Birth, Enrolled},
        1978,
        2010,
    };
    return query;
}

} // namespace

Frm_FindDangA::Frm_FindDangA(qint16 AdminFlag, QWidget *parent)
    : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_FindDangA>()), m_AdminFlag(AdminFlag)
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Option2->setFont(ui::songFont(10.5, true));
    m_ui->Option3->setFont(ui::songFont(10.5, true));
    m_boxes = {m_ui->Option1, m_ui->Option4, m_ui->Combo1, m_ui->Combo2, m_ui->Text1, m_ui->Combo3, m_ui->Combo4,
               m_ui->Text2,   m_ui->Option2, m_ui->Option3,
               {m_ui->Combo5, m_ui->Combo6, m_ui->Combo7, m_ui->Combo8, m_ui->Combo9, m_ui->Combo10, m_ui->Combo11}};
    ui::setUpQueryBoxes(m_boxes, archiveQuery());
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_FindDangA::find);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(9870, 5595);
    m_ui->Command1->setFocus();
}

Frm_FindDangA::~Frm_FindDangA() = default;

void Frm_FindDangA::find()
{
    const std::optional<Statement> statement = ui::acceptedQuery(m_boxes, archiveQuery());
    if (!statement)
        return;
    // The modification screen gets the same AdminFlag this screen was given, so the login's role
    // carries over.
    handOver(ui::factory<Frm_UpdateDangA>(*statement, m_AdminFlag));
}
