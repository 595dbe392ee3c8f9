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

private:
    struct Cache;
    Cache& Cached();
    Cache& Loaded();
    const QList<CObjectID>& ObjectMatches(const MatchObjectRef& object);

    CSqlStoreContext& m_context;
    std::unique_ptr<Cache> m_cache;
};
