// The match table and the poses of an SQL job as the store interface asks them. Every
// individual image is an entry; the moves and slides walk them in number order, carrying
// matches from image to image, and add blank images where a match needs a place of its own.

#include "document/match/matchsql.h"

#include "document/match/matchbykind.h"
#include "document/store/documentimpl.h"
#include "document/store/matchevents.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/options.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <stdexcept>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/match/matchsql.statements.def"
#undef STATEMENT

constexpr int kIndividualImages = -2;

// The failure of a number or index outside the individual images.
[[noreturn]] void ThrowOutOfRange()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

// The pose caches' order of kinds.
enum PoseKind { SubjectPoses, FamilyPoses, FolderPoses };

} // namespace

// While it lives, the part's writes wait in the pending set; when it goes (also on a
// failure) the flush is asked to come for them.
class CMatchSql::Deferring {
public:
    explicit Deferring(CMatchSql& match) : m_match(match) { m_match.Loaded().deferring = true; }
    ~Deferring()
    {
        Cache& cache = m_match.Cached();
        cache.deferring = false;
        if (!cache.pending.empty())
            m_match.ScheduleFlush();
    }
    Deferring(const Deferring&) = delete;
    Deferring& operator=(const Deferring&) = delete;

private:
    CMatchSql& m_match;
};

// Entries and their events

void CMatchSql::MatchChanged(const CObjectID& entry)
{
    m_context.FireEvent(MatchChangedEvent(entry));
}

QList<CObjectID> CMatchSql::Entries()
{
    return m_context.Store().GetImagesOfType(kIndividualImages);
}

int CMatchSql::IndexOf(const QList<CObjectID>& entries, const CObjectID& key)
{
    return key.IsEmpty() ? entries.size() : entries.indexOf(key);
}

int CMatchSql::CheckedIndexOf(const QList<CObjectID>& entries, const CObjectID& key)
{
    const int index = IndexOf(entries, key);
    if (index < 0)
        ThrowOutOfRange();
    return index;
}

// Matched and not locked: the entries a shift carries matches through.
bool CMatchSql::IsMovable(const CObjectID& image)
{
    const MatchEntry entry = GetMatchEntry(image);
    return entry.IsMatched() && !entry.IsLocked();
}

CObjectID CMatchSql::AddBlankImage(int position)
{
    if (!m_addBlankImage)
        throw std::logic_error("the match part was given no way to add blank images");
    return m_addBlankImage(position);
}

// The table and its lock: an SQL job's table is never locked.

bool CMatchSql::IsMatchTableLocked()
{
    return false;
}

void CMatchSql::SetMatchTableLocked(bool) {}

QList<CObjectID> CMatchSql::GetMatchEntries()
{
    return Entries();
}

// Matching an image number. The operations by kind match through it and MatchWith.

MATCH_BY_KIND_OPERATIONS(CMatchSql)

void CMatchSql::MatchImageNumberTo(int imageNumber, const Match& match)
{
    const QList<CObjectID> entries = Entries();
    if (imageNumber < 1 || imageNumber > entries.size())
        ThrowOutOfRange();
    const CObjectID image = entries[imageNumber - 1];
    MatchEntry entry = GetMatchEntry(image);
    entry.SetMatch(match);
    entry.flags &= ~MatchFlag::Locked;
    SetMatchEntry(image, entry);
    MatchChanged(image);
}

// Reading an entry

bool CMatchSql::HasMatchImage(const CObjectID& entry)
{
    return GetMatchEntry(entry).HasImage();
}

bool CMatchSql::IsMatched(const CObjectID& entry)
{
    return GetMatchEntry(entry).IsMatched();
}

bool CMatchSql::IsMatchLocked(const CObjectID& entry)
{
    return GetMatchEntry(entry).IsLocked();
}

bool CMatchSql::IsMatchPrimary(const CObjectID& entry)
{
    return GetMatchEntry(entry).IsPrimary();
}

