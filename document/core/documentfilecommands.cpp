#include "document/core/document.h"

bool CTheDocument::OnFileCommand(UINT)
{
    return false;
}

std::optional<bool> CTheDocument::OnUpdateFileCommand(UINT)
{
    return std::nullopt;
}
