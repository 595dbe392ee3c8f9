#pragma once

// The list and the image links of a job file's resource storage ("@Backgrounds", "@Masks",
// "@Graphics"): "@List" and "@Links", each a u16 store schema 0x0100 and then its record.

#include <QString>

#include <functional>

class Archive;
class CWkzStoreContext;

using ArchiveRecordIO = std::function<void(Archive&)>;

// Reads what the storage holds; a missing storage or stream leaves its record as it is. A
// store schema of another major raises Archive::BadSchema naming the source.
void LoadResourceStreams(CWkzStoreContext& context, const QString& storage, const char* source,
                         const ArchiveRecordIO& readList, const ArchiveRecordIO& readLinks);
// Creates the storage when missing. Each stream is cut after its record, so nothing of an
// earlier, longer save stays behind.
void SaveResourceStreams(CWkzStoreContext& context, const QString& storage, const ArchiveRecordIO& writeList,
                         const ArchiveRecordIO& writeLinks);

// The same for a list and links that an archive reads with >> and writes with <<.
template <typename List, typename Links>
void LoadListAndLinks(CWkzStoreContext& context, const QString& storage, const char* source, List& list, Links& links)
{
    LoadResourceStreams(
        context, storage, source, [&list](Archive& ar) { ar >> list; }, [&links](Archive& ar) { ar >> links; });
}

template <typename List, typename Links>
void SaveListAndLinks(CWkzStoreContext& context, const QString& storage, const List& list, const Links& links)
{
    SaveResourceStreams(
        context, storage, [&list](Archive& ar) { ar << list; }, [&links](Archive& ar) { ar << links; });
}
