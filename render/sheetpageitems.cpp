/*
 * Builds the pages of a sheet of items and answers the fields printed on them. Subjects are
 * filtered and sorted, turned into entries and spread over pages; the current page is then made in
 * one of three page states. A state clones the background, inserts empty blocks and replaces them
 * with filled plate clones, cached by entry. Callers choose a page with SetCurrentPage before
 * asking for its object; for the progressive state StartPreparing and then repeated PrepareStep
 * calls supply the pictures. Field lookups run from the item over the page to its folder and the
 * job.
 */
#include "render/sheetpageitems.h"

#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/store/peopletypes.h"
#include "document/people/objectinfosource.h"
#include "render/comcheck.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "resources/stringtable.h"
#include "render/designdraw.h"
#include "render/designfill.h"
#include "render/designrender.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QCryptographicHash>
#include <QPainter>

#include <exception>

using namespace ovuImage;

namespace {

// Serves both as the separator of listed names and as the answer for nothing found; since the
// parts are trimmed, no accepted name can equal it.
const QString kTab = QStringLiteral("\t");
// The name the sheets give the job's default order set.
constexpr int kDefaultOrderSetName = 1418;

VARIANT Text(const QString& text)
{
    return VariantFromQString(text);
}

VARIANT Unknown(const ImageObjectPtr& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}

VARIANT BlockTag(int block)
{
    return VariantFromQString(CSheetPage::GetBlockName(block));
}

QString ValueText(const CInfoAttributes* attributes, const char16_t* name)
{
    if (!attributes)
        return QString();
    auto found = attributes->find(CStringW(name));
    if (found == attributes->end() || found->second.vt != VT_BSTR)
        return QString();
    return VariantToQString(found->second);
}

bool HasAttribute(const CInfoAttributes* attributes, const char16_t* name)
{
    return attributes && attributes->count(CStringW(name));
}

// The first TAB-separated, trimmed part that `known` accepts; none: a TAB, which matches
// nothing. An empty list gives an empty answer.
template <class Known>
QString FirstListed(const QString& list, Known known)
{
    if (list.isEmpty())
        return QString();
    // For the list Front TAB Back and a subject that has only Back, the answer is Back. Callers
    // can tell two cases apart: an empty answer means that no wish was stated, a TAB that the wish
    // cannot be met.
    for (const QString& part : list.split(kTab)) {
        const QString trimmed = part.trimmed();
        if (known(trimmed))
            return trimmed;
    }
    return kTab;
}

bool ContainsNoCase(const CPoseSet& poses, const QString& name)
{
    for (const CStringW& pose : poses)
        if (AsQString(pose).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool CSheetPageItems::HolderKeyPart::operator<(const HolderKeyPart& o) const
{
    // Pose decides first and view breaks ties, both without regard to case, so Front and front
    // share one holder in the map.
    const int p = QString::compare(pose, o.pose, Qt::CaseInsensitive);
    if (p != 0)
        return p < 0;
    return QString::compare(view, o.view, Qt::CaseInsensitive) < 0;
}

// ---- the three sources of a sheet's designs

class CSheetPageItems::CPageItemInfoSource : public CInfoSource {
public:
    // Answers fields for one entry on the page. Order fields are worked out here from the sheet's
    // chosen order sets; everything else, including an order field whose text comes out empty,
    // goes on to the item source.
    CPageItemInfoSource(CSheetPageItems* sheet, const CObjectID& subject, const CObjectID& image)
        : CInfoSource(sheet->Document()), m_sheet(sheet), m_subject(subject),
          m_item(sheet->Document(), subject, image)
    {
    }

    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override
    {
        if (mode == ModeValue) {
            const QString name = AsQString(field).toLower();
            CTheDocument* document = m_sheet->Document();
            const COrderObject subject(COrderObject::Subject, m_subject);
            // An empty set ID stands for the default order set, both in m_orderSets and in the
            // call for order-defaultset.
            auto orderText = [&](const CObjectID& set) {
                return AsQString(document->IsSqlJob() ? document->GetObjectOrdersText(subject, set.text())
                                                      : document->GetOrdersSummary(subject, set.text()));
            };
            QStringList parts;
            bool known = true;
            if (name == QLatin1String("ordersetname")) {
                for (const CObjectID& set : m_sheet->m_orderSets)
                    parts << (set.IsEmpty() ? LoadResString(kDefaultOrderSetName) : AsQString(document->GetOrderSetName(set)));
            } else if (name == QLatin1String("order-thisset")) {
                for (const CObjectID& set : m_sheet->m_orderSets)
                    parts << orderText(set);
            } else if (name == QLatin1String("order-defaultset")) {
                parts << orderText(CObjectID());
            } else if (name == QLatin1String("pre-orders")) {
                parts << AsQString(document->GetOrderItemsSummary(subject, {1}, {1}));
            } else {
                known = false;
            }
            const QString text = parts.join(QStringLiteral("; "));
            if (known && !text.isEmpty()) {
                value = Text(text);
                return true;
            }
        }
        return m_item.GetValue(object, field, flags, value, mode);
    }

private:
    CSheetPageItems* m_sheet;
    CObjectID m_subject;
    CItemInfoSource m_item;
};

// The source used to fill a plate. The entry's item is asked first and the sheet only when it has
// no answer, so an item field hides a page or job field of the same name. The plate object's
// attributes go to the sheet alone, where poses and views select a picture.
class CSheetPageItems::CPageObjectInfoSource : public CInfoSource {
public:
    CPageObjectInfoSource(CSheetPageItems* sheet, const CObjectID& subject, const CObjectID& image)
        : CInfoSource(sheet->Document()), m_sheet(sheet), m_item(sheet, subject, image)
    {
    }

    bool GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field, int flags,
                         VARIANT& value, int mode) override
    {
        if (m_item.GetValue(object, field, flags, value, mode))
            return true;
        return m_sheet->GetValueChained(attributes, object, field, flags, value, mode);
    }
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override
    {
        const CInfoAttributes none;
        return GetValueChained(&none, object, field, flags, value, mode);
    }

private:
    CSheetPageItems* m_sheet;
    CPageItemInfoSource m_item;
};

// The source for the page background, which belongs to no single item: each lookup goes straight
// to the sheet.
class CSheetPageItems::CMultipleObjectInfoSource : public CInfoSource {
public:
    explicit CMultipleObjectInfoSource(CSheetPageItems* sheet) : CInfoSource(sheet->Document()), m_sheet(sheet) {}

    bool GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field, int flags,
                         VARIANT& value, int mode) override
    {
        return m_sheet->GetValueChained(attributes, object, field, flags, value, mode);
    }
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override
    {
        const CInfoAttributes none;
        return GetValueChained(&none, object, field, flags, value, mode);
    }
    bool IsMultipleObject() override { return true; }

private:
    CSheetPageItems* m_sheet;
};

// ---- construction, subjects and pages

CSheetPageItems::CSheetPageItems(CTheDocument* document, const QString& sheetName, const CItemsSet& items,
                                 const SheetDesignChoice& choice, const SheetSettings& settings)
    : CSheetPage(document, choice), m_sheetName(sheetName), m_items(items), m_settings(settings)
{
    // Part 0 is progressive, so its pictures arrive step by step; part 2 takes final images; part
    // 1 keeps the defaults of a page state.
    m_states[0].progressive = true;
    m_states[2].finalImages = true;
    for (const auto& [name, code] : document->GetImageViewSets()) {
        m_views[AsQString(name).toLower()] = code;
        m_viewNames << AsQString(name);
    }
    try {
        // Subjects come first, because the entry pages are made from them. Both rely on the base
        // constructor having built the blocks already.
        BuildSubjectList();
        BuildEntryPages(false);
    } catch (const std::exception&) {
        // A sheet that cannot be laid out has no pages; the dialog shows none.
        m_pages.clear();
    }
}

CSheetPageItems::~CSheetPageItems()
{
    for (PageState& state : m_states)
        ClearEntryCache(state);
}

void CSheetPageItems::BuildSubjectList()
{
    CTheDocument* document = Document();
    m_subjects.clear();
    const UnphotographedItems found =
        document->GetUnphotographedItems(m_items.Included, m_items.GetsCopy, m_items.ThirdList, m_items.WithCopies);
    CObjectIDSet set;
    for (const CObjectID& item : found.Items)
        set.Insert(item);
    const QList<CObjectID> sorted = document->SortItems(set, m_settings, nullptr);

    m_orderSets.clear();
    // Three cases: the default set is stored as one empty ID, a name adds every order set called
    // that regardless of case, and no name leaves the list empty.
    if (m_settings.OrderSet == kDefaultOrderSet) {
        m_orderSets.append(CObjectID());
    } else if (!m_settings.OrderSet.empty()) {
        for (const CObjectID& orderSet : document->GetOrderSets())
            if (AsQString(document->GetOrderSetName(orderSet))
                    .compare(AsQString(m_settings.OrderSet), Qt::CaseInsensitive) == 0)
                m_orderSets.append(orderSet);
    }
    for (const CObjectID& subject : sorted) {
        if (m_settings.Unmatched == SheetSettings::UnmatchedIgnore && found.Unphotographed.count(subject))
            continue;
        if (m_settings.OrderFilter) {
            const COrderObject object(COrderObject::Subject, subject);
            // Without a chosen set any order or pre-order counts.
            bool hasOrders = m_orderSets.isEmpty() && document->ItemHasOrders(subject);
            for (const CObjectID& orderSet : m_orderSets)
                if (document->HasPreOrder(object, orderSet.text())) {
                    hasOrders = true;
                    break;
                }
            // The filter works both ways: Ordered true keeps the subjects with orders, false keeps
            // those without.
            if (hasOrders != m_settings.Ordered)
                continue;
        }
        m_subjects.append(subject);
    }
    // The pages still reflect the old subjects at this point; the flag makes BuildPages or
    // EnsurePageState lay them out again.
    m_nextEntry = -1;
    m_needsRebuild = true;
}

bool CSheetPageItems::BuildEntryPages(bool raiseErrors)
{
    // Marked as failed first, so an exception halfway leaves the pages due for another attempt.
    m_built = false;
    m_needsRebuild = true;
    try {
        const int blocks = GetBlockCount();
        if (blocks == 0) {
            m_pages.clear();
            // Clearing the rebuild flag as well lets BuildPages answer false from now on without
            // trying the same layout again.
            m_built = m_needsRebuild = false;
            if (raiseErrors)
                THROW_MY(E_FAIL, "E_FAIL");
            return false;
        }
        CTheDocument* document = Document();
        const SheetArrangement& a = Arrangement();
        // With separate pages an image is entered once and GetCopies reports the count instead.
        // Otherwise it is entered CopiesPerSubject times in a row; a negative count is taken as 0
        // and yields no entries.
        const int copies = a.Duplicates == SheetArrangement::DuplicatesSeparatePages ? 1 : std::max<int>(a.CopiesPerSubject, 0);
        // Breaking by subject compares unique IDs and so needs an item ID field; without one this
        // setting makes no breaks.
        const bool uniqueBreaks = m_settings.PageBreak == SheetSettings::PageBreakSubject && document->HasItemIdField();
        QVector<SheetEntry> entries;
        bool first = true;
        CStringW lastSeen;
        for (const CObjectID& subject : m_subjects) {
            QList<CObjectID> images;
            if (m_settings.Images == SheetSettings::ImagesMain) {
                images.append(document->GetItemPrimaryImage(subject));
            } else {
                for (const CObjectID& image : document->GetItemMatchedImages(subject))
                    if (m_settings.Images == SheetSettings::ImagesAll || !document->GetImagePoses(image).empty())
                        images.append(image);
            }
            if (uniqueBreaks || m_settings.PageBreak == SheetSettings::PageBreakFolder) {
                const CStringW value = uniqueBreaks ? document->GetItemUniqueId(subject)
                                                    : document->GetItemFolder(subject).text();
                // Only neighbours are compared, so the sort order decides the pages: folders A, A,
                // B give one break, A, B, A give two. The first subject is recorded without a
                // break, which would otherwise open the sheet with an empty page.
                if (first || value != lastSeen) {
                    if (!first)
                        entries.append(SheetEntry());
                    lastSeen = value;
                }
            }
            first = false;
            for (const CObjectID& image : images)
                for (int k = 0; k < copies; ++k)
                    entries.append({subject, image});
        }
        m_pages = DistributeEntries(entries, blocks, IsStacked(), GetDuplexMode() != 0);
        // Old page numbers mean nothing for the new list, so the caller has to choose a page
        // again.
        m_currentPage = -1;
        m_needsRebuild = false;
        m_built = true;
        return true;
    } catch (...) {
        if (raiseErrors)
            throw;
        return false;
    }
}

bool CSheetPageItems::BuildPages()
{
    if (m_needsRebuild)
        BuildEntryPages(false);
    return m_built;
}

CStringW CSheetPageItems::GetPageTitle()
{
    if (m_currentPage < 0 || m_currentPage >= m_pages.size() || m_pages[m_currentPage].isEmpty())
        return CStringW();
    const SheetEntryPage& page = m_pages[m_currentPage];
    const CObjectID first = page.first().subject;
    if (first.IsEmpty())
        return CStringW();
    CStringW title = Document()->GetItemDisplayName(first);
    const CObjectID last = page.last().subject;
    // One subject gives only its name; different first and last subjects are joined, as in A ...
    // C. A stacked page can begin or end with a break: at the start it leaves the title empty, at
    // the end only the first name shows.
    if (!last.IsEmpty() && last != first)
        title += u" ... " + Document()->GetItemDisplayName(last);
    return title;
}

void CSheetPageItems::SetCurrentPage(int index)
{
    if (index == m_currentPage)
        return;
    m_currentPage = index;
    // Finished states fall back to needing a fill, while a state not yet begun stays at 0. The old
    // composite remains until the part is next asked for. The page context is dropped as well,
    // since its folder and subject belong to the page just left.
    for (PageState& state : m_states)
        if (state.status == 3)
            state.status = 2;
    m_context = PageContext();
}

// ---- page objects

ImageObjectPtr CSheetPageItems::GetPageObject(int part)
{
    if (part < 0 || part > 2)
        THROW_MY(E_UNEXPECTED, "E_UNEXPECTED");
    return EnsurePageState(m_states[part]);
}

// Status 0 means nothing is made yet, 2 that only a bare or outdated page exists, 3 that the
// current page is complete and can be returned at once. If the entry pages cannot be built, the
// caller gets the composite as it stands and the status remains 2, so the next call tries again.
ImageObjectPtr CSheetPageItems::EnsurePageState(PageState& state)
{
    if (state.status == 3)
        return state.composite;
    if (state.status == 0) {
        MakePageComposite(state);
        state.status = 2;
    }
    if (((!m_needsRebuild && m_built) || BuildEntryPages(false)) && state.status == 2) {
        // In duplex a page and its back hold equal entries but take different halves of the plate,
        // so designs cached for the previous page must go before the blocks are filled.
        ClearEntryCache(state);
        MakePageComposite(state);
        InsertBlocks(state);
        if (m_currentPage >= 0 && m_currentPage < m_pages.size()) {
            const SheetEntryPage& page = m_pages[m_currentPage];
            for (int i = 0; i < page.size() && i < GetBlockCount(); ++i)
                if (!page[i].IsBreak())
                    FillBlock(state, page[i], i);
        }
        // Restarts PrepareStep whichever part was built. Going through the entries again costs
        // little, as holders that have a picture are skipped.
        m_nextEntry = -1;
        state.status = 3;
    }
    return state.composite;
}

void CSheetPageItems::MakePageComposite(PageState& state)
{
    const ImageObjectPtr background = GetPageBackground(state.finalImages);
    if (!background)
        THROW_MY(E_FAIL, "E_FAIL");
    ImageObjectPtr copy;
    CheckCom(background->Clone(&copy));
    // Fields such as the page number need a current page; without one the background's fields are
    // left unfilled.
    if (m_currentPage >= 0) {
        CMultipleObjectInfoSource source(this);
        FillDesignObject(copy, source, state.finalImages, 0);
    }
    // Blocks can only be inserted into a composite; any other background is dropped here, and
    // InsertBlocks then raises E_POINTER.
    state.composite = std::dynamic_pointer_cast<IImageComposite>(copy) ? copy : nullptr;
}

void CSheetPageItems::InsertBlocks(PageState& state)
{
    auto composite = std::dynamic_pointer_cast<IImageComposite>(state.composite);
    if (!composite)
        ThrowComError(E_POINTER);
    ImageObjectPtr holder;
    if (FAILED(CreateImageObject(KIND_IMAGE_HOLDER, &holder)) || !holder)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    const QVector<OvuFrame>& blocks = GetBlocks();
    for (int i = 0; i < blocks.size(); ++i) {
        const ObjectAttributes attributes{1, blocks[i]};
        CheckCom(composite->Insert(BlockTag(i), QString(), &blocks[i], &attributes, holder));
    }
}

void CSheetPageItems::FillBlock(PageState& state, const SheetEntry& entry, int block)
{
    const ImageObjectPtr design = GetEntryDesign(state, entry);
    TOvuSize size;
    CheckCom(design->GetFrame(&size));
    const bool landscape = size.width > size.height;
    auto composite = std::dynamic_pointer_cast<IImageComposite>(state.composite);
    // Every block holds the same empty holder, so a block is named by its place: the
    // blocks are the last items, after the background's own objects.
    LONG count = 0;
    CheckCom(composite->GetCount(&count));
    // With 3 background objects and 6 blocks the count is 9, so block 2 is item 5. Nothing may be
    // added to the composite between InsertBlocks and the last FillBlock, or this arithmetic would
    // point at the wrong item.
    const LONG index = count - GetBlockCount() + block;
    OvuFrame frame;
    CheckCom(composite->GetItemFrame(VariantFromI4(index), &frame));
    // When plate and block lie in different directions, a block 4 wide and 6 high becomes 6 wide
    // and 4 high about the same centre, set at an angle of 0.25. A square does not count as
    // landscape.
    if (landscape != (frame.width > frame.height)) {
        std::swap(frame.width, frame.height);
        frame.angle = 0.25;
        CheckCom(composite->SetItemFrame(VariantFromI4(index), frame));
    }
    CheckCom(composite->Replace(VariantFromI4(index), design));
}

void CSheetPageItems::ClearEntryCache(PageState& state)
{
    // Each holder is detached before its record goes, including those that were given a picture
    // directly and were not attached.
    for (auto& [entry, record] : state.entries)
        for (auto& [key, holder] : record.holders)
            DetachImageHolder(holder);
    state.entries.clear();
}

CObjectID CSheetPageItems::ImageFor(const SheetEntry& entry, const QString& pose)
{
    // No pose means the image of the entry itself. A pose, even the TAB of an unmet wish, is
    // looked up among the subject's images instead, so the entry's image does not stand in for a
    // missing pose.
    if (pose.isEmpty())
        return entry.image;
    return Document()->GetItemImageWithPose(entry.subject, AsCString(pose));
}

CObjectID CSheetPageItems::ViewCode(const QString& view) const
{
    auto found = m_views.find(view.toLower());
    return found == m_views.end() ? CObjectID() : found->second;
}

// Returns the filled plate for an entry, made once and kept in the state, so copies of the same
// subject and image on a page share one design. The plate is chosen by the orientation of the
// entry's image; an empty or unknown image counts as not landscape. In the progressive state the
// holders stay empty until PrepareEntry fills them.
ImageObjectPtr CSheetPageItems::GetEntryDesign(PageState& state, const SheetEntry& entry)
{
    auto cached = state.entries.find(entry);
    if (cached != state.entries.end())
        return cached->second.design;
    CTheDocument* document = Document();
    const bool landscape = !entry.image.IsEmpty() && document->ImageExists(entry.image)
        && document->IsImageLandscape(entry.image);
    const ImageObjectPtr plate = GetCurrentPlateObject(state.finalImages, landscape);
    if (!plate)
        THROW_MY(E_FAIL, "E_FAIL");
    ImageObjectPtr design;
    CheckCom(plate->Clone(&design));
    HolderMap holders;
    FillEntryDesign(entry, state.finalImages, design, holders);
    if (!state.progressive) {
        for (auto& [key, holder] : holders) {
            const CObjectID image = ImageFor(entry, key.pose);
            if (image.IsEmpty() || !document->ImageExists(image))
                continue;
            const CObjectID view = ViewCode(key.view);
            if (state.finalImages)
                AttachImageHolder(holder, HolderFinal, image, view, 0);
            else
                CheckCom(std::dynamic_pointer_cast<IImageHolder>(holder)->SetContent(MakePicture(image, view, 1, false)));
        }
    }
    // Stored only after the holders are served, so a failure above leaves no half-made record in
    // the cache.
    state.entries[entry] = EntryRecord{design, holders};
    return design;
}

// Fills the fields of the design first and then walks the result for image holders. Each one that
// qualifies gets the shared holder for its pose and view as its content, so two with the same
// wishes need only one picture. The map of shared holders goes back to GetEntryDesign, which fills
// them or leaves that to PrepareEntry.
void CSheetPageItems::FillEntryDesign(const SheetEntry& entry, bool final, const ImageObjectPtr& design,
                                      HolderMap& holders)
{
    const CPoseSet poses = Document()->GetItemImagePoses(entry.subject);
    CPageObjectInfoSource source(this, entry.subject, entry.image);
    FillDesignObject(design, source, final, 0);

    const ParseItemsPtr items = CollectDesignItems(design, QRect(0, 0, 1, 1));
    for (const ParseItemPtr& item : ParseItemList(items)) {
        ParseItemPtr parent;
        if (FAILED(item->GetParent(&parent)) || !parent)
            continue;
        const auto [object, container] = ObjectAndContainer(*item, *parent);
        // Labelled objects and page areas are passed over even when they are image holders; only
        // the remaining holders take an entry's picture.
        if (!object || !container || std::dynamic_pointer_cast<ILabeledImageObject>(object)
            || !std::dynamic_pointer_cast<IImageHolder>(object) || std::dynamic_pointer_cast<IPageAreaObject>(object))
            continue;
        const CInfoAttributes attributes = ReadObjectAttributes(object);
        const QString pose = FirstListed(ValueText(&attributes, u"poses"),
                                         [&](const QString& name) { return ContainsNoCase(poses, name); });
        const QString view = FirstListed(ValueText(&attributes, u"views"),
                                         [&](const QString& name) { return m_views.count(name.toLower()) != 0; });
        const ImageObjectPtr copy = ReplaceWithDuplicate(container, object, false);
        SetContentKey(copy.get(), HolderKey(entry.subject, pose, view));
        ImageObjectPtr& shared = holders[HolderKeyPart{pose, view}];
        if (!shared) {
            if (FAILED(CreateImageObject(KIND_IMAGE_HOLDER, &shared)) || !shared)
                THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
            CheckCom(shared->SetFitMode(FIT_NONE));
        }
        CheckCom(std::dynamic_pointer_cast<IImageHolder>(copy)->SetContent(shared));
    }
}

void CSheetPageItems::StartPreparing()
{
    try {
        EnsurePageState(m_states[0]);
    } catch (...) {
        // Preparing is best effort: the page then shows what could be built.
    }
}

// Advances by one entry per call and reports through out how many are done. A page with 2 entries
// answers 0, 1 and 2, the first call doing no work, and then returns false. Breaks are counted
// without being prepared. False can also mean that no valid page is chosen or that an entry
// failed.
bool CSheetPageItems::PrepareStep(int* out)
{
    if (m_currentPage < 0 || m_currentPage >= m_pages.size())
        return false;
    const SheetEntryPage& page = m_pages[m_currentPage];
    if (m_nextEntry == page.size())
        return false;
    if (m_nextEntry == -1) {
        m_nextEntry = 0;
        if (out)
            *out = 0;
        return true;
    }
    try {
        if (!page[m_nextEntry].IsBreak())
            PrepareEntry(page[m_nextEntry]);
    } catch (...) {
        return false; // the entry stays unprepared; the next step tries it again
    }
    ++m_nextEntry;
    if (out)
        *out = m_nextEntry;
    return true;
}

void CSheetPageItems::PrepareAll()
{
    // Ends with the page or at the first entry that fails, since PrepareStep returns false for
    // both.
    while (PrepareStep(nullptr)) {
    }
}

void CSheetPageItems::PrepareEntry(const SheetEntry& entry)
{
    PageState& state = m_states[0];
    // Makes sure the record exists before its holders are read; the operator[] below would
    // otherwise add an empty one.
    GetEntryDesign(state, entry);
    CTheDocument* document = Document();
    for (auto& [key, holder] : state.entries[entry].holders) {
        auto shared = std::dynamic_pointer_cast<IImageHolder>(holder);
        ImageObjectPtr content;
        CheckCom(shared->GetContent(&content));
        // Entries repeated on the page share a record, so the holder may already have its picture.
        if (content)
            continue;
        const CObjectID image = ImageFor(entry, key.pose);
        if (!image.IsEmpty() && document->ImageExists(image))
            CheckCom(shared->SetContent(MakePicture(image, ViewCode(key.view), 1, false)));
    }
}

void CSheetPageItems::Draw(QPainter* painter, RenderDevice& device, int part, const PageDrawContext& context,
                           const OvuFrame& pageFrame, const ObjectAttributes& placement, LONG options, int block)
{
    // Block 0 stands for the whole page, so single blocks are numbered from 1 here: block 1 is
    // element 0 of GetBlocks.
    if (part != 0 || block == 0) {
        CPage::Draw(painter, device, part, context, pageFrame, placement, options, block);
        return;
    }
    const ImageObjectPtr object = GetPageObject(0);
    if (!object || block < 1 || block > GetBlockCount())
        return;
    const OvuFrame blockFrame = GetBlocks()[block - 1];
    const QRect rect = FrameToDevice(context, blockFrame).BoundingFrame().ToDeviceRect();
    painter->save();
    // The whole page object is drawn with the clip set to the block, so whatever background lies
    // inside the block appears too.
    painter->setClipRect(rect);
    ImageSourceSpace source(Document());
    DrawObjectIcm(painter, device, source, object, context.mapping, pageFrame, placement, options);
    painter->restore();
}

// ---- pictures and keys

ImageObjectPtr CSheetPageItems::MakePicture(const CObjectID& image, const CObjectID& view, int variant, bool final)
{
    if (image.IsEmpty())
        return nullptr;
    // Noted before loading, so an image whose final picture cannot be had is counted as used as
    // well.
    NoteUsedImage(image);
    CTheDocument* document = Document();
    ImagePtr picture;
    ImagePtr mask;
    ImagePtr background;
    if (final) {
        picture = GetFinalImage(image);
        if (!picture)
            return nullptr;
        mask = GetPictureMask(image, true);
    } else {
        picture = document->GetDraftBitmap(image, 2);
        mask = GetPictureMask(image, false);
    }
    background = GetPictureBackground(image, final);
    const CCropScale crop = document->GetImageCropScale(image, view);
    const ImageObjectPtr frame = MakeBitmapFrame(picture, mask, background, crop);
    CheckCom(frame->SetValue(kIcmTransformValue, VariantFromI4(document->GetImageType(image))));
    if (crop.HasTrim)
        CheckCom(frame->SetFitMode(FIT_NONE));
    SetContentKey(frame.get(), PictureKey(image, view, variant, final));
    return frame;
}

QByteArray CSheetPageItems::PictureKey(const CObjectID& image, const CObjectID& view, int variant, bool final)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The length 7 takes in the zero byte after the slash, which the usual string length would
    // leave out.
    md5.addData("image/\0", 7);
    md5.addData(reinterpret_cast<const char*>(image.text().data()), int(image.text().size() * 2));
    // The zero bytes keep the two IDs apart: ab followed by c and a followed by bc would otherwise
    // hash the same.
    md5.addData(QByteArray(4, '\0'));
    md5.addData(reinterpret_cast<const char*>(view.text().data()), int(view.text().size() * 2));
    const quint32 numbers[2] = {quint32(variant), quint32(final ? 1 : 0)};
    for (quint32 n : numbers)
        md5.addData(LittleEndian32(n));
    return md5.result();
}

