// The facade's members that the rest of the program knows it by, each a call into the room
// that holds the topic's logic.

#include "document/core/document.h"

#include "document/core/documentsql.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsbulkcommands.h"
#include "document/details/detailsbulksettings.h"
#include "document/core/jobdesigns.h"

#include "document/groups/groupmerge.h"
#include "document/images/imageoperations.h"
#include "document/match/matchobjects.h"
#include "document/orders/customermerge.h"
#include "document/orders/itemordered.h"
#include "document/orders/preordercodes.h"
#include "document/people/objectinfosource.h"
#include "document/resources/backgroundpictures.h"
#include "document/resources/leftoutpictures.h"
#include "document/core/detailsexportcb.h"
#include "faces/imagefaces.h"
#include "faces/matchfaces.h"
#include "sql/mysql.h"
#include "sql/transaction.h"

namespace {

// The info sources of populate's fixed texts answer for the document.
class KindInfoSource : public PopulateInfoSource {
public:
    // Keeps a reference to the document, so the object must not outlive it. Populate makes one on
    // its stack for a single run.
    KindInfoSource(CTheDocument& document, int kind) : m_document(document), m_kind(kind) {}
    std::shared_ptr<CInfoSource> Create(const CObjectID& id) override
    {
        // Subjects have no case of their own: PopulateItemFields passes DetailsKindSubjects, which
        // matches neither label and ends in the default with an item source. Another kind value
        // added later would also be treated as items until it gets its own case.
        switch (m_kind) {
        case DetailsKindFolders:
            // The info sources are given the facade's address, not its Impl(), so the document has
            // to stay alive as long as a source made here is in use.
            return std::make_shared<CFolderInfoSource>(&m_document, id);
        case DetailsKindFamilies:
            return std::make_shared<CFamilyInfoSource>(&m_document, id);
        default:
            return std::make_shared<CItemInfoSource>(&m_document, id);
        }
    }

private:
    CTheDocument& m_document;
    int m_kind;
};

// The detail writes of a bulk change to an SQL job go in one transaction, unless the
// connection is in one already.
DetailWritesFrame DetailWrites(CTheDocument& document)
{
    // The document is captured by reference and the store is looked up when the frame is called,
    // not when it is made. The transaction check thus reflects the connection's state at the time
    // of the writes, and the frame must not be kept longer than the document.
    return [&document](const std::function<void()>& writes) {
        auto* store = dynamic_cast<CTheDocumentSQL*>(&document.Impl());
        // The order of the two tests matters: the cast gives null for a job that isn't SQL, and
        // Connection() may be asked only after that is ruled out. In both cases the writes still
        // run, just without a transaction around them.
        if (!store || !store->Connection()) {
            writes();
            return;
        }
        // MySQL commits an open transaction when a second one is started, so writes made inside a
        // caller's transaction run directly and stay part of it. Only a MySql connection is asked;
        // with another type the cast gives null and control goes on to the transaction below.
        if (auto* mysql = dynamic_cast<sql::MySql*>(store->Connection().get()); mysql && mysql->InTransaction()) {
            writes();
            return;
        }
        sql::InTransaction(*store->Connection(), writes);
    };
}

// Shared by the three Populate members, which differ only in the kind. The same kind goes to the
// info source and to PopulateFields, so the texts and the fields written belong to the same sort
// of object.
void Populate(CTheDocument& document, int kind, const QList<CObjectID>& ids)
{
    // Lives only until this function returns, so PopulateFields may use it during the call but
    // must not hold on to it.
    KindInfoSource infoSource(document, kind);
    PopulateFields(document.Impl(), kind, ids, infoSource, DetailWrites(document));
}

} // namespace

QList<CImageFace> CTheDocument::GetImageFaces(const CObjectID& image)
{
    return ImageFaces::GetImageFaces(Impl(), image);
}

void CTheDocument::RemoveImageFace(const CObjectID& image, const CImageFace& face)
{
    ImageFaces::RemoveImageFace(Impl(), image, face);
}

bool CTheDocument::UsesStrictOrderCodes()
{
    return orders::UsesStrictOrderCodes(Impl());
}

// Hands over m_preOrdersPending, the state this call shares with SetPreOrderFromCode,
// AddPreOrdersFromLists and ProcessPendingPreOrders. A new member that queues pre-orders has to
// pass the same one, or ProcessPendingPreOrders won't be given them.
CObjectID CTheDocument::AddPreOrderFromCode(const COrderObject& object, const CStringW& code,
                                            const CStringW& customerKey, const CObjectID& set)
{
    return orders::AddPreOrderFromCode(Impl(), m_preOrdersPending, object, code, customerKey, set);
}

CObjectID CTheDocument::SetPreOrderFromCode(const COrderObject& object, const CStringW& code,
                                            const CStringW& customerKey, const CObjectID& set)
{
    return orders::SetPreOrderFromCode(Impl(), m_preOrdersPending, object, code, customerKey, set);
}

