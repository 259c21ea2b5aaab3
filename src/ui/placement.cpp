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
    return AssumedFrame;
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
    // A window's position is that of its frame's top left corner, which every window manager
    // honours; the frame is centred as far as it is known before the window is shown.
    QRect frame(QPoint(), window->size().grownBy(frameOf(window)));
    frame.moveCenter(area.center());
    window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

void openFitted(QWidget *window, const QSize &wanted)
{
    window->resize(fittedSize(window, wanted));
    centreOnScreen(window);
}

} // namespace ui
