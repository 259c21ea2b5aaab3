#pragma once

#include "reports/reportlayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>

namespace reports {

// The pages of a report one below the other, as on a desk. A page is painted into an image
// only when it scrolls into view, and the last few images are kept, so a report of
// thousands of pages opens and scrolls as fast as one of a page.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Zoom { FitWidth, FitPage, Percent };

    explicit PageView(QWidget *parent = nullptr);

    // The report must outlive the view (or be replaced first).
    void setReport(const LaidOutReport *report);
    int pageCount() const;

    // A page at 100% with the gaps around it, beside the vertical scroll bar.
    QSize sizeHint() const override;

    void setZoom(Zoom zoom, int percent = 100);
    Zoom zoom() const { return m_zoom; }
    // Pixels per twip of the page images at the present zoom.
    double scale() const { return m_scale; }

    // The page in the middle of the view (0-based).
    int currentPage() const;
    void showPage(int page);

    // Pages painted into images since the report was set, for tests and benchmarks.
    int pagesRendered() const { return m_rendered; }
    static constexpr int CachedPages = 8;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr int Gap = 12; // pixels around each page

    QSize pageSize() const; // pixels at the present scale
    int pageTop(int page) const;
    void updateScale();
    void updateScrollBars();
    const QImage &image(int page);
    void notifyPage();

    const LaidOutReport *m_report = nullptr;
    Zoom m_zoom = Zoom::FitWidth;
    int m_percent = 100;
    double m_scale = 0.05;
    QHash<int, QImage> m_images;
    QList<int> m_recent; // page indexes, most recently shown last
    int m_rendered = 0;
    int m_lastPage = -1;
};

} // namespace reports