void CTheDocument::AddPreOrdersFromLists(const COrderObject& object, const CStringW& packageCodes,
                                         const CStringW& poses, const CStringW& views, const CStringW& copies,
                                         const CObjectID& set)
{
    orders::AddPreOrdersFromLists(Impl(), m_preOrdersPending, object, packageCodes, poses, views, copies, set);
}

bool CTheDocument::IsValidOrderCode(const CStringW& code)
{
    return orders::IsValidOrderCode(Impl(), code);
}

// Unlike the adding and setting calls, this one isn't given m_preOrdersPending; it gets only the
// implementation to read from.
QList<COrderCodeLine> CTheDocument::GetPreOrderLines(const COrderObject& object, const CStringW& customerKey,
                                                     const CObjectID& set)
{
    return orders::GetPreOrderLines(Impl(), object, customerKey, set);
}

QList<CObjectID> CTheDocument::GetPreOrderObjectsOfKind(int kind, const CObjectID& set)
{
    return orders::GetPreOrderObjectsOfKind(Impl(), kind, set);
}

COrderedProductOptions CTheDocument::GetObjectOrderedCompositeOptions(const COrderObject& object)
{
    return orders::GetObjectOrderedCompositeOptions(Impl(), object);
}

COrderedProductOptions CTheDocument::GetObjectOrderedGroupOptions(const COrderObject& object)
{
    return orders::GetObjectOrderedGroupOptions(Impl(), object);
}

// The maps are built anew from GetDesigns() on each call and nothing is kept here, so a caller
// with many lookups should hold on to the result.
DesignKeyMaps CTheDocument::GetDesignKeyMaps() { return BuildDesignKeyMaps(GetDesigns()); }

// Works on the same m_preOrdersPending that the add and set members pass along; force goes through
// unchanged.
void CTheDocument::ProcessPendingPreOrders(bool force)
{
    orders::ProcessPendingPreOrders(Impl(), m_preOrdersPending, force);
}

// Here the set is a string, as in GetOrdersDescription and GetOrderCode, while the pre-order
// members take it as a CObjectID.
CStringW CTheDocument::GetOrdersSummary(const COrderObject& object, const CStringW& set)
{
    return orders::GetOrdersSummary(Impl(), object, set);
}

CStringW CTheDocument::GetOrdersDescription(const COrderObject& object, const CStringW& set)
{
    return orders::GetOrdersDescription(Impl(), object, set);
}

CStringW CTheDocument::GetOrderCode(const COrderObject& object, const CStringW& set)
{
    return orders::GetOrderCode(Impl(), object, set);
}

CStringW CTheDocument::GetOrderItemsSummary(const COrderObject& object, const QList<int>& sourceGroups,
                                            const QList<int>& sourceVariants)
{
    return orders::GetOrderItemsSummary(Impl(), object, sourceGroups, sourceVariants);
}

CObjectRef CTheDocument::GetMatchObject(const CObjectID& entry)
{
    return match::GetMatchObject(Impl(), entry);
}

// Goes the opposite way to GetMatchObject: from one object to a list of IDs, where that one goes
// from an entry's ID to its object.
QList<CObjectID> CTheDocument::GetMatchesForObject(const CObjectRef& object)
{
    return match::GetMatchesForObject(Impl(), object);
}

QList<CObjectID> CTheDocument::GetObjectImages(const CObjectRef& object)
{
    return match::GetObjectImages(Impl(), object);
}

bool CTheDocument::HasObjectEyesClosed(const CObjectRef& object)
{
    return MatchFaces::HasObjectEyesClosed(Impl(), object);
}

bool CTheDocument::IsObjectMismatched(const CObjectRef& object, QSharedPointer<Faces> faces)
{
    // The pointer came in by value, so moving it passes on this call's own share without another
    // reference count change. The caller's copy is untouched, but faces must not be used after
    // this line.
    return MatchFaces::IsObjectMismatched(Impl(), object, std::move(faces));
}

CStringW CTheDocument::GetGroupFolderPath(const CObjectID& group)
{
    return groups::GetGroupFolderPath(Impl(), group);
}

void CTheDocument::MergeGroups(CTheDocument& source, GroupMergeMaps& maps)
{
    // The target comes first and the source second. Both have the same type, so swapping them
    // would still compile and merge the wrong way round.
    groups::MergeGroups(Impl(), source.Impl(), maps);
}

// The maps are taken by reference and can be changed, so a caller merging several groups one by
// one can pass the same maps to each call.
CObjectID CTheDocument::MergeGroup(CTheDocument& source, const CObjectID& group, GroupMergeMaps& maps)
{
    return groups::MergeGroup(Impl(), source.Impl(), group, maps);
}

void CTheDocument::MergeCustomers(CTheDocument& source, std::map<CObjectID, CObjectID>& customers)
{
    orders::MergeCustomers(Impl(), source.Impl(), customers);
}

