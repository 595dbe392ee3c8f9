#pragma once

// The SQL part of matches. An SQL job keeps no table of entries: every individual image is
// one entry, keyed by its id, and the entries stand in the order of the images' numbers. The
// match of each image is a row of `ImageMatches` (none for an unmatched image), read whole
// into a cache that holds every image of the job, individual and group alike, with the
// images of each subject, family and folder. Single changes are written at once; the many
// changes of a move or slide wait in a pending set and go in batches of at most 32 images,
// one batch per pass of the store's deferred flush. The poses of images are rows of
// `ImagePoses`, one per owner and pose name, read into small caches.
//
// Images are added and removed only through the store interface (the image part): the
// blank image a match without an image needs, and the removal of blank images. The image
// part tells this part of every image it adds, removes or duplicates.

#include "document/match/matchanswers.h"
#include "document/match/matchtable.h"
#include "document/people/sqlpeopleindex.h"
#include "document/store/peopletypes.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>

class CSqlStoreContext;

class CMatchSql : public CMatchAnswerSource, CStorePartOn<CSqlStoreContext> {
public:
    // Adds a blank individual image (no picture) at a 0-based position among the
    // individual images, -1 for the end, through the image part, which announces it; answers
    // its id. The store shell gives it, since the match part does not name the image part's
    // types.
    using BlankImageAdder = std::function<CObjectID(int position)>;

    explicit CMatchSql(CSqlStoreContext& context);
    ~CMatchSql() override;

    void SetBlankImageAdder(BlankImageAdder adder) { m_addBlankImage = std::move(adder); }

    // Forgets the matches and poses read, and whatever was still to be written: the store
    // flushes first wherever its changes must stay (close, refresh).
    void Reset();

    // The cached match entry of an image; an id the cache does not hold gets an empty
    // entry (no key, no image, no match), which is read from then on.
    MatchEntry GetMatchEntry(const CObjectID& image);
    // The images matched to a subject, family or folder in the order of their numbers
    // (individual images first, then group images); none for other types.
    QList<CObjectID> GetObjectMatches(const MatchObjectRef& object);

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

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // The match table: a key that is no image of the job reads as an entry without image and
    // match; a match given to it fails in the database (the row names an image). The shifts
    // and their questions take the empty key for the end; another key that is no individual
    // image makes the right move and its question answer false, and the other shifts and their
    // questions fail with std::out_of_range.
    // ClearMatch: std::out_of_range for a number that is no individual image's.
    // GetMatchFolder: E_FAIL when the entry is matched to another kind.
    // MatchWithFolder: the empty key adds a blank individual image at the end and matches it.
    // RemoveMatchImage: the entry shows no image; the image itself stays in the job.
    // SetMatchPrimary: of the entries of one object at most one is primary: marking one clears
    // the others.
    // RemoveBlankMatches: removes the individual images that have neither a picture nor a
    // match.
    // Poses: a pose name names one image of the subject, family or folder the image is matched
    // to.
    // SetImagePose: gives the image the pose for the object it is matched to; the image of that
    // object that had it loses it. An unmatched or miscellaneous image takes none.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/match.def"
#include "document/store/ops/imageposes.def"
#include "document/store/ops/end.def"

    // What the image part tells: an image was added (an unmatched entry when the matches
    // are read), removed (its entry goes), or duplicated (the copy takes the original's
    // match, text and lock, without the primary mark, written at once).
    void ImageAdded(const CObjectID& image);
    void ImageRemoved(const CObjectID& image);
    void CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source);
    // Writes one batch of the entries a move or slide left pending: the smallest 32 ids. True
    // while some remain. A batch that fails stays pending and its error is raised.
    bool FlushMatchWrites();

private:
    // What the part keeps of one job; made again when another job is open.
    struct Cache {
        int job = 0;
        bool loaded = false;
        // image -> its entry, for every image of the job
        std::map<CObjectID, MatchEntry> entries;
        // subject, family, folder -> their images
        CIdLinkIndex bySubject;
        CIdLinkIndex byFamily;
        CIdLinkIndex byFolder;
        // The images of an object in number order, made on first use and dropped whenever
        // an image joins or leaves the object.
        std::map<MatchObjectRef, QList<CObjectID>> lists;
        // The order of the lists: the images' positions by type, taken again after an
        // image was added or removed.
        std::map<CObjectID, int> ranks;
        bool ranksValid = false;
        // Images whose entry is still to be written; while deferring, writes go there.
        std::set<CObjectID> pending;
        bool deferring = false;
        // The pose names of the subjects, families and folders (read when stale), and of
        // each image read.
        std::array<CPoseSet, 3> poses;
        std::array<bool, 3> posesStale{{true, true, true}};
        std::map<CObjectID, CPoseSet> imagePoses;

        CIdLinkIndex* IndexOf(MatchType type);
        // The image leaves the index and list of its old object and joins the new one's.
        void Reindex(const CObjectID& image, const MatchEntry& before, const MatchEntry& after);
    };
    using Match = MatchValue;
    class Deferring;

    Cache& Cached();
    Cache& Loaded();
    const QList<CObjectID>& ObjectMatches(const MatchObjectRef& object);
    // The position of each image for the order of the per-object lists.
    int RankOf(const CObjectID& image);

    // The entry is written (or left pending during a shift), then taken by the cache.
    void SetMatchEntry(const CObjectID& image, const MatchEntry& entry);
    void WriteMatchEntry(const CObjectID& image, const MatchEntry& entry);
    // Keeps the store's deferred flush coming back while writes are pending.
    void ScheduleFlush();
    // The pose caches that follow the matches and poses of images.
    void DropPoseCaches(const CObjectID& image);
    CPoseSet ReadPoses(int kind);

    // An image's entry without a match: it holds its image and nothing else.
    static MatchEntry UnmatchedEntry(const CObjectID& image);
    void MatchChanged(const CObjectID& entry);
    // Sets or clears one flag of the entry; only a change is written and announced.
    void SetMatchFlag(const CObjectID& entry, DWORD flag, bool on);

    // The entry sequence: the individual images in number order.
    QList<CObjectID> Entries();
    // The index of a key among the entries: their count for the empty key, -1 for a key
    // that is no individual image.
    static int IndexOf(const QList<CObjectID>& entries, const CObjectID& key);
    // The index, failing with std::out_of_range for a key that is no individual image.
    static int CheckedIndexOf(const QList<CObjectID>& entries, const CObjectID& key);
    bool IsMovable(const CObjectID& image);
    CObjectID AddBlankImage(int position);

    // The matching of a number and of an entry that the operations by kind go through
    // (matchbykind.h).
    void MatchImageNumberTo(int imageNumber, const Match& match);
    void MatchWith(const CObjectID& key, const Match& match);
    // Carries the match one entry on from the index (see ShiftMatchesAt in matchsqlops.cpp).
    void ShiftMatchesAt(const QList<CObjectID>& entries, int index, bool right, Match carry);
    bool CanShiftAt(const QList<CObjectID>& entries, int index, bool right);
    // Where the shift starts its move (MatchShift).
    int ShiftStart(const QList<CObjectID>& entries, const CObjectID& key, int shift);

    std::unique_ptr<Cache> m_cache;
    BlankImageAdder m_addBlankImage;
};
