#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where windows open: on the primary screen's available area (the screen without its panels
// and docks), with the title bar on screen whatever the screen's size and scale.
namespace ui {

// The primary screen's available area, in the program's (scaled) pixels.
QRect availableArea();

// The frame assumed around a window not shown yet: window managers tell theirs only once the
// window is on screen, and their title bars are rarely taller than this.
constexpr QMargins AssumedFrame(8, 40, 8, 8);

// The frame the window system draws around `window`: as it is once the window was shown,
// AssumedFrame before that.
QMargins frameOf(const QWidget *window);

// `wanted` where the window fits the available area with its frame; otherwise reduced to
// what does fit.
QSize fittedSize(const QWidget *window, const QSize &wanted);

// Moves `window` to the middle of the available area; a window larger than the area keeps its
// title bar and its left edge on screen.
void centreOnScreen(QWidget *window);

// Resizes `window` to fittedSize(wanted) and centres it.
void openFitted(QWidget *window, const QSize &wanted);

} // namespace ui
