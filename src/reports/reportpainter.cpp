#include "reports/reportpainter.h"

#include "engine/files.h"
#include "reports/pdftext.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QPageLayout>
#include <QPainter>
#include <QDir>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <limits>

#include <malloc.h>

namespace reports {

namespace {

constexpr double TwipsPerInch = 1440.0;

QFont fontOf(const FontSpec &spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    // Measured as the glyph runs are drawn, without shaping (as the windows' fonts).
    font.setStyleStrategy(QFont::PreferNoShaping);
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

namespace {

// A page's texts drawn as glyph runs, one run per font for the whole page: each text is
// placed from its font's glyph advances, without the text layout drawText does for every
// string. That matters for long reports: a page holds a few hundred short texts, and the PDF
// writer's cost is mostly per drawing call. A text with a character the font lacks is drawn
// by drawText, which finds another font for it.
class PageTexts
{
public:
    PageTexts(QPainter &painter, const QPaintDevice &device)
        : m_painter(painter), m_device(device), m_sx(device.logicalDpiX() / TwipsPerInch),
          m_sy(device.logicalDpiY() / TwipsPerInch)
    {
    }

    void add(const TextItem &item)
    {
        Font &font = fontFor(item.font);
        const QRectF rect(item.rect.left() * m_sx, item.rect.top() * m_sy, item.rect.width() * m_sx,
                          item.rect.height() * m_sy);
        const qreal room = item.fitWidth > 0 ? item.fitWidth * m_sx : std::numeric_limits<qreal>::max();
        // No more characters than the room can hold are looked at, however long the value.
        QString text = item.text;
        if (item.fitWidth > 0 && font.raw.isValid()) {
            const qreal narrowest = qMax<qreal>(1, font.raw.pixelSize() / 8);
            text = text.left(wholeCharacters(text, qsizetype(room / narrowest) + 2));
        }
        const QList<quint32> glyphs = font.raw.isValid() ? font.raw.glyphIndexesForString(text) : QList<quint32>();
        if (glyphs.isEmpty() || glyphs.contains(0u)) {
            drawWithLayout(font, item, rect, text, room);
            return;
        }
        const QList<QPointF> advances = font.raw.advancesForGlyphIndexes(glyphs);
        qsizetype count = 0;
        qreal width = 0;
        for (; count < advances.size() && width + advances.at(count).x() <= room; ++count)
            width += advances.at(count).x();

        qreal x = rect.left();
        if (item.alignment & Qt::AlignHCenter)
            x += (rect.width() - width) / 2;
        else if (item.alignment & Qt::AlignRight)
            x = rect.right() - width;
        const qreal height = font.raw.ascent() + font.raw.descent();
        qreal baseline = rect.top() + font.raw.ascent();
        if (item.alignment & Qt::AlignVCenter)
            baseline = rect.top() + (rect.height() - height) / 2 + font.raw.ascent();
        else if (item.alignment & Qt::AlignBottom)
            baseline = rect.bottom() - font.raw.descent();
        for (qsizetype i = 0; i < count; ++i) {
            font.glyphs.append(glyphs.at(i));
            font.positions.append(QPointF(x, baseline));
            x += advances.at(i).x();
        }
    }

    void draw()
    {
        for (auto &[spec, font] : m_fonts) {
            if (font.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(font.raw);
            run.setGlyphIndexes(font.glyphs);
            run.setPositions(font.positions);
            m_painter.drawGlyphRun(QPointF(0, 0), run);
            font.glyphs.clear();
            font.positions.clear();
        }
    }

private:
    struct Font
    {
        QFont font;
        QRawFont raw;
        QFontMetricsF metrics;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Font &fontFor(const FontSpec &spec)
    {
        for (auto &[known, font] : m_fonts) {
            if (known == spec)
                return font;
        }
        const QFont font(fontOf(spec), &m_device);
        m_fonts.append({spec, Font{font, QRawFont::fromFont(font), QFontMetricsF(font, &m_device), {}, {}}});
        return m_fonts.last().second;
    }

    void drawWithLayout(const Font &font, const TextItem &item, const QRectF &rect, const QString &text, qreal room)
    {
        m_painter.setFont(font.font);
        const QString shown = item.fitWidth > 0 ? fittedText(text, font.metrics, room) : text;
        m_painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    }

    QPainter &m_painter;
    const QPaintDevice &m_device;
    const qreal m_sx;
    const qreal m_sy;
    QList<QPair<FontSpec, Font>> m_fonts;
};

} // namespace

void paintPage(const LaidOutReport &report, int page, QPainter &painter, const QPaintDevice &device)
{
    // Twips become device units here; the painter itself is never scaled, so point
    // sizes keep their size on every device.
    painter.setPen(Qt::black);
    PageTexts texts(painter, device);
    for (const TextItem &item : report.page(page).items)
        texts.add(item);
    texts.draw();
}

namespace {

// Qt's PDF and print engines build every page in buffers they free when the page is done;
// with the C library's default settings the heap is given back to the system after each page
// and taken again for the next, which costs about a third of the writing time. While a long
// report is written the heap keeps some room at its top instead.
class HeapHeadroom
{
public:
    HeapHeadroom() { mallopt(M_TOP_PAD, 64 << 20); }
    ~HeapHeadroom() { mallopt(M_TOP_PAD, DefaultTopPad); }
    HeapHeadroom(const HeapHeadroom &) = delete;
    HeapHeadroom &operator=(const HeapHeadroom &) = delete;

private:
    static constexpr int DefaultTopPad = 128 * 1024; // glibc's documented default
};

} // namespace

bool paintReport(const LaidOutReport &report, QPainter &painter, QPagedPaintDevice &device,
                 const PageProgress &progress)
{
    const HeapHeadroom headroom;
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
    // Qt's file first, in the temporary folder, then its text layer put right into the file at
    // `path`, which only then replaces what was there. A failure in the temporary folder names
    // that folder, not the PDF's place.
    const QString folder = QDir::tempPath();
    const auto inFolder = [](const QString &place, const QString &reason) {
        return PdfResult{PdfResult::Failed, QStringLiteral("无法在临时文件夹 %1 中建立文件：%2")
                                                .arg(QDir::toNativeSeparators(place), reason)};
    };
    // Qt's temporary folder is empty when TMPDIR names no folder: it would be the current one.
    if (folder.isEmpty())
        return inFolder(qEnvironmentVariable("TMPDIR"), QStringLiteral("文件夹不存在"));
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("morvane-XXXXXX.pdf")));
    if (!file.open())
        return inFolder(folder, files::failureOf(file));
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(fullPageLayout(report.paper));
        writer.setTitle(report.windowCaption);
        writer.setCreator(QStringLiteral("Morvane"));
        QPainter painter;
        if (!painter.begin(&writer))
            return inFolder(folder, files::failureOf(file));
        painted = paintReport(report, painter, writer, progress);
        if (!painter.end() && painted)
            return inFolder(folder, files::failureOf(file));
    }
    if (!painted)
        return {PdfResult::Cancelled, {}};
    if (file.error() != QFileDevice::NoError || !file.flush())
        return inFolder(folder, files::failureOf(file));
    QString error;
    if (!repairTextLayer(file.fileName(), path, &error))
        return {PdfResult::Failed, error};
    return {PdfResult::Written, {}};
}

} // namespace reports
