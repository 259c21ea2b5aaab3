/*
 * Runs the modal report preview: the constructor lays the rows out on A4 and hands that layout to
 * the page view, while the tool bar drives page movement, zoom, printing and PDF or Excel export.
 * The page box and the view keep each other in step: a typed number moves the view, and the view's
 * page signal writes the number back with the box's signals blocked, so neither echoes the other.
 * Printing and export re-lay the rows out only when the target paper differs from the preview's,
 * and both go through withProgress, so only long reports show a progress window. showReport is the
 * entry point and defers to an installed viewer when there is one.
 */
#include "reports/reportpreview.h"

#include "reports/pageview.h"
#include "reports/reportexport.h"
#include "ui/placement.h"
#include "ui/progresswindow.h"
#include "ui/filechooser.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString ErrorTitle = QStringLiteral("错误");

// Paper size in twips, 20 to a point: A4's full rect of about 595.3 × 841.9 points gives 11906 ×
// 16838. That is the unit the layout compares and lays out in.
QSize paperOf(const QPrinter &printer)
{
    const QRectF points = printer.pageLayout().fullRect(QPageLayout::Point);
    return QSize(qRound(points.width() * 20), qRound(points.height() * 20));
}

// One entry of the zoom box. The entry's index in the list is the combo box's item index, so the
// list order is the box order.
struct ZoomChoice
{
    const char *text;
    PageView::Zoom zoom;
    int percent;
};

const QList<ZoomChoice> &zoomChoices()
{
    static const QList<ZoomChoice> choices = {
        {"适合宽度", PageView::Zoom::FitWidth, 100}, {"适合页面", PageView::Zoom::FitPage, 100},
        {"50%", PageView::Zoom::Percent, 50},      {"75%", PageView::Zoom::Percent, 75},
        {"100%", PageView::Zoom::Percent, 100},    {"125%", PageView::Zoom::Percent, 125},
        {"150%", PageView::Zoom::Percent, 150},    {"200%", PageView::Zoom::Percent, 200},
    };
    return choices;
}

} // namespace

