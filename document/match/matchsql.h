#pragma once

// The SQL part of matches, as the people answers read them: the rows of `ImageMatches`
// (one per matched image) in a cache loaded whole on first use, with the images of each
// subject, family and folder. A match belongs to the job through its subject, family or
// folder. In an SQL job an entry is keyed by its image and names it by id. The answers
// about an object's matches are the shared ones (matchanswers.h), read through this part.

#include "document/match/matchanswers.h"
#include "document/match/matchtable.h"
#include "document/store/peopletypes.h"

#include <QList>

#include <memory>

class CSqlStoreContext;

class CMatchSql : public CMatchAnswerSource {
public:
    explicit CMatchSql(CSqlStoreContext& context);
    ~CMatchSql() override;
    CMatchSql(const CMatchSql&) = delete;
    CMatchSql& operator=(const CMatchSql&) = delete;

    // Forgets the matches read: the next use reads them again.
    void Reset();

    // The cached match entry of an image (an empty entry when it has none).
    MatchEntry GetMatchEntry(const CObjectID& image);
    // The images matched to a subject, family or folder, ordered by image id; none for
    // other types.
    QList<CObjectID> GetObjectMatches(const MatchObjectRef& object);
    QList<CObjectID> GetItemMatches(const CObjectID& item) { return GetObjectMatches({MatchType::Item, item}); }
    QList<CObjectID> GetFamilyMatches(const CObjectID& family) { return GetObjectMatches({MatchType::Family, family}); }
    QList<CObjectID> GetFolderMatches(const CObjectID& folder) { return GetObjectMatches({MatchType::Folder, folder}); }

    // The database dropped the match rows of a removed subject, family or folder with it:
    // its images stay, unmatched, and keep no flag.
    void DropObjectMatches(MatchType type, const CObjectID& object);

    // What the shared answers read: the object's images are its entries.
    QList<CObjectID> GetObjectEntries(const MatchObjectRef& object) override { return GetObjectMatches(object); }
    MatchEntry GetEntry(const CObjectID& key) override { return GetMatchEntry(key); }
    // No entry names its image by number.
    CObjectID GetImageByNumber(LONG) override { return CObjectID(); }
    bool IsPrimaryImageFirst() override;
    // The primary mark of an SQL job's entries is changed only through the match table.
    void ClearPrimaryImage(const MatchObjectRef&) override {}


    // The match table and the poses as the store interface asks them 
    bool IsMatchTableLocked();
    void SetMatchTableLocked(bool locked);
    QList<CObjectID> GetMatchEntries();
    void ClearMatch(int imageNumber);
    void MatchToFolder(int imageNumber, const CObjectID& folder);
    void MatchToItem(int imageNumber, const CObjectID& item);
    void MatchToFamily(int imageNumber, const CObjectID& family);
    void MatchToMiscellaneous(int imageNumber, const CStringW& text);
    bool HasMatchImage(const CObjectID& entry);
    bool IsMatched(const CObjectID& entry);
    bool IsMatchedToFolder(const CObjectID& entry);
    bool IsMatchedToItem(const CObjectID& entry);
    bool IsMatchedToFamily(const CObjectID& entry);
    bool IsMatchedToMiscellaneous(const CObjectID& entry);
    bool IsMatchLocked(const CObjectID& entry);
    bool IsMatchPrimary(const CObjectID& entry);
    int GetMatchImageNumber(const CObjectID& entry);
    CObjectID GetMatchImage(const CObjectID& entry);
    CObjectID GetMatchFolder(const CObjectID& entry);
    CObjectID GetMatchItem(const CObjectID& entry);
    CObjectID GetMatchFamily(const CObjectID& entry);
    void SetMatchText(const CObjectID& entry, const CStringW& text);
    CStringW GetMatchText(const CObjectID& entry);
    void MatchWithFolder(const CObjectID& entry, const CObjectID& folder);
    void MatchWithItem(const CObjectID& entry, const CObjectID& item);
    void MatchWithFamily(const CObjectID& entry, const CObjectID& family);
    void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text);
    void RemoveMatchImage(const CObjectID& entry);
    void RemoveMatchObject(const CObjectID& entry);
    void RemoveAllMatchObjects();
    void SetMatchLocked(const CObjectID& entry, bool locked);
    void SetMatchPrimary(const CObjectID& entry, bool primary);
    void RemoveBlankMatches();
    bool RemoveBlankMatch(const CObjectID& entry);
    bool CanMoveLeftFromMatch(const CObjectID& entry);
    bool CanSlideMatchesLeft(const CObjectID& entry);
    bool CanMoveRightFromMatch(const CObjectID& entry);
    bool CanSlideMatchesRight(const CObjectID& entry);
    bool MoveLeftFromMatch(const CObjectID& entry);
    bool SlideMatchesLeft(const CObjectID& entry);
    bool MoveRightFromMatch(const CObjectID& entry);
    bool SlideMatchesRight(const CObjectID& entry);
    bool HasImageMatchEntry(const CObjectID& image);
    CObjectID GetImageMatchEntry(const CObjectID& image);
    CPoseSet GetSubjectPoses();
    CPoseSet GetFamilyPoses();
    CPoseSet GetFolderPoses();
    CPoseSet GetImagePoses(const CObjectID& image);
    void SetImagePose(const CObjectID& image, const CStringW& pose);
    void RemoveImagePose(const CObjectID& image);
    void MakePrimaryImage(const CObjectID& image);

    // What the image part tells: an image was added (an unmatched entry when the matches
    // are read), removed (its entry goes), or duplicated (the copy takes the original's
    // match, text, lock and poses, without the primary mark).
    void ImageAdded(const CObjectID& image);
    void ImageRemoved(const CObjectID& image);
    void CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source);
    // Writes one batch of the changes a shift left pending; true while some remain.
    bool FlushMatchWrites();

private:
    struct Cache;
    Cache& Cached();
    Cache& Loaded();
    const QList<CObjectID>& ObjectMatches(const MatchObjectRef& object);

    CSqlStoreContext& m_context;
    std::unique_ptr<Cache> m_cache;
};