int CMatchSql::GetMatchImageNumber(const CObjectID& entry)
{
    const MatchEntry found = GetMatchEntry(entry);
    if (!found.HasImage())
        return -1;
    return m_context.Store().GetImageNumber(CObjectID(found.imageId));
}

CObjectID CMatchSql::GetMatchImage(const CObjectID& entry)
{
    return CObjectID(GetMatchEntry(entry).imageId);
}

void CMatchSql::SetMatchText(const CObjectID& key, const CStringW& text)
{
    MatchEntry entry = GetMatchEntry(key);
    entry.text = text;
    SetMatchEntry(key, entry);
    MatchChanged(key);
}

CStringW CMatchSql::GetMatchText(const CObjectID& entry)
{
    return GetMatchEntry(entry).text;
}

// Matching an entry

void CMatchSql::MatchWith(const CObjectID& key, const Match& match)
{
    CObjectID image = key;
    MatchEntry entry;
    if (image.IsEmpty()) {
        // A match needs a place: a blank image at the end, which the image part announces.
        image = AddBlankImage(-1);
        entry = UnmatchedEntry(image);
    } else if (GetMatchEntry(key).IsMatched() && GetOptions().MatchTableSlide) {
        const QList<CObjectID> entries = Entries();
        const int index = IndexOf(entries, key);
        if (index >= 0) {
            // Only the moves are told: the entry keeps its place and now shows the new match.
            ShiftMatchesAt(entries, index, true, match);
            return;
        }
    }
    if (!key.IsEmpty())
        entry = GetMatchEntry(image);
    entry.SetMatch(match);
    SetMatchEntry(image, entry);
    MatchChanged(image);
    m_context.FireEvent(MatchedWithEvent(image));
}

void CMatchSql::RemoveMatchImage(const CObjectID& key)
{
    MatchEntry entry = GetMatchEntry(key);
    entry.imageId.clear();
    entry.imageNumber = 0;
    entry.flags &= ~(MatchFlag::Locked | MatchFlag::Primary);
    entry.poses.clear();
    SetMatchEntry(key, entry);
    MatchChanged(key);
}

void CMatchSql::RemoveMatchObject(const CObjectID& key)
{
    MatchEntry entry = GetMatchEntry(key);
    m_context.FireEvent(UnmatchingWithEvent(key));
    entry.SetMatch(Match());
    entry.flags &= ~(MatchFlag::Locked | MatchFlag::Primary);
    entry.poses.clear();
    SetMatchEntry(key, entry);
    MatchChanged(key);
}

void CMatchSql::RemoveAllMatchObjects()
{
    for (const CObjectID& key : Entries())
        RemoveMatchObject(key);
}

void CMatchSql::SetMatchFlag(const CObjectID& key, DWORD flag, bool on)
{
    MatchEntry entry = GetMatchEntry(key);
    if (!entry.SetFlag(flag, on))
        return;
    SetMatchEntry(key, entry);
    MatchChanged(key);
}

void CMatchSql::SetMatchLocked(const CObjectID& key, bool locked)
{
    SetMatchFlag(key, MatchFlag::Locked, locked);
}

void CMatchSql::SetMatchPrimary(const CObjectID& key, bool primary)
{
    const MatchEntry target = GetMatchEntry(key);
    if (primary && target.IsMatched() && !target.objectId.IsEmpty()) {
        // A copy: the writes below must not walk a list they drop.
        const QList<CObjectID> others = GetObjectMatches({target.type, target.objectId});
        for (const CObjectID& other : others)
            if (other != key)
                SetMatchFlag(other, MatchFlag::Primary, false);
    }
    SetMatchFlag(key, MatchFlag::Primary, primary);
}

// Blank images: an SQL job's entries are its individual images, so a blank entry is an
// individual image without picture and without match.

