/*
 * Answers a named field of a subject, family or folder by asking several places in a fixed order
 * until one gives an answer. What differs between the kinds sits in three constant tables of
 * member and function pointers, so the lookup steps are written once and a null pointer switches a
 * step off. The first GetValue call loads the field and value pairs, and the later steps rely on
 * them. A request that names an object is answered from that object's pair alone; others pass
 * through the computed texts, the own fields and then the chain of values. Derived sources change
 * single steps by overriding the virtual methods.
 */
#include "document/people/objectinfosource.h"

#include "document/people/createdstamp.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/people/storeinfo.h"
#include "document/store/documentimpl.h"
#include "document/store/peopletypes.h"
#include "foundation/localehelpers.h"
#include "foundation/pathhelpers.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QString>

#include <cmath>
#include <set>
#include <stdexcept>

namespace {

// The image type of the individual images, whose count pads "imageno0".
const int kIndividualImages = -2;

// Gives an empty text both for a name that is no image field and for an image field without a
// value; ComputedText then goes on to the order fields in either case.
CStringW ImageText(CTheDocumentImpl& store, const CObjectID& image, const CStringW& field)
{
    if (SameFieldName(field, u"imageno"))
        return AsCString(QString::number(store.GetImageNumber(image)));
    if (SameFieldName(field, u"imageno0")) {
        const int count = store.GetImageCount(kIndividualImages);
        const int number = store.GetImageNumber(image);
        // The logarithm below needs a positive count, so without images the number is given
        // unpadded.
        if (count <= 0)
            return AsCString(QString::number(number));
        // The digits of the count set the width: a count of 250 has a logarithm of about 2.4, cut
        // to 2, plus 1 gives 3, so image 7 reads "007". A count of 1000 gives 4. The width is a
        // minimum, so a longer number is not cut.
        const int digits = int(std::trunc(std::log10(double(count)))) + 1;
        return AsCString(QString::asprintf("%.*d", digits, number));
    }
    if (SameFieldName(field, u"imagetag"))
        return store.GetImageFileNames(image, false).first;
    if (SameFieldName(field, u"imagefilename"))
        return GetPathFileName(store.GetImageFileNames(image, true).first);
    if (SameFieldName(field, u"imagepathfilename"))
        return store.GetImagePath(image);
    if (SameFieldName(field, u"pose")) {
        CStringW poses;
        for (const CStringW& pose : store.GetImagePoses(image)) {
            if (!poses.empty())
                poses += u"; ";
            poses += pose;
        }
        return poses;
    }
    return CStringW();
}

// What an info source asks of the store for its kind of object.
struct SourceKind {
    // The kind, by which the store answers the object's existence, primary image, values
    // and key.
    PeopleObjectKind kind;
    // Picks the field set that belongs to the kind's values; Load applies it to the store's field
    // sets.
    CDetailsFields CDetailsSetup::*fields;
    // The own folder; none for a folder, which is its own.
    CObjectID (CTheDocumentImpl::*folder)(const CObjectID&);
    CreatedStamp (*created)(CTheDocumentImpl&, const CObjectID&);
    // The field of the own key besides "key"; a folder answers it in every mode, the others
    // in mode 0.
    const char16_t* keyField;
    bool keyInEveryMode;
    // The fields that name the object, a detail field of that name first, and the name
    // they answer in mode 0 otherwise; none for a folder.
    const char16_t* nameFields[2];
    // GetOwnValue tests only this pointer before it looks at nameFields, so name fields without a
    // name function would not be answered there.
    CStringW (*name)(CTheDocumentImpl&, const CObjectID&);
    // The reference that names the object's own values ("@family:name"); none for others.
    const char16_t* ownObject;
    // The computed field that names the related object, the related object and its name.
    const char16_t* relatedField;
    // Must be set or null together with relatedField and relatedName: ComputedText tests only this
    // pointer before it uses the other two.
    CObjectID (CTheDocumentImpl::*related)(const CObjectID&);
    CStringW (CTheDocumentImpl::*relatedName)(const CObjectID&);
    // Whether "jobkey" is answered before the job's own fields.
    bool jobKey;
};

// The space is added only after a first name, so a subject with just a last name gets no leading
// space.
CStringW SubjectName(CTheDocumentImpl& store, const CObjectID& item)
{
    CStringW name = store.GetItemFirstName(item);
    if (!name.empty())
        name += u' ';
    return name + store.GetItemLastName(item);
}

// The initialisers of these tables are matched by position, so a member added to SourceKind must
// be given in the same place in all three.
const SourceKind kSubjectSource{
    PeopleObjectKind::Subject,
    &CDetailsSetup::ItemFields,
    &CTheDocumentImpl::GetItemFolder,
    [](CTheDocumentImpl& store, const CObjectID& item) { return store.GetItemRecord(item).Created; },
    u"subjectkey",
    false,
    {u"name", nullptr},
    &SubjectName,
    nullptr,
    u"family",
    &CTheDocumentImpl::GetItemFamily,
    &CTheDocumentImpl::GetFamilyName,
    true,
};
// "family" appears twice with different roles: as a plain field it gives the family's name, and as
// a named object it leads to the family's own values.
const SourceKind kFamilySource{
    PeopleObjectKind::Family,
    &CDetailsSetup::FamilyFields,
    &CTheDocumentImpl::GetFamilyFolder,
    [](CTheDocumentImpl& store, const CObjectID& family) { return store.GetFamilyRecord(family).Created; },
    u"familykey",
    false,
    {u"name", u"family"},
    [](CTheDocumentImpl& store, const CObjectID& family) { return store.GetFamilyName(family); },
    u"family",
    u"set",
    &CTheDocumentImpl::GetFamilySetOfFamily,
    &CTheDocumentImpl::GetFamilySetName,
    true,
};
// The base Load calls the folder pointer without testing it, so a folder source needs its own Load
// that does not reach that call.
const SourceKind kFolderSource{
    PeopleObjectKind::Folder,
    &CDetailsSetup::FolderFields,
    nullptr,
    [](CTheDocumentImpl& store, const CObjectID& folder) { return store.GetFolderRecord(folder).Created; },
    u"folderkey",
    true,
    {nullptr, nullptr},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    false,
};

// An unknown kind throws here. With a host and a non-empty id, the constructor that looks up the
// primary image already throws; the one that is given an image leaves it to the first lookup.
const SourceKind& SourceOf(int kind)
{
    switch (kind) {
    case CPeopleHost::KindSubject: return kSubjectSource;
    case CPeopleHost::KindFamily: return kFamilySource;
    case CPeopleHost::KindFolder: return kFolderSource;
    default: throw std::invalid_argument("an info source is a subject's, a family's or a folder's");
    }
}

bool IsAnyField(const CStringW& field, const char16_t* const (&names)[2])
{
    // Unused slots are null and must be skipped: a null name turns into an empty string and would
    // equal an empty field name.
    for (const char16_t* name : names) {
        if (name && SameFieldName(field, name))
            return true;
    }
    return false;
}

} // namespace

