/*
 * Stands in for the installed prompter while it lives, and logs each prompt it is shown. A
 * question is settled in this order: an Ok-only box, then a rule matching its exact text, then the
 * next scripted answer, then the prompt's default button. Text questions take scripted lines in
 * order and are cancelled once the lines run out.
 */
#include "support/fakeprompter.h"

#include <QTest>

FakePrompter::FakePrompter()
{
    ui::installPrompter(this);
}

FakePrompter::~FakePrompter()
{
    ui::installPrompter(nullptr);
}

void FakePrompter::script(std::initializer_list<ui::Answer> answers)
{
    m_answers.append(QList<ui::Answer>(answers));
}

void FakePrompter::answerAlways(const QString &question, ui::Answer answer)
{
    m_rules.append({question, answer});
}

ui::Answer FakePrompter::ask(const ui::Prompt &prompt)
{
    m_shown << prompt;
    // An Ok-only box has one possible answer, so it neither consults the rules nor uses up a
    // scripted answer.
    if (prompt.buttons == ui::Buttons::Ok)
        return ui::Answer::Ok;
    for (const auto &[question, answer] : m_rules) {
        if (question == prompt.text)
            return answer;
    }
    // Each question not settled above takes one scripted answer. For example, after script({No,
    // Yes}) the next two YesNo questions get No and then Yes, and a third gets its own default
    // button.
    return m_answers.isEmpty() ? prompt.defaultButton : m_answers.takeFirst();
}

void FakePrompter::scriptText(const QStringList &lines)
{
    m_lines.append(lines);
}

std::optional<QString> FakePrompter::askText(const ui::Prompt &prompt)
{
    m_shown << prompt;
    if (m_lines.isEmpty())
        return std::nullopt;
    return m_lines.takeFirst();
}

QStringList FakePrompter::texts() const
{
    QStringList result;
    for (const ui::Prompt &prompt : m_shown)
        result << prompt.text;
    return result;
}

char *toString(const ui::Prompt &prompt)
{
    const QString text = QStringLiteral("Prompt(\"%1\", title \"%2\", buttons %3, icon %4, default %5, entry %6)")
                             .arg(prompt.text, prompt.title)
                             .arg(int(prompt.buttons))
                             .arg(int(prompt.icon))
                             .arg(int(prompt.defaultButton))
                             .arg(int(prompt.entry));
    // QTest frees the returned string with delete[], so the text is copied with qstrdup and not
    // returned from the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}
