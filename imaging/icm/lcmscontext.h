#pragma once

// The one LittleCMS context of the colour code: its errors are kept per thread so that the
// call that failed can say why.

#include <lcms2.h>

#include <QString>
#include <QtGlobal>

namespace icm {

// QImage's 32-bit formats as bytes in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number kLayout32 = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number kLayout32 = TYPE_ARGB_8;
#endif

cmsContext Context();

// Forgets the last error of this thread.
void ClearLastError();
// The last error LittleCMS reported on this thread since ClearLastError, or `fallback`.
QString LastError(const QString& fallback);

} // namespace icm
