#pragma once

// The answers about the matches of a subject, family or folder that both stores give the
// same way, keyed by the object (its kind and id), and the unphotographed subjects of a
// selection. A store's match part gives the answers what they read through
// CMatchAnswerSource; the unphotographed subjects are read through the store interface.
// CMatchKindAnswers gives them under the names the store interface has for each kind.

#include "document/match/matchtable.h"
#include "document/store/matchtypes.h"

#include <QList>

class CTheDocumentImpl;
struct UnphotographedItems;

// What a store's match part tells the answers.
class CMatchAnswerSource {
public:
    virtual ~CMatchAnswerSource() = default;
    // The keys of the object's entries, in the order the store keeps them for the object
    // (the status walks them from the last, the primary image is chosen among them).
    virtual QList<CObjectID> GetObjectEntries(const MatchObjectRef& object) = 0;
    // The entry of a key that GetObjectEntries answered.
    virtual MatchEntry GetEntry(const CObjectID& key) = 0;
    // The individual image of a 1-based number, for stores whose entries name their image
    // by number; empty when no image has the number.
    virtual CObjectID GetImageByNumber(LONG number) = 0;
    // Whether the first primary entry names the primary image, else the last.
    virtual bool IsPrimaryImageFirst() = 0;
    // Clears the primary mark of the object's entries; a store whose marks change only
    // through the match table leaves them.
    virtual void ClearPrimaryImage(const MatchObjectRef& object) = 0;
};

namespace MatchAnswers {

// Whether an entry of the object holds an image.
bool IsPhotographed(CMatchAnswerSource& source, const MatchObjectRef& object);
// The object's entries walked as WalkMatchStatus does.
MatchStatus GetMatchStatus(CMatchAnswerSource& source, const MatchObjectRef& object);
// The image of the entry PrimaryEntryIndex chooses; empty when it chooses none.
CObjectID GetPrimaryImage(CMatchAnswerSource& source, const MatchObjectRef& object);
// The images of the object's entries, each once: those named by number in ascending
// number, then those named by id in entry order. An image the job no longer has is left
// out rather than answered as an empty id.
QList<CObjectID> GetMatchedImages(CMatchAnswerSource& source, const MatchObjectRef& object);

// The subjects the folders and subjects select, and those of them that no image shows.
// Excluded folders and subjects win over included ones; the empty folder id includes every
// subject; an included folder or subject the job does not hold is passed over.
UnphotographedItems FindUnphotographedItems(CTheDocumentImpl& store, const QList<CObjectID>& includeFolders,
                                            const QList<CObjectID>& excludeFolders,
                                            const QList<CObjectID>& includeItems,
                                            const QList<CObjectID>& excludeItems);

} // namespace MatchAnswers

// The answers of one kind of object under the store interface's names (IsItemPhotographed,
// GetFamilyMatchStatus, ClearFolderPrimaryImage, ...).
#define MATCH_KIND_ANSWERS(Kind)                                                                 \
    bool Is##Kind##Photographed(const CObjectID& id)                                             \
    {                                                                                            \
        return MatchAnswers::IsPhotographed(m_source, {MatchType::Kind, id});                    \
    }                                                                                            \
    MatchStatus Get##Kind##MatchStatus(const CObjectID& id)                                      \
    {                                                                                            \
        return MatchAnswers::GetMatchStatus(m_source, {MatchType::Kind, id});                    \
    }                                                                                            \
    CObjectID Get##Kind##PrimaryImage(const CObjectID& id)                                       \
    {                                                                                            \
        return MatchAnswers::GetPrimaryImage(m_source, {MatchType::Kind, id});                   \
    }                                                                                            \
    QList<CObjectID> Get##Kind##MatchedImages(const CObjectID& id)                               \
    {                                                                                            \
        return MatchAnswers::GetMatchedImages(m_source, {MatchType::Kind, id});                  \
    }                                                                                            \
    void Clear##Kind##PrimaryImage(const CObjectID& id)                                          \
    {                                                                                            \
        m_source.ClearPrimaryImage({MatchType::Kind, id});                                       \
    }

// The answers about the matches of subjects, families and folders and the unphotographed
// subjects, under the names the store interface gives them, over a store's match part and
// the store itself. A store forwards these operations of its people tables here.
class CMatchKindAnswers {
public:
    CMatchKindAnswers(CMatchAnswerSource& source, CTheDocumentImpl& store) : m_source(source), m_store(store) {}

    MATCH_KIND_ANSWERS(Item)
    MATCH_KIND_ANSWERS(Family)
    MATCH_KIND_ANSWERS(Folder)
    UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                               const QList<CObjectID>& excludeFolders,
                                               const QList<CObjectID>& includeItems,
                                               const QList<CObjectID>& excludeItems);

private:
    CMatchAnswerSource& m_source;
    CTheDocumentImpl& m_store;
};

#undef MATCH_KIND_ANSWERS
