#pragma once

#include <QIcon>
#include <QMdiArea>
#include <QPixmap>

class QPainter;

// The program's pictures, drawn by code so that no image file has to be carried.
namespace artwork {

// The program's icon drawn into the square (0, 0, size, size) of `painter`: the window icon
// and the icon files installed with the program are this one picture.
void paintIcon(QPainter &painter, qreal size);
// The window icon, with 16 x 16 and 32 x 32 images.
QIcon icon();
// The 1280 x 1024 picture behind the main window's client area.
const QPixmap &background();

} // namespace artwork

// The main window's client area: the workspace colour, covered from the top-left
// corner by the background picture.
class BackgroundArea : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent *event) override;
};
