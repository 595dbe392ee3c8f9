#pragma once

// The one LittleCMS context of the colour code: its errors are kept per thread so that the
// call that failed can say why.

#include <lcms2.h>

#include <QString>

namespace icm {

cmsContext Context();

// Forgets the last error of this thread.
void ClearLastError();
// The last error LittleCMS reported on this thread since ClearLastError, or `fallback`.
QString LastError(const QString& fallback);

} // namespace icm
