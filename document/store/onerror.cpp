#include "document/store/onerror.h"

#include "foundation/comerror.h"
#include "platform/prompt.h"

bool OnErrorAbortRetryIgnore::HandleError(const QString& message)
{
    switch (AfxMessageBox(message, MB_ABORTRETRYIGNORE | MB_ICONWARNING)) {
    case IDRETRY:
        return true;
    case IDABORT:
        if (!m_aborted)
            ThrowComError(E_ABORT);
        *m_aborted = true;
        return false;
    default:
        return false;
    }
}
