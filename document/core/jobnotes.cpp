#include "document/core/jobnotes.h"

#include "document/core/document.h"
#include "document/core/jobnotesdlg.h"

bool EditJobNotes(CTheDocument& document, QWidget* parent)
{
    CNotesDlg dialog(QString::fromStdU16String(document.GetJobNotes()), true, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    document.SetJobNotes(dialog.GetText().toStdU16String());
    return true;
}
