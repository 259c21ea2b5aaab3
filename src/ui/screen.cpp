#include "ui/screen.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace ui {

QFont songFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void applyStandardFonts(QWidget *form)
{
    form->setFont(songFont(10.5));
    for (QComboBox *combo : form->findChildren<QComboBox *>())
        combo->setFont(songFont(12));
}

Screen::Screen(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
}

Screen::Factory Screen::takeNext()
{
    return std::exchange(m_next, {});
}

void Screen::finishSetup(int clientWidthTwips, int clientHeightTwips)
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (!button->isDefault())
            button->setAutoDefault(false);
    }
    setFixedSize(twips(clientWidthTwips), twips(clientHeightTwips));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Screen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancel)
            m_cancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Screen::handOver(Factory next)
{
    m_next = std::move(next);
    close();
}

void runScreens(const Screen::Factory &first)
{
    Screen::Factory next = first;
    while (next) {
        std::unique_ptr<QDialog> dialog(next());
        dialog->exec();
        auto *screen = qobject_cast<Screen *>(dialog.get());
        next = screen ? screen->takeNext() : Screen::Factory();
    }
}

} // namespace ui
