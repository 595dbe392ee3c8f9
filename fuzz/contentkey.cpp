// Content keys of whatever pictures the engine's readers make of the bytes. The first byte
// picks the reader: the engine's stream loader (its own picture form or a picture file),
// the picture-file decoder, or the job file's bitmap record after its schema word (the
// preview, or with bit 2 of the first byte the full picture). A read may fail only with
// the failures its reader documents. Both keys of a picture that loads must be 22
// characters of their alphabets (the raster key of an empty picture: empty) and the same
// when asked again.

#include "document/resources/bitmapkey.h"
#include "document/resources/bitmaprecord.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool KeyOf(const CStringW& key, bool streamKey)
{
    if (key.size() != 22)
        return false;
    for (char16_t c : key) {
        const bool alnum = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!alnum && c != u'-' && c != (streamKey ? u'+' : u'_'))
            return false;
    }
    return true;
}

void CheckKeys(const ovuImage::ImagePtr& picture)
{
    LONG width = 0, height = 0;
    if (FAILED(picture->GetWidth(&width)) || FAILED(picture->GetHeight(&height)))
        Fail("a loaded picture has no size");
    // Large pictures are right but slow to key twice; they teach the fuzzer nothing more.
    if (qint64(width) * height > (1 << 22))
        return;
    const CStringW raster = CalcBitmapKey(picture);
    // An empty picture (the own form keeps those too) has neither rows nor a file form.
    const bool empty = width == 0 || height == 0;
    if (empty ? !raster.empty() : !KeyOf(raster, false))
        Fail(empty ? "an empty picture with a raster key" : "a raster key that is not 22 URL-safe characters");
    if (CalcBitmapKey(picture) != raster)
        Fail("the raster key changed on a second call");
    const CStringW stream = CalcBitmapStreamKey(picture);
    if (!KeyOf(stream, true))
        Fail("a stream key that is not 22 characters of its alphabet");
    if (CalcBitmapStreamKey(picture) != stream)
        Fail("the stream key changed on a second call");
}

ovuImage::ImagePtr FromEngine(QByteArray& bytes, bool encoded)
{
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &extended)))
        Fail("no picture object");
    CBytes_IStream stream(&bytes);
    const HRESULT hr = encoded ? extended->LoadEncodedFromStream(&stream, 0) : extended->LoadFromStream(&stream, 0);
    return SUCCEEDED(hr) ? picture : nullptr;
}

ovuImage::ImagePtr FromRecord(QByteArray& bytes, bool full)
{
    auto stream = std::make_shared<CBytes_IStream>(&bytes);
    try {
        ArchiveStream ar(stream);
        if (ar.ReadSchema() >> 8 != 1)
            return nullptr;
        return ReadBitmapRecordBody(ar, stream.get(), full, QStringLiteral("The stored picture"));
    } catch (const Archive::Exception&) {
    } catch (const CMyException&) {
        // a picture that does not load, refused in words
    } catch (const _com_error&) {
        // a picture that does not load: the engine's failure, as documented
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    ovuImage::ImagePtr picture;
    switch (data[0] % 3) {
    case 0: picture = FromEngine(bytes, false); break;
    case 1: picture = FromEngine(bytes, true); break;
    case 2: picture = FromRecord(bytes, (data[0] & 4) != 0); break;
    }
    if (picture)
        CheckKeys(picture);
    return 0;
}
