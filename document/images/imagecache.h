#pragma once

// The per-store cache of decoded pictures: the source picture of an image or background and
// the pictures processed from it (colour correction and fine rotation applied, and a keyed
// version when its chroma key is on), held within a memory budget.

#include "document/images/imagetypes.h"
#include "foundation/colorcorrect.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>
#include <memory>

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage

// Pictures by object id, least recently used out first. GUI thread only.
//
// Memory is an estimate per picture (EstimateImageMemory) summed over every picture the
// cache holds. Whenever the sum exceeds the budget, the least recently used entries go
// until it does not, but the last entry stays however large it is. Processed pictures are
// made on first use and dropped, not rebuilt, when a setting changes.
class DocumentImageCache {
public:
    static constexpr DWORD Budget = 0x2000000; // 32 MiB

    // Entry limits the stores use: image bitmaps and the two background caches.
    static constexpr int ImageEntryLimit = 32;
    static constexpr int BackgroundEntryLimit = 16;

    explicit DocumentImageCache(int entryLimit);

    // Puts or replaces the source picture of a key with the settings to process it with. A
    // new key in a full cache first evicts the least recently used entry.
    void Put(const CObjectID& key, const ovuImage::ImagePtr& source, const CColorCorrect& correction,
             const ChromaKey& chromaKey, LONG rotation);

    // The processed picture (built now when missing): with plain, the corrected and turned
    // one; else the keyed one when there is one. Null for a key not in the cache or when no
    // picture object could be made. Raises `_com_error` when the engine fails a step.
    ovuImage::ImagePtr GetImage(const CObjectID& key, bool plain);
    ovuImage::ImagePtr GetImageAt(const CObjectID& key, int plain) { return GetImage(key, plain != 0); }
    ovuImage::ImagePtr GetOriginal(const CObjectID& key) const;
    // The engine's cached-bitmap kinds: 0 the source, 1 and 3 the plain picture, 2 and 4
    // the keyed one.
    ovuImage::ImagePtr GetOfKind(const CObjectID& key, int kind);
    bool Contains(const CObjectID& key) const;

    // For a key in the cache: the processed pictures go and the setting is stored; other
    // keys are ignored.
    void SetChromaKey(const CObjectID& key, const ChromaKey& chromaKey);
    void SetColorCorrection(const CObjectID& key, const CColorCorrect& correction);
    void SetRotation(const CObjectID& key, LONG rotation);

    void Remove(const CObjectID& key);
    // Drops every processed picture; the sources stay.
    void ReleaseDerived();
    void Clear();

    void Trim();
    void EvictOldest();

    DWORD GetUsed() const { return m_used; }
    int GetCount() const { return int(m_entries.size()); }
    int GetEntryLimit() const { return m_entryLimit; }

    // Width x height x 3 (32-bit arithmetic); plus the smaller of that and 512 KiB for a
    // picture with an extra buffer; plus a third of the total for a transparent one. 0 for
    // null. Raises `_com_error` when the picture cannot answer.
    static DWORD EstimateImageMemory(const ovuImage::ImagePtr& picture);

    // For a caller that wants only what GetImage(key, false) would hand out for a picture it
    // holds alone: the same steps made on the picture itself, which is returned (not copied
    // first, as the cache keeps its source). Raises `_com_error` when the engine fails a step.
    static ovuImage::ImagePtr ProcessKeyedInPlace(const ovuImage::ImagePtr& picture, const CColorCorrect& correction,
                                                  const ChromaKey& chromaKey, LONG rotation);

private:
    struct Entry {
        ovuImage::ImagePtr source;
        ovuImage::ImagePtr image;
        ovuImage::ImagePtr keyed;
        CColorCorrect correction;
        ChromaKey chromaKey;
        LONG rotation = 0;
        DWORD lastUse = 0;
        DWORD sourceSize = 0;
        DWORD processedSize = 0;
    };
    using Entries = std::map<CObjectID, Entry>;

    void SetOriginal(Entry& entry, const ovuImage::ImagePtr& source);
    void ReleaseProcessed(Entry& entry);
    // The one way a setting of a cached key changes: its processed pictures go with the old value.
    template <class Setting>
    void ChangeSetting(const CObjectID& key, Setting Entry::*setting, const Setting& value);
    void BuildImages(const CObjectID& key);
    void Erase(Entries::iterator it);
    Entries::iterator Oldest();

    const int m_entryLimit;
    DWORD m_used = 0;
    Entries m_entries;
};