QByteArray CSheetPageItems::HolderKey(const CObjectID& subject, const QString& pose, const QString& view)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArray(16, '\0'));
    md5.addData(reinterpret_cast<const char*>(subject.text().data()), int(subject.text().size() * 2));
    // The separators distinguish a pose without a view from a view without a pose: for the name a
    // the text ends in /a/ in the first case and in //a in the second.
    md5.addData("/", 1);
    md5.addData(reinterpret_cast<const char*>(pose.utf16()), pose.size() * 2);
    md5.addData("/", 1);
    md5.addData(reinterpret_cast<const char*>(view.utf16()), view.size() * 2);
    return md5.result();
}

// ---- fields

void CSheetPageItems::PreparePageContext()
{
    if (m_context.prepared)
        return;
    m_context.prepared = true;
    const SheetEntryPage* page =
        m_currentPage >= 0 && m_currentPage < m_pages.size() ? &m_pages[m_currentPage] : nullptr;
    CObjectID firstSubject;
    if (page)
        for (const SheetEntry& entry : *page)
            if (!entry.IsBreak()) {
                firstSubject = entry.subject;
                break;
            }
    // A single included ID serves as the folder of every page. Otherwise a folder is set only when
    // page breaks keep unlike subjects on different pages; stacked pages draw subjects from across
    // the whole list, so they get none.
    if (m_items.Included.size() == 1 && !m_items.Included.first().IsEmpty())
        m_context.folder = m_items.Included.first();
    else if (m_settings.PageBreak != SheetSettings::PageBreakNone && !IsStacked() && !firstSubject.IsEmpty())
        m_context.folder = Document()->GetItemFolder(firstSubject);
    if (m_settings.PageBreak == SheetSettings::PageBreakSubject)
        m_context.subject = firstSubject;
}

