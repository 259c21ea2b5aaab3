/*
 * Draws the program's emblem, an open book on a shield, from painter paths whose points are all
 * fractions of a box, so the same drawing serves every size. paintIcon puts it on any painter at a
 * given size; the build tool uses it to write the theme's SVG and PNG files, and icon() uses it
 * for 16 and 32 pixel pixmaps. background() renders a 1280x1024 picture on its first call and
 * keeps it for the program's life. BackgroundArea paints that picture at its viewport's top left.
 */
#include "app/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace artwork {

namespace {

// An open book on a shield: the emblem of the icon and of the background.
void drawEmblem(QPainter &p, const QRectF &box, const QColor &shield, const QColor &pages)
{
    // Every point is the box origin plus a share of w or h. For the background's box (277, 90,
    // 150, 180), the shield's top point is at x 352, y 90 and its tip is at y 270.
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath outline;
    outline.moveTo(box.left() + w * 0.5, box.top());
    outline.lineTo(box.right(), box.top() + h * 0.14);
    outline.cubicTo(box.right(), box.top() + h * 0.62, box.left() + w * 0.78, box.top() + h * 0.86,
                    box.left() + w * 0.5, box.bottom());
    outline.cubicTo(box.left() + w * 0.22, box.top() + h * 0.86, box.left(), box.top() + h * 0.62,
                    box.left(), box.top() + h * 0.14);
    outline.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(shield);
    p.drawPath(outline);

    const qreal cx = box.left() + w * 0.5;
    const qreal top = box.top() + h * 0.30;
    const qreal bottom = box.top() + h * 0.66;
    // side -1 draws the left page and +1 draws its mirror image about cx, so the two halves meet
    // at the spine.
    for (int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(cx, top + h * 0.04);
        page.cubicTo(cx + side * w * 0.12, top - h * 0.03, cx + side * w * 0.26, top, cx + side * w * 0.32, top + h * 0.02);
        page.lineTo(cx + side * w * 0.32, bottom - h * 0.04);
        page.cubicTo(cx + side * w * 0.24, bottom - h * 0.07, cx + side * w * 0.10, bottom - h * 0.06, cx, bottom);
        page.closeSubpath();
        // The pages are painted after the shield, so they sit on top of it.
        p.setBrush(pages);
        p.drawPath(page);
    }
}

QPixmap iconImage(int size)
{
    // A new QPixmap's contents are undefined, so the transparent fill keeps the corners outside
    // the shield clear.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintIcon(p, size);
    return pixmap;
}

QPixmap drawBackground()
{
    // No fill is needed here because the sky gradient below covers every pixel.
    QPixmap pixmap(1280, 1024);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1024);
    sky.setColorAt(0.0, QColor(0x24, 0x4a, 0x7a));
    sky.setColorAt(0.55, QColor(0x3f, 0x6f, 0x9f));
    sky.setColorAt(1.0, QColor(0xc9, 0xd8, 0xe6));
    p.fillRect(pixmap.rect(), sky);

    // Soft light behind the emblem.
    // The window opens about 700 x 550 pixels large: the emblem sits in that part.
    QRadialGradient glow(352, 250, 380);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(pixmap.rect(), glow);

    // Faint ruled lines, like an exercise book.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int y = 40; y < 1024; y += 32)
        p.drawLine(0, y, 1280, y);

    // The box spans x 277 to 427, so its centre is 352. That matches the glow's centre and the
    // middle of the 704-wide title rectangles, which keeps emblem, light and text on one axis.
    drawEmblem(p, QRectF(277, 90, 150, 180), QColor(255, 255, 255, 60), QColor(255, 255, 255, 150));

    QFont title(QStringLiteral("宋体"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRect(0, 290, 704, 80), Qt::AlignCenter, QStringLiteral("Morvane"));
    QFont subtitle(QStringLiteral("宋体"));
    subtitle.setPixelSize(30);
    p.setFont(subtitle);
    p.setPen(QColor(255, 255, 255, 180));
    p.drawText(QRect(0, 370, 704, 44), Qt::AlignCenter, QStringLiteral("学籍管理"));
    return pixmap;
}

} // namespace

void paintIcon(QPainter &painter, qreal size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins are 6% at the sides and 3% at top and bottom. At size 32 the box is about 28.2 x
    // 30.1 starting at (1.9, 1.0), so antialiased edges stay inside the image.
    drawEmblem(painter, QRectF(size * 0.06, size * 0.03, size * 0.88, size * 0.94), QColor(0x1f, 0x4e, 0x8c),
               QColor(0xf4, 0xf1, 0xe6));
}

QIcon icon()
{
    QIcon result;
    result.addPixmap(iconImage(16));
    result.addPixmap(iconImage(32));
    return result;
}

const QPixmap &background()
{
    // The function-local static draws the picture on the first call only; every later call returns
    // the same pixmap.
    static const QPixmap picture = drawBackground();
    return picture;
}

} // namespace artwork

void BackgroundArea::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(viewport());
    // The dark fill goes down first, so a viewport larger than 1280x1024 shows that colour beyond
    // the picture instead of stale pixels.
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    p.drawPixmap(0, 0, artwork::background());
}
