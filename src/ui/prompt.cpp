/*
 * Routes every message and input prompt through one Prompter: the installed one, or else a
 * function-local MessageBoxPrompter that shows a QMessageBox or a QInputDialog. tell, askYesNo and
 * askOkCancel fill a Prompt with fixed buttons and turn the answer into a bool. askLine and
 * askPassword go through askText instead. reportDbError picks its wording by the error's dynamic
 * type.
 */
#include "ui/prompt.h"

#include "engine/dberror.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace ui {

namespace {

// A modal dialog that is already open comes first, so the new box stacks over it; otherwise the
// active window; with neither, the parent is null.
QWidget *dialogParent()
{
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}

class MessageBoxPrompter : public Prompter
{
public:
    Answer ask(const Prompt &prompt) override
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(prompt.title);
        box.setText(prompt.text);
        box.setIcon(icon(prompt.icon));
        switch (prompt.buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        }
        box.setDefaultButton(standardButton(prompt.defaultButton));
        switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        // Ok lands here, as does any other result; for Yes/No and OK/Cancel boxes the clicked
        // button then decides, and any other box answers Ok.
        default:
            // The close box of a question means its negative answer.
            if (prompt.buttons == Buttons::YesNo)
                return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
            if (prompt.buttons == Buttons::OkCancel)
                return box.clickedButton() == box.button(QMessageBox::Ok) ? Answer::Ok : Answer::Cancel;
            return Answer::Ok;
        }
    }

    std::optional<QString> askText(const Prompt &prompt) override
    {
        QInputDialog dialog(dialogParent());
        dialog.setWindowTitle(prompt.title);
        dialog.setLabelText(prompt.text);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(prompt.entry == Entry::Password ? QLineEdit::Password : QLineEdit::Normal);
        // Any result but Accepted counts as cancelled, closing the dialog included; an accepted
        // empty line returns an empty string, not nullopt.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

private:
    static QMessageBox::Icon icon(Icon icon)
    {
        switch (icon) {
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            // None falls through to NoIcon after the switch, and so does any value outside the
            // enum.
            break;
        }
        return QMessageBox::NoIcon;
    }

    static QMessageBox::StandardButton standardButton(Answer answer)
    {
        switch (answer) {
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Ok:
            // Ok falls through to the Ok button after the switch, as does any value outside the
            // enum.
            break;
        }
        return QMessageBox::Ok;
    }
};

// Not owned; it is read on every call, so an installed prompter must outlive its installation or
// be replaced by nullptr.
Prompter *installed = nullptr;

Prompter &current()
{
    // Constructed the first time current runs, whether or not a prompter is installed.
    static MessageBoxPrompter real;
    return installed ? *installed : real;
}

} // namespace

void installPrompter(Prompter *prompter)
{
    installed = prompter;
}

Answer ask(const Prompt &prompt)
{
    return current().ask(prompt);
}

void tell(const QString &text, const QString &title, Icon icon)
{
    // A message is a one-button ask whose answer is ignored.
    ask({text, title, Buttons::Ok, icon, Answer::Ok});
}

bool askYesNo(const QString &text, const QString &title, Icon icon, Answer defaultButton)
{
    // Any answer but Yes counts as No, a scripted Ok or Cancel included.
    return ask({text, title, Buttons::YesNo, icon, defaultButton}) == Answer::Yes;
}

bool askOkCancel(const QString &text, const QString &title, Icon icon)
{
    // Any answer but Ok counts as cancelled.
    return ask({text, title, Buttons::OkCancel, icon, Answer::Ok}) == Answer::Ok;
}

std::optional<QString> askLine(const QString &text, const QString &title)
{
    return current().askText({text, title, Buttons::OkCancel, Icon::None, Answer::Ok, Entry::Text});
}

std::optional<QString> askPassword(const QString &text, const QString &title)
{
    return current().askText({text, title, Buttons::OkCancel, Icon::None, Answer::Ok, Entry::Password});
}

void reportDbError(const DbError &error)
{
    // An error whose dynamic type is NotAllowed is told as a notice with the engine's own text;
    // every other error is prefixed and shown as critical.
    if (dynamic_cast<const NotAllowed *>(&error)) {
        tell(error.text(), QStringLiteral("提示"), Icon::Exclamation);
        return;
    }
    tell(QStringLiteral("数据库操作失败：") + error.text(), QStringLiteral("错误"), Icon::Critical);
}

} // namespace ui
