#include "imaging/icm/lcmscontext.h"

namespace icm {

namespace {

thread_local QString t_lastError;

void KeepError(cmsContext, cmsUInt32Number, const char* text)
{
    // LittleCMS may report several errors for one failure; the first names the cause.
    if (t_lastError.isEmpty())
        t_lastError = QString::fromUtf8(text);
}

} // namespace

cmsContext Context()
{
    static const cmsContext context = [] {
        cmsContext made = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(made, &KeepError);
        return made;
    }();
    return context;
}

void ClearLastError()
{
    t_lastError.clear();
}

QString LastError(const QString& fallback)
{
    return t_lastError.isEmpty() ? fallback : t_lastError;
}

} // namespace icm
