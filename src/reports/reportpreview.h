#pragma once

#include "reports/reportlayout.h"

#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <optional>

class QAction;

namespace reports {

// The modal preview window of a report, titled with the report's window caption, from
// which the user prints it or saves it as a PDF file. The layout is made once per paper
// size, not on every repaint.
class ReportPreview : public QObject
{
    Q_OBJECT
public:
    ReportPreview(const ReportDefinition &definition, const RowSet &rows, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int exec();
    QPrintPreviewDialog &dialog() { return m_dialog; }
    QAction *pdfAction() const { return m_pdfAction; }
    // Writes the report on A4 paper to `path`; tells the user when the file cannot be written.
    bool savePdf(const QString &path);

private:
    void paint(QPrinter *printer);
    void choosePdfFile();
    const LaidOutReport &layoutFor(QSize paper);

    ReportDefinition m_definition;
    RowSet m_rows;
    std::optional<LaidOutReport> m_layout;
    QPrinter m_printer;
    QPrintPreviewDialog m_dialog;
    QAction *m_pdfAction = nullptr;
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
