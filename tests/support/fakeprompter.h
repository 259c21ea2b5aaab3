#pragma once

#include "ui/prompt.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QStringList>

// Stands in for the message boxes while it lives: records every prompt and answers
// questions from a script (the prompt's default button once the script is used up).
class FakePrompter : public ui::Prompter
{
public:
    FakePrompter();
    ~FakePrompter() override;

    // Answers for the next questions, in order.
    void script(std::initializer_list<ui::Answer> answers);
    // Answers every question with this text so, before the script is consulted.
    void answerAlways(const QString &question, ui::Answer answer);
    ui::Answer ask(const ui::Prompt &prompt) override;
    // Lines typed for the next questions with a box, in order; once used up they are cancelled.
    void scriptText(const QStringList &lines);
    // Recorded among shown() like every other prompt.
    std::optional<QString> askText(const ui::Prompt &prompt) override;

    const QList<ui::Prompt> &shown() const { return m_shown; }
    QStringList texts() const;
    ui::Prompt last() const { return m_shown.value(m_shown.size() - 1); }
    void clear() { m_shown.clear(); }

private:
    QList<ui::Answer> m_answers;
    QStringList m_lines;
    QList<QPair<QString, ui::Answer>> m_rules;
    QList<ui::Prompt> m_shown;
};

// The questions before a row is deleted or modified.
inline const ui::Prompt DeleteQuestion{QStringLiteral("您确定要删除吗？"), QStringLiteral("提示"), ui::Buttons::YesNo,
                                      ui::Icon::None, ui::Answer::Yes};
inline const ui::Prompt ModifyQuestion{QStringLiteral("您确定要修改吗？"), QStringLiteral("提示"), ui::Buttons::YesNo,
                                      ui::Icon::None, ui::Answer::Yes};

// Readable prompts in QCOMPARE failures.
char *toString(const ui::Prompt &prompt);

// Answers and prompts as columns of data-driven tests.
Q_DECLARE_METATYPE(ui::Answer)
Q_DECLARE_METATYPE(ui::Prompt)
