#include "app/frm_auditlog.h"

#include "data/audit.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "ui/conditionquery.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "ui_frm_auditlog.h"

#include <QItemSelectionModel>

namespace {

// The first item of the table and action lists: no condition.
const QString Any = QStringLiteral("全部");

// A day typed as year-month-day ("2026-12-13", "2026/1/5", "2026.1.5"): invalid when the text
// is none, an empty day when the text is blank.
std::optional<QDate> typedDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    for (const QChar separator : {u'-', u'/', u'.'}) {
        const QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy%1M%1d").arg(separator));
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

QString chosen(const QComboBox *list)
{
    return list->currentText() == Any ? QString() : list->currentText();
}

} // namespace

Frm_AuditLog::Frm_AuditLog(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_AuditLog>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Detail->setFont(ui::songFont(10.5));
    for (QLineEdit *day : {m_ui->FromDate, m_ui->ToDate})
        day->setPlaceholderText(QStringLiteral("年-月-日"));
    QStringList tables{Any};
    for (const schema::Table &table : schema::allTables()) {
        if (table.name != schema::AuditLog)
            tables << table.name;
    }
    ui::setChoices(m_ui->TableName, tables);
    ui::setChoices(m_ui->Action, {Any, audit::Added, audit::Modified, audit::Deleted, audit::LoggedIn,
                                  audit::LoginFailed, audit::PasswordChanged, audit::BackedUp, audit::Restored,
                                  audit::OldDataImported, audit::SheetImported, audit::CopiedToServer, audit::Reprinted,
                                  audit::VoidedReceipt});
    m_ui->TableName->setCurrentIndex(0);
    m_ui->Action->setCurrentIndex(0);
    RecordGrid *grid = m_ui->DataGrid1;
    grid->setShownFields({"序号", "时间", "用户名", "身份", "电脑", "操作", "表名", "关键字", "修改前", "修改后"});
    grid->setColumnWidthsTwips({720, 2700, 1200, 900, 1200, 1200, 1100, 3000, 3000, 3000});
    grid->setRecordSource(audit::entries({}));
    grid->refreshWhenShown();
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Frm_AuditLog::showChosen);
    connect(m_ui->FindButton, &QPushButton::clicked, this, &Frm_AuditLog::find);
    connect(m_ui->CheckButton, &QPushButton::clicked, this, &Frm_AuditLog::checkTrail);
    connect(m_ui->BackButton, &QPushButton::clicked, this, &QDialog::close);
    setCancelButton(m_ui->BackButton);
    finishSetup(11400, 9090);
    m_ui->FindButton->setDefault(true);
    m_ui->FromDate->setFocus();
}

Frm_AuditLog::~Frm_AuditLog() = default;

void Frm_AuditLog::find()
{
    audit::Filter filter;
    const std::pair<QLineEdit *, QDate *> days[] = {{m_ui->FromDate, &filter.from}, {m_ui->ToDate, &filter.to}};
    for (const auto &[box, day] : days) {
        const std::optional<QDate> typed = typedDay(box->text());
        if (!typed) {
            ui::tell(QStringLiteral("%1不是有效的日期，请按“年-月-日”输入，例如 2026-12-13！").arg(box->accessibleName()),
                     QStringLiteral("信息提示"), ui::Icon::Exclamation);
            box->setFocus();
            box->selectAll();
            return;
        }
        *day = *typed;
    }
    if (filter.from.isValid() && filter.to.isValid() && filter.to < filter.from) {
        ui::tell(QStringLiteral("结束日期不能早于开始日期！"), QStringLiteral("信息提示"), ui::Icon::Exclamation);
        m_ui->ToDate->setFocus();
        m_ui->ToDate->selectAll();
        return;
    }
    filter.user = m_ui->UserName->text().trimmed();
    filter.table = chosen(m_ui->TableName);
    filter.action = chosen(m_ui->Action);
    filter.key = m_ui->KeyText->text().trimmed();
    m_ui->Detail->clear();
    m_ui->DataGrid1->showRows(audit::entries(filter));
}

void Frm_AuditLog::showChosen()
{
    const RecordGrid *grid = m_ui->DataGrid1;
    if (!grid->hasCurrentRow()) {
        m_ui->Detail->clear();
        return;
    }
    const auto text = [grid](const char *field) { return grid->currentText(QString::fromUtf8(field)); };
    // The first administrator's account was made before anyone logged in: no role to show.
    const QString role = text("身份");
    const QString who = role.isEmpty() ? text("用户名") : QStringLiteral("%1（%2）").arg(text("用户名"), role);
    QStringList lines{
        QStringLiteral("序号：%1    时间：%2").arg(text("序号"), text("时间")),
        QStringLiteral("用户名：%1    电脑：%2").arg(who, text("电脑")),
        QStringLiteral("操作：%1    表名：%2").arg(text("操作"), text("表名")),
        QStringLiteral("关键字：%1").arg(text("关键字")),
    };
    for (const char *side : {"修改前", "修改后"}) {
        if (!text(side).isEmpty())
            lines << QString() << QStringLiteral("%1：").arg(QString::fromUtf8(side)) << text(side);
    }
    m_ui->Detail->setPlainText(lines.join(QLatin1Char('\n')));
}

void Frm_AuditLog::checkTrail()
{
    try {
        const audit::Verdict verdict = audit::check();
        ui::tell(verdict.text(), QStringLiteral("校验记录"),
                 verdict.firstBroken ? ui::Icon::Exclamation : ui::Icon::None);
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}