bool SameFieldName(const CStringW& name, const char16_t* known)
{
    return QString::fromStdU16String(name).compare(QString::fromUtf16(known), Qt::CaseInsensitive) == 0;
}

// Without a host or an id there is nothing to ask, so the image stays empty and the store is not
// touched.
CObjectInfoSource::CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id)
    : CObjectInfoSource(host, kind, id,
                        host && !id.IsEmpty() ? host->Impl().GetPrimaryImage(SourceOf(kind).kind, id) : CObjectID())
{
}

// Nothing is loaded here, because a virtual call from a constructor would not reach a derived
// Load. The host is kept as a plain pointer and used at each lookup, so it must outlive the
// source.
CObjectInfoSource::CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id, const CObjectID& image)
    : CInfoSource(host ? host->GetSourceDocument() : nullptr), m_host(host), m_kind(kind), m_id(id), m_image(image)
{
}

bool CObjectInfoSource::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (!m_host || !CanAnswer())
        return false;
    // The flag is set before the call, so a Load that throws is not repeated and later lookups
    // work with whatever pairs it had filled.
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
    // A named object ends the lookup here: a field it lacks is not searched for in the other
    // places.
    if (object)
        return GetObjectValue(*object, field, flags, value, mode);
    if (mode == ModeValue) {
        const CStringW text = ComputedText(field);
        if (!text.empty())
            return AnswerText(text, value);
    }
    // An own field counts as answered even when its text is empty, so a subject without a key does
    // not take a value named "key" from its folder or the job.
    if (GetOwnValue(field, flags, value, mode))
        return true;
    return LookupChain(field, flags, value, mode);
}

