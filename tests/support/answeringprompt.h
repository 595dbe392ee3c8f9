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

    int MessageBox(const QString& text, const QString& caption, UINT style) override
    {
        return MessageBoxWithDetails(text, QString(), caption, style);
    }
    int MessageBoxWithDetails(const QString& text, const QString& detail, const QString&, UINT) override
    {
        texts << text;
        details << detail;
        return m_answer;
    }

    QStringList texts;
    QStringList details; // each box's "Details" part, empty for a box without one

private:
    int m_answer;
    PromptService* m_previous;
};

} // namespace testsupport
