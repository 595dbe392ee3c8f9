#pragma once

// JPEG files decoded by libjpeg-turbo straight into the pixels a picture keeps, whole or at
// a reduced DCT scale (private to the imaging library).

#include "imaging/ovuimage.h"

#include <QImage>

#include <functional>

namespace ovuImage {

// Where the bytes of a JPEG file come from.
class JpegBytes {
public:
    virtual ~JpegBytes() = default;
    // Bytes put into the buffer (at most size); 0 at the end of the file, -1 on a failure.
    virtual qint64 Read(char* buffer, qint64 size) = 0;
};

enum class JpegOutcome {
    Decoded,
    // A colour space the decoder leaves to Qt's reader; the bytes read so far are spent.
    Unsupported,
    Damaged, // not a JPEG file, a fatal error in it, or a picture past the engine's limit
    // The file ends before its pixels do (a copy broken off, a card pulled out): the rest
    // would be grey, so no pixels are given.
    CutShort,
    ReadFailed,
    OutOfMemory,
};

// True when the bytes open like a JPEG file (start of image, then a marker).
bool IsJpegStart(const QByteArray& head);

// Told, on the decoding thread, that the first `end` rows of the pixels being decoded are
// made (every few rows, the last time with all of them); the pixels are allocated in their
// form before the first call and never again.
using JpegRowsMade = std::function<void(QImage& decoding, int end)>;

// Decodes the file into Format_RGB32 (colour and CMYK files) or Format_Grayscale8 pixels,
// the same pixels Qt's reader gives at the same scale. With a chooser, it is told the full
// size once and the file is decoded at the smallest of the scales 1/8, 1/4, 1/2 and 1
// whose size still covers its answer. Metadata of the file (texts, colour profile,
// density, orientation) is not read.
JpegOutcome DecodeJpeg(JpegBytes& bytes, const SizeChooser* chooser, QImage* pixels,
                       const JpegRowsMade* rowsMade = nullptr);

} // namespace ovuImage