// Shares its customers map with the caller in the same way as MergeCustomers, so one map can serve
// a run of calls.
CObjectID CTheDocument::MergeCustomer(CTheDocument& source, const CObjectID& customer,
                                      std::map<CObjectID, CObjectID>& customers)
{
    return orders::MergeCustomer(Impl(), source.Impl(), customer, customers);
}

bool CTheDocument::IsImageLandscape(const CObjectID& image)
{
    return images::IsImageLandscape(Impl(), image);
}

CStringW CTheDocument::GetImageDisplayName(const CObjectID& image)
{
    // Passes the facade itself where the neighbouring image calls pass Impl().
    return images::GetImageDisplayName(*this, image);
}

bool CTheDocument::SelectImageByNumber(int number)
{
    return images::SelectImageByNumber(Impl(), number);
}

void CTheDocument::RotateImageLeft(const CObjectID& image)
{
    images::RotateImageLeft(Impl(), image);
}

void CTheDocument::RotateImage180(const CObjectID& image)
{
    images::RotateImage180(Impl(), image);
}

void CTheDocument::RotateImageRight(const CObjectID& image)
{
    images::RotateImageRight(Impl(), image);
}

CObjectID CTheDocument::ImportImage(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path, int flags,
                                    const CImageProcessing* processing)
{
    return images::ImportImage(Impl(), number, bitmap, path, flags, processing);
}

// The mask and its path stand between the picture's path and the flags, so the arguments after
// path don't line up with those of ImportImage.
CObjectID CTheDocument::ImportImageMasked(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path,
                                          const ovuImage::ImagePtr& mask, const CStringW& maskPath, int flags,
                                          const CImageProcessing* processing)
{
    return images::ImportImageMasked(Impl(), number, bitmap, path, mask, maskPath, flags, processing);
}

CObjectID CTheDocument::AddBackgroundQImage(const QString& key, const QString& code, const QString& source,
                                            const QImage& picture)
{
    return resources::AddBackgroundQImage(Impl(), key, code, source, picture);
}

// Expects the background's ID, while GetImageCachedBackgroundBitmap expects the image's. Both are
// CObjectID, so the compiler won't catch a mix-up.
ovuImage::ImagePtr CTheDocument::GetCachedBackgroundBitmap(const CObjectID& background, OnError& onError)
{
    return resources::GetCachedBackgroundBitmap(Impl(), background, onError);
}

ovuImage::ImagePtr CTheDocument::GetImageBackgroundBitmap(const CObjectID& image)
{
    return resources::GetImageBackgroundBitmap(Impl(), image);
}

ovuImage::ImagePtr CTheDocument::GetImageCachedBackgroundBitmap(const CObjectID& image, OnError& onError)
{
    return resources::GetImageCachedBackgroundBitmap(Impl(), image, onError);
}

QString CTheDocument::GetImageMaskLeftOut(const CObjectID& image)
{
    return resources::ImageMaskLeftOut(Impl(), image);
}

QString CTheDocument::GetImageBackgroundPreviewLeftOut(const CObjectID& image)
{
    return resources::ImageBackgroundPreviewLeftOut(Impl(), image);
}

bool CTheDocument::HasItemOrdered(const CObjectID& item)
{
    return orders::HasItemOrdered(Impl(), item);
}

bool CTheDocument::ItemHasOrders(const CObjectID& item)
{
    return orders::ItemHasOrders(Impl(), item);
}

void CTheDocument::PopulateItemFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindSubjects, ids);
}

void CTheDocument::PopulateFamilyFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindFamilies, ids);
}

void CTheDocument::PopulateFolderFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindFolders, ids);
}

// Takes the same write frame as Populate, so the transaction rule is the same for both bulk
// changes, but no info source is needed here.
void CTheDocument::ChangeItemFieldCase(const QList<CObjectID>& ids)
{
    ::ChangeFieldCase(Impl(), DetailsKindSubjects, ids, DetailWrites(*this));
}

void CTheDocument::ChangeFamilyFieldCase(const QList<CObjectID>& ids)
{
    ::ChangeFieldCase(Impl(), DetailsKindFamilies, ids, DetailWrites(*this));
}

void CTheDocument::ChangeFolderFieldCase(const QList<CObjectID>& ids)
{
    ::ChangeFieldCase(Impl(), DetailsKindFolders, ids, DetailWrites(*this));
}

int CTheDocument::CountDetailsObjects(int kind)
{
    // The leading colons are needed: without them the name would find this class's own member
    // instead of the free function.
    return ::CountDetailsObjects(Impl(), kind);
}

// The outcome pointer is passed on untested, as in the two exports below, so a null reaches the
// export function as it is.
bool CTheDocument::ExportItems(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome)
{
    return ExportItemDetails(Impl(), path, ids, outcome);
}

bool CTheDocument::ExportFamilies(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome)
{
    return ExportFamilyDetails(Impl(), path, ids, outcome);
}

bool CTheDocument::ExportFolders(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome)
{
    return ExportFolderDetails(Impl(), path, ids, outcome);
}
