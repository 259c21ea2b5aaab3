#pragma once

#include "reports/reportlayout.h"
#include "reports/reportpainter.h"

#include <QDialog>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QSpinBox;
class QStatusBar;

namespace reports {

class PageView;

// The modal preview window of a report, titled with the report's window caption: pages
// drawn as they scroll into view, zoom, page by page movement, printing and PDF export
// (with progress for long reports).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const ReportDefinition &definition, const RowSet &rows, QWidget *parent = nullptr);
    ~ReportPreview() override;

    PageView *view() const { return m_view; }
    const LaidOutReport &layout() const { return m_layout; }
    QAction *printAction() const { return m_printAction; }

    // Writes the report on A4 paper to `path`, with a progress window for a long report; tells
    // the user when the file cannot be written. True when the file was written.
    bool savePdf(const QString &path);
    // Prints every page on `printer` (a printer or its "print to file"), with progress for
    // a long report; tells the user when printing failed.
    bool print(QPrinter &printer);

    // More pages than this show a progress window while they are written or printed.
    static constexpr int ProgressFromPages = 50;

private:
    void buildToolBar(QLayout *layout);
    bool savePdf(const QString &path, const LaidOutReport &layout);
    void choosePdfFile();
    // The report's columns and rows as an .xlsx file.
    void chooseXlsxFile();
    void choosePrinter();
    void zoomChosen(int index);
    void pageShown(int page);
    // Runs `work` page by page, with a progress window when there are many pages. The label
    // has two %1/%2 places for the page number and the page count.
    bool withProgress(const QString &label, int pageCount, const std::function<bool(const PageProgress &)> &work);

    ReportDefinition m_definition;
    LaidOutReport m_layout;
    PageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCountLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QStatusBar *m_status = nullptr;
    QAction *m_printAction = nullptr;
};

// Shows a report of these rows. The program shows the preview window; tests install a
// viewer that keeps what would have been shown.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    virtual void show(const ReportDefinition &definition, const RowSet &rows, QWidget *parent) = 0;
};

// Installs `viewer` (not owned); nullptr restores the preview window.
void installViewer(ReportViewer *viewer);
void showReport(const ReportDefinition &definition, const RowSet &rows, QWidget *parent);

} // namespace reports
