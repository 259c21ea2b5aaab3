/*
 * Lets the user pick an old .mdb file, reads only our schema's tables from it, plans the import
 * under a wait cursor and shows the plan in OldImportReport before anything is written. The report
 * lists each table's counts and every skipped row with its reason. Its import button runs
 * storePlan through importRows, which shows a progress window whose cancel stops the store. On
 * success the dialog keeps the plan as storePlan left it, with rows found meanwhile moved to the
 * skipped rows, and importOldFile reads that plan back to tell the per-table totals.
 */
#include "legacy/oldimportdialog.h"

#include "engine/dberror.h"
#include "engine/schema.h"
#include "legacy/jetfile.h"
#include "ui/filechooser.h"
#include "ui/placement.h"
#include "ui/progresswindow.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace legacy {

namespace {

const QString Title = QStringLiteral("导入旧数据");

// A read-only grid that selects whole rows, with one column per caption; the last column takes the
// spare width.
QTableWidget *table(QWidget *parent, const QString &name, const QStringList &captions)
{
    auto *widget = new QTableWidget(parent);
    widget->setObjectName(name);
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionBehavior(QAbstractItemView::SelectRows);
    widget->setAlternatingRowColors(true);
    widget->verticalHeader()->hide();
    widget->setColumnCount(int(captions.size()));
    widget->setHorizontalHeaderLabels(captions);
    widget->horizontalHeader()->setStretchLastSection(true);
    return widget;
}

// Each cell whose text parses as an int is right-aligned: "12" goes right, a table name or an
// empty remark goes left. The callers set the row count first, so every row index exists.
void setRow(QTableWidget *widget, int row, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts.at(c));
        bool number = false;
        texts.at(c).toInt(&number);
        if (number)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widget->setItem(row, c, item);
    }
}

// A table missing from the file wins over ignored columns; a found table whose columns all match
// gets an empty remark.
QString remarkOf(const TablePlan &table)
{
    if (!table.found)
        return QStringLiteral("文件中没有这张表");
    if (!table.ignored.isEmpty())
        return QStringLiteral("忽略的列：") + table.ignored.join(QStringLiteral("、"));
    return {};
}

} // namespace

