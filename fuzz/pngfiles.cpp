// PNG files of every kind (grey, colour, palettes, alpha, transparent colours, 1 to 16 bits,
// interlaced) on every way a picture comes in. Deflate makes at most 1032 bytes of one.

#include "picturefiles.h"
#include "imaging/pngdecoder.h"

#include "guiapp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Files of other formats are other targets' business.
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!ovuImage::IsPngStart(bytes))
        return 0;
    fuzz::CheckPictureFile(bytes, QStringLiteral("input.png"), 1032 * 8);
    return 0;
}
