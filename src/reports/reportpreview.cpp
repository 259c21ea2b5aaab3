#include "reports/reportpreview.h"

#include "reports/reportpainter.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QToolBar>

namespace reports {

ReportPreview::ReportPreview(const ReportDefinition &definition, const RowSet &rows, QWidget *parent)
    : m_definition(definition), m_rows(rows), m_printer(QPrinter::HighResolution), m_dialog(&m_printer, parent)
{
    // The report keeps its own one-inch margins, so it paints from the paper's corner.
    m_printer.setFullPage(true);
    if (QPrinterInfo::defaultPrinter().isNull())
        m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_printer.setDocName(definition.windowCaption);

    m_dialog.setWindowTitle(definition.windowCaption);
    m_dialog.resize(twips(definition.windowWidth), twips(definition.windowHeight));
    connect(&m_dialog, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paint);

    m_pdfAction = new QAction(QStringLiteral("导出PDF"), &m_dialog);
    m_pdfAction->setObjectName(QStringLiteral("exportPdf"));
    m_pdfAction->setToolTip(QStringLiteral("导出为 PDF 文件"));
    connect(m_pdfAction, &QAction::triggered, this, &ReportPreview::choosePdfFile);
    // The window is narrower than the whole tool bar, whose last action is "print": print
    // and PDF go first, where they stay in view.
    if (QToolBar *toolBar = m_dialog.findChild<QToolBar *>()) {
        const QList<QAction *> actions = toolBar->actions();
        QAction *first = actions.value(0);
        if (QAction *print = actions.value(actions.size() - 1))
            toolBar->insertAction(first, print);
        toolBar->insertAction(first, m_pdfAction);
        toolBar->insertSeparator(first);
    }
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::exec()
{
    return m_dialog.exec();
}

const LaidOutReport &ReportPreview::layoutFor(QSize paper)
{
    if (!m_layout || m_layout->paper != paper)
        m_layout = layoutReport(m_definition, m_rows, paper);
    return *m_layout;
}

void ReportPreview::paint(QPrinter *printer)
{
    const QRectF points = printer->pageLayout().fullRect(QPageLayout::Point);
    const QSize paper(qRound(points.width() * 20), qRound(points.height() * 20));
    const LaidOutReport &report = layoutFor(paper);
    QPainter painter(printer);
    paintReport(report, painter, *printer);
}

bool ReportPreview::savePdf(const QString &path)
{
    if (writePdf(layoutReport(m_definition, m_rows, a4Paper()), path))
        return true;
    ui::tell(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path), QStringLiteral("错误"),
             ui::Icon::Critical);
    return false;
}

void ReportPreview::choosePdfFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(&m_dialog, QStringLiteral("导出PDF"),
                                                QDir(folder).filePath(m_definition.windowCaption + QStringLiteral(".pdf")),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    savePdf(path);
}

namespace {
ReportViewer *installed = nullptr;
}

void installViewer(ReportViewer *viewer)
{
    installed = viewer;
}

void showReport(const ReportDefinition &definition, const RowSet &rows, QWidget *parent)
{
    if (installed) {
        installed->show(definition, rows, parent);
        return;
    }
    ReportPreview preview(definition, rows, parent);
    preview.exec();
}

} // namespace reports
