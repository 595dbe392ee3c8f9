#pragma once

// The SQL part of matches, as the people answers read them: the rows of `ImageMatches`
// (one per matched image) in a cache loaded whole on first use, with the images of each
// subject, family and folder, and the answers drawn from them. A match belongs to the job
// through its subject, family or folder. The answers about an object are given once for
// the three kinds, keyed by its match type.

#include "document/match/matchtable.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"

#include <QList>

#include <memory>

class CSqlStoreContext;

class CMatchSql {
public:
    explicit CMatchSql(CSqlStoreContext& context);
    ~CMatchSql();
    CMatchSql(const CMatchSql&) = delete;
    CMatchSql& operator=(const CMatchSql&) = delete;

    // Forgets the matches read: the next use reads them again.
    void Reset();

    // The cached match entry of an image (an empty entry when it has none).
    MatchEntry GetMatchEntry(const CObjectID& image);
    // The images matched to a subject, family or folder, ordered by image id; none for
    // other types.
    QList<CObjectID> GetObjectMatches(MatchType type, const CObjectID& object);
    bool ObjectHasMatches(MatchType type, const CObjectID& object);

    // The answers about a subject, family or folder drawn from its matched images, in
    // match order: whether one holds an image, the match status, the primary image, the
    // images, and their poses.
    bool IsObjectPhotographed(MatchType type, const CObjectID& object);
    MatchStatus GetObjectMatchStatus(MatchType type, const CObjectID& object);
    CObjectID GetObjectPrimaryImage(MatchType type, const CObjectID& object);
    QList<CObjectID> GetObjectMatchedImages(MatchType type, const CObjectID& object);
    // The primary mark of an SQL job's entries is changed only through the match table.
    void ClearObjectPrimaryImage(MatchType, const CObjectID&) {}
    CPoseSet GetObjectImagePoses(MatchType type, const CObjectID& object);
    CObjectID GetObjectImageWithPose(MatchType type, const CObjectID& object, const CStringW& pose);

    // The subjects of the included folders and subjects less the excluded ones (which
    // win), and those of them without an image; the empty folder id includes every subject.
    UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                               const QList<CObjectID>& excludeFolders,
                                               const QList<CObjectID>& includeItems,
                                               const QList<CObjectID>& excludeItems);

    // The answers under the names of the store interface.
    bool IsItemPhotographed(const CObjectID& item) { return IsObjectPhotographed(MatchType::Item, item); }
    bool IsFamilyPhotographed(const CObjectID& family) { return IsObjectPhotographed(MatchType::Family, family); }
    bool IsFolderPhotographed(const CObjectID& folder) { return IsObjectPhotographed(MatchType::Folder, folder); }
    MatchStatus GetItemMatchStatus(const CObjectID& item) { return GetObjectMatchStatus(MatchType::Item, item); }
    MatchStatus GetFamilyMatchStatus(const CObjectID& family)
    {
        return GetObjectMatchStatus(MatchType::Family, family);
    }
    MatchStatus GetFolderMatchStatus(const CObjectID& folder)
    {
        return GetObjectMatchStatus(MatchType::Folder, folder);
    }
    CObjectID GetItemPrimaryImage(const CObjectID& item) { return GetObjectPrimaryImage(MatchType::Item, item); }
    CObjectID GetFamilyPrimaryImage(const CObjectID& family)
    {
        return GetObjectPrimaryImage(MatchType::Family, family);
    }
    CObjectID GetFolderPrimaryImage(const CObjectID& folder)
    {
        return GetObjectPrimaryImage(MatchType::Folder, folder);
    }
    QList<CObjectID> GetItemMatchedImages(const CObjectID& item) { return GetObjectMatches(MatchType::Item, item); }
    QList<CObjectID> GetFamilyMatchedImages(const CObjectID& family)
    {
        return GetObjectMatches(MatchType::Family, family);
    }
    QList<CObjectID> GetFolderMatchedImages(const CObjectID& folder)
    {
        return GetObjectMatches(MatchType::Folder, folder);
    }
    void ClearItemPrimaryImage(const CObjectID&) {}
    void ClearFamilyPrimaryImage(const CObjectID&) {}
    void ClearFolderPrimaryImage(const CObjectID&) {}
    CPoseSet GetItemImagePoses(const CObjectID& item) { return GetObjectImagePoses(MatchType::Item, item); }
    CPoseSet GetFamilyImagePoses(const CObjectID& family) { return GetObjectImagePoses(MatchType::Family, family); }
    CPoseSet GetFolderImagePoses(const CObjectID& folder) { return GetObjectImagePoses(MatchType::Folder, folder); }
    CObjectID GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
    {
        return GetObjectImageWithPose(MatchType::Item, item, pose);
    }
    CObjectID GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
    {
        return GetObjectImageWithPose(MatchType::Family, family, pose);
    }
    CObjectID GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
    {
        return GetObjectImageWithPose(MatchType::Folder, folder, pose);
    }
    QList<CObjectID> GetItemMatches(const CObjectID& item) { return GetObjectMatches(MatchType::Item, item); }
    QList<CObjectID> GetFamilyMatches(const CObjectID& family) { return GetObjectMatches(MatchType::Family, family); }
    QList<CObjectID> GetFolderMatches(const CObjectID& folder) { return GetObjectMatches(MatchType::Folder, folder); }
    bool ItemHasMatches(const CObjectID& item) { return ObjectHasMatches(MatchType::Item, item); }
    bool FamilyHasMatches(const CObjectID& family) { return ObjectHasMatches(MatchType::Family, family); }
    bool FolderHasMatches(const CObjectID& folder) { return ObjectHasMatches(MatchType::Folder, folder); }

    // The database dropped the match rows of a removed subject, family or folder with it:
    // its images stay, unmatched, and keep no flag.
    void DropObjectMatches(MatchType type, const CObjectID& object);

private:
    struct Cache;
    Cache& Cached();
    Cache& Loaded();
    const QList<CObjectID>& ObjectMatches(MatchType type, const CObjectID& object);
    std::vector<MatchEntryState> MatchStatesOf(const QList<CObjectID>& images);

    CSqlStoreContext& m_context;
    std::unique_ptr<Cache> m_cache;
};
