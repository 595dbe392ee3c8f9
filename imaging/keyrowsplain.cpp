// The row kernels for any processor: the plain kernels of keyrowkernels.h, which the compiler
// vectorises for the processor the program is built for.

#include "imaging/keyrowkernels.h"

namespace ovuImage::keyrows {

QM_KEY_KERNELS_BEGIN

void KeyRowPlain(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    KeyRowAny(key, in, out, matte, n);
}

QM_KEY_KERNELS_END

} // namespace ovuImage::keyrows
