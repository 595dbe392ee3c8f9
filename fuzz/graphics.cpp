// The graphic record readers of the job file: the record read as preview and in full, its
// kind and its transparency, and the graphics list. A read may fail only with the archive
// failures, a picture the engine does not load (as the engine's failure for a mask, refused in
// words for a picture), or no picture object; a list that reads must
// write back to bytes that read and write again unchanged.

#include "document/resources/graphiclist.h"
#include "document/resources/graphicrecord.h"
#include "foundation/comerror.h"
#include "platform/storage/bytestreams.h"
#include "roundtrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool Documented(const CMyException& e)
{
    return e.code == E_CANNOT_CREATE_BITMAP || e.code == E_CANNOT_OPEN_IMAGE_FILE;
}

std::shared_ptr<IStream> StreamOf(const uint8_t* data, size_t size)
{
    auto stream = std::make_shared<CBytes_IStream>();
    stream->Write(data, ULONG(size), nullptr);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return stream;
}

template <class Read>
void CheckRead(const uint8_t* data, size_t size, Read read)
{
    try {
        read(StreamOf(data, size));
    } catch (const Archive::Exception&) {
    } catch (const _com_error&) {
    } catch (const CMyException& e) {
        if (!Documented(e)) {
            std::fprintf(stderr, "an undocumented failure: %s\n", e.what());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    constexpr GraphicKey kNoKey = {};
    const QString kName = QStringLiteral("The stored picture of a graphic");
    switch (data[0] % 5) {
    case 0: CheckRead(record, length, [&](const auto& s) { ReadGraphicRecord(s, false, kNoKey, kName); }); break;
    case 1: CheckRead(record, length, [&](const auto& s) { ReadGraphicRecord(s, true, kNoKey, kName); }); break;
    case 2: CheckRead(record, length, [](const auto& s) { ReadStoredGraphicKind(s); }); break;
    case 3: CheckRead(record, length, [](const auto& s) { ReadGraphicTransparency(s); }); break;
    case 4: fuzz::CheckRecord<CGraphicList>(record, length); break;
    }
    return 0;
}