void CObjectInfoSource::Load()
{
    const SourceKind& kind = SourceOf(m_kind);
    CTheDocumentImpl& store = Store();
    // For an object the store lacks, even the job pair stays unfilled; a plain lookup can then
    // still reach the store's own fields at the end of LookupChain.
    if (!store.ObjectExists(kind.kind, Id()))
        return;
    if (kind.related)
        m_related = (store.*kind.related)(Id());
    m_ownPair = CDetailsFieldsValues(store.GetDetailFieldSets().*kind.fields, store.GetDetailValues(kind.kind, Id()));
    LoadFolderPair((store.*kind.folder)(Id()));
    LoadJobPair();
}

bool CObjectInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                       int mode)
{
    const SourceKind& kind = SourceOf(m_kind);
    if (kind.ownObject && SameFieldName(object, kind.ownObject))
        return LookupPair(m_ownPair, field, flags, value, mode);
    if (kind.folder && SameFieldName(object, u"folder"))
        return LookupPair(m_folderPair, field, flags, value, mode);
    if (SameFieldName(object, u"file"))
        return LookupPair(m_jobPair, field, flags, value, mode);
    return false;
}

bool CObjectInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    const SourceKind& kind = SourceOf(m_kind);
    CTheDocumentImpl& store = Store();
    if (kind.name && IsAnyField(field, kind.nameFields)) {
        if (LookupPair(m_ownPair, field, flags, value, mode))
            return true;
        // In mode 0 an empty name is still an answer, because AnswerText returns true for any
        // text; in other modes the lookup goes on.
        return mode == ModeValue && AnswerText(kind.name(store, Id()), value);
    }
    // A folder source may get here with an empty id, as its CanAnswer is always true; the key and
    // stamp are then answered empty without asking the store for a record.
    const bool held = !Id().IsEmpty();
    const bool keyField = SameFieldName(field, u"key") || SameFieldName(field, kind.keyField);
    if (keyField && (mode == ModeValue || kind.keyInEveryMode))
        return AnswerText(held ? store.GetKey(kind.kind, Id()) : CStringW(), value);
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"createdat"))
        return AnswerText(held ? CreatedAtText(kind.created(store, Id())) : CStringW(), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(held ? CreatedByText(kind.created(store, Id())) : CStringW(), value);
    if (kind.jobKey && SameFieldName(field, u"jobkey"))
        return AnswerText(store.GetJobKey(), value);
    return false;
}

