// The hot source's hand-over decoder: arbitrary bytes as they arrive on the socket, and as a
// packed bitmap. Nothing may be read past the bytes received (each message's bitmap is
// decoded from a copy of exactly its length); a bitmap that decodes has the size its header
// gives, and packed again it decodes to the same pixels.

#include "import/hotsourcehandover.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void CheckBitmap(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read past its end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    hotsource::BitmapLayout layout;
    const bool laidOut = hotsource::ReadBitmapLayout(copy.get(), qint64(size), &layout);
    const QImage image = hotsource::DecodeBitmap(copy.get(), qint64(size));
    if (laidOut != !image.isNull())
        std::abort();
    if (image.isNull())
        return;
    if (image.width() != layout.width || image.height() != layout.height || layout.size > qint64(size))
        std::abort();
    const QByteArray packed = hotsource::PackBitmap(image);
    if (hotsource::DecodeBitmap(reinterpret_cast<const uchar*>(packed.constData()), packed.size()) != image)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    qint64 at = 0;
    for (;;) {
        hotsource::Message message;
        qint64 used = 0;
        if (hotsource::ReadMessage(bytes + at, qint64(size) - at, &message, &used) != hotsource::ReadResult::Complete)
            break;
        if (used <= 0 || used > qint64(size) - at)
            std::abort();
        at += used;
        if (message.kind == hotsource::Message::Bitmap)
            CheckBitmap(reinterpret_cast<const uint8_t*>(message.bitmap.constData()), size_t(message.bitmap.size()));
    }
    CheckBitmap(data, size);
    hotsource::PackedBitmapOfBmpFile(QByteArray(bytes, int(size)));
    return 0;
}
