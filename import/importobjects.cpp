/*
 * Carries the text import's reads and writes over to the document, converting between Qt types and
 * the document's own strings, sets and ids. DatabaseManager creates a proxy or field list when it
 * is first asked for and hands out the same one afterwards. The proxies hold an id and pass each
 * call on to the document; only the job proxy keeps results, for its searches by name. Adding an
 * object returns its id, with which the caller then asks the manager for the proxy.
 */
#include "import/importobjects.h"

#include "document/core/document.h"
#include "document/details/detailsvalues.h"
#include "document/people/itemslist.h"
#include "document/images/imagetypes.h"
#include "foundation/texthelpers.h"
#include "platform/widetext.h"

#include <set>

namespace {

// The list comes out in the set's order, without duplicates, whatever order the tags were given
// in.
QStringList TagList(const std::set<CStringW>& tags)
{
    QStringList list;
    for (const CStringW& tag : tags)
        list << AsQString(tag);
    return list;
}

// Tags that occur twice in the list collapse into one.
std::set<CStringW> TagSet(const QStringList& tags)
{
    std::set<CStringW> set;
    for (const QString& tag : tags)
        set.insert(QStringToCString(tag));
    return set;
}

// The answer kept for the name, else the objects of all() so named, kept; all() is asked only then.
template <typename All, typename NameOf>
const QList<CObjectID>& FindByName(QMap<QString, QList<CObjectID>>& answers, const QString& name, All all,
                                   NameOf nameOf)
{
    // The folded key and the comparison below both ignore case, so "Smith" and "SMITH" share one
    // stored answer.
    const QString key = name.toCaseFolded();
    auto it = answers.find(key);
    if (it == answers.end()) {
        QList<CObjectID> found;
        for (const CObjectID& id : all()) {
            if (nameOf(id).compare(name, Qt::CaseInsensitive) == 0)
                found << id;
        }
        // An empty result is stored too, so a name that was not found costs no second pass over
        // the job's objects. The reference returned points into the map; the two callers hand out
        // a copy of the list.
        it = answers.insert(key, found);
    }
    return *it;
}

// Asking twice for an id gives the same proxy, so whatever a proxy holds is shared by all who ask
// for that object. The id is not checked against the document here.
template <typename Proxy>
QSharedPointer<Proxy> ProxyOf(QMap<CObjectID, QSharedPointer<Proxy>>& proxies, DatabaseManager* manager,
                              const CObjectID& id)
{
    auto it = proxies.find(id);
    if (it == proxies.end())
        it = proxies.insert(id, QSharedPointer<Proxy>::create(manager, &manager->GetDocument(), id));
    return *it;
}

} // namespace

namespace marovane {

CObjectID Job::AddFolder(const QString& name, const CObjectID& parent)
{
    // The folder starts without detail values; they have to be set through its proxy afterwards.
    // Families and single subjects are added in the same way.
    return GetDocument().AddFolder(parent, QStringToCString(name), CDetailsValues());
}

CObjectID Job::AddFamily(const QString& name, const CObjectID& folder)
{
    return GetDocument().AddFamily(CObjectID(), folder, QStringToCString(name), CDetailsValues());
}

CObjectID Job::AddSubject(const CObjectID& folder)
{
    return GetDocument().AddItemWithValues(folder, CStringW(), CDetailsValues());
}

std::function<QList<CObjectID>()> Job::AddSubjects(const QList<NewItem>& subjects)
{
    return GetDocument().AddItemsWithValuesAhead(subjects);
}

CObjectID Job::AddImageFile(const QString& path, const QString& name, const QImage& image, const QString& hash,
                            const CObjectID& folder)
{
    return GetDocument().AddImageFile(path, name, image, hash, folder);
}

CObjectID Job::AddBackground(const QString& source, const QString& code, const QImage& image, const QString& key)
{
    // The document takes key, code and source in another order than this method does. All three
    // are strings, so the compiler would not notice a swap.
    return GetDocument().AddBackgroundQImage(key, code, source, image);
}

QList<CObjectID> Job::FindImagesByFileName(const QString& name)
{
    return GetDocument().FindImageByFileName(QStringToCString(name), ImageTypeIndividual);
}

int Job::GetDraftImageSize()
{
    // Type 0 stands for the individual images.
    return GetDocument().GetDraftImageSize(0);
}

QList<QPair<CObjectID, QVariant>> Job::GetSubjectValues(const CObjectID& field)
{
    return SubjectFieldValues(GetDocument(), field);
}

QList<CObjectID> Job::FindFoldersByName(const QString& name)
{
    CTheDocument& document = GetDocument();
    // The lambdas capture a local reference, which is fine because FindByName runs them before it
    // returns and stores only the ids. GetFolders is not called at all when the answer is already
    // known.
    return FindByName(m_folderNames, name, [&document] { return document.GetFolders(); },
                      [&document](const CObjectID& id) { return AsQString(document.GetFolderName(id)); });
}

QList<CObjectID> Job::FindFamiliesByName(const QString& name)
{
    CTheDocument& document = GetDocument();
    return FindByName(m_familyNames, name, [&document] { return document.GetFamilies(); },
                      [&document](const CObjectID& id) { return AsQString(document.GetFamilyName(id)); });
}

QStringList Job::GetTags() const
{
    return TagList(GetDocument().GetJobTags());
}

void Job::SetTags(const QStringList& tags)
{
    GetDocument().SetJobTags(TagSet(tags));
}

QString Image::GetName() const
{
    return AsQString(GetDocument().GetImageFileName(m_id, false));
}

QString Image::GetKey() const
{
    return AsQString(GetDocument().GetImageKey(m_id));
}

void Image::SetBackground(const QString& code)
{
    CTheDocument& document = GetDocument();
    document.SetImageBackground(m_id, document.FindBackgroundByCode(QStringToCString(code)));
    // Choosing the background and switching it on are two separate settings of the image; the
    // switch is set whatever the lookup by code has answered.
    document.SetImageBackgroundOn(m_id, true);
}

void Image::SetPose(const QString& pose)
{
    GetDocument().SetImagePose(m_id, QStringToCString(pose));
}

void Image::MakePrimary()
{
    GetDocument().MakePrimaryImage(m_id);
}

QString Folder::GetKey() const
{
    return AsQString(GetDocument().GetFolderKey(m_id));
}

QStringList Folder::GetTags() const
{
    return TagList(GetDocument().GetFolderTags(m_id));
}

void Folder::SetTags(const QStringList& tags)
{
    GetDocument().SetFolderTags(m_id, TagSet(tags));
}

QString Subject::GetKey() const
{
    return AsQString(GetDocument().GetItemKey(m_id));
}

void Subject::AddToFolder(const CObjectID& folder)
{
    // The membership test makes repeated calls harmless: several rows may put the same subject in
    // the same folder, and only the first one writes.
    if (!GetDocument().IsItemInFolder(m_id, folder))
        GetDocument().AddItemToFolder(m_id, folder);
}

QString Family::GetKey() const
{
    return AsQString(GetDocument().GetFamilyKey(m_id));
}

void Family::AddToFolder(const CObjectID& folder)
{
    if (!GetDocument().IsFamilyInFolder(m_id, folder))
        GetDocument().AddFamilyToFolder(m_id, folder);
}

void Family::AddSubject(const CObjectID& subject)
{
    // Passed on without a membership test, unlike AddToFolder above.
    GetDocument().AddFamilyItem(m_id, subject);
}

} // namespace marovane

