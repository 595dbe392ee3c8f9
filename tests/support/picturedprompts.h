#pragma once

// Answers every message box with one button and keeps the texts asked, as AnsweringPrompt
// does; where pictures are wanted (QUILLMAR_SCREENSHOT_DIR) each box is drawn as the
// program's prompt service draws it and a picture of it kept as <name>-<n>.png.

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
        box.setWindowTitle(caption);
        box.setText(PromptDisplayText(text));
        if (!detail.isEmpty())
            box.setDetailedText(detail);
        box.setIcon((style & 0xF0) == MB_ICONWARNING ? QMessageBox::Warning
                    : (style & 0xF0) == MB_ICONERROR ? QMessageBox::Critical
                                                      : QMessageBox::Information);
        for (const int id : PromptButtons(style))
            box.addButton(Button(id));
        box.show();
        SaveScreenshot(box, QStringLiteral("%1-%2").arg(m_name).arg(texts.size()));
    }

    static QMessageBox::StandardButton Button(int id)
    {
        switch (id) {
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        default: return QMessageBox::Ok;
        }
    }

    QString m_name;
    int m_answer;
    PromptService* m_previous;
};

} // namespace testsupport