// The plan is taken by value and moved in, so the dialog owns the copy that storePlan later
// changes.
OldImportReport::OldImportReport(const QString &fileName, ImportPlan plan, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_fileName(fileName), m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("OldImportReport"));
    setWindowTitle(Title);
    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(QStringLiteral("文件：%1\n可导入 %2 行。重复的行按各录入窗口的规则跳过。")
                                   .arg(QFileInfo(fileName).fileName())
                                   .arg(m_plan.readyCount()),
                               this);
    summary->setObjectName(QStringLiteral("summary"));
    layout->addWidget(summary);

    QTableWidget *tables = table(this, QStringLiteral("tables"),
                                 {QStringLiteral("数据表"), QStringLiteral("读取"), QStringLiteral("可导入"),
                                  QStringLiteral("跳过"), QStringLiteral("说明")});
    tables->setRowCount(int(m_plan.tables.size()));
    // The total of skipped rows over all tables, so the second grid can be sized before it is
    // filled.
    int skippedRows = 0;
    for (int r = 0; r < m_plan.tables.size(); ++r) {
        const TablePlan &t = m_plan.tables.at(r);
        setRow(tables, r, {t.table, QString::number(t.read), QString::number(t.rows.size()),
                           QString::number(t.skipped.size()), remarkOf(t)});
        skippedRows += int(t.skipped.size());
    }
    tables->resizeColumnsToContents();
    // All six tables in view at once.
    tables->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header height plus the rows' total height plus the frame above and below, so every table's
    // row fits without scrolling.
    tables->setFixedHeight(tables->horizontalHeader()->sizeHint().height() + tables->verticalHeader()->length()
                           + 2 * tables->frameWidth());
    tables->setAccessibleName(QStringLiteral("各表的导入情况"));
    layout->addWidget(tables);

    auto *skippedLabel = new QLabel(QStringLiteral("跳过的行："), this);
    layout->addWidget(skippedLabel);
    QTableWidget *skipped = table(this, QStringLiteral("skipped"),
                                  {QStringLiteral("数据表"), QStringLiteral("行号"), QStringLiteral("原因")});
    skippedLabel->setBuddy(skipped);
    skipped->setAccessibleName(QStringLiteral("跳过的行"));
    skipped->setRowCount(skippedRows);
    // A running index over all tables, in plan order, that ends at skippedRows.
    int row = 0;
    for (const TablePlan &t : m_plan.tables) {
        for (const SkippedRow &skip : t.skipped)
            setRow(skipped, row++, {t.table, QString::number(skip.row), skip.reason});
    }
    skipped->resizeColumnsToContents();
    // Stretch 1 gives any spare height to the skipped rows rather than the fixed summary grid.
    layout->addWidget(skipped, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *import = new QPushButton(QStringLiteral("导入 %1 行").arg(m_plan.readyCount()), this);
    import->setObjectName(QStringLiteral("importRows"));
    import->setEnabled(m_plan.readyCount() > 0);
    buttons->addButton(import, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    // The button runs importRows instead of accept, so the dialog stays open when storing fails or
    // is cancelled.
    connect(import, &QPushButton::clicked, this, &OldImportReport::importRows);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    ui::applyStandardFonts(this);
    tables->setFont(ui::songFont(9));
    skipped->setFont(ui::songFont(9));
    ui::openFitted(this, QSize(twips(10500), twips(7800)));
}

void OldImportReport::importRows()
{
    bool stored = false;
    try {
        // Hashing a password takes a good part of a second: the window says how far it is.
        ui::ProgressWindow progress(this, Title, 0, 0, QStringLiteral("importProgress"));
        // The callback restarts the window with the current stage's total on every call. Its label
        // counts from one: done 0 of total 3 shows the first of 3. Returning advance's answer lets
        // a cancel in the window stop storePlan.
        stored = storePlan(m_plan, m_fileName, [&](StoreStage stage, qint64 done, qint64 total) {
            // Every account shows how far hashing is; appending only when there are many rows.
            progress.restart(total, stage == StoreStage::Hashing ? 0 : ui::ProgressFromRows);
            const QString label = stage == StoreStage::Hashing ? QStringLiteral("正在加密第 %1 个帐户的密码，共 %2 个")
                                                                : QStringLiteral("正在导入第 %1 行，共 %2 行");
            return progress.advance(label.arg(done + 1).arg(total), done);
        });
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    // A cancelled store leaves the database unchanged, as storePlan promises, and the dialog stays
    // open.
    if (!stored) {
        ui::tell(QStringLiteral("已取消导入，数据库没有改动。"), Title);
        return;
    }
    // Set before accept so that importOldFile's check after exec sees the rows as stored.
    m_stored = true;
    accept();
}

void importOldFile()
{
    QWidget *parent = QApplication::activeWindow();
    const QString path = ui::fileChooser().openFile(parent, Title, QStringLiteral("Access 数据库 (*.mdb)"));
    // An empty path means the chooser was dismissed.
    if (path.isEmpty())
        return;
    QString error;
    std::optional<ImportPlan> plan;
    {
        // The wait cursor covers reading and planning and is restored on both ways out: before the
        // error message, or after planning.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::unique_ptr<OldSource> source = readJetFile(path, schema::tableNames(), &error);
        try {
            // With no source, readJetFile has set `error` and plan stays nullopt, which leads to
            // the message below.
            if (source)
                plan = planImport(*source, &error);
        } catch (const DbError &dbError) {
            QApplication::restoreOverrideCursor();
            ui::reportDbError(dbError);
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    if (!plan) {
        ui::tell(QStringLiteral("无法从 %1 导入：\n%2\n数据库没有改动。").arg(QFileInfo(path).fileName(), error),
                 QStringLiteral("错误"), ui::Icon::Critical);
        return;
    }
    // The whole path goes to the trail; the window shows the file's name.
    OldImportReport report(QFileInfo(path).absoluteFilePath(), *plan, parent);
    // Both are needed: only a stored import reaches accept, and anything else means nothing was
    // written.
    if (report.exec() != QDialog::Accepted || !report.stored())
        return;
    QStringList lines;
    // Tables the file lacks are left out of the summary; the counts come from the plan after
    // storing.
    for (const TablePlan &t : report.plan().tables) {
        if (t.found)
            lines << QStringLiteral("%1：读取 %2 行，导入 %3 行，跳过 %4 行。")
                         .arg(t.table)
                         .arg(t.read)
                         .arg(t.rows.size())
                         .arg(t.skipped.size());
    }
    ui::tell(lines.join(QLatin1Char('\n')), Title);
}

} // namespace legacy