// The field lists go first, then the proxies by id, and the job proxy last. Callers may hold
// shared pointers of their own, so a proxy is destroyed here only if the manager has the last one.
DatabaseManager::~DatabaseManager()
{
    m_jobFields.reset();
    m_folderFields.reset();
    m_subjectFields.reset();
    m_familyFields.reset();
    m_imageFields.reset();
    m_folders.clear();
    m_subjects.clear();
    m_families.clear();
    m_images.clear();
    m_job.reset();
}

// The id is ignored: a manager serves one document, and so one job. The parameter gives the call
// the same form as the other getters.
QSharedPointer<marovane::Job> DatabaseManager::GetJob(const CObjectID&)
{
    if (!m_job)
        m_job = QSharedPointer<marovane::Job>::create(this, m_document);
    return m_job;
}

QSharedPointer<marovane::Folder> DatabaseManager::GetFolder(const CObjectID& id)
{
    return ProxyOf(m_folders, this, id);
}

QSharedPointer<marovane::Subject> DatabaseManager::GetSubject(const CObjectID& id)
{
    return ProxyOf(m_subjects, this, id);
}

QSharedPointer<marovane::Family> DatabaseManager::GetFamily(const CObjectID& id)
{
    return ProxyOf(m_families, this, id);
}

QSharedPointer<marovane::Image> DatabaseManager::GetImage(const CObjectID& id)
{
    return ProxyOf(m_images, this, id);
}

// Only kinds that can have pictures matched to them are served, so the job and image kinds also
// end in null and the caller has to test for it.
QSharedPointer<ObjectWithMatches> DatabaseManager::GetObject(const QPair<int, CObjectID>& object)
{
    switch (object.first) {
    case ObjectWithDetails::KindFolder: return GetFolder(object.second);
    case ObjectWithDetails::KindSubject: return GetSubject(object.second);
    case ObjectWithDetails::KindFamily: return GetFamily(object.second);
    default: return nullptr;
    }
}

// slot is one of the manager's own members, filled at the first call. When the fields of the kind
// cannot be read, an empty list is stored instead, so the result is not null and the reading is
// not tried again.
QSharedPointer<Fields> DatabaseManager::FieldsOf(QSharedPointer<Fields>& slot, int kind)
{
    if (!slot)
        slot = QSharedPointer<Fields>::create(this, m_document, kind,
                                              ReadKindFields(*m_document, kind).value_or(CDetailsFields()));
    return slot;
}

QSharedPointer<Fields> DatabaseManager::GetJobFields() { return FieldsOf(m_jobFields, Fields::KindJob); }
QSharedPointer<Fields> DatabaseManager::GetFolderFields() { return FieldsOf(m_folderFields, Fields::KindFolder); }
QSharedPointer<Fields> DatabaseManager::GetSubjectFields() { return FieldsOf(m_subjectFields, Fields::KindSubject); }
QSharedPointer<Fields> DatabaseManager::GetFamilyFields() { return FieldsOf(m_familyFields, Fields::KindFamily); }
QSharedPointer<Fields> DatabaseManager::GetImageFields() { return FieldsOf(m_imageFields, Fields::KindImage); }

// The pointers are raw and belong to the slots behind the getters, so they must not be used after
// the manager is gone. Calling this creates all five lists, even those no column is mapped to.
FieldsByType DatabaseManager::GetFieldsByType()
{
    return {{ObjectWithDetails::KindSubject, GetSubjectFields().data()},
            {ObjectWithDetails::KindFamily, GetFamilyFields().data()},
            {ObjectWithDetails::KindFolder, GetFolderFields().data()},
            {ObjectWithDetails::KindJob, GetJobFields().data()},
            {ObjectWithDetails::KindImage, GetImageFields().data()}};
}
