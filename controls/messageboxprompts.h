#pragma once

// The program's prompt service: a QMessageBox with the buttons, icon and default button of
// the style. The program installs it at start-up (SetPromptService), so the layers below
// ask through the prompt service without knowing of widgets.

#include "platform/prompt.h"

class QMessageBoxPrompts : public PromptService {
public:
    // Called from another thread it shows the box on the GUI thread and waits; without a
    // GUI application it answers as the log service does.
    int MessageBox(const QString& text, const QString& caption, UINT style) override;
    // The details sit behind the box's "Show Details..." button.
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              UINT style) override;
};
