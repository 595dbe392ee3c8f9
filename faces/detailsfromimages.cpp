/*
 * Makes folders, families or subjects from pictures that have no match yet, and matches the
 * pictures with them. Run leads the pictures through the stages, where each one takes the pictures
 * left over by the one before: match them with existing objects by face, group those that show the
 * same faces and make one object per group, then make one object for each remaining picture. A
 * KindOps table and the callback built on it let the same stages serve all three kinds. Face
 * searches go through an index per number of faces, and m_objectImages, set while the existing
 * objects are indexed, leads a hit back to its picture.
 */
#include "faces/detailsfromimages.h"

#include "document/details/details.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsfields.h"
#include "document/images/imagetypes.h"
#include "document/store/busyindicator.h"
#include "document/store/documentimpl.h"
#include "document/store/peopleevents.h"
#include "faces/imagefaces.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <algorithm>
#include <memory>

namespace {

// Joined texts of a group go into fields of at most this many characters.
constexpr int kJoinedTextLimit = 255;

// Only comparisons and ratios of areas are made with this, so the unit does not matter.
double Area(const CImageFace& face)
{
    return face.CaptureCX * face.CaptureCY;
}

// What the run does differently for each of the three kinds: the store operations it uses,
// its bracket events, the kind's detail fields and the objects whose matched images have
// faces already.
struct KindOps {
    CObjectID (CTheDocumentImpl::*find)(const CStringW& key);
    CObjectID (*create)(CTheDocumentImpl& store, const CObjectID& target, const CStringW& name,
                        const CDetailsValues& values);
    // None for subjects: a subject has no name of its own, its label stays empty.
    void (CTheDocumentImpl::*rename)(const CObjectID& object, const CStringW& name);
    void (CTheDocumentImpl::*setValues)(const CObjectID& object, const CDetailsValues& values);
    void (CTheDocumentImpl::*match)(const CObjectID& entry, const CObjectID& object);
    void (*begin)(CTheDocumentImpl& store);
    void (*end)(CTheDocumentImpl& store);
    CDetailsFields CDetailsSetup::*fields;
    std::map<QString, QList<CObjectID>> (*existing)(CTheDocumentImpl& store);
};

// The tables are static, so the references that KindCB and MultipleBracket keep stay valid. Any
// kind other than folders and families is treated as subjects.
const KindOps& OpsOf(int kind)
{
    static const KindOps folders{
        &CTheDocumentImpl::FindFolderByKey,
        [](CTheDocumentImpl& store, const CObjectID& target, const CStringW& name, const CDetailsValues& values) {
            return store.AddFolder(target, name, values);
        },
        &CTheDocumentImpl::RenameFolder,
        &CTheDocumentImpl::SetFolderDetailValues,
        &CTheDocumentImpl::MatchWithFolder,
        [](CTheDocumentImpl& store) { store.FireEvent(FolderMultipleBeginEvent()); },
        [](CTheDocumentImpl& store) { store.FireEvent(FolderMultipleEndEvent()); },
        &CDetailsSetup::FolderFields,
        [](CTheDocumentImpl& store) { return FoldersWithMatchedImages(store, store.GetFolders()); },
    };
    static const KindOps families{
        &CTheDocumentImpl::FindFamilyByKey,
        [](CTheDocumentImpl& store, const CObjectID& target, const CStringW& name, const CDetailsValues& values) {
            return store.AddFamily(CObjectID(), target, name, values);
        },
        &CTheDocumentImpl::RenameFamily,
        &CTheDocumentImpl::SetFamilyDetailValues,
        &CTheDocumentImpl::MatchWithFamily,
        [](CTheDocumentImpl& store) { store.FireEvent(FamilyMultipleBeginEvent()); },
        [](CTheDocumentImpl& store) { store.FireEvent(FamilyMultipleEndEvent()); },
        &CDetailsSetup::FamilyFields,
        [](CTheDocumentImpl& store) { return FamiliesWithMatchedImages(store, store.GetFamilies()); },
    };
    static const KindOps subjects{
        &CTheDocumentImpl::FindItemByKey,
        [](CTheDocumentImpl& store, const CObjectID& target, const CStringW&, const CDetailsValues& values) {
            // The name is dropped here, so a picture's title reaches a subject only through a
            // detail field chosen for it.
            return store.AddItemWithValues(target, CStringW(), values);
        },
        nullptr,
        &CTheDocumentImpl::SetItemDetailValues,
        &CTheDocumentImpl::MatchWithItem,
        [](CTheDocumentImpl& store) { store.FireEvent(ItemMultipleBeginEvent()); },
        [](CTheDocumentImpl& store) { store.FireEvent(ItemMultipleEndEvent()); },
        &CDetailsSetup::ItemFields,
        [](CTheDocumentImpl& store) { return ItemsWithMatchedImages(store, store.GetItems()); },
    };
    switch (kind) {
    case DetailsKindFolders:
        return folders;
    case DetailsKindFamilies:
        return families;
    default:
        return subjects;
    }
}

// Turns the stages' general calls into the store operations of one kind. It keeps references to
// the store and the table, and both have to outlive it.
class KindCB final : public DetailsFromImagesManager::DetailsFromImagesCB {
public:
    KindCB(CTheDocumentImpl& store, const CObjectID& target, const KindOps& ops)
        : DetailsFromImagesCB(store, target), m_ops(ops)
    {
    }
    CObjectID FindByKey(const CStringW& key) override { return (m_store.*m_ops.find)(key); }
    CObjectID Create(const CStringW& name, const CDetailsValues& values) override
    {
        return m_ops.create(m_store, m_target, name, values);
    }
    void Update(const CObjectID& object, const CStringW& name, const CDetailsValues& values) override
    {
        // The pointer is null for subjects, and calling through it would be undefined; only their
        // values are set.
        if (m_ops.rename)
            (m_store.*m_ops.rename)(object, name);
        (m_store.*m_ops.setValues)(object, values);
    }
    void Match(const CObjectID& entry, const CObjectID& object) override { (m_store.*m_ops.match)(entry, object); }

private:
    const KindOps& m_ops;
};

// Fires the kind's multiple-end event also when the run fails half-way.
class MultipleBracket {
public:
    MultipleBracket(CTheDocumentImpl& store, const KindOps& ops) : m_store(store), m_ops(ops) { m_ops.begin(m_store); }
    ~MultipleBracket() { m_ops.end(m_store); }
    // A copy would fire the end event a second time.
    MultipleBracket(const MultipleBracket&) = delete;
    MultipleBracket& operator=(const MultipleBracket&) = delete;

private:
    CTheDocumentImpl& m_store;
    const KindOps& m_ops;
};

// The first field of the list with the name, ignoring case; empty when the source is off
// or the field is gone.
CObjectID FieldByName(const CDetailsFields& fields, bool use, const QString& name)
{
    // MakeImageDetailValues skips a field with an empty ID, so a source that is switched off or
    // whose field is gone is simply not written.
    if (!use)
        return CObjectID();
    for (int i = 0; i < fields.GetCount(); ++i) {
        if (fields.GetAt(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return fields.GetAt(i).Id;
    }
    return CObjectID();
}

// False, and nothing more to do, once the user has cancelled.
// A pass shows its label and its steps 1 to count as a share of the bar.
bool Step(CProgress* progress, int value, int count)
{
    // Without a progress object there is no bar and nothing can cancel the pass.
    if (!progress)
        return true;
    if (progress->IsCancelled())
        return false;
    // Step 3 of 8 shows 37 percent, as the division drops the rest; the lower limit of 1 avoids
    // dividing by zero.
    progress->SetPercent(value * 100 / std::max(1, count));
    return true;
}

void BeginPass(CProgress* progress, const char* label)
{
    if (progress)
        progress->SetText(QString::fromLatin1(label));
}

// Maps an object's key to its matched images. Objects without any are left out, since they have no
// face to compare with.
template <class Lookup>
std::map<QString, QList<CObjectID>> WithMatchedImages(const QList<CObjectID>& ids, Lookup lookup)
{
    std::map<QString, QList<CObjectID>> objects;
    for (const CObjectID& id : ids) {
        const std::pair<CStringW, QList<CObjectID>> found = lookup(id);
        if (!found.second.isEmpty())
            objects[AsQString(found.first)] = found.second;
    }
    return objects;
}

// Files a picture's face templates in the index of pictures with as many faces, the k-th
// under keyOf(k).
template <class KeyOf>
void AddToIndex(Faces& faces, DetailsFromImagesManager::FaceIndexMap& index, const QList<QByteArray>& templates,
                KeyOf keyOf)
{
    if (templates.isEmpty())
        return;
    // A picture with two templates goes into index 2 only, with both of them. A search therefore
    // meets only pictures with the same number of faces, and a portrait is not matched with a
    // group picture that shows the same person.
    QSharedPointer<Faces::TemplateIndex>& found = index[templates.size()];
    if (!found)
        found = faces.createTemplateIndex();
    for (int k = 0; k < templates.size(); ++k)
        found->add(keyOf(k), templates[k]);
}

} // namespace

// Lists of faces

QList<QByteArray> CollectFaceDescriptors(const QList<CImageFace>& faces)
{
    // Faces without a template are dropped and the order of the others is kept, so the number of
    // templates can be lower than the number of faces.
    QList<QByteArray> templates;
    for (const CImageFace& face : faces) {
        if (!face.TemplateValue.isEmpty())
            templates << face.TemplateValue;
    }
    return templates;
}

QList<CImageFace> FacesWithMinimumArea(const QList<CImageFace>& faces, double minimumArea)
{
    QList<CImageFace> kept;
    for (const CImageFace& face : faces) {
        if (Area(face) >= minimumArea)
            kept << face;
    }
    return kept;
}

QList<CImageFace> SortFacesByArea(const QList<CImageFace>& faces)
{
    QList<CImageFace> sorted = faces;
    // The largest face comes first, which GetImageFaceTemplates and FindFaceMatch rely on. Faces
    // of equal area keep their order, so the same list gives the same first face each time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CImageFace& a, const CImageFace& b) { return Area(a) > Area(b); });
    return sorted;
}

std::map<QString, QList<CObjectID>> ItemsWithMatchedImages(CTheDocumentImpl& store, const QList<CObjectID>& items)
{
    return WithMatchedImages(items, [&store](const CObjectID& id) {
        return std::make_pair(store.GetItemKey(id), store.GetItemMatchedImages(id));
    });
}

std::map<QString, QList<CObjectID>> FamiliesWithMatchedImages(CTheDocumentImpl& store,
                                                              const QList<CObjectID>& families)
{
    return WithMatchedImages(families, [&store](const CObjectID& id) {
        return std::make_pair(store.GetFamilyKey(id), store.GetFamilyMatchedImages(id));
    });
}

std::map<QString, QList<CObjectID>> FoldersWithMatchedImages(CTheDocumentImpl& store, const QList<CObjectID>& folders)
{
    return WithMatchedImages(folders, [&store](const CObjectID& id) {
        return std::make_pair(store.GetFolderKey(id), store.GetFolderMatchedImages(id));
    });
}

// The manager

DetailsFromImagesManager::DetailsFromImagesManager(CTheDocumentImpl& store)
    : m_store(store)
{
}

void DetailsFromImagesManager::CreateFamiliesFromImages(const CObjectID& target, const QList<CObjectID>& images)
{
    Run(DetailsKindFamilies, target, images);
}

void DetailsFromImagesManager::CreateFoldersFromImages(const CObjectID& target, const QList<CObjectID>& images)
{
    Run(DetailsKindFolders, target, images);
}

void DetailsFromImagesManager::CreateItemsFromImages(const CObjectID& target, const QList<CObjectID>& images)
{
    Run(DetailsKindSubjects, target, images);
}

// Runs all stages for one kind. A stage returns the pictures it could not place, and an empty list
// when it was cancelled.
void DetailsFromImagesManager::Run(int kind, const CObjectID& target, const QList<CObjectID>& images)
{
    const DetailsFromImagesSettings settings = GetDetailsFromImagesSettings(kind);
    const bool matchFaces = settings.MatchFaces;
    // Matching with existing objects needs the face service, so it counts only when face matching
    // is on as well.
    const bool matchExisting = settings.MatchFaces && settings.MatchFacesExisting;

    const KindOps& ops = OpsOf(kind);
    const std::unique_ptr<DetailsFromImagesCB> callback = std::make_unique<KindCB>(m_store, target, ops);
    const CDetailsFields fields = m_store.GetDetailFieldSets().*ops.fields;
    std::map<QString, QList<CObjectID>> existing;
    // Collected before anything is created, so the first stage compares only with objects that
    // were there before the run.
    if (matchExisting)
        existing = ops.existing(m_store);

    // From here on each way out fires the end event, also the return below when there is no face
    // service.
    MultipleBracket bracket(m_store, ops);
    const FieldIds fieldIds{FieldByName(fields, settings.UseImageNo, settings.ImageNoField),
                            FieldByName(fields, settings.UseImageTag, settings.ImageTagField),
                            FieldByName(fields, settings.UseImageFilename, settings.ImageFilenameField)};

    FacesPtr faces;
    if (matchFaces) {
        faces = AcquireFacesService(-1);
        // Without the service nothing is created at all; going on would make a separate object for
        // each picture of the same person.
        if (!faces)
            return;
    }
    const std::unique_ptr<CProgress> busy = BeginBusy(QString());
    CProgress& progress = *busy;

    QList<CObjectID> left = GetUnmatchedImages(images);
    if (matchExisting)
        left = MatchExistingFaces(*faces, *callback, existing, left, progress);
    if (matchFaces) {
        std::map<int, QStringList> groups;
        left = GroupFaces(*faces, left, groups, progress);
        CreateForGroups(*callback, fieldIds, groups, progress);
    }
    // A cancel while the groups are processed leaves the other pictures in the list, and this test
    // keeps them from getting objects.
    if (!progress.IsCancelled())
        CreateForImages(*callback, fieldIds, left);
}

QList<CObjectID> DetailsFromImagesManager::MatchExistingFaces(Faces& faces, DetailsFromImagesCB& callback,
                                                              const std::map<QString, QList<CObjectID>>& objects,
                                                              const QList<CObjectID>& images,
                                                              CProgress& progress)
{
    const FaceIndexMap index = CollectMatchedFaces(faces, objects, &progress);
    // A cancelled collection returns an empty index, just as pictures without faces do, so the
    // cancel has to be tested before the index.
    if (progress.IsCancelled())
        return {};
    if (index.empty())
        return images;
    QList<CObjectID> left;
    const int count = images.size();
    BeginPass(&progress, "recognizing existing faces");
    for (int i = 0; i < images.size(); ++i) {
        if (!Step(&progress, i + 1, count))
            return {};
        const CObjectID& image = images[i];
        // Rank 0 asks for the best hit only, as a picture can be matched with just one object.
        const QString key = FindFaceMatch(faces, index, GetImageFaceTemplates(faces, image), 0);
        const CObjectID object = key.isEmpty() ? CObjectID() : callback.FindByKey(key.toStdU16String());
        // Pictures without a hit, and those whose object cannot be found by its key, go on to the
        // next stage.
        if (object.IsEmpty()) {
            left << image;
            continue;
        }
        const CObjectID entry = m_store.GetImageMatchEntry(image);
        // The pictures were filtered before this loop, and one that is listed twice may have got
        // its match in the meantime.
        if (!m_store.IsMatched(entry))
            callback.Match(entry, object);
    }
    return left;
}

// Puts pictures that show the same faces into numbered groups of image keys. Each picture not yet
// grouped searches the index rank by rank; it joins the first group that one of its hits belongs
// to, or founds a new group with its hits. The return value holds the pictures without any hit.
QList<CObjectID> DetailsFromImagesManager::GroupFaces(Faces& faces, const QList<CObjectID>& images,
                                                      std::map<int, QStringList>& groups, CProgress& progress)
{
    const FaceIndexMap index = CollectUnmatchedFaces(faces, images, &progress);
    if (progress.IsCancelled())
        return {};
    if (index.empty())
        return images;

    std::map<QString, int> groupOf; // image key -> group number
    const auto join = [&groups, &groupOf](const QString& key, int group) {
        // The first group a picture gets is final: emplace fails for a known key, so it is neither
        // moved nor listed twice.
        if (groupOf.emplace(key, group).second)
            groups[group] << key;
    };
    const int count = images.size();
    BeginPass(&progress, "recognizing faces");
    for (int i = 0; i < images.size(); ++i) {
        if (!Step(&progress, i + 1, count)) {
            // Half-built groups are thrown away, so CreateForGroups has nothing to make after a
            // cancel.
            groups.clear();
            return {};
        }
        const QString key = AsQString(m_store.GetImageKey(images[i]));
        // Pictures taken into a group by an earlier one do not search again themselves.
        if (groupOf.count(key) != 0)
            continue;
        const QList<QByteArray> templates = GetImageFaceTemplates(faces, images[i]);
        QStringList waiting;
        int group = -1;
        // The ranks are walked until FindFaceMatch gives nothing, which includes a hit that scores
        // too low.
        for (unsigned rank = 0;; ++rank) {
            const QString found = FindFaceMatch(faces, index, templates, rank);
            if (found.isEmpty())
                break;
            // The image finds itself among its own faces; the others still count.
            if (found == key)
                continue;
            // Hits without a group wait until one with a group turns up. If B and C are new and
            // the next hit, D, is in group 0, the picture joins group 0, then B and C follow.
            // Later new hits join directly, and a later hit from another group stays where it is,
            // so groups are not merged.
            const auto known = groupOf.find(found);
            if (group < 0 && known != groupOf.end()) {
                // The image joins before those it found on the way there.
                group = known->second;
                join(key, group);
                for (const QString& wait : waiting)
                    join(wait, group);
                waiting.clear();
            } else if (group >= 0) {
                join(found, group);
            } else if (!waiting.contains(found)) {
                waiting << found;
            }
        }
        if (group < 0 && !waiting.isEmpty()) {
            // A new group: the image first, then those it found, by how alike they are.
            group = int(groupOf.size());
            join(key, group);
            for (const QString& wait : waiting)
                join(wait, group);
        }
    }
    QList<CObjectID> left;
    // Walking the original list keeps the remaining pictures in their order.
    for (const CObjectID& image : images) {
        if (groupOf.count(AsQString(m_store.GetImageKey(image))) == 0)
            left << image;
    }
    return left;
}

// Makes one object per group, with the joined texts of its pictures, and matches the pictures with
// it. A cancel takes effect between groups, so objects already made stay and have all their
// matches.
void DetailsFromImagesManager::CreateForGroups(DetailsFromImagesCB& callback, const FieldIds& fields,
                                               const std::map<int, QStringList>& groups, CProgress& progress)
{
    const int count = int(groups.size());
    BeginPass(&progress, "processing faces");
    int step = 0;
    for (const auto& group : groups) {
        if (!Step(&progress, ++step, count))
            return;
        QList<CObjectID> images;
        QStringList numbers, titles, fileNames;
        for (const QString& key : group.second) {
            const CObjectID image = m_store.FindImageByKey(key.toStdU16String());
            const ImageInfo info = GetImageInfo(image);
            images << image;
            numbers << info.number;
            titles << info.title;
            fileNames << info.fileName;
        }
        // Pictures 007 and 012 give the number text "007 012"; titles are joined with ";" and file
        // names with ",". The cut at the limit can fall in the middle of a name.
        const ImageInfo joined{numbers.join(QLatin1Char(' ')).left(kJoinedTextLimit),
                               titles.join(QLatin1Char(';')).left(kJoinedTextLimit),
                               fileNames.join(QLatin1Char(',')).left(kJoinedTextLimit)};
        // The joined title also serves as the object's name, for the kinds that have one.
        const CObjectID object = callback.Create(joined.title.toStdU16String(), MakeImageDetailValues(fields, joined));
        for (const CObjectID& image : images) {
            const CObjectID entry = m_store.GetImageMatchEntry(image);
            if (!m_store.IsMatched(entry))
                callback.Match(entry, object);
        }
    }
}

// Makes one object per picture for those that no face has placed, or for all unmatched ones when
// face matching is off. This pass shows no steps and does not ask for a cancel.
void DetailsFromImagesManager::CreateForImages(DetailsFromImagesCB& callback, const FieldIds& fields,
                                               const QList<CObjectID>& images)
{
    for (const CObjectID& image : images) {
        const CObjectID entry = m_store.GetImageMatchEntry(image);
        // Tested before creating, so a picture listed twice does not leave a second object without
        // a match.
        if (m_store.IsMatched(entry))
            continue;
        const ImageInfo info = GetImageInfo(image);
        const CObjectID object = callback.Create(info.title.toStdU16String(), MakeImageDetailValues(fields, info));
        callback.Match(entry, object);
    }
}

DetailsFromImagesManager::ImageInfo DetailsFromImagesManager::GetImageInfo(const CObjectID& image)
{
    // The numbers are padded to the width of the image count: with 250 images, number 7 becomes
    // "007", so the texts sort like the numbers.
    const int digits = QString::number(m_store.GetImageCount(ImageTypeIndividual)).size();
    ImageInfo info;
    info.number = QStringLiteral("%1").arg(m_store.GetImageNumber(image), digits, 10, QLatin1Char('0'));
    info.title = AsQString(m_store.GetImageFileNames(image, false).first);
    info.fileName = AsQString(GetPathFileName(m_store.GetImageFileNames(image, true).first));
    return info;
}

QList<CObjectID> DetailsFromImagesManager::GetUnmatchedImages(const QList<CObjectID>& images)
{
    QList<CObjectID> unmatched;
    for (const CObjectID& image : images) {
        // The order of the tests matters: the match entry is asked for only after the store has
        // said that there is one.
        if (!m_store.IsImageOff(image) && m_store.HasImageMatchEntry(image) &&
            !m_store.IsMatched(m_store.GetImageMatchEntry(image)))
            unmatched << image;
    }
    return unmatched;
}

// With no field chosen the values stay empty, and the object is created all the same.
CDetailsValues DetailsFromImagesManager::MakeImageDetailValues(const FieldIds& fields, const ImageInfo& info)
{
    CDetailsValues values;
    if (!fields.number.IsEmpty())
        values.SetValue(fields.number, VariantFromQString(info.number));
    if (!fields.title.IsEmpty())
        values.SetValue(fields.title, VariantFromQString(info.title));
    if (!fields.fileName.IsEmpty())
        values.SetValue(fields.fileName, VariantFromQString(info.fileName));
    return values;
}

// Gives the templates of a picture's important faces, largest first. Both the index and the
// searches get their templates here, so a picture counts the same number of faces on either side.
QList<QByteArray> DetailsFromImagesManager::GetImageFaceTemplates(Faces& faces, const CObjectID& image)
{
    CCropScale crop;
    crop.Scale = 1.0;
    const QList<CImageFace> sorted = SortFacesByArea(ImageFaces::GetImageFacesDetecting(m_store, faces, image, crop));
    // The largest face is read below, so the list must not be empty.
    if (sorted.isEmpty())
        return {};
    // The limit is relative to the largest face: with an option value of 0.25 and a largest area
    // of 10000, faces below 2500 are left out, such as people in the background.
    const double minimum = Area(sorted.first()) * GetOptions().FaceCaptureIgnoreSmaller;
    return CollectFaceDescriptors(FacesWithMinimumArea(sorted, minimum));
}

DetailsFromImagesManager::FaceIndexMap DetailsFromImagesManager::CollectUnmatchedFaces(Faces& faces,
                                                                                     const QList<CObjectID>& images,
                                                                                     CProgress* progress)
{
    FaceIndexMap index;
    const int count = images.size();
    BeginPass(progress, "collecting unmatched faces");
    // Detection runs over the whole list first, with its own steps on the bar; the loop below then
    // fetches the faces picture by picture.
    if (!DetectAll(faces, images, progress))
        return {};
    for (int i = 0; i < images.size(); ++i) {
        const QString key = AsQString(m_store.GetImageKey(images[i]));
        if (!Step(progress, i + 1, count))
            return {};
        // The entry's key is the image key and the face's position, so "A/1" is the second face of
        // image A. FindFaceMatch splits at the slash, so the image key itself must not contain
        // one.
        AddToIndex(faces, index, GetImageFaceTemplates(faces, images[i]),
                   [&key](int k) { return QStringLiteral("%1/%2").arg(key).arg(k); });
    }
    return index;
}

DetailsFromImagesManager::FaceIndexMap
DetailsFromImagesManager::CollectMatchedFaces(Faces& faces, const std::map<QString, QList<CObjectID>>& objects,
                                              CProgress* progress)
{
    // The index keys hold only an object's key and a position in its image list, so FoundImage
    // needs these same lists later to get at the picture.
    m_objectImages = objects;
    FaceIndexMap index;
    const int count = int(objects.size());
    BeginPass(progress, "collecting matched faces");
    QList<CObjectID> all;
    for (const auto& object : objects)
        all << object.second;
    if (!DetectAll(faces, all, progress))
        return {};
    int position = 0;
    for (const auto& object : objects) {
        if (!Step(progress, ++position, count))
            return {};
        for (int j = 0; j < object.second.size(); ++j)
            AddToIndex(faces, index, GetImageFaceTemplates(faces, object.second[j]), [&](int k) {
                // Three parts mark an entry of an object: "S/0/1" is the second face on the first
                // matched image of object S.
                return QStringLiteral("%1/%2/%3").arg(object.first).arg(j).arg(k);
            });
    }
    return index;
}

bool DetailsFromImagesManager::DetectAll(Faces& faces, const QList<CObjectID>& images, CProgress* progress)
{
    // Step's result goes back to the detection as the callback's answer, and is false once the
    // user has cancelled.
    return ImageFaces::DetectFacesInImages(m_store, faces, images,
                                           [progress, &images](int done) { return Step(progress, done, images.size()); });
}

CObjectID DetailsFromImagesManager::FoundImage(const QStringList& idParts)
{
    // The number of parts tells the two kinds of index apart: three for an object's image, two for
    // an image of its own.
    if (idParts.size() >= 3) {
        const auto object = m_objectImages.find(idParts[0]);
        bool ok = false;
        const int position = idParts[1].toInt(&ok);
        if (object == m_objectImages.end() || !ok)
            return CObjectID();
        // A position outside the list gives an empty ID, which the caller takes as no match.
        return object->second.value(position);
    }
    return m_store.FindImageByKey(idParts[0].toStdU16String());
}

// Returns the key of the image or object that the hit of the given rank belongs to, or an empty
// text. The index is searched with the first template only, which is the largest face that has
// one; the other faces are then checked against the picture found.
QString DetailsFromImagesManager::FindFaceMatch(Faces& faces, const FaceIndexMap& index,
                                                const QList<QByteArray>& templates, unsigned rank)
{
    const int count = templates.size();
    const auto found = index.find(count);
    // A picture without templates, or with a number of faces that no indexed picture has, cannot
    // match.
    if (count == 0 || found == index.end() || !found->second)
        return QString();
    const Faces::SearchResult result = faces.search(found->second.data(), templates.first(), rank);
    const QStringList parts = result.key.split(QLatin1Char('/'));
    // Splitting an empty text still gives one empty part, so first() is valid when the search
    // found nothing.
    const QString key = parts.first();
    const double same = GetOptions().FaceTemplateSame;
    if (key.isEmpty() || result.score < same)
        return QString();
    // This index holds only pictures with a single face, so the hit has already compared
    // everything there is.
    if (count == 1)
        return key;

    // Every face of this image must be found on the matched image too.
    const CObjectID other = FoundImage(parts);
    if (other.IsEmpty())
        return QString();
    // The index returns just a key and a score, so the other picture's templates are fetched anew
    // for the comparison.
    const QList<QByteArray> otherTemplates = GetImageFaceTemplates(faces, other);
    for (const QByteArray& mine : templates) {
        // The same limit applies as for the search hit, and a single face below it rejects the
        // whole picture.
        const bool seen = std::any_of(otherTemplates.begin(), otherTemplates.end(),
                                      [&](const QByteArray& theirs) { return faces.verify(mine, theirs) >= same; });
        if (!seen)
            return QString();
    }
    return key;
}
