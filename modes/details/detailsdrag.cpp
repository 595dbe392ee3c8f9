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

DetailsDragPayload ReadDetailsDragPayload(const QByteArray& bytes, bool withFamily)
{
    QByteArray copy = bytes;
    ArchiveMemory archive(copy.data(), copy.size());
    DetailsDragPayload payload;
    archive >> payload.sourceFolder;
    if (withFamily)
        archive >> payload.sourceFamily;
    DWORD count = 0;
    archive >> count;
    for (DWORD n = 0; n < count; ++n) {
        CObjectID id;
        archive >> id;
        payload.ids << id;
    }
    return payload;
}
