/*
 * The audit-trail window: it filters and lists trail entries, shows the chosen entry in full,
 * checks the hash chain, compares it with a slip and with this PC's witness, and prints or saves a
 * new slip. find builds an audit::Filter from the boxes and reloads the grid, while showChosen
 * follows the grid's current row. checkTrail and compareSlip both end in runCheck, which walks the
 * chain through walkChain under a progress window and afterwards may advance, restart or accept
 * the witness. printSlip and saveSlip take their figures from slipContent, which walks the chain
 * too and refuses a broken or empty trail.
 */
#include "app/frm_auditlog.h"

#include "records/audit.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/files.h"
#include "records/login.h"
#include "engine/schema.h"
#include "records/witness.h"
#include "reports/reportpreview.h"
#include "reports/trailslip.h"
#include "ui/conditionquery.h"
#include "ui/filechooser.h"
#include "ui/progresswindow.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "ui_frm_auditlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The first item of the table and action lists: no condition.
const QString Any = QStringLiteral("全部");

// A day typed as year-month-day ("2026-12-13", "2026/1/5", "2026.1.5"): invalid when the text
// is none, an empty day when the text is blank.
std::optional<QDate> typedDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A blank box gives an engaged but invalid QDate, which leaves that end of the date range
    // open.
    if (trimmed.isEmpty())
        return QDate();
    // Each separator is tried in turn; one-letter M and d take one or two digits, so "2026-1-5"
    // and "2026-12-13" both read, while mixed separators such as "2026-1/5" match none.
    for (const QChar separator : {u'-', u'/', u'.'}) {
        const QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy%1M%1d").arg(separator));
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

QString chosen(const QComboBox *list)
{
    // The "全部" item gives an empty string, which the filter takes as no condition.
    return list->currentText() == Any ? QString() : list->currentText();
}

const QString CheckTitle = QStringLiteral("校验记录");
const QString SlipTitle = QStringLiteral("记录确认单");
const QString SlipFilter = QStringLiteral("记录确认单 (*.txt);;所有文件 (*)");

// A slip's figures: the "序号：" and "校验值：" lines of a saved slip, or the number and the hash
// typed one after the other (the hash's groups may be parted by blanks).
std::optional<audit::Mark> slipFigures(const QString &text)
{
    // The colon may be full-width or ASCII; the hash may run on over blanks between its groups.
    static const QRegularExpression numberLine(QStringLiteral("序号[：:]\\s*(\\d+)"));
    static const QRegularExpression hashLine(QStringLiteral("校验值[：:]([0-9a-fA-F ]+)"));
    QString number;
    QString hash;
    const QRegularExpressionMatch numbered = numberLine.match(text);
    const QRegularExpressionMatch hashed = hashLine.match(text);
    // The labelled lines are used only when both are found; otherwise the whole text is read as a
    // number followed by the hash in pieces.
    if (numbered.hasMatch() && hashed.hasMatch()) {
        number = numbered.captured(1);
        hash = hashed.captured(1);
    } else {
        // For example "1234 3fa2 9b0c" gives the number "1234" and the hash "3fa29b0c".
        QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return std::nullopt;
        number = parts.takeFirst();
        hash = parts.join(QString());
    }
    bool isNumber = false;
    const qint64 value = number.toLongLong(&isNumber);
    // Blanks captured between the groups of a labelled hash are removed here.
    hash.remove(QLatin1Char(' '));
    // A number that does not parse, or is zero or negative, or an empty hash gives nullopt.
    if (!isNumber || value <= 0 || hash.isEmpty())
        return std::nullopt;
    // The hash is lower-cased, so a slip typed in capitals gives the same Mark as one typed in
    // small letters.
    return audit::Mark{value, hash.toLower()};
}

// What the chain says of a slip: whether the trail still ends in its entry or goes on from it.
// False in `matches` when it does not.
QString slipText(const audit::Mark &slip, const audit::Verdict &verdict, bool *matches)
{
    *matches = false;
    const QString noEntry = QStringLiteral("确认单上的序号和校验值与任何一条操作记录都不符：");
    // The hashes are looked up by the slip's number, the one number runCheck asked the chain walk
    // for.
    if (verdict.hashes.contains(slip.number)) {
        if (verdict.hashes.value(slip.number) != slip.hash)
            return noEntry + QStringLiteral("第 %1 号记录的校验值与确认单上的不同（确认单输入有误，或第 %1 号及以前的记录已被改写）。")
                                 .arg(slip.number);
        *matches = true;
        // The trail still ends at the slip's entry when its last number equals the slip's number.
        if (verdict.last && verdict.last->number == slip.number)
            return QStringLiteral("与记录确认单相符：操作记录仍以确认单上的第 %1 号结束。").arg(slip.number);
        // Otherwise the trail has grown since the slip: a slip for 1234 with a last entry of 1240
        // reports 6 later entries.
        return QStringLiteral("与记录确认单相符：操作记录从确认单上的第 %1 号继续，之后又有 %2 条记录（到第 %3 号）。")
            .arg(slip.number)
            .arg(verdict.last->number - slip.number)
            .arg(verdict.last->number);
    }
    // A number at or after the first broken entry cannot be checked, since that part of the chain
    // cannot be trusted.
    if (verdict.firstBroken && slip.number >= *verdict.firstBroken)
        return QStringLiteral("无法与记录确认单核对：确认单上的第 %1 号在不可信的记录中。").arg(slip.number);
    // No last entry at all means the trail is empty.
    if (!verdict.last)
        return noEntry + QStringLiteral("操作记录中一条记录也没有（全部记录已被删除）。");
    // Left over: the trail ends before the slip's number, or the slip was typed wrongly.
    return noEntry + QStringLiteral("操作记录中没有第 %1 号，最后一条是第 %2 号（第 %2 号以后的记录已被删除，或确认单输入有误）。")
                         .arg(slip.number)
                         .arg(verdict.last->number);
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
        // The audit table is left out of the table choices.
        if (table.name != schema::AuditLog)
            tables << table.name;
    }
    ui::setChoices(m_ui->TableName, tables);
    // The action list offers every audit action, with "全部" first as the default.
    ui::setChoices(m_ui->Action, {Any, audit::Added, audit::Modified, audit::Deleted, audit::LoggedIn,
                                  audit::LoginFailed, audit::PasswordChanged, audit::PasswordRehashed, audit::BackedUp,
                                  audit::Restored, audit::OldDataImported, audit::SheetImported, audit::CopiedToServer,
                                  audit::TrailAccepted, audit::Reprinted, audit::VoidedReceipt});
    m_ui->TableName->setCurrentIndex(0);
    m_ui->Action->setCurrentIndex(0);
    RecordGrid *grid = m_ui->DataGrid1;
    grid->setShownFields({"序号", "时间", "用户名", "身份", "电脑", "操作", "表名", "关键字", "修改前", "修改后"});
    // Widths in twips, one per shown field and in the same order.
    grid->setColumnWidthsTwips({720, 2700, 1200, 900, 1200, 1200, 1100, 3000, 3000, 3000});
    // Starts with an empty filter, the same one find builds when every box is blank.
    grid->setRecordSource(audit::entries({}));
    grid->refreshWhenShown();
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Frm_AuditLog::showChosen);
    connect(m_ui->FindButton, &QPushButton::clicked, this, &Frm_AuditLog::find);
    connect(m_ui->CheckButton, &QPushButton::clicked, this, &Frm_AuditLog::checkTrail);
    connect(m_ui->CompareSlipButton, &QPushButton::clicked, this, &Frm_AuditLog::compareSlip);
    connect(m_ui->PrintSlipButton, &QPushButton::clicked, this, &Frm_AuditLog::printSlip);
    connect(m_ui->SaveSlipButton, &QPushButton::clicked, this, &Frm_AuditLog::saveSlip);
    connect(m_ui->BackButton, &QPushButton::clicked, this, &QDialog::close);
    setCancelButton(m_ui->BackButton);
    finishSetup(11400, 9090);
    // The default button, so Enter in any box runs the search.
    m_ui->FindButton->setDefault(true);
    m_ui->FromDate->setFocus();
}

