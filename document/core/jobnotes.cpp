#include "document/core/jobnotes.h"

#include "document/core/document.h"
#include "document/store/documentdialogs.h"

bool EditJobNotes(CTheDocument& document, QWidget* parent)
{
    QString notes = QString::fromStdU16String(document.GetJobNotes());
    if (!GetDocumentDialogs().EditJobNotes(parent, notes))
        return false;
    document.SetJobNotes(notes.toStdU16String());
    return true;
}
