#include "reports/reportpainter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <optional>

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

// Length of the prefix of `text` whose end falls between two characters.
qsizetype wholeCharacters(const QString &text, qsizetype length)
{
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    return length;
}

} // namespace

// Only starts about as long as the column can hold are ever measured, so a value of any
// length costs about the same.
QString fittedText(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    // Grow a start until it no longer fits (or is the whole text)...
    qsizetype fits = 0;
    qsizetype tooLong = -1;
    for (qsizetype length = 8;; length *= 2) {
        const qsizetype cut = wholeCharacters(text, qMin(length, text.size()));
        if (metrics.horizontalAdvance(text.left(cut)) > width) {
            tooLong = cut;
            break;
        }
        fits = cut;
        if (cut >= text.size())
            return text;
    }
    // ...then find the longest fitting start between the two.
    while (tooLong - fits > 1) {
        const qsizetype middle = wholeCharacters(text, fits + (tooLong - fits) / 2);
        if (middle <= fits)
            break;
        if (metrics.horizontalAdvance(text.left(middle)) > width)
            tooLong = middle;
        else
            fits = middle;
    }
    return text.left(fits);
}

void paintPage(const LaidOutReport &report, int page, QPainter &painter, const QPaintDevice &device)
{
    // Twips become device units here; the painter itself is never scaled, so point
    // sizes keep their size on every device.
    const qreal sx = device.logicalDpiX() / TwipsPerInch;
    const qreal sy = device.logicalDpiY() / TwipsPerInch;
    painter.setPen(Qt::black);
    std::optional<FontSpec> current;
    std::optional<QFontMetricsF> metrics;
    for (const TextItem &item : report.page(page).items) {
        if (!current || !(*current == item.font)) {
            const QFont font = fontOf(item.font);
            painter.setFont(font);
            metrics.emplace(font, &device);
            current = item.font;
        }
        const QRectF rect(item.rect.left() * sx, item.rect.top() * sy, item.rect.width() * sx,
                          item.rect.height() * sy);
        const QString text = item.fitWidth > 0 ? fittedText(item.text, *metrics, item.fitWidth * sx) : item.text;
        painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
}

bool paintReport(const LaidOutReport &report, QPainter &painter, QPagedPaintDevice &device,
                 const PageProgress &progress)
{
    for (int p = 0; p < report.pageCount(); ++p) {
        if (progress && !progress(p, report.pageCount()))
            return false;
        if (p > 0)
            device.newPage();
        paintPage(report, p, painter, device);
    }
    return true;
}

QPageLayout fullPageLayout(QSize paper)
{
    const QPageSize size(QSizeF(paper.width() / 20.0, paper.height() / 20.0), QPageSize::Point, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

PdfResult writePdf(const LaidOutReport &report, const QString &path, const PageProgress &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {PdfResult::Failed, file.errorString()};
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(fullPageLayout(report.paper));
        writer.setTitle(report.windowCaption);
        writer.setCreator(QStringLiteral("Morvane"));
        QPainter painter;
        if (!painter.begin(&writer))
            return {PdfResult::Failed, file.errorString()};
        painted = paintReport(report, painter, writer, progress);
        if (!painter.end() && painted)
            return {PdfResult::Failed, file.errorString()};
    }
    if (!painted) {
        file.cancelWriting();
        return {PdfResult::Cancelled, {}};
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        return {PdfResult::Failed, file.errorString()};
    return {PdfResult::Written, {}};
}

} // namespace reports
