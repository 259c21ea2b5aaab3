/*
 * Shows a spreadsheet import before anything is written, then stores it. runImport asks for a
 * file, and readAndCheck reads it and has planImport give each row a verdict, with a progress
 * window that can cancel either step. An empty or captionless plan is reported and ends there.
 * Otherwise an ImportPreview dialog shows the plan through the PlanRows model, which reads the
 * dialog's own plan rather than a copy. Only a successful storeReady, started by the import
 * button, accepts the dialog, and runImport then reads stored() to report read, stored and skipped
 * rows.
 */
#include "exchange/importpreview.h"

#include "engine/dberror.h"
#include "exchange/sheetreader.h"
#include "ui/filechooser.h"
#include "ui/placement.h"
#include "ui/progresswindow.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace exchange {

namespace {

// Shown in the verdict column for a ready row, whose own verdict is empty.
const QString Ready = QStringLiteral("可导入");

QString summaryOf(const QString &fileName, const ImportPlan &plan)
{
    // Skipped is whatever is not ready: 120 rows with 115 ready gives "共 120 行：可导入 115 行，将跳过 5 行".
    const int ready = plan.readyCount();
    QStringList lines{QStringLiteral("文件：") + fileName,
                      QStringLiteral("共 %1 行：可导入 %2 行，将跳过 %3 行。")
                          .arg(plan.rows.size())
                          .arg(ready)
                          .arg(plan.rows.size() - ready)};
    if (!plan.unknown.isEmpty())
        lines << QStringLiteral("未识别的列（已忽略）：") + plan.unknown.join(QStringLiteral("、"));
    if (!plan.missing.isEmpty())
        lines << QStringLiteral("缺少的必填列：") + plan.missing.join(QStringLiteral("、"));
    return lines.join(QLatin1Char('\n'));
}

// The plan's rows as the preview's table: line, verdict, then the recognised columns.
class PlanRows : public QAbstractTableModel
{
public:
    // Holds a reference to the dialog's m_plan, which lives as long as the table view that owns
    // this model.
    PlanRows(const ImportPlan &plan, QObject *parent) : QAbstractTableModel(parent), m_plan(plan) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_plan.rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // Two leading columns, line and verdict, come before the recognised fields: three fields
        // give five columns.
        return parent.isValid() ? 0 : int(m_plan.fields.size()) + 2;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (section == 0)
            return QStringLiteral("行号");
        if (section == 1)
            return QStringLiteral("结果");
        // Column 2 shows field 0; value() gives an empty caption for a section past the end.
        return m_plan.fields.value(section - 2);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const ImportRow &row = m_plan.rows.at(index.row());
        // Only skipped rows get the dark red colour, and only in the verdict column.
        if (role == Qt::ForegroundRole && index.column() == 1 && !row.ready())
            return QColor(Qt::darkRed);
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 0)
            return QString::number(row.line);
        if (index.column() == 1)
            return row.ready() ? Ready : row.verdict;
        // Field cells are offset by the same two leading columns as the headers.
        return row.text(index.column() - 2);
    }

private:
    const ImportPlan &m_plan;
};

// "第 5、7 行" for at most ten lines.
QString linesText(const QList<int> &lines)
{
    QStringList numbers;
    // Only the first ten numbers are listed: twelve lines give ten numbers followed by "等".
    for (int line : lines.mid(0, 10))
        numbers << QString::number(line);
    return QStringLiteral("第 %1 行").arg(numbers.join(QStringLiteral("、"))) + (lines.size() > 10 ? QStringLiteral("等") : QString());
}

// The file read and every row given its verdict, with a progress window for a long file.
// nullopt when the user cancelled or was told why not.
std::optional<ImportPlan> readAndCheck(const ImportTarget &target, const QString &path, QWidget *parent)
{
    // The total is 0 until the row count is known; restart() sets it once the sheet is read.
    ui::ProgressWindow progress(parent, target.title, 0, ui::ProgressFromRows, QStringLiteral("importProgress"));
    QString error;
    std::optional<QList<SheetRow>> sheet = readSheet(path, &error, [&](qint64 rows) {
        return progress.advance(QStringLiteral("正在读取第 %1 行").arg(rows), rows);
    });
    // An empty error with no sheet means the user cancelled, so nothing is shown.
    if (!sheet) {
        if (!error.isEmpty())
            ui::tell(QStringLiteral("无法读取文件：%1\n%2").arg(QFileInfo(path).fileName(), error),
                     QStringLiteral("错误"), ui::Icon::Critical);
        return std::nullopt;
    }
    // The caption row is not counted among the rows to check.
    const qint64 rows = sheet->size() - 1;
    progress.restart(rows, ui::ProgressFromRows);
    std::optional<ImportPlan> plan;
    try {
        // The sheet is moved in, so planImport can let each row go as it decides it.
        plan = planImport(target, std::move(*sheet), [&](qint64 checked) {
            return progress.advance(QStringLiteral("正在检查第 %1 行，共 %2 行").arg(checked).arg(rows), checked);
        });
    } catch (const DbError &dbError) {
        ui::reportDbError(dbError);
        return std::nullopt;
    }
    return plan;
}

} // namespace

