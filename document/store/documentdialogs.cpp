#include "document/store/documentdialogs.h"

#include <stdexcept>

namespace {

DocumentDialogs*& Installed()
{
    static DocumentDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

DocumentDialogs::~DocumentDialogs() = default;

DocumentDialogs* SetDocumentDialogs(DocumentDialogs* dialogs)
{
    DocumentDialogs* previous = Installed();
    Installed() = dialogs;
    return previous;
}

DocumentDialogs& GetDocumentDialogs()
{
    if (!Installed())
        throw std::logic_error("No document dialogs are installed");
    return *Installed();
}
