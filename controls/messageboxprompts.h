#pragma once

// The program's prompt service: a QMessageBox with the buttons, icon and default button of
// the style. The program installs it at start-up (SetPromptService), so the layers below
// ask through the prompt service without knowing of widgets.

#include "platform/prompt.h"

#include <vector>

class QAbstractButton;
class QMessageBox;

// Sets a box up as the service shows it: caption, text, details, icon, and the style's buttons
// with its default and escape button; answers the buttons in the order PromptButtons gives.
std::vector<QAbstractButton*> SetUpPromptBox(QMessageBox& box, const QString& text, const QString& details,
                                             const QString& caption, UINT style);

class QMessageBoxPrompts : public PromptService {
public:
    // Called from another thread it shows the box on the GUI thread and waits; without a
    // GUI application it answers as the log service does.
    int MessageBox(const QString& text, const QString& caption, UINT style) override;
    // The details sit behind the box's "Show Details..." button.
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              UINT style) override;
};
