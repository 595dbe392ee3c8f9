#pragma once

// Answers every message box with one button and keeps the texts asked, for as long as it
// lives.

#include "platform/prompt.h"

#include <QStringList>

namespace testsupport {

class AnsweringPrompt : public PromptService {
public:
    explicit AnsweringPrompt(int answer = IDOK) : m_answer(answer), m_previous(SetPromptService(this)) {}
    ~AnsweringPrompt() override { SetPromptService(m_previous); }
    AnsweringPrompt(const AnsweringPrompt&) = delete;
    AnsweringPrompt& operator=(const AnsweringPrompt&) = delete;

    int MessageBox(const QString& text, const QString&, UINT) override
    {
        texts << text;
        return m_answer;
    }

    QStringList texts;

private:
    int m_answer;
    PromptService* m_previous;
};

} // namespace testsupport
