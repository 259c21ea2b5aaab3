#pragma once

#include "reports/reportlayout.h"

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

// The painting step: one loop draws a laid-out report on any paged device, for the
// preview, the printer and PDF files alike.
namespace reports {

// Draws every page, starting a new device page before each page after the first. The
// device's page must be set up full-page (painter origin at the paper's corner).
void paintReport(const LaidOutReport &report, QPainter &painter, QPagedPaintDevice &device);

// Portrait page of this paper size (twips) without device margins: the report keeps
// its own margins.
QPageLayout fullPageLayout(QSize paper);

// Writes the report as a PDF file, fonts embedded. False when the file cannot be written.
bool writePdf(const LaidOutReport &report, const QString &path);

} // namespace reports
