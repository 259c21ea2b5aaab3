/*
 * Shows a laid-out report as a vertical column of pages in a scroll area. Each page is rendered
 * once into an image at the current scale and kept in a small most-recently-used cache. A page's
 * pixel size is the paper size in twips times m_scale, which updateScale derives from the zoom
 * mode and the viewport. A change of scale empties the cache and resets the scroll ranges.
 * Scrolling, keys and resizes all end in notifyPage, which emits currentPageChanged only when the
 * page in the middle of the view changes.
 */
#include "reports/pageview.h"

#include "reports/reportpainter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace reports {

namespace {
// Paper sizes are in twips, 1440 to the inch. At 96 logical dpi, 100% gives 96 / 1440, about
// 0.0667 pixels per twip.
constexpr double TwipsPerInch = 1440.0;
}

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PageView::setReport(const LaidOutReport *report)
{
    m_report = report;
    // The cached images belong to the old report and must go before any page is drawn again.
    m_images.clear();
    m_recent.clear();
    m_rendered = 0;
    updateScale();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // The page is reset and emitted even if it was already 0, so listeners hear of the new report.
    m_lastPage = 0;
    emit currentPageChanged(0);
}

int PageView::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

QSize PageView::sizeHint() const
{
    if (!m_report)
        return QAbstractScrollArea::sizeHint();
    // The hint fits one page at 100% of the logical dpi, plus the gaps, the vertical scroll bar
    // and the frame on both sides.
    const double scale = logicalDpiX() / TwipsPerInch;
    const int frame = 2 * frameWidth();
    return QSize(qRound(m_report->paper.width() * scale) + 2 * Gap + verticalScrollBar()->sizeHint().width() + frame,
                 qRound(m_report->paper.height() * scale) + 2 * Gap + frame);
}

void PageView::setZoom(Zoom zoom, int percent)
{
    const int page = currentPage();
    m_zoom = zoom;
    // The percent is kept within 10 to 400 even though the current mode may not use it.
    m_percent = qBound(10, percent, 400);
    updateScale();
    // The page read before the scale changed is shown again, so zooming keeps the reader's place.
    showPage(page);
}

QSize PageView::pageSize() const
{
    if (!m_report)
        return {};
    return QSize(qRound(m_report->paper.width() * m_scale), qRound(m_report->paper.height() * m_scale));
}

int PageView::pageTop(int page) const
{
    // Pages stand one below another with a Gap above each. Page 2's top is Gap + 2 × (page height
    // + Gap).
    return Gap + page * (pageSize().height() + Gap);
}

void PageView::updateScale()
{
    double scale = m_scale;
    // With no report, or paper of no size, the old scale is kept.
    if (m_report && !m_report->paper.isEmpty()) {
        const double fitWidth = double(viewport()->width() - 2 * Gap) / m_report->paper.width();
        const double fitHeight = double(viewport()->height() - 2 * Gap) / m_report->paper.height();
        switch (m_zoom) {
        case Zoom::FitWidth:
            scale = fitWidth;
            break;
        case Zoom::FitPage:
            scale = qMin(fitWidth, fitHeight);
            break;
        case Zoom::Percent:
            scale = logicalDpiX() / TwipsPerInch * m_percent / 100.0;
            break;
        }
    }
    // The floor keeps the scale positive when the viewport is narrower than the two gaps, which
    // would otherwise make the page size zero or negative.
    scale = qMax(scale, 0.005);
    // Images rendered at another scale would draw blurred, so a real change of scale discards them
    // all.
    if (!qFuzzyCompare(scale, m_scale)) {
        m_scale = scale;
        m_images.clear();
        m_recent.clear();
    }
    updateScrollBars();
}

void PageView::updateScrollBars()
{
    const QSize page = pageSize();
    // The total height is computed in 64 bits because many pages times the page height can pass
    // the int range. The range is then clamped to int.
    const qint64 height = Gap + qint64(pageCount()) * (page.height() + Gap);
    const int width = page.width() + 2 * Gap;
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(qBound(qint64(0), height - viewport()->height(), qint64(std::numeric_limits<int>::max()))));
    vertical->setPageStep(viewport()->height());
    vertical->setSingleStep(qMax(1, page.height() / 20));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, qMax(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(qMax(1, page.width() / 20));
}

