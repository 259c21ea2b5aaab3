#pragma once

#include <QString>

#include <optional>

class DbError;

// Every message box of the program goes through the installed prompter, so tests can
// script the answers and check what the user was shown.
namespace ui {

inline const QString AppTitle = QStringLiteral("Morvane");

enum class Buttons { Ok, YesNo, OkCancel };
enum class Icon { None, Question, Exclamation, Critical };
enum class Answer { Ok, Cancel, Yes, No };
// A line the user types into the box: none, plain text, or a password shown as "*".
enum class Entry { None, Text, Password };

struct Prompt
{
    QString text;
    QString title = AppTitle;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::Ok; // Yes for Yes/No unless said otherwise
    Entry entry = Entry::None;

    bool operator==(const Prompt &) const = default;
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual Answer ask(const Prompt &prompt) = 0;
    // `prompt` with a box to type a line in (OK/Cancel): the line, or nullopt when cancelled.
    virtual std::optional<QString> askText(const Prompt &prompt) = 0;
};

// Installs `prompter` (not owned); nullptr restores the message-box prompter.
void installPrompter(Prompter *prompter);
Answer ask(const Prompt &prompt);

// An OK message.
void tell(const QString &text, const QString &title = AppTitle, Icon icon = Icon::None);
// A Yes/No question; true for Yes.
bool askYesNo(const QString &text, const QString &title, Icon icon = Icon::None,
              Answer defaultButton = Answer::Yes);
// An OK/Cancel question; true for OK.
bool askOkCancel(const QString &text, const QString &title, Icon icon = Icon::None);
// A line of text typed in a small OK/Cancel dialog; nullopt when cancelled.
std::optional<QString> askLine(const QString &text, const QString &title = AppTitle);
// A password typed in a small OK/Cancel dialog, echoed as "*"; nullopt when cancelled.
std::optional<QString> askPassword(const QString &text, const QString &title = AppTitle);
// "数据库操作失败：" and the engine's text, title "错误", critical icon; a right the login lacks
// (NotAllowed) as "对不起，您没有这个权限！", title "提示", exclamation.
void reportDbError(const DbError &error);

} // namespace ui
