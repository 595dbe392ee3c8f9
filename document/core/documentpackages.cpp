// The job's price list at the document: its edit command is for job files only.

#include "document/core/document.h"

#include "document/store/documentimpl.h"

bool CTheDocument::EditPackages(QWidget* parent)
{
    if (IsSqlJob())
        return false;
    return Impl().EditPackages(parent);
}

bool CTheDocument::OnUpdatePackages() { return IsOpen() && !IsSqlJob(); }

void CTheDocument::OnPackagesCommand(QWidget* parent)
{
    if (IsSqlJob())
        return;
    EditPackages(parent);
}
