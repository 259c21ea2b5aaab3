#include "reports/reportpainter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace reports {

namespace {

constexpr double TwipsPerInch = 1440.0;

QFont fontOf(const FontSpec &spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    return font;
}

// The longest start of `text` that fits `width` device units, cut between characters.
QString fitted(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut) > width)
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut;
}

} // namespace

void paintReport(const LaidOutReport &report, QPainter &painter, QPagedPaintDevice &device)
{
    // Twips become device units here; the painter itself is never scaled, so point
    // sizes keep their size on every device.
    const qreal sx = device.logicalDpiX() / TwipsPerInch;
    const qreal sy = device.logicalDpiY() / TwipsPerInch;
    struct Resolved
    {
        QFont font;
        QFontMetricsF metrics;
    };
    QList<QPair<FontSpec, Resolved>> fonts;
    auto resolved = [&](const FontSpec &spec) -> const Resolved & {
        for (const auto &entry : fonts) {
            if (entry.first == spec)
                return entry.second;
        }
        QFont font = fontOf(spec);
        fonts.append({spec, Resolved{font, QFontMetricsF(font, &device)}});
        return fonts.last().second;
    };

    painter.setPen(Qt::black);
    for (int p = 0; p < report.pageCount(); ++p) {
        if (p > 0)
            device.newPage();
        const FontSpec *current = nullptr;
        for (const TextItem &item : report.pages.at(p).items) {
            const Resolved &font = resolved(item.font);
            if (!current || !(*current == item.font)) {
                painter.setFont(font.font);
                current = &item.font;
            }
            const QRectF rect(item.rect.left() * sx, item.rect.top() * sy, item.rect.width() * sx,
                              item.rect.height() * sy);
            const QString text = item.fitWidth > 0 ? fitted(item.text, font.metrics, item.fitWidth * sx) : item.text;
            painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
        }
    }
}

QPageLayout fullPageLayout(QSize paper)
{
    const QPageSize size(QSizeF(paper.width() / 20.0, paper.height() / 20.0), QPageSize::Point, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

bool writePdf(const LaidOutReport &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageLayout(fullPageLayout(report.paper));
    writer.setTitle(report.windowCaption);
    writer.setCreator(QStringLiteral("Morvane"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paintReport(report, painter, writer);
    return painter.end();
}

} // namespace reports
