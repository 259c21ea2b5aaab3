#include "ui/screen.h"

#include "ui/placement.h"

#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ui {

QFont songFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Chinese, digits and Latin letters need no shaping (the scripts that do are still shaped):
    // the CJK face's large substitution and positioning tables are never read, which costs a
    // window its first text several milliseconds for each size.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void applyStandardFonts(QWidget *form)
{
    form->setFont(songFont(10.5));
    for (QComboBox *combo : form->findChildren<QComboBox *>())
        combo->setFont(songFont(12));
}

namespace {

// A label's caption as read out: without the "&" that marks its access key.
QString spokenCaption(const QLabel *label)
{
    QString caption = label->text();
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&'))
            caption.remove(i, 1); // "&&" keeps one
    }
    return caption;
}

// An editable combo box takes the focus in its edit field, which screen readers announce by
// itself: the field is named as the box is, by its own name or by its buddy label.
void nameEditFields(QWidget *form)
{
    QHash<const QWidget *, QString> captions;
    for (const QLabel *label : form->findChildren<QLabel *>()) {
        if (label->buddy())
            captions.insert(label->buddy(), spokenCaption(label));
    }
    for (const QComboBox *combo : form->findChildren<QComboBox *>()) {
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(combo->accessibleName().isEmpty() ? captions.value(combo)
                                                                                   : combo->accessibleName());
    }
}

} // namespace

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
    nameEditFields(this);
    setFixedSize(twips(clientWidthTwips), twips(clientHeightTwips));
    centreOnScreen(this);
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
