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
#include "document/store/storeops.h"
#include "document/store/storepart.h"

class CWkzStoreContext;

class CMatchWkz : public CMatchAnswerSource, public CImageMatchHooks, CStorePart {
public:
    explicit CMatchWkz(CWkzStoreContext& context);
    ~CMatchWkz() override;

    // The table, for the store's own code; its changes go through the operations.
    CMatchTable& GetTable() { return m_table; }
    // Empties the table (a closed or new job).
    void Reset() { m_table.Clear(); }
    // Reads and writes "@Details/@Match/@Table" of the job's root storage; a job file
    // without the table gets one rebuilt from its individual images.
    void Load();
    void Save();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // A key the table does not hold raises E_INVALIDARG wherever the entry is read or changed
    // (IsMatched answers false); the shifts and their questions take it for the end.
    // GetMatchFolder: E_FAIL when the entry is matched to another kind.
    // MatchWithFolder: the empty key adds a new entry at the end.
    // SetMatchPrimary: of the entries of one object at most one is primary: marking one clears the
    // others.
    // GetSubjectPoses: poses are kept in the entries as names each followed by a tab, and the
    // primary image.
    // SetImagePose: gives the image the pose among the images of its object: another image of the
    // object that has it loses it.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/match.def"
#include "document/store/ops/imageposes.def"
#include "document/store/ops/end.def"
    // The keys of the object's entries in the order of the table's object index.
    QList<CObjectID> GetObjectMatches(const MatchObjectRef& object) const;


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
    using Match = MatchValue;

    // A new entry under a fresh key holding the image number (0 for none) and the match.
    static MatchEntry NewEntry(LONG imageNumber, const Match& match);
    bool IsFirst(Position p) { return p == m_table.Begin(); }
    CPoseSet GetPosesOfType(MatchType type) const;

    // The matching of a number and of an entry that the operations by kind go through
    // (matchbykind.h).
    void MatchImageNumberTo(int imageNumber, const Match& match);
    void MatchWith(const CObjectID& entry, const Match& match);
    Position Step(Position p, bool right);
    // Carries the match one entry on from the position (see ShiftMatchesAt in matchwkz.cpp).
    void ShiftMatchesAt(Position p, bool right, Match carry);
    bool CanShiftAt(Position p, bool right);
    // Where the shift starts its move (MatchShift).
    Position ShiftStart(const CObjectID& entry, int shift);
    // Puts the image in at the position and moves the images of the entries from there on,
    // up to an entry without image or a locked one, one entry further.
    void InsertMatchImage(Position p, LONG imageNumber);

    // Puts a new entry in before the position (at the end for End) and announces it.
    void AddEntryBefore(Position p, const MatchEntry& entry);
    // Writes the entry back at its position and announces the change.
    void StoreEntry(Position p, const MatchEntry& entry);
    // Gives the position's entry the match and answers the match it had.
    Match ReplaceMatch(Position p, const Match& match);

    // The events of one entry; the changed event also marks the job modified.
    void MatchChanged(const CObjectID& entry);
    // Sets or clears one flag of the entry; only a change is announced.
    void SetMatchFlag(const CObjectID& key, DWORD flag, bool on);
    void MatchAdded(const CObjectID& entry, const CObjectID& before);
    void MatchRemoved(const CObjectID& entry);

    CWkzStoreContext& m_context;
    CMatchTable m_table;
    // Set by the image part while it adds the copy a duplicate makes.
    bool m_duplicating = false;
};