bool CSheetPageItems::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    const CInfoAttributes none;
    return GetValueChained(&none, object, field, flags, value, mode);
}

// Walks from the page's folder up through its parents and takes the first value that is not empty,
// null or blank text, so a nearer folder overrides a farther one. An empty folder ID ends the
// walk, at once if the page has no folder.
bool CSheetPageItems::FolderChainValue(const CStringW& field, VARIANT& value)
{
    CTheDocument* document = Document();
    const QString name = AsQString(field);
    for (CObjectID folder = m_context.folder; !folder.IsEmpty(); folder = document->GetParentFolder(folder)) {
        const CDetailsFields fields = document->GetFolderDetailFields();
        if (!fields.HasName(name))
            continue;
        const VARIANT found = document->GetFolderDetailValues(folder).GetValue(fields.GetByName(name).Id);
        if (found.vt != VT_EMPTY && found.vt != VT_NULL && !VariantToQString(found).isEmpty()) {
            value = found;
            return true;
        }
    }
    return false;
}

// Tries the sources in turn and stops at the first answer: a subject named by its label, the
// page's subject, then for a bare field the sheet and page values, the folder chain, the job's
// details, the document and the page's folder, with the base class last. The order matters,
// because an earlier source hides equal names in later ones.
bool CSheetPageItems::GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field,
                                      int flags, VARIANT& value, int mode)
{
    if (flags & 0x2)
        return CPage::GetValue(object, field, flags, value, mode);
    CTheDocument* document = Document();
    if (!document)
        return false;
    PreparePageContext();

    bool handled = false;
    // Without an object the field itself may be a label, and labels come before page names: a
    // subject labelled sheet hides the sheet's name.
    const bool answered = object ? GetLabelledSubjectValue(*object, attributes, field, flags, value, mode, &handled)
                                 : GetLabelledSubjectValue(field, attributes, CStringW(), flags, value, mode, &handled);
    // A label that was recognised ends the search even when its subject has no value, so it does
    // not fall through to a page or job field of the same name.
    if (handled)
        return answered;
    if ((!object || AsQString(*object).compare(QStringLiteral("subject"), Qt::CaseInsensitive) == 0)
        && !m_context.subject.IsEmpty()
        && GetSubjectValue(m_context.subject, attributes, field, flags, value, mode))
        return true;

    const QString name = AsQString(field).toLower();
    if (!object) {
        if (mode == ModeValue) {
            QString text;
            if (name == QLatin1String("sheet"))
                text = m_sheetName;
            else if (name == QLatin1String("folder") && !m_context.folder.IsEmpty())
                text = AsQString(document->GetFolderName(m_context.folder));
            else if (name == QLatin1String("pagenumber") || name == QLatin1String("pageno"))
                text = QString::number(m_currentPage + 1);
            else if (name == QLatin1String("pagecount") || name == QLatin1String("pagetotal"))
                text = QString::number(GetPageCount());
            // An empty text counts as no answer, so the search goes on with the folders and the
            // job.
            if (!text.isEmpty()) {
                value = Text(text);
                return true;
            }
        } else if (mode == ModeObject && name == QLatin1String("folder") && !m_context.folder.IsEmpty()) {
            const ImageObjectPtr picture = MakePicture(document->GetFolderPrimaryImage(m_context.folder), CObjectID(), 0,
                                                       (flags & CInfoSource::FinalImages) != 0);
            if (picture) {
                value = Unknown(picture);
                return true;
            }
        }
        if (FolderChainValue(field, value))
            return true;
        const CDetailsFields jobFields = document->GetFileDetailFields();
        if (jobFields.HasName(AsQString(field))) {
            const VARIANT found = document->GetJobDetailValues().GetValue(jobFields.GetByName(AsQString(field)).Id);
            if (found.vt != VT_EMPTY) {
                value = found;
                return true;
            }
        }
        if (document->GetValue(nullptr, field, flags, value, mode))
            return true;
        if (!m_context.folder.IsEmpty()) {
            CFolderInfoSource folderSource(document, m_context.folder);
            if (folderSource.GetValue(nullptr, field, flags, value, mode))
                return true;
        }
        return CPage::GetValue(nullptr, field, flags, value, mode);
    }
    const QString objectName = AsQString(*object).toLower();
    // As an object name, folder means the page's own folder only, without the climb to its parents
    // that folders makes. A field missing there is answered with false and no fallback to the job
    // or the base class.
    if (objectName == QLatin1String("folder")) {
        if (m_context.folder.IsEmpty())
            return false;
        const CDetailsFields fields = document->GetFolderDetailFields();
        if (!fields.HasName(AsQString(field)))
            return false;
        value = document->GetFolderDetailValues(m_context.folder).GetValue(fields.GetByName(AsQString(field)).Id);
        return value.vt != VT_EMPTY;
    }
    if (objectName == QLatin1String("folders"))
        return FolderChainValue(field, value);
    if (objectName == QLatin1String("file")) {
        const CDetailsFields jobFields = document->GetFileDetailFields();
        if (!jobFields.HasName(AsQString(field)))
            return false;
        value = document->GetJobDetailValues().GetValue(jobFields.GetByName(AsQString(field)).Id);
        return value.vt != VT_EMPTY;
    }
    return CPage::GetValue(object, field, flags, value, mode);
}

