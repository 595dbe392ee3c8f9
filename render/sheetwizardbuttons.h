#pragma once

// The button row the pages of the sheet wizard share: "Save as &Default" on the left, then
// "< &Back", OK and "Cancel". Inside the wizard OK carries the page's own text (what comes
// next); outside it says "OK" and Back is hidden. OK accepts, Cancel rejects.

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct SheetWizardButtons {
    QHBoxLayout* row;
    QPushButton* saveDefault;
    QPushButton* back;
    QPushButton* ok;
};

SheetWizardButtons MakeSheetWizardButtons(QDialog* dialog, bool wizard, const QString& wizardOkText,
                                          int saveDefaultId, int backId);