void CMatchSql::RemoveBlankMatches()
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectPictureless, {sql::JobValue(m_context.GetJobId())});
    const QList<CObjectID> pictureless = sql::ReadIdColumn(rows.get());
    const std::set<CObjectID> candidates(pictureless.begin(), pictureless.end());
    QList<CObjectID> blank;
    for (const CObjectID& image : Entries())
        if (candidates.count(image) && !GetMatchEntry(image).IsMatched())
            blank.append(image);
    if (!blank.isEmpty())
        m_context.Store().RemoveImages(blank);
}

bool CMatchSql::RemoveBlankMatch(const CObjectID& key)
{
    if (!HasImageMatchEntry(key) || GetMatchEntry(key).IsMatched())
        return false;
    if (!m_context.Store().IsBlankImage(key))
        return false;
    m_context.Store().RemoveImage(key);
    return true;
}

// Moves and slides. Only the match travels; images, flags and poses stay with their
// entries. A locked entry neither moves nor lets a move pass it. The entries a shift
// changes are written in batches after it; their changed events follow the walk.

// A shift to the right starts at the index itself, one to the left at the entry before it;
// the walk goes on while the entries are movable, and the carried match lands in the first
// unmatched entry met, else in a blank image put in at the end of the walk.
void CMatchSql::ShiftMatchesAt(const QList<CObjectID>& entries, int index, bool right, Match carry)
{
    m_context.FireEvent(MatchMovingEvent());
    QList<CObjectID> changed;
    {
        const Deferring deferring(*this);
        const int step = right ? 1 : -1;
        int q = right ? index : index - 1;
        for (; q >= 0 && q < entries.size() && IsMovable(entries[q]); q += step) {
            MatchEntry entry = GetMatchEntry(entries[q]);
            const Match taken = entry.GetMatch();
            entry.SetMatch(carry);
            carry = taken;
            SetMatchEntry(entries[q], entry);
            changed.append(entries[q]);
        }
        if (q >= 0 && q < entries.size() && !GetMatchEntry(entries[q]).IsMatched()) {
            MatchEntry entry = GetMatchEntry(entries[q]);
            entry.SetMatch(carry);
            SetMatchEntry(entries[q], entry);
            changed.append(entries[q]);
        } else {
            // At either end, or next to the locked entry on the side the walk came from.
            const int position = right ? q : q + 1;
            const CObjectID added = AddBlankImage(position < entries.size() ? position : -1);
            MatchEntry entry = UnmatchedEntry(added);
            entry.SetMatch(carry);
            SetMatchEntry(added, entry);
        }
    }
    for (const CObjectID& image : changed)
        MatchChanged(image);
    m_context.FireEvent(MatchMovedEvent());
}

bool CMatchSql::CanShiftAt(const QList<CObjectID>& entries, int index, bool right)
{
    const int first = right ? index : index - 1;
    return index >= 0 && first >= 0 && first < entries.size() && !GetMatchEntry(entries[first]).IsLocked();
}

// A right move of a key that is no individual image finds no index; the others fail on it.
// A slide right starts at the first of the movable entries before the key, a slide left
// after the last of those from the key on.
int CMatchSql::ShiftStart(const QList<CObjectID>& entries, const CObjectID& key, int shift)
{
    if (shift == MatchShift::MoveRight)
        return IndexOf(entries, key);
    int s = CheckedIndexOf(entries, key);
    if (shift == MatchShift::SlideRight)
        while (s > 0 && IsMovable(entries[s - 1]))
            --s;
    else if (shift == MatchShift::SlideLeft)
        while (s < entries.size() && IsMovable(entries[s]))
            ++s;
    return s;
}

bool CMatchSql::CanShiftMatches(const CObjectID& entry, int shift)
{
    const QList<CObjectID> entries = Entries();
    return CanShiftAt(entries, ShiftStart(entries, entry, shift), MatchShift::IsRight(shift));
}

bool CMatchSql::ShiftMatches(const CObjectID& entry, int shift)
{
    const QList<CObjectID> entries = Entries();
    const int index = ShiftStart(entries, entry, shift);
    const bool right = MatchShift::IsRight(shift);
    if (!CanShiftAt(entries, index, right))
        return false;
    ShiftMatchesAt(entries, index, right, Match());
    return true;
}

