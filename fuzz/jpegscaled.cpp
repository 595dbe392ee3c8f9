// JPEG files decoded at the reduced scales with their entropy data cut into pieces: a file
// either decodes to the very pixels the one decoder gives at that scale or is left to it, and
// nothing is read or written outside the file and the pixels.

#include "fuzzsupport.h"
#include "imaging/jpegdecoder.h"

#include "guiapp.h"

#include <QImage>

#include <algorithm>
#include <cstdint>

namespace {

class MemoryBytes final : public ovuImage::JpegBytes {
public:
    explicit MemoryBytes(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 Read(char* buffer, qint64 size) override
    {
        const qint64 n = std::min<qint64>(size, m_bytes.size() - m_at);
        std::copy_n(m_bytes.constData() + m_at, n, buffer);
        m_at += n;
        return n;
    }

private:
    const QByteArray& m_bytes;
    qint64 m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!ovuImage::IsJpegStart(bytes))
        return 0;
    for (int denominator : {8, 4, 2}) {
        const ovuImage::SizeChooser chooser = [denominator](const QSize& full) {
            // Pictures past a few megapixels are no use to the fuzzer: asked for whole, which
            // the pieces leave to the one decoder.
            if (qint64(full.width()) * full.height() > 4 << 20)
                return full;
            return QSize((full.width() + denominator - 1) / denominator, (full.height() + denominator - 1) / denominator);
        };
        for (int chunks : {1, 3}) {
            QImage pieces;
            if (ovuImage::DecodeJpegScaled(bytes, chooser, &pieces, chunks) != ovuImage::JpegOutcome::Decoded)
                continue;
            MemoryBytes memory(bytes);
            QImage one;
            fuzz::Require(ovuImage::DecodeJpeg(memory, &chooser, &one) == ovuImage::JpegOutcome::Decoded,
                          "the pieces decode a file the one decoder refuses");
            fuzz::Require(pieces == one, "the pieces decode to other pixels than the one decoder");
        }
    }
    return 0;
}
