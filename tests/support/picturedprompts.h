#pragma once

// Answers every message box with one button and keeps the texts asked, as AnsweringPrompt
// does; where pictures are wanted (QUILLMAR_SCREENSHOT_DIR) each box is drawn as the
// program's prompt service draws it and a picture of it kept as <name>-<n>.png.

#include "controls/messageboxprompts.h"
#include "platform/prompt.h"
#include "support/screenshot.h"

#include <QMessageBox>
#include <QStringList>

namespace testsupport {

class PicturedPrompts : public PromptService {
public:
    explicit PicturedPrompts(QString name, int answer = IDOK)
        : m_name(std::move(name)), m_answer(answer), m_previous(SetPromptService(this))
    {
    }
    ~PicturedPrompts() override { SetPromptService(m_previous); }
    PicturedPrompts(const PicturedPrompts&) = delete;
    PicturedPrompts& operator=(const PicturedPrompts&) = delete;

    int MessageBox(const QString& text, const QString& caption, UINT style) override
    {
        return MessageBoxWithDetails(text, QString(), caption, style);
    }
    int MessageBoxWithDetails(const QString& text, const QString& detail, const QString& caption, UINT style) override
    {
        texts << text;
        if (!ScreenshotFolder().isEmpty())
            Picture(text, detail, caption, style);
        return m_answer;
    }

    QStringList texts;

private:
    // The box as the program's prompt service shows it, drawn without waiting for an answer,
    // and its picture kept.
    void Picture(const QString& text, const QString& detail, const QString& caption, UINT style)
    {
        QMessageBox box;
        SetUpPromptBox(box, text, detail, caption, style);
        box.show();
        SaveScreenshot(box, QStringLiteral("%1-%2").arg(m_name).arg(texts.size()));
    }

    QString m_name;
    int m_answer;
    PromptService* m_previous;
};

} // namespace testsupport
