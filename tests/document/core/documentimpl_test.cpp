// The store interface's own answers: the defaults every store inherits unless it has its
// own, freeze counting, the job's general and file information fields, and the chroma key
// of drafts.

#include "storefixture.h"

#include "document/store/documentevents.h"
#include "document/store/jobinfo.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"

#include <ctime>

namespace {

// Exercises the answers a store gives when it has none of its own, by calling them on a bare store
// and checking three things: the returned value, the calls the store recorded, and the events the
// document sent to a subscribed log. Each test gets a fresh document, store and log, so freeze
// depth, caches and canned answers start anew. Where an answer depends on another store method,
// the test first plants that method's result with SetAnswer. The information field tests share one
// helper, which runs either field method and hands back its text and whether it accepted the
// field.
class StoreDefaultsTest : public DocumentTest {
protected:
    StoreDefaultsTest() : m_document(0), m_store(&m_document) { m_document.Subscribe(&m_log); }
    // The log is declared last and so destroyed first; unsubscribing in the destructor body,
    // before members go, keeps the document from holding a pointer to a dead log.
    ~StoreDefaultsTest() override { m_document.Unsubscribe(&m_log); }

    // Must stay ahead of the store, which is built with its address and has to be destroyed before
    // it.
    CTheDocument m_document;
    BareStore m_store;
    EventLog m_log;
};

TEST_F(StoreDefaultsTest, AnswersOfTheInterfaceItself)
{
    EXPECT_FALSE(m_store.SaveFile());
    EXPECT_FALSE(m_store.CompactFile());
    EXPECT_FALSE(m_store.SaveFileAs());
    EXPECT_FALSE(m_store.CloseFile());
    EXPECT_FALSE(m_store.DeleteJob());
    EXPECT_FALSE(m_store.SaveCopyAs(u"/tmp/copy.wkz"));
    EXPECT_FALSE(m_store.IsSqlJob());
    EXPECT_FALSE(m_store.SupportsOrderSets());
    EXPECT_TRUE(m_store.CheckPackageCodes(COrderCode()));
    EXPECT_FALSE(m_store.HasUnprocessedPreOrders(u"*"));
    EXPECT_TRUE(m_store.GetOfferDescription(u"offer").empty());
    EXPECT_FALSE(m_store.CanLookupImage());
    EXPECT_FALSE(m_store.CanLookupSubject());
    EXPECT_FALSE(m_store.CanEditImagePreviews());
    EXPECT_FALSE(m_store.LookupImage());
    EXPECT_FALSE(m_store.LookupSubject());
    EXPECT_FALSE(m_store.EditImagePreviews(ImageTypeGroup));
    EXPECT_EQ(m_store.GetFileGeneration(), -1);
    EXPECT_TRUE(m_store.GetCreatedInfo().IsEmpty());
    EXPECT_TRUE(m_store.GetSavedInfo().IsEmpty());
    EXPECT_TRUE(m_store.GetWorkspaceCode().empty());
    EXPECT_TRUE(m_store.GetTemplatesFolder().empty());
    EXPECT_TRUE(m_store.GetCompositeGroupsTemplatesFolder().empty());
    EXPECT_TRUE(m_store.GetTraditionalGroupsTemplatesFolder().empty());

    // The operations that do nothing by default change nothing the store records.
    m_store.SetJobActive(true);
    m_store.Refresh();
    m_store.CreateOrderRetouches();
    m_store.ProcessPreOrders(u"");
    m_store.UnprocessPreOrders(u"*");
    m_store.SetAspectRatios(ImageTypeIndividual, CAspectRatioList());
    // Covers the queries above as well as the operations, since the record is not cleared in
    // between: a default that called a recorded method would show up here.
    EXPECT_TRUE(m_store.calls.empty());
    EXPECT_TRUE(m_log.names.empty());
}

TEST_F(StoreDefaultsTest, PackagePriceIsAValidZeroAndProductsAreTheGivenCode)
{
    const COleCurrency price = m_store.GetPackageSellPrice(u"P1", 3);
    // The status is checked apart from the amount because a null or invalid currency can hold zero
    // too.
    EXPECT_EQ(price.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(price.m_cur.int64, 0);

    COrderCode code;
    COrderCodeLine line;
    line.packageCode = u"A";
    line.copies = 2;
    line.items.append({OrderItemPortrait, u"8x10%%front", 1});
    code.lines.append(line);
    const COrderCode products = m_store.GetPackageProducts(code);
    // ASSERT rather than EXPECT, so that a wrong size ends the test before the indexing below.
    ASSERT_EQ(products.lines.size(), 1);
    EXPECT_EQ(products.lines[0].packageCode, CStringW(u"A"));
    EXPECT_EQ(products.lines[0].copies, 2);
    ASSERT_EQ(products.lines[0].items.size(), 1);
    EXPECT_EQ(products.lines[0].items[0].code, CStringW(u"8x10%%front"));
}

TEST_F(StoreDefaultsTest, DesignsAreTheStoresOwn)
{
    // The store's address serves only as a recognisable pointer value. It is no CDesigns object,
    // so it may be compared but not dereferenced.
    m_store.SetAnswer("GetOrCreateDesigns", reinterpret_cast<CDesigns*>(&m_store));
    EXPECT_EQ(m_store.GetDesigns(), reinterpret_cast<CDesigns*>(&m_store));
    EXPECT_EQ(m_store.CallNames(), QStringList{"GetOrCreateDesigns"});
}

// The depth runs 0, 1, 2, 1, 0. Only the steps from 0 to 1 and from 1 back to 0 send an event, and
// UnfreezeFile returns true only for the latter.
TEST_F(StoreDefaultsTest, NestedFreezesAnnounceOnlyTheOutermostBeginAndEnd)
{
    m_store.FreezeFile(0);
    m_store.FreezeFile(1);
    EXPECT_EQ(m_store.GetFreezeDepth(), 2);
    EXPECT_FALSE(m_store.UnfreezeFile(1));
    EXPECT_TRUE(m_store.UnfreezeFile(0));
    EXPECT_EQ(m_store.GetFreezeDepth(), 0);
    EXPECT_EQ(m_log.Count<FileFreezeEvent>(), 1);
    EXPECT_EQ(m_log.Count<FileUnfreezeEvent>(), 1);
}

// The depth may go below zero: it runs 0, -1, 0, 1. The freeze that merely brings it back to 0
// sends nothing; the event belongs to the step from 0 to 1.
TEST_F(StoreDefaultsTest, AnUnfreezeTooManyIsSilentAndTheNextFreezeOnlyBalancesIt)
{
    EXPECT_FALSE(m_store.UnfreezeFile(0));
    EXPECT_EQ(m_store.GetFreezeDepth(), -1);
    m_store.FreezeFile(0);
    EXPECT_EQ(m_store.GetFreezeDepth(), 0);
    EXPECT_TRUE(m_log.names.empty());
    m_store.FreezeFile(0);
    EXPECT_EQ(m_log.Count<FileFreezeEvent>(), 1);
}

// Returns a key that is switched on, unlike the store's answer without a provider, and notes each
// image asked about, so a test can tell that the store passed the request on.
class Provider : public CDraftChromaKeyProvider {
public:
    ChromaKey GetDraftChromaKey(const CObjectID& image) override
    {
        asked.push_back(image);
        ChromaKey key;
        key.IsOn = true;
        key.Profile = "profile";
        return key;
    }
    std::vector<CObjectID> asked;
};

TEST_F(StoreDefaultsTest, DraftChromaKeyComesFromTheProviderTheStoreKeeps)
{
    EXPECT_FALSE(m_store.GetDraftChromaKey(CObjectID(u"i1")).IsOn);
    Provider provider;
    m_store.ResetBitmapCache(&provider);
    EXPECT_EQ(m_store.GetDraftChromaKeyProvider(), &provider);
    const ChromaKey key = m_store.GetDraftChromaKey(CObjectID(u"i2"));
    EXPECT_TRUE(key.IsOn);
    EXPECT_EQ(key.Profile, CStringA("profile"));
    // One lookup asks the provider exactly once, and fetching the provider itself asks nothing.
    ASSERT_EQ(provider.asked.size(), 1u);
    EXPECT_EQ(provider.asked[0], CObjectID(u"i2"));
    // Null detaches the provider and brings back the switched-off key. The store keeps a plain
    // pointer to this local object, which dies before the store does.
    m_store.ResetBitmapCache(nullptr);
    EXPECT_FALSE(m_store.GetDraftChromaKey(CObjectID(u"i3")).IsOn);
}

TEST_F(StoreDefaultsTest, GraphicCachesAreMadeOnFirstUseOnePerKind)
{
    CGraphicValueCache& reduced = m_store.GetGraphicCache(false);
    CGraphicValueCache& full = m_store.GetGraphicCache(true);
    EXPECT_NE(&reduced, &full);
    // Making the second cache must neither replace nor move the first, so references handed out
    // earlier stay usable.
    EXPECT_EQ(&m_store.GetGraphicCache(false), &reduced);
    EXPECT_EQ(full.capacity, 16);
}

// Information fields

QString Answer(CTheDocumentImpl& store, bool (CTheDocumentImpl::*info)(const CStringW&, VARIANT&, int),
               const char16_t* field, int mode, bool* answered)
{
    // The member pointer picks the field method, GetDateTimeInfo or GetFileInfo; its verdict
    // leaves through answered, separately from the text.
    VARIANT value;
    *answered = (store.*info)(field, value, mode);
    return VariantToQString(value);
}

TEST_F(StoreDefaultsTest, DateAndTimeFieldsCountDaysAndSecondsFromNow)
{
    const COleDateTime now(std::time(nullptr));
    // Field names match in any case. The number in brackets counts days for date and seconds for
    // time, may be negative, and counts as zero when it is not a number, as in date(abc). A
    // COleDateTimeSpan is built from days, so 3600 seconds become 3600 / 86400, one twenty-fourth
    // of a day.
    const struct {
        const char16_t* field;
        QString expected;
    } cases[] = {
        {u"date", FormatShortDate(now)},
        {u"DATE", FormatShortDate(now)},
        {u"date(1)", FormatShortDate(now + COleDateTimeSpan(1.0))},
        {u"date(-7)", FormatShortDate(now + COleDateTimeSpan(-7.0))},
        {u"date(abc)", FormatShortDate(now)},
        {u"time", FormatTime(now)},
        {u"time(3600)", FormatTime(now + COleDateTimeSpan(3600.0 / 86400.0))},
    };
    for (const auto& c : cases) {
        bool answered = false;
        EXPECT_EQ(Answer(m_store, &CTheDocumentImpl::GetDateTimeInfo, c.field, 0, &answered), c.expected)
            << QString::fromUtf16(c.field).toStdString();
        EXPECT_TRUE(answered);
    }
    // Two grounds for refusal: date is a known field but is asked with mode 1, while weekday and
    // filename are asked with mode 0 and fail by name.
    for (const char16_t* field : {u"date", u"weekday", u"filename"}) {
        bool answered = true;
        const int mode = QString::fromUtf16(field) == QLatin1String("date") ? 1 : 0;
        Answer(m_store, &CTheDocumentImpl::GetDateTimeInfo, field, mode, &answered);
        EXPECT_FALSE(answered);
    }
}

TEST_F(StoreDefaultsTest, FileFieldsComeFromThePathAndTheJobName)
{
    m_store.SetAnswer("GetPathName", CStringW(u"/jobs/spring/School 2024.wkz"));
    m_store.SetAnswer("GetJobName", CStringW(u"School 2024"));
    // Both file name fields give the last part of the path with its extension, and both path
    // fields give the path whole; jobname is the answer of GetJobName.
    const struct {
        const char16_t* field;
        const char* expected;
    } cases[] = {
        {u"filename", "School 2024.wkz"},
        {u"JobFileName", "School 2024.wkz"},
        {u"jobname", "School 2024"},
        {u"pathfilename", "/jobs/spring/School 2024.wkz"},
        {u"jobpathfilename", "/jobs/spring/School 2024.wkz"},
    };
    for (const auto& c : cases) {
        bool answered = false;
        EXPECT_EQ(Answer(m_store, &CTheDocumentImpl::GetFileInfo, c.field, 0, &answered),
                  QString::fromUtf8(c.expected));
        EXPECT_TRUE(answered);
    }
    // Starts as true so that the false expected below has to come from the call. A known field is
    // refused for mode 1, then date is refused for its name, being GetDateTimeInfo's field.
    bool answered = true;
    Answer(m_store, &CTheDocumentImpl::GetFileInfo, u"filename", 1, &answered);
    EXPECT_FALSE(answered);
    Answer(m_store, &CTheDocumentImpl::GetFileInfo, u"date", 0, &answered);
    EXPECT_FALSE(answered);
}

// No path is planted here. An empty value still counts as answered, which keeps a known field
// without a value apart from an unknown one. QString treats null and empty as equal, so either
// form passes.
TEST_F(StoreDefaultsTest, FileFieldsOfAnUntitledJobAreEmptyTextsButAnswered)
{
    bool answered = false;
    EXPECT_EQ(Answer(m_store, &CTheDocumentImpl::GetFileInfo, u"jobfilename", 0, &answered), QString());
    EXPECT_TRUE(answered);
}

} // namespace