CStringW CObjectInfoSource::ComputedText(const CStringW& field)
{
    const SourceKind& kind = SourceOf(m_kind);
    CTheDocumentImpl& store = Store();
    if (kind.folder && SameFieldName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : store.GetFolderName(m_folder);
    if (kind.related && SameFieldName(field, kind.relatedField))
        return m_related.IsEmpty() ? CStringW() : (store.*kind.relatedName)(m_related);
    // The image fields come before the host's order fields, and an empty image text falls through
    // to the host.
    if (!m_image.IsEmpty()) {
        CStringW text = ImageText(Store(), m_image, field);
        if (!text.empty())
            return text;
    }
    return Host().GetOrderFieldText(m_kind, m_id, field);
}

void CObjectInfoSource::LoadFolderPair(const CObjectID& folder)
{
    CTheDocumentImpl& store = Store();
    // The id is kept even when the store lacks the folder. Only m_hasFolderPair, set last, tells
    // that the values were read and that LookupChain may climb from here.
    m_folder = folder;
    if (folder.IsEmpty() || !store.FolderExists(folder))
        return;
    m_folderPair = CDetailsFieldsValues(store.GetDetailFieldSets().FolderFields, store.GetFolderDetailValues(folder));
    m_hasFolderPair = true;
}

void CObjectInfoSource::LoadJobPair()
{
    CTheDocumentImpl& store = Store();
    m_jobPair = CDetailsFieldsValues(store.GetDetailFieldSets().FileFields, store.GetJobDetailValues());
}

bool CObjectInfoSource::LookupPair(const CDetailsFieldsValues& pair, const CStringW& field, int flags,
                                   VARIANT& value, int mode)
{
    return LookupStoreFieldValue(Store(), pair, field, flags, value, mode);
}

// Returns true whatever the text, so callers can return its result directly to end the lookup.
bool CObjectInfoSource::AnswerText(const CStringW& text, VARIANT& value)
{
    value = VariantFromQString(QString::fromStdU16String(text));
    return true;
}

CStringW CObjectInfoSource::CreatedAtText(const CreatedStamp& stamp)
{
    if (stamp.Unstamped || !stamp.CreatedAt.isValid())
        return CStringW();
    // The conversion to local time can shift the date: a stamp of 23:30 UTC shows as the next day
    // for a user at UTC+2.
    return AsCString(FormatShortDate(COleDateTime(stamp.CreatedAt.toLocalTime())));
}

CStringW CObjectInfoSource::CreatedByText(const CreatedStamp& stamp)
{
    // Unlike the date, the creator is given even when the stamp has no valid time.
    return stamp.Unstamped ? CStringW() : AsCString(stamp.CreatedBy);
}

bool CObjectInfoSource::LookupChain(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    // A value of the pair that is found and not VT_EMPTY.
    const auto find = [&](const CDetailsFieldsValues& pair) {
        // The result goes into a local variable first, so a miss leaves the caller's value
        // untouched. A field that is found but empty counts as a miss: a blank room on the subject
        // lets the folder's room answer.
        VARIANT found;
        if (!LookupPair(pair, field, flags, found, mode) || found.vt == VT_EMPTY)
            return false;
        value = std::move(found);
        return true;
    };
    if (find(m_ownPair))
        return true;
    if (m_hasFolderPair) {
        if (find(m_folderPair))
            return true;
        // A damaged tree may loop: each folder is read once.
        std::set<CObjectID> visited{m_folder};
        // The insert fails for a folder already seen, which ends the walk: with A below B and B
        // below A, a start at A reads B once and stops on meeting A again.
        for (CObjectID folder = store.GetParentFolder(m_folder); !folder.IsEmpty() && visited.insert(folder).second;
             folder = store.GetParentFolder(folder)) {
            // All folders share one field set, so only the values are read anew for each ancestor.
            // They are fetched at every lookup, while the own, first folder and job values are
            // those of the first load.
            if (find(CDetailsFieldsValues(m_folderPair.Fields, store.GetFolderDetailValues(folder))))
                return true;
        }
    }
    // The base Load leaves this pair unfilled; it takes part only when a derived source sets it.
    if (find(m_laterPair))
        return true;
    if (find(m_jobPair))
        return true;
    // The last place asked decides the result as it stands, without the test for an empty value
    // used above.
    return GetStoreInfoValue(store, nullptr, field, flags, value, mode);
}
