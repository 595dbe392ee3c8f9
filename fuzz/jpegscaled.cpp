// JPEG files decoded at the reduced scales with their entropy data cut into chunks: a file
// either decodes to the very pixels the one decoder gives at that scale or is left to it, and
// nothing is read or written outside the file and the pixels.

#include "fuzzsupport.h"
#include "imaging/jpegdecoder.h"

#include "guiapp.h"

#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!ovuImage::IsJpegStart(bytes))
        return 0;
    for (int denominator : {8, 4, 2}) {
        const ovuImage::SizeChooser chooser = [denominator](const QSize& full) {
            // Pictures past a few megapixels are no use to the fuzzer: asked for whole, which
            // the chunks leave to the one decoder.
            if (qint64(full.width()) * full.height() > 4 << 20)
                return full;
            return QSize((full.width() + denominator - 1) / denominator, (full.height() + denominator - 1) / denominator);
        };
        for (int chunks : {1, 3}) {
            QImage chunked;
            if (ovuImage::DecodeJpegScaled(bytes, chooser, &chunked, chunks) != ovuImage::JpegOutcome::Decoded)
                continue;
            ovuImage::JpegMemoryBytes memory(bytes);
            QImage one;
            fuzz::Require(ovuImage::DecodeJpeg(memory, &chooser, &one) == ovuImage::JpegOutcome::Decoded,
                          "the chunks decode a file the one decoder refuses");
            fuzz::Require(chunked == one, "the chunks decode to other pixels than the one decoder");
        }
    }
    return 0;
}
