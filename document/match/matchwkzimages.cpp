// The match table's side of the job's individual images, and the poses and primary images
// kept in the entries. The table order and the image numbers agree: the n-th entry that
// holds an image holds image number n once the image part has told every change.

#include "document/match/matchwkz.h"

#include "document/store/matchevents.h"
#include "document/store/wkzstorecontext.h"

#include <QString>
#include <QStringList>

#include <utility>

void CMatchWkz::MatchImageAdded(LONG number)
{
    Position p = m_table.LowerBoundByNumber(number);
    if (p != m_table.End() && p->imageNumber == number) {
        MatchChanged(p->key);
    } else {
        // A run of entries without image just before the place takes the image at its start.
        while (!IsFirst(p) && !m_table.Prev(p)->HasImage())
            p = m_table.Prev(p);
        if (p != m_table.End() && !p->HasImage()) {
            MatchEntry entry = *p;
            entry.imageId.clear();
            entry.imageNumber = number;
            StoreEntry(p, entry);
        } else if (p != m_table.End() && !m_duplicating && !p->IsLocked()) {
            InsertMatchImage(p, number);
        } else {
            // At the end; or a copy, which stands unmatched beside its original instead of
            // taking another's match.
            AddEntryBefore(p, NewEntry(number, Match()));
        }
    }
    m_context.FireEvent(MatchImageAddedEvent(int(number)));
    m_context.SetDirty();
}

void CMatchWkz::InsertMatchImage(Position p, LONG number)
{
    m_context.FireEvent(MatchMovingEvent());
    CStringW carriedId;
    LONG carriedNumber = number;
    while (p != m_table.End() && p->HasImage() && !p->IsLocked()) {
        MatchEntry entry = *p;
        std::swap(entry.imageId, carriedId);
        std::swap(entry.imageNumber, carriedNumber);
        StoreEntry(p, entry);
        p = m_table.Next(p);
    }
    if (p == m_table.End() || p->HasImage()) {
        MatchEntry entry = NewEntry(carriedNumber, Match());
        entry.imageId = carriedId;
        AddEntryBefore(p, entry);
    } else {
        MatchEntry entry = *p;
        entry.imageId = carriedId;
        entry.imageNumber = carriedNumber;
        StoreEntry(p, entry);
    }
    m_context.FireEvent(MatchMovedEvent());
    m_context.SetDirty();
}

void CMatchWkz::MatchImageRenumbered(LONG newNumber, LONG oldNumber)
{
    const Position p = m_table.FindByNumber(oldNumber);
    if (p == m_table.End())
        return;
    MatchEntry entry = *p;
    entry.imageId.clear();
    entry.imageNumber = newNumber;
    StoreEntry(p, entry);
}

void CMatchWkz::MatchImageChanged(LONG number)
{
    const Position p = m_table.FindByNumber(number);
    if (p != m_table.End())
        MatchChanged(p->key);
}

void CMatchWkz::MatchImageRemoved(LONG number)
{
    const Position p = m_table.FindByNumber(number);
    if (p == m_table.End())
        return;
    const CObjectID key = p->key;
    m_table.Erase(p);
    MatchRemoved(key);
}

void CMatchWkz::RenumberMatchImages()
{
    LONG next = 1;
    for (Position p = m_table.Begin(); p != m_table.End(); p = m_table.Next(p))
        if (p->imageNumber != 0)
            p->imageNumber = next++;
    m_context.FireEvent(MatchMultipleBeginEvent());
    m_table.RebuildNumberIndex();
    for (const MatchEntry& entry : m_table.GetEntries())
        if (entry.imageNumber != 0)
            m_context.FireEvent(MatchChangedEvent(entry.key));
    m_context.FireEvent(MatchMultipleEndEvent());
    m_context.SetDirty();
}

