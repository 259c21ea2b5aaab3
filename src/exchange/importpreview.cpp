#include "exchange/importpreview.h"

#include "data/dberror.h"
#include "exchange/filechooser.h"
#include "exchange/sheetreader.h"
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

namespace exchange {

namespace {

const QString Ready = QStringLiteral("可导入");

QString summaryOf(const QString &fileName, const ImportPlan &plan)
{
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

} // namespace

ImportPreview::ImportPreview(const ImportTarget &target, const QString &fileName, ImportPlan plan, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_target(target), m_plan(std::move(plan)), m_rows(new QTableWidget(this)), m_import(new QPushButton(this))
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(target.title);
    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(summaryOf(fileName, m_plan), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setAlternatingRowColors(true);
    m_rows->verticalHeader()->hide();
    m_rows->setColumnCount(int(m_plan.fields.size()) + 2);
    m_rows->setHorizontalHeaderLabels(QStringList{QStringLiteral("行号"), QStringLiteral("结果")} + m_plan.fields);
    m_rows->setRowCount(int(m_plan.rows.size()));
    for (int r = 0; r < m_plan.rows.size(); ++r) {
        const ImportRow &row = m_plan.rows.at(r);
        m_rows->setItem(r, 0, new QTableWidgetItem(QString::number(row.line)));
        auto *verdict = new QTableWidgetItem(row.ready() ? Ready : row.verdict);
        if (!row.ready())
            verdict->setForeground(Qt::darkRed);
        m_rows->setItem(r, 1, verdict);
        for (int c = 0; c < row.texts.size(); ++c)
            m_rows->setItem(r, c + 2, new QTableWidgetItem(row.texts.at(c)));
    }
    m_rows->resizeColumnsToContents();
    layout->addWidget(m_rows, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_import->setObjectName(QStringLiteral("importRows"));
    m_import->setText(QStringLiteral("导入 %1 行").arg(m_plan.readyCount()));
    m_import->setEnabled(m_plan.readyCount() > 0);
    buttons->addButton(m_import, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(m_import, &QPushButton::clicked, this, &ImportPreview::importRows);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    ui::applyStandardFonts(this);
    m_rows->setFont(ui::songFont(9));
    resize(twips(13500), twips(8400));
}

void ImportPreview::importRows()
{
    try {
        m_stored = storeReady(m_target, m_plan);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    accept();
}

void runImport(const ImportTarget &target)
{
    QWidget *parent = QApplication::activeWindow();
    const QString path = fileChooser().openFile(parent, target.title,
                                                QStringLiteral("表格文件 (*.xlsx *.ods *.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<QList<SheetRow>> sheet = readSheet(path, &error);
    if (!sheet) {
        ui::tell(QStringLiteral("无法读取文件：%1\n%2").arg(QFileInfo(path).fileName(), error),
                 QStringLiteral("错误"), ui::Icon::Critical);
        return;
    }
    ImportPlan plan;
    try {
        plan = planImport(target, *sheet);
    } catch (const DbError &dbError) {
        ui::reportDbError(dbError);
        return;
    }
    if (plan.fields.isEmpty()) {
        ui::tell(QStringLiteral("表格的第一行应为字段名（如：学号、姓名），没有找到可以导入的列。"), target.title);
        return;
    }
    if (plan.rows.isEmpty()) {
        ui::tell(QStringLiteral("表格中除第一行的字段名外没有数据。"), target.title);
        return;
    }
    const int read = int(plan.rows.size());
    ImportPreview preview(target, QFileInfo(path).fileName(), std::move(plan), parent);
    if (preview.exec() != QDialog::Accepted)
        return;
    ui::tell(QStringLiteral("读取 %1 行，导入 %2 行，跳过 %3 行。")
                 .arg(read)
                 .arg(preview.storedRows())
                 .arg(read - preview.storedRows()),
             target.title);
}

void importStudents()
{
    runImport(studentImport());
}

void importGrades()
{
    runImport(gradeImport());
}

} // namespace exchange