ReportPreview::ReportPreview(const ReportDefinition &definition, const RowSet &rows, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_definition(definition), m_layout(definition, rows, a4Paper())
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(definition.windowCaption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar(layout);
    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("pages"));
    m_view->setAccessibleName(QStringLiteral("报表页面"));
    layout->addWidget(m_view, 1);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(true);
    layout->addWidget(m_status);

    // Connected before setReport, so a page change the view reports while the report is being set
    // also reaches the page box.
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::pageShown);
    m_view->setReport(&m_layout);
    m_pageBox->setRange(1, m_layout.pageCount());
    m_pageCountLabel->setText(QStringLiteral(" 共 %1 页 ").arg(m_layout.pageCount()));
    // Page one readable at the fit-width zoom: room for a page at 100% where the screen has
    // it, never less than the window's own size where that fits.
    ui::openFitted(this, sizeHint().expandedTo(QSize(twips(definition.windowWidth), twips(definition.windowHeight))));
    m_view->setFocus();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar(QLayout *layout)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    m_printAction = bar->addAction(QStringLiteral("打印"), this, &ReportPreview::choosePrinter);
    m_printAction->setObjectName(QStringLiteral("print"));
    m_printAction->setShortcut(QKeySequence::Print);
    m_printAction->setToolTip(QStringLiteral("打印 (Ctrl+P)"));
    QAction *pdfAction = bar->addAction(QStringLiteral("导出PDF"), this, &ReportPreview::choosePdfFile);
    pdfAction->setObjectName(QStringLiteral("exportPdf"));
    pdfAction->setToolTip(QStringLiteral("导出为 PDF 文件"));
    QAction *xlsxAction = bar->addAction(QStringLiteral("导出Excel"), this, &ReportPreview::chooseXlsxFile);
    xlsxAction->setObjectName(QStringLiteral("exportXlsx"));
    xlsxAction->setToolTip(QStringLiteral("将报表的列和行导出为 Excel 文件"));
    bar->addSeparator();

    // The inner action lambda copies `target` and `this`, so each button keeps its own page rule
    // after buildToolBar has returned. Turning the button icon-only overrides the bar's text-only
    // style for these four page buttons.
    const auto move = [&](const QString &name, QStyle::StandardPixmap icon, const QString &tip,
                          const std::function<int()> &target) {
        QAction *action = bar->addAction(style()->standardIcon(icon), tip, this, [this, target] {
            m_view->showPage(target());
        });
        action->setObjectName(name);
        action->setToolTip(tip);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    move(QStringLiteral("firstPage"), QStyle::SP_MediaSkipBackward, QStringLiteral("第一页 (Home)"), [] { return 0; });
    move(QStringLiteral("previousPage"), QStyle::SP_MediaSeekBackward, QStringLiteral("上一页 (PgUp)"),
         [this] { return m_view->currentPage() - 1; });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageNumber"));
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageBox->setAlignment(Qt::AlignRight);
    // Wide enough for six digits, plus 8 pixels for the frame.
    m_pageBox->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999999")) + 8);
    // With keyboard tracking off, the value is only taken on Enter or when focus leaves, so typing
    // "12" does not jump to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccessibleName(QStringLiteral("页码"));
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        // The box counts from 1 and the view from 0. The comparison skips a redundant showPage
        // when the view is already on that page.
        if (page - 1 != m_view->currentPage())
            m_view->showPage(page - 1);
    });
    m_pageCountLabel = new QLabel(bar);
    m_pageCountLabel->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(m_pageCountLabel);
    move(QStringLiteral("nextPage"), QStyle::SP_MediaSeekForward, QStringLiteral("下一页 (PgDn)"),
         [this] { return m_view->currentPage() + 1; });
    move(QStringLiteral("lastPage"), QStyle::SP_MediaSkipForward, QStringLiteral("最后一页 (End)"),
         [this] { return m_view->pageCount() - 1; });
    bar->addSeparator();

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setToolTip(QStringLiteral("显示比例"));
    m_zoomBox->setAccessibleName(m_zoomBox->toolTip());
    for (const ZoomChoice &choice : zoomChoices())
        m_zoomBox->addItem(QString::fromUtf8(choice.text));
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &ReportPreview::zoomChosen);
}

void ReportPreview::zoomChosen(int index)
{
    // An index outside the list, such as -1 when the box has no current item, falls back to the
    // first choice, fit width.
    const ZoomChoice &choice = zoomChoices().value(index, zoomChoices().first());
    m_view->setZoom(choice.zoom, choice.percent);
}

void ReportPreview::pageShown(int page)
{
    // The blocker keeps setValue from emitting valueChanged, which would otherwise call showPage
    // from inside the view's own page signal.
    const QSignalBlocker quiet(m_pageBox);
    m_pageBox->setValue(page + 1);
}

bool ReportPreview::withProgress(const QString &label, int pageCount,
                                 const std::function<bool(const PageProgress &)> &work)
{
    // Up to ProgressFromPages pages (50) the work runs with an empty progress callback; from 51
    // pages a window shows. The label's %1 gets the 1-based page and %2 the count, so the first of
    // 120 pages reads 1 and 120.
    if (pageCount <= ProgressFromPages)
        return work({});
    ui::ProgressWindow progress(this, windowTitle(), pageCount);
    return work([&](int page, int count) { return progress.advance(label.arg(page + 1).arg(count), page); });
}

bool ReportPreview::savePdf(const QString &path)
{
    // Reuses the preview's layout when it is already on A4; otherwise lays the same rows out again
    // on A4.
    return savePdf(path, m_layout.paper == a4Paper() ? m_layout : LaidOutReport(m_definition, m_layout.rows(), a4Paper()));
}

