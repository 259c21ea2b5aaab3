#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameOf(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins frame = handle->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    // Window managers tell the frame only once the window is mapped; title bars are rarely
    // taller than this.
    return QMargins(8, 40, 8, 8);
}

QSize fittedSize(const QWidget *window, const QSize &wanted)
{
    const QRect area = availableArea();
    if (area.isEmpty())
        return wanted;
    return wanted.boundedTo(area.size().shrunkBy(frameOf(window)));
}

void centreOnScreen(QWidget *window)
{
    const QRect area = availableArea();
    if (area.isEmpty())
        return;
    // The window itself is centred (its frame then is too, when its borders are alike); the
    // frame's top and left edges stay on screen.
    const QMargins frame = frameOf(window);
    QRect inside(QPoint(), window->size());
    inside.moveCenter(area.center());
    inside.moveTopLeft(QPoint(std::max(inside.left(), area.left() + frame.left()),
                              std::max(inside.top(), area.top() + frame.top())));
    window->setGeometry(inside);
}

void openFitted(QWidget *window, const QSize &wanted)
{
    window->resize(fittedSize(window, wanted));
    centreOnScreen(window);
}

} // namespace ui