ImportPreview::ImportPreview(const ImportTarget &target, const QString &fileName, ImportPlan plan, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_target(target), m_fileName(fileName), m_plan(std::move(plan)), m_rows(new QTableView(this)), m_import(new QPushButton(this))
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(target.title);
    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(summaryOf(QFileInfo(fileName).fileName(), m_plan), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setAccessibleName(QStringLiteral("表格中的行"));
    m_rows->setModel(new PlanRows(m_plan, m_rows));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setAlternatingRowColors(true);
    m_rows->verticalHeader()->hide();
    layout->addWidget(m_rows, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_import->setObjectName(QStringLiteral("importRows"));
    // The button names the number of rows it will store and stays disabled when none is ready.
    m_import->setText(QStringLiteral("导入 %1 行").arg(m_plan.readyCount()));
    m_import->setEnabled(m_plan.readyCount() > 0);
    buttons->addButton(m_import, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    // Wired to importRows rather than accept(), so the dialog closes only after a successful
    // store.
    connect(m_import, &QPushButton::clicked, this, &ImportPreview::importRows);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    ui::applyStandardFonts(this);
    m_rows->setFont(ui::songFont(9));
    // Measured on the first rows only, however long the sheet.
    m_rows->resizeColumnsToContents();
    ui::openFitted(this, QSize(twips(13500), twips(8400)));
}

ImportPreview::~ImportPreview() = default;

void ImportPreview::importRows()
{
    // Taken before storing, as the progress total and the "of" count in its message.
    const int ready = m_plan.readyCount();
    StoreResult result;
    try {
        // Scoped inside the try, so the progress window is closed before any error is shown.
        ui::ProgressWindow progress(this, m_target.title, ready, ui::ProgressFromRows, QStringLiteral("importProgress"));
        result = storeReady(m_target, m_plan, m_fileName, [&](qint64 rows) {
            return progress.advance(QStringLiteral("正在导入第 %1 行，共 %2 行").arg(rows).arg(ready), rows);
        });
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    // After a cancel the dialog stays open, so the user can import again or close it.
    if (result.cancelled) {
        ui::tell(QStringLiteral("已取消导入，没有导入任何行。"), m_target.title);
        return;
    }
    // Kept before accept() so that runImport can read it after exec() returns.
    m_stored = result;
    accept();
}

void runImport(const ImportTarget &target)
{
    QWidget *parent = QApplication::activeWindow();
    const QString path = ui::fileChooser().openFile(parent, target.title,
                                                QStringLiteral("表格文件 (*.xlsx *.ods *.csv)"));
    // An empty path means the file chooser was closed without a choice.
    if (path.isEmpty())
        return;
    std::optional<ImportPlan> plan = readAndCheck(target, path, parent);
    if (!plan)
        return;
    if (plan->fields.isEmpty()) {
        ui::tell(QStringLiteral("表格的第一行应为字段名（如：学号、姓名），没有找到可以导入的列。"), target.title);
        return;
    }
    if (plan->rows.isEmpty()) {
        ui::tell(QStringLiteral("表格中除第一行的字段名外没有数据。"), target.title);
        return;
    }
    // The whole path goes to the trail; the window shows the file's name.
    ImportPreview preview(target, QFileInfo(path).absoluteFilePath(), std::move(*plan), parent);
    if (preview.exec() != QDialog::Accepted)
        return;
    const int read = preview.readCount();
    const StoreResult &stored = preview.stored();
    // Read counts only the rows with something in a recognised column; skipped includes both
    // unready rows and those taken meanwhile. Read 10 and stored 7 gives 3 skipped.
    QString text = QStringLiteral("读取 %1 行，导入 %2 行，跳过 %3 行。").arg(read).arg(stored.stored).arg(read - stored.stored);
    if (!stored.takenMeanwhile.isEmpty())
        text += QStringLiteral("\n其中%1在预览之后已有相同的记录，没有导入。").arg(linesText(stored.takenMeanwhile));
    ui::tell(text, target.title);
}

} // namespace exchange