// Exactly one match is needed. The sheet's own items are searched first: several matches there end
// the search unhandled, while none widens it to the page's folder, or to the job when the page has
// no folder. A sheet item thus wins over an equally labelled one elsewhere.
bool CSheetPageItems::GetLabelledSubjectValue(const CStringW& label, const CInfoAttributes* attributes,
                                              const CStringW& field, int flags, VARIANT& value, int mode,
                                              bool* handled)
{
    *handled = false;
    if (label.empty())
        return false;
    const CObjectIDSet inSet = m_items.FindByText(AsQString(label));
    if (inSet.GetCount() == 1) {
        *handled = true;
        return GetSubjectValue(*inSet.begin(), attributes, field, flags, value, mode);
    }
    if (inSet.GetCount() > 1)
        return false;
    CTheDocument* document = Document();
    const QList<CObjectID> inJob = m_context.folder.IsEmpty()
        ? document->FindItemsByLabel(label)
        : document->FindItemsInFolderByText(m_context.folder, label);
    if (inJob.size() != 1)
        return false;
    *handled = true;
    return GetSubjectValue(inJob.first(), attributes, field, flags, value, mode);
}

// Any mode but ModeObject goes to the item source, and ModeObject makes a picture. An empty field,
// as passed for a bare label, then means the subject's image.
bool CSheetPageItems::GetSubjectValue(const CObjectID& subject, const CInfoAttributes* attributes,
                                      const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocument* document = Document();
    if (mode != ModeObject) {
        CItemInfoSource source(document, subject);
        return source.GetValue(nullptr, field, flags, value, mode);
    }
    const QString name = AsQString(field).toLower();
    const bool final = (flags & CInfoSource::FinalImages) != 0;
    CObjectID image;
    CObjectID view;
    if (name.isEmpty() || name == QLatin1String("image")) {
        // Without a poses attribute the primary image is used. With one, an empty or unmatched
        // list leaves the image empty, so the lookup gives no picture instead of one in another
        // pose.
        if (!HasAttribute(attributes, u"poses")) {
            image = document->GetItemPrimaryImage(subject);
        } else {
            const CPoseSet poses = document->GetItemImagePoses(subject);
            const QString pose = FirstListed(ValueText(attributes, u"poses"),
                                             [&](const QString& p) { return ContainsNoCase(poses, p); });
            if (!pose.isEmpty() && pose != kTab)
                image = document->GetItemImageWithPose(subject, AsCString(pose));
        }
        if (HasAttribute(attributes, u"views")) {
            const QString listed = FirstListed(ValueText(attributes, u"views"),
                                               [&](const QString& v) { return m_views.count(v.toLower()) != 0; });
            // A TAB for no match has no code, so the picture is then made with an empty view.
            view = ViewCode(listed);
        }
    } else if (name == QLatin1String("folder") && !m_context.folder.IsEmpty()) {
        image = document->GetFolderPrimaryImage(m_context.folder);
    } else {
        return false;
    }
    const ImageObjectPtr picture = MakePicture(image, view, 0, final);
    if (!picture)
        return false;
    value = Unknown(picture);
    return true;
}