Frm_AuditLog::~Frm_AuditLog() = default;

void Frm_AuditLog::find()
{
    audit::Filter filter;
    // Pairs each date box with the filter field it fills, so one loop checks both; the first
    // invalid box stops the search and gets the focus.
    const std::pair<QLineEdit *, QDate *> days[] = {{m_ui->FromDate, &filter.from}, {m_ui->ToDate, &filter.to}};
    for (const auto &[box, day] : days) {
        const std::optional<QDate> typed = typedDay(box->text());
        if (!typed) {
            // The box's accessible name says which date is wrong.
            ui::tell(QStringLiteral("%1不是有效的日期，请按“年-月-日”输入，例如 2026-12-13！").arg(box->accessibleName()),
                     QStringLiteral("信息提示"), ui::Icon::Exclamation);
            box->setFocus();
            box->selectAll();
            return;
        }
        *day = *typed;
    }
    // The order is checked only when both dates are given; the same day for both is allowed.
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
    // The detail is cleared because the rows, and with them the current row, are about to change.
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
    // Reads the named field of the grid's current row.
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
    // The before and after texts are shown only when not empty, each after a blank line and its
    // label.
    for (const char *side : {"修改前", "修改后"}) {
        if (!text(side).isEmpty())
            lines << QString() << QStringLiteral("%1：").arg(QString::fromUtf8(side)) << text(side);
    }
    m_ui->Detail->setPlainText(lines.join(QLatin1Char('\n')));
}

