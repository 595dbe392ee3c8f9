#pragma once

// JPEG files decoded by libjpeg-turbo straight into the pixels a picture keeps, whole or at
// a reduced DCT scale (private to the imaging library).

#include "imaging/ovuimage.h"

#include <QImage>

#include <QByteArray>

#include <functional>
#include <vector>

namespace ovuImage {

// Where the bytes of a JPEG file come from.
class JpegBytes {
public:
    virtual ~JpegBytes() = default;
    // Bytes put into the buffer (at most size); 0 at the end of the file, -1 on a failure.
    virtual qint64 Read(char* buffer, qint64 size) = 0;
    // The bytes of the whole file; -1 where that is not known.
    virtual qint64 Size() const { return -1; }
};

// The bytes of a JPEG file in memory, which must outlive it.
class JpegMemoryBytes final : public JpegBytes {
public:
    explicit JpegMemoryBytes(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 Read(char* buffer, qint64 size) override;
    qint64 Size() const override { return m_bytes.size(); }

private:
    const QByteArray& m_bytes;
    qint64 m_at = 0;
};

enum class JpegOutcome {
    Decoded,
    // A colour space the decoder leaves to Qt's reader; the bytes read so far are spent.
    Unsupported,
    Damaged, // not a JPEG file, or a fatal error in it
    TooLarge, // more pixels than the engine takes
    // The file ends before its pixels do (a copy broken off, a card pulled out), with its end
    // marker or without it: the rest would be grey, so no pixels are given.
    CutShort,
    // The file has fewer bytes than the least its header's picture can be coded in.
    TooShortForSize,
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

// A JPEG file whole in memory decoded at the reduced scale DecodeJpeg picks for the chooser,
// its entropy data on all cores (cut into `chunks` chunks where given): the pixels DecodeJpeg gives.
// Unsupported for a file or scale the decoder does not take and for anything out of the
// ordinary in the data (damage, a file cut short): DecodeJpeg then says what it is.
JpegOutcome DecodeJpegScaled(const QByteArray& bytes, const SizeChooser& chooser, QImage* pixels, int chunks = 0);

// Where the bands of a picture of `units` rows of MCUs, decoded in bands on as many threads,
// start (in rows of MCUs), its end last: each decoder passes over the entropy data before its
// band, so the later bands are smaller, the more so the more bytes the file has a pixel (and
// the less each row costs once made: handOnNanos a pixel), and all end about at once.
std::vector<int> JpegBandStarts(int units, qint64 pixels, qint64 bytes, int threads, double handOnNanos = 0);

// Takes rows a band's decoder made in a buffer of its own (made[i], row first + i) and writes
// them into the pixels' rows (into[i]); called on the threads of several bands at once.
using JpegRowsTaken = std::function<void(const QRgb* const* made, QRgb* const* into, int first, int count)>;

struct JpegBandRows {
    // Told the picture's size once, before any band starts; false when what goes with the
    // pixels cannot be had (no memory).
    std::function<bool(QSize)> sized;
    // Where given, each row goes through it; else the decoders write the pixels themselves.
    JpegRowsTaken taken;
};

// A colour JPEG file of one scan, whole in memory, of a megapixel or more, decoded into
// Format_RGB32 pixels by a decoder on this thread and on each free thread of the pictures'
// pool, each making a band of rows (and reading the file's entropy data up to its band): the
// pixels DecodeJpeg gives. Unsupported for other files and for a file whose data is damaged
// or ends early: DecodeJpeg then says what it is.
JpegOutcome DecodeJpegInBands(const QByteArray& bytes, QImage* pixels, const JpegBandRows& bandRows = {});

} // namespace ovuImage
