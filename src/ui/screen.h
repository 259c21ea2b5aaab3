#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <memory>

// Twips (1/1440 inch) to pixels at 96 dpi.
constexpr int twips(int value)
{
    return (value * 2 + 15) / 30; // value / 15, rounded half up
}

namespace ui {

// 宋体 10.5 pt for the dialog (labels, text boxes, buttons), 宋体 12 pt for combo boxes.
void applyStandardFonts(QWidget *form);
QFont songFont(double pointSize, bool bold = false);

// Base of every modal screen: fixed size, centred (its title bar in sight on a screen too
// small for it), no minimise/maximise box, and the hand-over by which a screen closes itself
// and names the screen that opens in its place (query screen -> modification screen -> query
// screen).
class Screen : public QDialog
{
    Q_OBJECT
public:
    using Factory = std::function<QDialog *()>;

    explicit Screen(QWidget *parent = nullptr);
    // Takes the screen the runner should open after this one closed (empty: none).
    Factory takeNext();

protected:
    // Call at the end of the constructor, after the form was set up. Enter presses no
    // button unless one is made the default, and Esc presses the cancel button if any.
    // An editable combo box's edit field is given the box's accessible name.
    void finishSetup(int clientWidthTwips, int clientHeightTwips);
    void setCancelButton(QPushButton *button) { m_cancel = button; }
    void keyPressEvent(QKeyEvent *event) override;
    // Closes this screen; the runner then opens `next` modally.
    void handOver(Factory next);

private:
    Factory m_next;
    QPushButton *m_cancel = nullptr;
};

// Opens `first` modally and, while a screen hands over, each next one; each is fresh.
void runScreens(const Screen::Factory &first);

// Makes a T from copies of `arguments`, each time it is called.
template<typename T, typename... Arguments>
Screen::Factory factory(Arguments... arguments)
{
    return [=] { return new T(arguments...); };
}

} // namespace ui