void Frm_AuditLog::checkTrail()
{
    runCheck(std::nullopt);
}

void Frm_AuditLog::compareSlip()
{
    const std::optional<QString> typed =
        ui::askLine(QStringLiteral("请输入记录确认单上的序号和校验值（例如：1234 3fa2…），\n"
                                   "或者不输入，按“确定”后选择保存的确认单文件："),
                    CheckTitle);
    // A cancelled question ends the comparison; an empty answer goes on to choose a file.
    if (!typed)
        return;
    QString text = *typed;
    if (text.trimmed().isEmpty()) {
        const QString path = ui::fileChooser().openFile(this, SlipTitle, SlipFilter);
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ui::tell(QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(path), files::failureOf(file)), CheckTitle,
                     ui::Icon::Critical);
            return;
        }
        // A slip is a few lines; more is not a slip.
        text = QString::fromUtf8(file.read(64 * 1024));
    }
    const std::optional<audit::Mark> slip = slipFigures(text);
    if (!slip) {
        ui::tell(QStringLiteral("没有读到确认单上的序号和校验值。请按“序号 校验值”输入，例如：1234 3fa2…，"
                                "或选择保存的确认单文件。"),
                 CheckTitle, ui::Icon::Exclamation);
        return;
    }
    runCheck(slip);
}

std::optional<audit::Verdict> Frm_AuditLog::walkChain(const QList<qint64> &wanted)
{
    // The progress window starts with no total, because the total is known only when the walk
    // first reports.
    ui::ProgressWindow progress(this, CheckTitle, 0, ui::ProgressFromRows, QStringLiteral("CheckProgress"));
    bool started = false;
    const audit::Verdict verdict = audit::check(db::connection(), wanted, [&](qint64 done, qint64 total) {
        // std::exchange yields the old value, so the restart with the real total happens on the
        // first report only.
        if (!std::exchange(started, true))
            progress.restart(total, ui::ProgressFromRows);
        // The value from advance goes back to audit::check; a walk cancelled there comes back as
        // nullopt, and callers stop without a message.
        return progress.advance(QStringLiteral("正在校验操作记录：%1 / %2 条").arg(done).arg(total), done);
    });
    if (verdict.cancelled)
        return std::nullopt;
    return verdict;
}

