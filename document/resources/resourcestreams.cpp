/*
 * Frames the list and links records of a resource storage: each stream starts with a store schema,
 * and the callback reads or writes what follows. Loading passes over absent pieces, while saving
 * opens the storage for creation and writes both streams, list first.
 */
#include "document/resources/resourcestreams.h"

#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

namespace {

const QString kList = QStringLiteral("@List");
const QString kLinks = QStringLiteral("@Links");
constexpr WORD kStoreSchema = 0x0100;

void ReadStream(CWkzStoreContext& context, const StoragePtr& storage, const QString& name, const char* source,
                const ArchiveRecordIO& read)
{
    if (!StorageHasStream(storage.get(), name))
        return;
    ArchiveStream ar(context.OpenStream(storage, name, false));
    // Only the high byte, the major version, has to match: 0x0105 gives 1 and is read, 0x0200
    // gives 2 and raises.
    if ((ar.ReadSchema() >> 8) != (kStoreSchema >> 8))
        throw Archive::BadSchema(source, __LINE__);
    read(ar);
}

void WriteStream(CWkzStoreContext& context, const StoragePtr& storage, const QString& name,
                 const ArchiveRecordIO& write)
{
    context.WriteWholeStream(storage, name, [&](Archive& ar) {
        ar.WriteSchema(kStoreSchema);
        write(ar);
    });
}

} // namespace

void LoadResourceStreams(CWkzStoreContext& context, const QString& storage, const char* source,
                         const ArchiveRecordIO& readList, const ArchiveRecordIO& readLinks)
{
    const StoragePtr& root = context.GetRootStorage();
    if (!root || !StorageHasSubStorage(root.get(), storage))
        return;
    const StoragePtr opened = context.OpenStorage(root, storage, false);
    // The list is read before the links, so a links stream that raises leaves the newly read list
    // in place.
    ReadStream(context, opened, kList, source, readList);
    ReadStream(context, opened, kLinks, source, readLinks);
}

void SaveResourceStreams(CWkzStoreContext& context, const QString& storage, const ArchiveRecordIO& writeList,
                         const ArchiveRecordIO& writeLinks)
{
    const StoragePtr opened = context.OpenStorage(context.GetRootStorage(), storage, true);
    WriteStream(context, opened, kList, writeList);
    WriteStream(context, opened, kLinks, writeLinks);
}
