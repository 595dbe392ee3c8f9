#pragma once

// The answers about the matches of a subject, family or folder that both stores give the
// same way, keyed by the object (its kind and id), and the unphotographed subjects of a
// selection. A store's match part gives the answers what they read through
// CMatchAnswerSource; the unphotographed subjects are read through the store interface.

#include "document/match/matchtable.h"

#include <QList>

class CTheDocumentImpl;
struct MatchStatus;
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
