/*
 * Packs a details drag into a flat byte array and unpacks it again. The writer and the callback
 * reader go through the same fields in the same order, so both sides must pass the same
 * withFamily, and a change to one needs the same change in the other. The reader that returns a
 * payload is built on the callback one.
 */
#include "modes/details/detailsdrag.h"

#include "foundation/archive.h"

namespace {

constexpr int kGrowBy = 4000;

} // namespace

QByteArray WriteDetailsDragPayload(const DetailsDragPayload& payload, bool withFamily)
{
    ArchiveMemory archive(kGrowBy);
    archive << payload.sourceFolder;
    if (withFamily)
        archive << payload.sourceFamily;
    archive << DWORD(payload.ids.size());
    for (const CObjectID& id : payload.ids)
        archive << id;
    return QByteArray(reinterpret_cast<const char*>(archive.GetBuffer()), int(archive.GetSize()));
}

void ReadDetailsDragPayload(const QByteArray& bytes, bool withFamily,
                            const std::function<void(const DetailsDragPayload& sources)>& start,
                            const std::function<void(const CObjectID& id)>& each)
{
    // Calling data() on this non-const copy detaches it, so the archive works on a buffer of its
    // own and the caller's bytes stay untouched.
    QByteArray copy = bytes;
    ArchiveMemory archive(copy.data(), copy.size());
    DetailsDragPayload sources;
    archive >> sources.sourceFolder;
    if (withFamily)
        archive >> sources.sourceFamily;
    DWORD count = 0;
    archive >> count;
    start(sources);
    for (DWORD n = 0; n < count; ++n) {
        CObjectID id;
        archive >> id;
        each(id);
    }
}

DetailsDragPayload ReadDetailsDragPayload(const QByteArray& bytes, bool withFamily)
{
    DetailsDragPayload payload;
    ReadDetailsDragPayload(
        bytes, withFamily, [&payload](const DetailsDragPayload& sources) { payload = sources; },
        [&payload](const CObjectID& id) { payload.ids << id; });
    return payload;
}
