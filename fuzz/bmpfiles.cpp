// BMP files of every kind (palettes, run lengths, masks, alpha, the OS/2 and the long
// headers) on every way a picture comes in. A run of two bytes makes at most 255 pixels; an
// uncompressed byte at most eight.

#include "picturefiles.h"
#include "imaging/bmpdecoder.h"

#include "guiapp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Files of other formats are other targets' business.
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!ovuImage::IsBmpStart(bytes))
        return 0;
    fuzz::CheckPictureFile(bytes, QStringLiteral("input.bmp"), 128);
    return 0;
}
