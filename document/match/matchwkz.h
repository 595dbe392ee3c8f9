#pragma once

// The job-file part of the match table: the one table the job file keeps in memory, its
// "@Match" storage inside "@Details", every match operation of the store interface with the
// poses and primary images kept in the entries, and what the shared answers read of them.
// In a job file an entry names its image by number among the individual images; the part
// follows the images through the hooks the image part calls (matchwkzimages.cpp), which it
// installs in the store context for its life.

#include "document/match/matchanswers.h"
#include "document/match/matchtable.h"
#include "document/store/imagematchhooks.h"
#include "document/store/peopletypes.h"

class CWkzStoreContext;

class CMatchWkz : public CMatchAnswerSource, public CImageMatchHooks {
public:
    explicit CMatchWkz(CWkzStoreContext& context);
    ~CMatchWkz() override;
    CMatchWkz(const CMatchWkz&) = delete;
    CMatchWkz& operator=(const CMatchWkz&) = delete;

    // The table, for the store's own code; its changes go through the operations.
    CMatchTable& GetTable() { return m_table; }
    // Empties the table (a closed or new job).
    void Reset() { m_table.Clear(); }
    // Reads and writes "@Details/@Match/@Table" of the job's root storage; a job file
    // without the table gets one rebuilt from its individual images.
    void Load();
    void Save();

    // The match table. A key the table does not hold raises E_INVALIDARG wherever the entry
    // is read or changed (IsMatched answers false); the moves, slides and can-move
    // operations take it for the end.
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
    // E_FAIL when the entry is matched to another kind.
    CObjectID GetMatchFolder(const CObjectID& entry);
    CObjectID GetMatchItem(const CObjectID& entry);
    CObjectID GetMatchFamily(const CObjectID& entry);
    void SetMatchText(const CObjectID& entry, const CStringW& text);
    CStringW GetMatchText(const CObjectID& entry);
    // The empty key adds a new entry at the end.
    void MatchWithFolder(const CObjectID& entry, const CObjectID& folder);
    void MatchWithItem(const CObjectID& entry, const CObjectID& item);
    void MatchWithFamily(const CObjectID& entry, const CObjectID& family);
    void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text);
    void RemoveMatchImage(const CObjectID& entry);
    void RemoveMatchObject(const CObjectID& entry);
    void RemoveAllMatchObjects();
    void SetMatchLocked(const CObjectID& entry, bool locked);
    // Of the entries of one object at most one is primary: marking one clears the others.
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
    // The keys of the object's entries in the order of the table's object index.
    QList<CObjectID> GetObjectMatches(const MatchObjectRef& object) const;
    QList<CObjectID> GetItemMatches(const CObjectID& item);
    QList<CObjectID> GetFamilyMatches(const CObjectID& family);
    QList<CObjectID> GetFolderMatches(const CObjectID& folder);

    // Poses, kept in the entries as names each followed by a tab, and the primary image.
    CPoseSet GetSubjectPoses();
    CPoseSet GetFamilyPoses();
    CPoseSet GetFolderPoses();
    CPoseSet GetImagePoses(const CObjectID& image);
    // Gives the image the pose among the images of its object: another image of the object
    // that has it loses it.
    void SetImagePose(const CObjectID& image, const CStringW& pose);
    void RemoveImagePose(const CObjectID& image);
    void MakePrimaryImage(const CObjectID& image);

    // The table's side of the individual images (matchwkzimages.cpp).
    void MatchImageAdded(LONG number) override;
    void MatchImageRenumbered(LONG newNumber, LONG oldNumber) override;
    void MatchImageChanged(LONG number) override;
    void MatchImageRemoved(LONG number) override;
    void RenumberMatchImages() override;
    void SetDuplicating(bool duplicating) override { m_duplicating = duplicating; }
    void RebuildMatchTable() override;

    // What the shared answers read, and the clearing of an object's primary marks.
    QList<CObjectID> GetObjectEntries(const MatchObjectRef& object) override;
    MatchEntry GetEntry(const CObjectID& key) override;
    CObjectID GetImageByNumber(LONG number) override;
    bool IsPrimaryImageFirst() override;
    void ClearPrimaryImage(const MatchObjectRef& object) override;

private:
    using Position = CMatchTable::Position;
    // What a match is: the part of an entry that moves and slides carry along.
    struct Match {
        MatchType type = MatchType::None;
        CObjectID objectId;
        CStringW text;
    };

    static Match MatchOf(const MatchEntry& entry);
    static void SetMatch(MatchEntry& entry, const Match& match);
    // A new entry under a fresh key holding the image number (0 for none) and the match.
    static MatchEntry NewEntry(LONG imageNumber, const Match& match);
    bool IsFirst(Position p) { return p == m_table.Begin(); }
    CPoseSet GetPosesOfType(MatchType type) const;

    void MatchImageNumberTo(int imageNumber, const Match& match);
    void MatchWith(const CObjectID& entry, const Match& match);
    void ShiftMatchesRight(Position p, Match carry);
    bool MoveRightAt(Position p);
    void ShiftMatchesLeft(Position p, Match carry);
    bool MoveLeftAt(Position p);
    // Where the slides start their move.
    Position SlideRightStart(const CObjectID& entry);
    Position SlideLeftStart(const CObjectID& entry);
    // Puts the image in at the position and moves the images of the entries from there on,
    // up to an entry without image or a locked one, one entry further.
    void InsertMatchImage(Position p, LONG imageNumber);

    // The events of one entry; the changed event also marks the job modified.
    void MatchChanged(const CObjectID& entry);
    void MatchAdded(const CObjectID& entry, const CObjectID& before);
    void MatchRemoved(const CObjectID& entry);

    CWkzStoreContext& m_context;
    CMatchTable m_table;
    // Set by the image part while it adds the copy a duplicate makes.
    bool m_duplicating = false;
};
