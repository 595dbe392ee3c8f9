/*
 * Gives a job's stores their shared behaviour: fallback answers for operations a store may leave
 * alone, and answers composed from other virtual operations that the store supplies. Pose
 * questions about a subject, family or folder first fetch its matched images, then collect or
 * search the poses of those images. The calls that take a PeopleObjectKind pick one operation by
 * kind and pass their arguments on. Besides the owner pointers, the object keeps the freeze depth,
 * the chroma key provider and two graphic caches made on demand. Calls to FreezeFile and
 * UnfreezeFile must be paired, since the depth is a plain counter.
 */
#include "document/store/documentimpl.h"

#include "document/store/documentsignals.h"
#include "document/store/documentevents.h"
#include "document/store/packageinfo.h"
#include "document/store/jobinfo.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/store/chromakey.h"
#include "document/store/ordercode.h"
#include "document/store/graphictypes.h"
#include "foundation/localehelpers.h"
#include "foundation/pathhelpers.h"
#include "foundation/texthelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"

#include <QImage>
#include <QString>

#include <utility>

namespace {

// Compares whole texts without regard to case, so "FileName" and "filename" name the same field.
// The second text must end in a zero character, because its length is found that way.
bool SameText(const CStringW& a, const char16_t* b)
{
    return QString::fromStdU16String(a).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

void SetText(VARIANT& value, const QString& text)
{
    value = VariantFromQString(text);
}

} // namespace

// Both pointers come from the same document, converted in the header where its type is known. They
// are null together for a store without an owner.
CTheDocumentImpl::CTheDocumentImpl(CTheDocument* owner, TheDocumentSignals* events)
    : m_owner(owner), m_events(events)
{
}

// Defined here and not in the header, because destroying the graphic caches needs the complete
// CGraphicValueCache, which the header only declares.
CTheDocumentImpl::~CTheDocumentImpl() = default;

// The pointer is tested on each call because DetachOwner can clear it during the store's life;
// events fired after that are dropped silently.
void CTheDocumentImpl::FireEvent(Event& event)
{
    if (m_events)
        m_events->FireEvent(event);
}

// The provider is asked anew each time and its answer is not kept here, so a provider whose key
// changes needs no notice to the store.
ChromaKey CTheDocumentImpl::GetDraftChromaKey(const CObjectID& image)
{
    if (m_draftChromaKeyProvider)
        return m_draftChromaKeyProvider->GetDraftChromaKey(image);
    return ChromaKey();
}

CGraphicValueCache& CTheDocumentImpl::GetGraphicCache(bool full)
{
    // Slot 1 holds the cache for full pictures and slot 0 the one for reduced pictures, so a
    // graphic cached at one size cannot be returned for the other. The reference stays valid as
    // long as the store lives, since nothing here replaces a cache once made.
    auto& cache = m_graphicCaches[full ? 1 : 0];
    if (!cache)
        cache = std::make_unique<CGraphicValueCache>(16);
    return *cache;
}

// Information fields of the job

bool CTheDocumentImpl::GetDateTimeInfo(const CStringW& field, VARIANT& value, int mode)
{
    // With another mode the field counts as not answered: the result is false and the value is
    // left as it was.
    if (mode != 0)
        return false;
    // The field may carry an offset after a bracket. "date(7)" splits into the name "date" and the
    // count 7, which gives the date a week from now; a negative count goes back.
    CStringW rest = field;
    const CStringW name = ExtractToken(rest, u'(');
    const long count = ReadLeadingInteger(rest);
    const COleDateTime now(std::time(nullptr));
    if (SameText(name, u"date")) {
        SetText(value, FormatShortDate(now + COleDateTimeSpan(double(count))));
        return true;
    }
    if (SameText(name, u"time")) {
        // A time span is measured in days, so the count of seconds is divided by the 86400 seconds
        // of a day. "time(3600)" adds 1/24 of a day and shows the time one hour ahead.
        SetText(value, FormatTime(now + COleDateTimeSpan(double(count) / 86400.0)));
        return true;
    }
    return false;
}

// Answers the name fields of the job from its path and job name. The short and the "job" spellings
// of a field give the same text, and an unknown field returns false without touching the value.
bool CTheDocumentImpl::GetFileInfo(const CStringW& field, VARIANT& value, int mode)
{
    if (mode != 0)
        return false;
    if (SameText(field, u"filename") || SameText(field, u"jobfilename")) {
        SetText(value, QString::fromStdU16String(GetPathFileName(GetPathName())));
        return true;
    }
    if (SameText(field, u"jobname")) {
        SetText(value, QString::fromStdU16String(GetJobName()));
        return true;
    }
    if (SameText(field, u"pathfilename") || SameText(field, u"jobpathfilename")) {
        SetText(value, QString::fromStdU16String(GetPathName()));
        return true;
    }
    return false;
}

// Job lifecycle and identity

bool CTheDocumentImpl::SaveFile() { return false; }
bool CTheDocumentImpl::SaveFileAs() { return false; }
bool CTheDocumentImpl::CloseFile() { return false; }
bool CTheDocumentImpl::CompactFile() { return false; }
bool CTheDocumentImpl::DeleteJob() { return false; }
bool CTheDocumentImpl::SaveCopyAs(const CStringW&) { return false; }
void CTheDocumentImpl::SetJobActive(bool) {}
void CTheDocumentImpl::Refresh() {}

// Job settings and capabilities

bool CTheDocumentImpl::IsSqlJob() { return false; }
bool CTheDocumentImpl::SupportsOrderSets() { return false; }

// Images

QList<CObjectID> CTheDocumentImpl::GetAllImages()
{
    // The individual images come first and the group images after them. The two lists are simply
    // joined, so the order inside each is the one GetImagesOfType gave.
    return GetImagesOfType(-2) + GetImagesOfType(-1);
}

QImage CTheDocumentImpl::GetOriginalImage(const CObjectID& image, bool withProcessing)
{
    // Scale 1.0 asks for the unreduced picture, so a store has to supply only the scaled
    // operation.
    return GetOriginalImageScaled(image, 1.0, withProcessing);
}

// This default only swaps the provider that GetDraftChromaKey asks; the graphic caches stay as
// they are. The pointer is not owned, so the provider must outlive its use here or be replaced
// first. Passing null returns drafts to the default key.
void CTheDocumentImpl::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{
    m_draftChromaKeyProvider = provider;
}

// Pre-orders, processing and retouches

bool CTheDocumentImpl::CheckPackageCodes(const COrderCode&) { return true; }
void CTheDocumentImpl::CreateOrderRetouches() {}
bool CTheDocumentImpl::HasUnprocessedPreOrders(const CStringW&) { return false; }
void CTheDocumentImpl::ProcessPreOrders(const CStringW&) {}
void CTheDocumentImpl::UnprocessPreOrders(const CStringW&) {}

// Offers and ordered products

CStringW CTheDocumentImpl::GetOfferDescription(const CStringW&) { return CStringW(); }

// This and the next three getters each make their own GetPackageInfo call. Code that needs several
// fields of one package does better to call GetPackageInfo once and read them from the result.
CStringW CTheDocumentImpl::GetPackageCode(const CStringW& packageKey) { return GetPackageInfo(packageKey).Code; }

CStringW CTheDocumentImpl::GetPackageName(const CStringW& packageKey) { return GetPackageInfo(packageKey).Name; }

CStringW CTheDocumentImpl::GetPackageTitle(const CStringW& packageKey) { return GetPackageInfo(packageKey).Title; }

int CTheDocumentImpl::GetPackageSequence(const CStringW& packageKey) { return GetPackageInfo(packageKey).Sequence; }

// The default price is zero whatever the package and the second argument are.
COleCurrency CTheDocumentImpl::GetPackageSellPrice(const CStringW&, int)
{
    return COleCurrency(0, 0);
}

// The default does not break a package down into products: the code given comes back unchanged.
COrderCode CTheDocumentImpl::GetPackageProducts(const COrderCode& code) { return code; }

// Lookups, image previews, properties, templates folder

bool CTheDocumentImpl::CanLookupImage() { return false; }
bool CTheDocumentImpl::LookupImage() { return false; }
bool CTheDocumentImpl::CanLookupSubject() { return false; }
bool CTheDocumentImpl::LookupSubject() { return false; }
bool CTheDocumentImpl::CanEditImagePreviews() { return false; }
bool CTheDocumentImpl::EditImagePreviews(int) { return false; }

// Aspect ratios

void CTheDocumentImpl::SetAspectRatios(int, const CAspectRatioList&) {}

// Job attributes, designs, freezing

int CTheDocumentImpl::GetFileGeneration() { return -1; }
CJobStampInfo CTheDocumentImpl::GetCreatedInfo() { return CJobStampInfo(); }
CJobStampInfo CTheDocumentImpl::GetSavedInfo() { return CJobStampInfo(); }
CStringW CTheDocumentImpl::GetWorkspaceCode() { return CStringW(); }
CStringW CTheDocumentImpl::GetTemplatesFolder() { return CStringW(); }
CStringW CTheDocumentImpl::GetCompositeGroupsTemplatesFolder() { return CStringW(); }
CStringW CTheDocumentImpl::GetTraditionalGroupsTemplatesFolder() { return CStringW(); }
CDesigns* CTheDocumentImpl::GetDesigns() { return GetOrCreateDesigns(); }

// Frozen sections nest: only the outermost begin and end are announced.
void CTheDocumentImpl::FreezeFile(int)
{
    // The depth is raised before the event goes out, so a listener already sees a depth of 1. A
    // second freeze takes it from 1 to 2 and fires nothing.
    if (m_freezeDepth++ == 0)
        FireEvent(FileFreezeEvent());
}

bool CTheDocumentImpl::UnfreezeFile(int)
{
    // From depth 2 the count falls to 1 and the answer is false; from 1 it falls to 0, the event
    // is fired and the answer is true. The depth is already 0 when listeners run. The counter has
    // no lower bound, so a call needs an earlier FreezeFile of its own.
    if (m_freezeDepth-- != 1)
        return false;
    FireEvent(FileUnfreezeEvent());
    return true;
}

CPoseSet CTheDocumentImpl::GetPosesOfImages(const QList<CObjectID>& images)
{
    CPoseSet poses;
    for (const CObjectID& image : images) {
        // The answer is held in a local so that begin() and end() belong to the same set. A pose
        // that several images carry enters the result once, as NumericNoCaseLess judges equality;
        // an empty list gives an empty set.
        const CPoseSet own = GetImagePoses(image);
        poses.insert(own.begin(), own.end());
    }
    return poses;
}

CObjectID CTheDocumentImpl::GetImageWithPose(const QList<CObjectID>& images, const CStringW& pose)
{
    // The order of the list decides which image wins, and the search stops at the first hit. The
    // pose is compared by the set's own NumericNoCaseLess, not by exact text.
    for (const CObjectID& image : images)
        if (GetImagePoses(image).count(pose) != 0)
            return image;
    return CObjectID();
}

// The matches and poses of subjects, families and folders: answered alike by every store
// over its match entries of the object and its matched images.

bool CTheDocumentImpl::ItemHasMatches(const CObjectID& item) { return !GetItemMatches(item).isEmpty(); }
bool CTheDocumentImpl::FamilyHasMatches(const CObjectID& family) { return !GetFamilyMatches(family).isEmpty(); }
bool CTheDocumentImpl::FolderHasMatches(const CObjectID& folder) { return !GetFolderMatches(folder).isEmpty(); }

// Built on the store's matched images, so a store that supplies GetItemMatchedImages gets the
// poses without further code. No matched images means an empty set.
CPoseSet CTheDocumentImpl::GetItemImagePoses(const CObjectID& item)
{
    return GetPosesOfImages(GetItemMatchedImages(item));
}

CPoseSet CTheDocumentImpl::GetFamilyImagePoses(const CObjectID& family)
{
    return GetPosesOfImages(GetFamilyMatchedImages(family));
}

CPoseSet CTheDocumentImpl::GetFolderImagePoses(const CObjectID& folder)
{
    return GetPosesOfImages(GetFolderMatchedImages(folder));
}

CObjectID CTheDocumentImpl::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{
    return GetImageWithPose(GetItemMatchedImages(item), pose);
}

CObjectID CTheDocumentImpl::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{
    return GetImageWithPose(GetFamilyMatchedImages(family), pose);
}

CObjectID CTheDocumentImpl::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{
    return GetImageWithPose(GetFolderMatchedImages(folder), pose);
}

namespace {

// The store's member of the kind called: the subjects', the families' or the folders'.
template <class Member, class... Args>
decltype(auto) CallOfKind(CTheDocumentImpl& store, PeopleObjectKind kind, Member subject, Member family, Member folder,
                          Args&&... args)
{
    // Calling through a member pointer still dispatches virtually, so the store's override runs.
    // The three pointers share one template type and therefore one signature, and decltype(auto)
    // hands back exactly what the operation returns, including nothing.
    return (store.*OfKind(kind, subject, family, folder))(std::forward<Args>(args)...);
}

// The families' or the folders' member called; a subject has none: its answer is empty and
// nothing is done.
template <class R, class Member, class... Args>
R CallOfGroupKind(CTheDocumentImpl& store, PeopleObjectKind kind, Member family, Member folder, Args&&... args)
{
    // R() is also valid for void, which lets the same line serve the setters. After this test the
    // first slot of OfKind cannot be chosen, so the family member merely fills it.
    if (kind == PeopleObjectKind::Subject)
        return R();
    return (store.*OfKind(kind, family, family, folder))(std::forward<Args>(args)...);
}

using Store = CTheDocumentImpl;

} // namespace

// Subjects, families and folders by kind: each kind's own operation of the name.

CObjectID CTheDocumentImpl::GetHomeFolder(PeopleObjectKind kind, const CObjectID& id)
{
    // For a folder the home is its parent folder, which lets callers walk upwards in the same way
    // for the three kinds.
    return CallOfKind(*this, kind, &Store::GetItemFolder, &Store::GetFamilyFolder, &Store::GetParentFolder, id);
}

QList<CObjectID> CTheDocumentImpl::GetIdsInFolder(PeopleObjectKind kind, const CObjectID& folder)
{
    return CallOfKind(*this, kind, &Store::GetFolderItems, &Store::GetFamiliesWithFolder,
                      &Store::GetChildFolders, folder);
}

QList<CObjectID> CTheDocumentImpl::GetIdsWithoutFolder(PeopleObjectKind kind)
{
    // The folders without a folder are the top folders.
    return CallOfKind(*this, kind, &Store::GetItemsWithoutFolder, &Store::GetFamiliesWithoutFolder,
                      &Store::GetTopFolders);
}

void CTheDocumentImpl::Remove(PeopleObjectKind kind, const CObjectID& id)
{
    CallOfKind(*this, kind, &Store::RemoveItem, &Store::RemoveFamily, &Store::RemoveFolder, id);
}

void CTheDocumentImpl::RemoveFromFolder(PeopleObjectKind kind, const CObjectID& id, const CObjectID& folder)
{
    // A subject is taken out in two steps, the folder membership and then the relationship with
    // that folder. For the folder kind nothing happens: a nested folder stays under its parent.
    if (kind == PeopleObjectKind::Subject) {
        RemoveItemFromFolder(id, folder);
        RemoveItemRelationship(id, folder);
    } else if (kind == PeopleObjectKind::Family) {
        RemoveFamilyFromFolder(id, folder);
    }
}

CStringW CTheDocumentImpl::GetName(PeopleObjectKind kind, const CObjectID& id)
{
    // The result type is spelled out because it cannot be deduced: the helper needs it to build
    // the empty answer for a subject.
    return CallOfGroupKind<CStringW>(*this, kind, &Store::GetFamilyName, &Store::GetFolderName, id);
}

void CTheDocumentImpl::Rename(PeopleObjectKind kind, const CObjectID& id, const CStringW& name)
{
    CallOfGroupKind<void>(*this, kind, &Store::RenameFamily, &Store::RenameFolder, id, name);
}

std::set<CStringW> CTheDocumentImpl::GetTags(PeopleObjectKind kind, const CObjectID& id)
{
    return CallOfGroupKind<std::set<CStringW>>(*this, kind, &Store::GetFamilyTags, &Store::GetFolderTags, id);
}

void CTheDocumentImpl::SetTags(PeopleObjectKind kind, const CObjectID& id, const std::set<CStringW>& tags)
{
    CallOfGroupKind<void>(*this, kind, &Store::SetFamilyTags, &Store::SetFolderTags, id, tags);
}

CObjectID CTheDocumentImpl::GetPrimaryImage(PeopleObjectKind kind, const CObjectID& id)
{
    return CallOfKind(*this, kind, &Store::GetItemPrimaryImage, &Store::GetFamilyPrimaryImage,
                      &Store::GetFolderPrimaryImage, id);
}

MatchStatus CTheDocumentImpl::GetMatchStatus(PeopleObjectKind kind, const CObjectID& id)
{
    return CallOfKind(*this, kind, &Store::GetItemMatchStatus, &Store::GetFamilyMatchStatus,
                      &Store::GetFolderMatchStatus, id);
}

QList<CObjectID> CTheDocumentImpl::GetMatchedImages(PeopleObjectKind kind, const CObjectID& id)
{
    return CallOfKind(*this, kind, &Store::GetItemMatchedImages, &Store::GetFamilyMatchedImages,
                      &Store::GetFolderMatchedImages, id);
}

CPoseSet CTheDocumentImpl::GetPoses(PeopleObjectKind kind, const CObjectID& id)
{
    // Leads to the pose operations above, which in turn ask the store for the matched images of
    // that kind.
    return CallOfKind(*this, kind, &Store::GetItemImagePoses, &Store::GetFamilyImagePoses,
                      &Store::GetFolderImagePoses, id);
}

CObjectID CTheDocumentImpl::GetMatchOf(PeopleObjectKind kind, const CObjectID& entry)
{
    // The kind of the match is tested before its id is read. An entry matched to a family
    // therefore gives the empty id when asked for its subject, and not an id of the wrong kind.
    if (!CallOfKind(*this, kind, &Store::IsMatchedToItem, &Store::IsMatchedToFamily, &Store::IsMatchedToFolder, entry))
        return CObjectID();
    return CallOfKind(*this, kind, &Store::GetMatchItem, &Store::GetMatchFamily, &Store::GetMatchFolder, entry);
}

void CTheDocumentImpl::MatchWith(PeopleObjectKind kind, const CObjectID& entry, const CObjectID& id)
{
    // The match entry goes first and the object it is matched to second; both are id texts, so the
    // compiler cannot catch a swap.
    CallOfKind(*this, kind, &Store::MatchWithItem, &Store::MatchWithFamily, &Store::MatchWithFolder, entry, id);
}