bool ReportPreview::savePdf(const QString &path, const LaidOutReport &layout)
{
    PdfResult result;
    // The success value withProgress returns is not used here: the outcome is read from `result`,
    // which also tells a cancel apart from a failure.
    withProgress(QStringLiteral("正在导出第 %1 页，共 %2 页"), layout.pageCount(), [&](const PageProgress &progress) {
        result = writePdf(layout, path, progress);
        return result.outcome == PdfResult::Written;
    });
    const QString shown = QDir::toNativeSeparators(path);
    switch (result.outcome) {
    case PdfResult::Written:
        m_status->showMessage(QStringLiteral("已保存到 ") + shown);
        return true;
    case PdfResult::Cancelled:
        m_status->showMessage(QStringLiteral("已取消导出，没有写入文件"));
        return false;
    case PdfResult::Failed:
        ui::tell(QStringLiteral("无法写入文件：") + shown + QStringLiteral("\n") + result.reason, ErrorTitle,
                 ui::Icon::Critical);
        return false;
    }
    return false;
}

bool ReportPreview::print(QPrinter &printer)
{
    // Full-page mode puts the device origin at the paper's corner, which paintPage requires, and
    // leaves margins to the report itself.
    printer.setFullPage(true);
    printer.setDocName(m_definition.windowCaption);
    const QSize paper = paperOf(printer);
    // A paper chosen in the print dialog that differs from the preview's leads to a new layout for
    // that paper. The preview itself keeps its own layout.
    const LaidOutReport layout = paper == m_layout.paper ? m_layout : LaidOutReport(m_definition, m_layout.rows(), paper);
    // "Print to file" is a PDF like any other the program writes: written as a whole, with
    // its text layer put right, or not at all.
    const QString file = printer.outputFileName();
    if (!file.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat) {
        const bool written = savePdf(file, layout);
        return written;
    }
    // Read before painting, so the error and status messages name the printer even after the job
    // has ended.
    const QString target = printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer)) {
        ui::tell(QStringLiteral("无法打印：") + target, ErrorTitle, ui::Icon::Critical);
        return false;
    }
    const bool done = withProgress(QStringLiteral("正在打印第 %1 页，共 %2 页"), layout.pageCount(),
                                   [&](const PageProgress &progress) {
                                       return paintReport(layout, painter, printer, progress);
                                   });
    // A cancelled job is aborted, so the pages painted so far are discarded rather than sent.
    if (!done)
        printer.abort();
    // A failure to end the job is reported only when painting finished; after a cancel, the status
    // bar still says the printing was cancelled.
    if (!painter.end() && done) {
        ui::tell(QStringLiteral("无法打印：") + target, ErrorTitle, ui::Icon::Critical);
        return false;
    }
    m_status->showMessage(done ? QStringLiteral("已发送到 ") + target : QStringLiteral("已取消打印"));
    return done;
}

void ReportPreview::choosePdfFile()
{
    const QString path = ui::fileChooser().saveFile(this, QStringLiteral("导出PDF"), m_definition.windowCaption,
                                                    QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        savePdf(path);
}

void ReportPreview::chooseXlsxFile()
{
    // exportReport returns the text to show in the status bar; an empty text leaves the status bar
    // as it was.
    const QString done = exportReport(this, m_definition, m_layout.rows());
    if (!done.isEmpty())
        m_status->showMessage(done);
}

void ReportPreview::choosePrinter()
{
    // Starts from A4 so the dialog opens on the preview's paper; whatever paper the user then
    // picks reaches print through paperOf.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() == QDialog::Accepted)
        print(printer);
}

namespace {
// The single viewer slot that showReport consults; it is not owned and is replaced by each
// installViewer call.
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
    // A stack dialog: exec blocks until the preview is closed, and the dialog is destroyed on
    // return.
    ReportPreview preview(definition, rows, parent);
    preview.exec();
}

} // namespace reports