int PageView::currentPage() const
{
    if (pageCount() == 0)
        return 0;
    // The page under the middle of the viewport counts as current. Subtracting half a gap splits
    // each gap between the pages on either side.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    return qBound(0, (middle - Gap / 2) / (pageSize().height() + Gap), pageCount() - 1);
}

void PageView::showPage(int page)
{
    if (pageCount() == 0)
        return;
    page = qBound(0, page, pageCount() - 1);
    // A page shorter than the view stands in its middle; a taller one starts at the top.
    const int spare = viewport()->height() - pageSize().height();
    // For a tall page, the half-gap offset leaves a sliver of the gap above it in view.
    const int target = spare > 0 ? pageTop(page) - spare / 2 : pageTop(page) - Gap / 2;
    verticalScrollBar()->setValue(target);
    notifyPage();
}

const QImage &PageView::image(int page)
{
    // The page moves to the most recent end even when it is already cached, so pages in view are
    // evicted last.
    m_recent.removeOne(page);
    m_recent.append(page);
    auto found = m_images.find(page);
    if (found != m_images.end())
        return *found;
    // Eviction runs only when a new image is about to be made. After it, at most CachedPages
    // pages, the new one included, remain recent.
    while (m_recent.size() > CachedPages)
        m_images.remove(m_recent.takeFirst());

    const qreal ratio = devicePixelRatioF();
    const QSize size = pageSize() * ratio;
    QImage picture(size, QImage::Format_RGB32);
    // The image's resolution makes point-sized fonts come out at the page's scale.
    const double dotsPerMeter = m_scale * ratio * TwipsPerInch / 0.0254;
    picture.setDotsPerMeterX(qRound(dotsPerMeter));
    picture.setDotsPerMeterY(qRound(dotsPerMeter));
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintPage(*m_report, page, painter, picture);
    }
    // The ratio is set after painting, so the painter worked in device pixels. drawImage then maps
    // the image back to its logical size.
    picture.setDevicePixelRatio(ratio);
    ++m_rendered;
    return *m_images.insert(page, picture);
}

void PageView::paintEvent(QPaintEvent *)
{
    if (pageCount() == 0)
        return;
    QPainter painter(viewport());
    const QSize page = pageSize();
    const int step = page.height() + Gap;
    const int top = verticalScrollBar()->value();
    const int left = qMax(Gap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // Only the pages that overlap the visible band are drawn and rendered. The others never reach
    // the cache.
    const int first = qMax(0, (top - Gap) / step);
    const int last = qMin(pageCount() - 1, (top + viewport()->height()) / step);
    for (int p = first; p <= last; ++p) {
        const QRect rect(QPoint(left, pageTop(p) - top), page);
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60)); // a little shadow
        painter.drawImage(rect, image(p));
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    // The page shown before, not the one the old geometry puts in the middle now.
    const int page = m_lastPage;
    // The base handler updates the viewport size that updateScale reads.
    QAbstractScrollArea::resizeEvent(event);
    updateScale();
    // Fit modes change the scale with the viewport, so the page shown before is put back. At a
    // fixed percent the scroll position already keeps it.
    if (m_zoom != Zoom::Percent)
        showPage(page);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Moving past the first or last page is bounded in showPage.
        showPage(currentPage() + 1);
        break;
    case Qt::Key_PageUp:
        showPage(currentPage() - 1);
        break;
    case Qt::Key_Home:
        showPage(0);
        break;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    // Ctrl + wheel zooms, as in every viewer.
    if (event->modifiers() & Qt::ControlModifier) {
        // The current scale is turned back into a percent even in the fit modes, then stepped and
        // snapped to a multiple of 25. For example, 87 + 25 = 112 becomes 100, and 87 − 25 = 62
        // becomes 50.
        const int percent = qRound(m_scale * TwipsPerInch / logicalDpiX() * 100);
        const int step = event->angleDelta().y() > 0 ? 25 : -25;
        setZoom(Zoom::Percent, qBound(25, (percent + step) / 25 * 25, 400));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::scrollContentsBy(int, int)
{
    // The pages are drawn from the scroll values in paintEvent, so a repaint is all a scroll
    // needs.
    viewport()->update();
    notifyPage();
}

void PageView::notifyPage()
{
    const int page = currentPage();
    // The signal fires only on a change, so scrolling within one page stays quiet.
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

} // namespace reports