// Entries by image: an image is its own entry.

bool CMatchSql::HasImageMatchEntry(const CObjectID& image)
{
    CTheDocumentImpl& store = m_context.Store();
    return !image.IsEmpty() && store.GetImageType(image) == kIndividualImages && store.GetImageNumber(image) > 0;
}

CObjectID CMatchSql::GetImageMatchEntry(const CObjectID& image)
{
    return image;
}

// Poses

CPoseSet CMatchSql::ReadPoses(int kind)
{
    static const sql::Statement* const statements[] = {&kSelectSubjectPoses, &kSelectFamilyPoses,
                                                      &kSelectFolderPoses};
    Cache& cache = Cached();
    if (cache.posesStale[kind]) {
        CPoseSet poses;
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), *statements[kind], {sql::JobValue(m_context.GetJobId())});
        while (rows && rows->Next())
            poses.insert(sql::ReadText(*rows, 0));
        cache.poses[kind] = std::move(poses);
        cache.posesStale[kind] = false;
    }
    return cache.poses[kind];
}

CPoseSet CMatchSql::GetSubjectPoses()
{
    return ReadPoses(SubjectPoses);
}

CPoseSet CMatchSql::GetFamilyPoses()
{
    return ReadPoses(FamilyPoses);
}

CPoseSet CMatchSql::GetFolderPoses()
{
    return ReadPoses(FolderPoses);
}

CPoseSet CMatchSql::GetImagePoses(const CObjectID& image)
{
    Cache& cache = Cached();
    const auto found = cache.imagePoses.find(image);
    if (found != cache.imagePoses.end())
        return found->second;
    CPoseSet poses;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectImagePoses, {sql::IdValue(image)});
    while (rows && rows->Next())
        poses.insert(sql::ReadText(*rows, 0));
    // An image without poses is remembered as such.
    return cache.imagePoses.emplace(image, poses).first->second;
}

void CMatchSql::SetImagePose(const CObjectID& image, const CStringW& pose)
{
    if (pose.empty())
        return;
    const MatchEntry entry = GetMatchEntry(image);
    CTheDocumentImpl& store = m_context.Store();
    CObjectID holder;
    const sql::Statement* statement = nullptr;
    switch (entry.type) {
    case MatchType::Folder:
        holder = store.GetFolderImageWithPose(entry.objectId, pose);
        statement = &kSetFolderPose;
        break;
    case MatchType::Item:
        holder = store.GetItemImageWithPose(entry.objectId, pose);
        statement = &kSetSubjectPose;
        break;
    case MatchType::Family:
        holder = store.GetFamilyImageWithPose(entry.objectId, pose);
        statement = &kSetFamilyPose;
        break;
    default:
        // Unmatched and miscellaneous images have no owner for a pose.
        return;
    }
    if (holder == image)
        return;
    sql::Run(m_context.Statements(), *statement, {sql::IdValue(image), sql::IdValue(entry.objectId), sql::Value(pose)});
    DropPoseCaches(holder);
    DropPoseCaches(image);
    if (!holder.IsEmpty())
        MatchChanged(holder);
    MatchChanged(image);
}

void CMatchSql::RemoveImagePose(const CObjectID& image)
{
    sql::Run(m_context.Statements(), kRemoveImagePoses, {sql::IdValue(image)});
    DropPoseCaches(image);
    MatchChanged(image);
}

void CMatchSql::MakePrimaryImage(const CObjectID& image)
{
    const CObjectID key = GetImageMatchEntry(image);
    const MatchEntry entry = GetMatchEntry(key);
    if (!entry.IsMatched())
        return;
    if (entry.type != MatchType::Miscellaneous)
        for (const CObjectID& other : GetObjectMatches({entry.type, entry.objectId}))
            if (other != key)
                SetMatchPrimary(other, false);
    SetMatchPrimary(key, true);
}
