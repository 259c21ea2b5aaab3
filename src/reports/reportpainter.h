#pragma once

#include "reports/reportlayout.h"

#include <functional>

class QFontMetricsF;
class QPainter;
class QPagedPaintDevice;
class QPaintDevice;
class QPageLayout;

// The painting step: one loop draws a laid-out report on any paged device, for the
// preview, the printer and PDF files alike.
namespace reports {

// Called before each page is painted with its index and the page count; returning false
// stops the work (the user cancelled).
using PageProgress = std::function<bool(int page, int pageCount)>;

// The longest start of `text` that fits `width` device units, cut between characters; its
// cost does not grow with the length of `text` beyond what the width can hold.
QString fittedText(const QString &text, const QFontMetricsF &metrics, qreal width);

// Draws one page on `device` (a printer, a PDF writer or an image) from the device's
// top-left corner, which must be the paper's corner.
void paintPage(const LaidOutReport &report, int page, QPainter &painter, const QPaintDevice &device);
// Draws every page, starting a new device page before each page after the first. False
// when `progress` stopped it.
bool paintReport(const LaidOutReport &report, QPainter &painter, QPagedPaintDevice &device,
                 const PageProgress &progress = {});

// Portrait page of this paper size (twips) without device margins: the report keeps
// its own margins.
QPageLayout fullPageLayout(QSize paper);

struct PdfResult
{
    enum Outcome { Written, Cancelled, Failed };
    Outcome outcome = Failed;
    QString reason; // why it failed, in the user's language

    explicit operator bool() const { return outcome == Written; }
};

// Writes the report as a PDF file, fonts embedded. The file at `path` is replaced only
// when all of it was written: a failed or cancelled export leaves any earlier file as it was.
PdfResult writePdf(const LaidOutReport &report, const QString &path, const PageProgress &progress = {});

} // namespace reports
