#pragma once

// The job-file part of the match table: the one table the job file keeps in memory, its
// "@Match" storage inside "@Details", the entries of subjects, families and folders with
// their primary marks, and what the shared answers read of them. In a job file an entry
// names its image by number among the individual images.

#include "document/match/matchanswers.h"
#include "document/match/matchtable.h"

class CWkzStoreContext;

class CMatchWkz : public CMatchAnswerSource {
public:
    explicit CMatchWkz(CWkzStoreContext& context) : m_context(context) {}
    CMatchWkz(const CMatchWkz&) = delete;
    CMatchWkz& operator=(const CMatchWkz&) = delete;

    // The table, for the store's own code; its changes go through the operations.
    CMatchTable& GetTable() { return m_table; }
    // Empties the table (a closed or new job).
    void Reset() { m_table.Clear(); }
    // Reads and writes "@Details/@Match/@Table" of the job's root storage.
    void Load();
    void Save();
    // Empties the table and gives every individual image an unmatched entry of its own,
    // in image order; marks the job modified.
    void BuildDefaultTable();

    // The keys of the object's entries in the order of the table's object index.
    QList<CObjectID> GetObjectMatches(const MatchObjectRef& object) const;
    QList<CObjectID> GetItemMatches(const CObjectID& item) const;
    QList<CObjectID> GetFamilyMatches(const CObjectID& family) const;
    QList<CObjectID> GetFolderMatches(const CObjectID& folder) const;
    // Of the entries of one object at most one is primary: marking one clears the others.
    void SetMatchPrimary(const CObjectID& entry, bool primary);

    // What the shared answers read, and the clearing of an object's primary marks.
    QList<CObjectID> GetObjectEntries(const MatchObjectRef& object) override;
    MatchEntry GetEntry(const CObjectID& key) override;
    CObjectID GetImageByNumber(LONG number) override;
    bool IsPrimaryImageFirst() override;
    void ClearPrimaryImage(const MatchObjectRef& object) override;

private:
    // Sends MatchChangedEvent for the entry, then marks the job modified.
    void MatchChanged(const CObjectID& entry);

    CWkzStoreContext& m_context;
    CMatchTable m_table;
};