void Frm_AuditLog::runCheck(const std::optional<audit::Mark> &slip)
{
    try {
        // With a slip, its number is the only one whose hash is wanted; without one, none is.
        const std::optional<audit::Verdict> verdict = walkChain(slip ? QList<qint64>{slip->number} : QList<qint64>{});
        if (!verdict)
            return;
        const witness::Finding finding = witness::compare();
        // Without a slip this stays true, so only the chain and the witness decide.
        bool slipMatches = true;
        const QString slipSays = slip ? slipText(*slip, *verdict, &slipMatches) : QString();
        const bool chainIntact = !verdict->firstBroken;
        QStringList told;
        // When the chain is whole but the witness or the slip disagrees, the first line says the
        // entries connect and goes on with "but", in place of the verdict's own text.
        if (chainIntact && (finding.mismatch() || !slipMatches))
            told << QStringLiteral("%1 条操作记录前后相接，但是：").arg(verdict->entries);
        else
            told << verdict->text();
        told << finding.text();
        if (slip)
            told << slipSays;
        // The plain icon is used only when the chain, the witness and the slip all agree.
        const bool trusted = chainIntact && !finding.mismatch() && slipMatches;
        ui::tell(told.join(QStringLiteral("\n\n")), CheckTitle, trusted ? ui::Icon::None : ui::Icon::Exclamation);
        // The witness moves on over what was just walked, never past what does not match.
        if (!chainIntact)
            return;
        // A holding witness moves on; a finding without a mismatch, such as no witness yet, starts
        // one; a mismatch asks first, with No as the default.
        if (finding.kind == witness::Finding::Holds)
            witness::advance(finding);
        else if (!finding.mismatch())
            witness::start();
        else if (ui::askYesNo(QStringLiteral("是否以现在的操作记录为准？\n选“是”，本机从现在的最后一条记起，这次确认记入操作记录；"
                                             "选“否”，本机的见证保持不变。"),
                              CheckTitle, ui::Icon::Question, ui::Answer::No)) {
            witness::accept(finding);
            // The grid is refreshed because the acceptance is itself entered in the trail.
            m_ui->DataGrid1->refresh();
        }
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

std::optional<reports::TrailSlipContent> Frm_AuditLog::slipContent()
{
    try {
        // A full walk with no numbers wanted; a cancelled walk gives no slip.
        const std::optional<audit::Verdict> verdict = walkChain({});
        if (!verdict)
            return std::nullopt;
        if (verdict->firstBroken) {
            ui::tell(QStringLiteral("操作记录不完整，不能出具确认单：") + verdict->text(), SlipTitle, ui::Icon::Exclamation);
            return std::nullopt;
        }
        if (!verdict->last) {
            ui::tell(QStringLiteral("还没有任何操作记录，不能出具确认单。"), SlipTitle, ui::Icon::Exclamation);
            return std::nullopt;
        }
        const Login *by = login::current();
        // The slip carries the time to the minute, the database identity, the part of the
        // description after its first full-width colon, the last entry's number and hash, and the
        // logged-in user, or an empty name when nobody is logged in.
        return reports::TrailSlipContent{QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                         schema::identityOf(db::connection()),
                                         db::description().section(QStringLiteral("："), 1),
                                         verdict->last->number,
                                         verdict->last->hash,
                                         by ? by->userName : QString()};
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return std::nullopt;
    }
}

void Frm_AuditLog::printSlip()
{
    // The report is shown only when slipContent produced figures; it has already told the user why
    // otherwise.
    if (const std::optional<reports::TrailSlipContent> content = slipContent())
        reports::showReport(reports::Dat_JiLuQueRenDan(), reports::trailSlipRows(*content), this);
}

void Frm_AuditLog::saveSlip()
{
    const std::optional<reports::TrailSlipContent> content = slipContent();
    if (!content)
        return;
    const QString suggested =
        QStringLiteral("记录确认单-%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = ui::fileChooser().saveFile(this, SlipTitle, suggested, SlipFilter, QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier file as it was.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || !files::writeAll(file, reports::trailSlipText(*content).toUtf8(), &reason)
        || !file.commit()) {
        // The reason given by writeAll comes first; the file's own error is used only when
        // writeAll gave none.
        if (reason.isEmpty())
            reason = files::failureOf(file);
        ui::tell(QStringLiteral("确认单没有保存：无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reason), SlipTitle,
                 ui::Icon::Critical);
        return;
    }
    // The message repeats the slip's entry number, so the user can match the saved file against
    // the trail later.
    ui::tell(QStringLiteral("记录确认单已保存到 %1（第 %2 号）。请把它保存在数据库以外的地方。")
                 .arg(QDir::toNativeSeparators(path))
                 .arg(content->number),
             SlipTitle);
}