void CMatchWkz::RebuildMatchTable()
{
    m_table.Clear();
    const int count = m_context.GetIndividualImageCount();
    for (int number = 1; number <= count; ++number)
        m_table.Append(NewEntry(number, Match()));
    m_context.SetDirty();
}

// Poses: the entry's pose text holds each name followed by a tab; an empty piece ends it.

namespace {

QStringList PosesOf(const MatchEntry& entry)
{
    QStringList poses;
    const QStringList pieces = QString::fromStdU16String(entry.poses).split(QLatin1Char('\t'));
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            break;
        poses << piece;
    }
    return poses;
}

void AddPoses(CPoseSet& set, const MatchEntry& entry)
{
    for (const QString& pose : PosesOf(entry))
        set.insert(pose.toStdU16String());
}

} // namespace

CPoseSet CMatchWkz::GetPosesOfType(MatchType type) const
{
    CPoseSet poses;
    for (const MatchEntry& entry : m_table.GetEntries())
        if (entry.type == type)
            AddPoses(poses, entry);
    return poses;
}

CPoseSet CMatchWkz::GetSubjectPoses()
{
    return GetPosesOfType(MatchType::Item);
}

CPoseSet CMatchWkz::GetFamilyPoses()
{
    return GetPosesOfType(MatchType::Family);
}

CPoseSet CMatchWkz::GetFolderPoses()
{
    return GetPosesOfType(MatchType::Folder);
}

CPoseSet CMatchWkz::GetImagePoses(const CObjectID& image)
{
    CPoseSet poses;
    const CObjectID key = GetImageMatchEntry(image);
    if (!key.IsEmpty())
        AddPoses(poses, m_table.GetEntry(key));
    return poses;
}

void CMatchWkz::SetImagePose(const CObjectID& image, const CStringW& pose)
{
    const QString name = QString::fromStdU16String(pose);
    // An empty name would equal every pose and end the list it was added to.
    if (name.isEmpty())
        return;
    const CObjectID key = GetImageMatchEntry(image);
    if (key.IsEmpty())
        return;
    const MatchEntry own = m_table.GetEntry(key);
    if (!own.IsMatched() || own.type == MatchType::Miscellaneous)
        return;
    const QList<CObjectID> entries = GetObjectMatches({own.type, own.objectId});
    // A pose names one image of the object: it leaves the other images that have it.
    for (const CObjectID& other : entries) {
        MatchEntry entry = m_table.GetEntry(other);
        if (!entry.HasImage())
            continue;
        const QStringList poses = PosesOf(entry);
        for (int i = 0; i < poses.size(); ++i) {
            if (!poses[i].startsWith(name, Qt::CaseInsensitive))
                continue;
            if (entry.imageNumber == own.imageNumber)
                return;
            // The piece and its tab go; whatever follows stays as it was.
            QStringList pieces = QString::fromStdU16String(entry.poses).split(QLatin1Char('\t'));
            pieces.removeAt(i);
            entry.poses = pieces.join(QLatin1Char('\t')).toStdU16String();
            m_table.Assign(other, entry);
            MatchChanged(other);
            break;
        }
    }
    for (const CObjectID& other : entries) {
        MatchEntry& entry = m_table.GetEntry(other);
        if (entry.imageNumber != own.imageNumber)
            continue;
        entry.poses += pose + u"\t";
        MatchChanged(other);
    }
}

void CMatchWkz::RemoveImagePose(const CObjectID& image)
{
    const CObjectID key = GetImageMatchEntry(image);
    if (key.IsEmpty())
        return;
    m_table.GetEntry(key).poses.clear();
    MatchChanged(key);
}

void CMatchWkz::MakePrimaryImage(const CObjectID& image)
{
    const CObjectID key = GetImageMatchEntry(image);
    if (key.IsEmpty())
        return;
    const MatchType type = m_table.GetEntry(key).type;
    if (type == MatchType::Folder || type == MatchType::Item || type == MatchType::Family)
        SetMatchPrimary(key, true);
}
