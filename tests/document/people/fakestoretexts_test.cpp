// The pieces of the document's people texts that reach topics above the people: subject
// and family sorts by image keys, the field lists of the text import and whether a subject
// has ordered, on test stores.

#include "../core/storefixture.h"

#include "import/importedfields.h"
#include "document/people/objectssort.h"
#include "document/details/details.h"
#include "document/store/ordercode.h"
#include "foundation/localehelpers.h"
#include "foundation/options.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Test stores for the topics the job file does not hold yet

// Answers per family and image: its primary image, the images' numbers, names and marks.
class ImageStore : public BareStore {
public:
    using BareStore::BareStore;

    // A family without a primary image still needs an entry, with an empty id as value, because
    // FamilyExists looks at the keys alone.
    std::map<CObjectID, CObjectID> primaryImages; // every key is a family
    std::map<CObjectID, int> numbers;              // every key is an image of the job
    std::map<CObjectID, CStringW> names;

    bool FamilyExists(const CObjectID& family) override { return primaryImages.count(family) != 0; }
    CObjectID GetFamilyPrimaryImage(const CObjectID& family) override { return primaryImages[family]; }
    bool ImageExists(const CObjectID& image) override { return numbers.count(image) != 0; }
    // The lookup throws for an image without a number, so code that asks for the number before
    // ImageExists fails the test instead of getting a zero.
    int GetImageNumber(const CObjectID& image) override { return numbers.at(image); }
    std::pair<CStringW, CStringW> GetImageFileNames(const CObjectID& image, bool) override
    {
        return {names[image], CStringW()};
    }
};

class FakeStoreTexts : public DocumentTest {
protected:
    // Puts the given store type behind job file documents and then creates one. The factory has to
    // be in place before the document is constructed, since the callers cast the document's Impl
    // to that store. Call it once per test: a second call would save the first test factory as the
    // one to restore.
    template <class Store>
    std::unique_ptr<CTheDocument> DocumentOn()
    {
        m_previous = CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new Store(owner)); }, nullptr, {}});
        m_restore = true;
        return std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    }
    ~FakeStoreTexts() override
    {
        // Tests that build their document themselves never fill m_previous, and restoring it then
        // would install an empty factory.
        if (m_restore)
            CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, m_previous);
    }

    ScopedUserLocale m_locale{QLocale(QLocale::English, QLocale::UnitedStates)};

private:
    CTheDocument::StoreFactory m_previous;
    bool m_restore = false;
};

TEST_F(FakeStoreTexts, ImageKeysPutFamiliesWithoutAPrimaryImageLast)
{
    std::unique_ptr<CTheDocument> document = DocumentOn<ImageStore>();
    auto& store = static_cast<ImageStore&>(document->Impl());
    // The four families cover the cases: f1 and f2 have images numbered 9 and 2, f3 has no primary
    // image, and f4 names an image that has no number and so does not exist.
    store.primaryImages = {{u"f1", u"img9"}, {u"f2", u"img2"}, {u"f3", CObjectID()}, {u"f4", u"gone"}};
    store.numbers = {{u"img9", 9}, {u"img2", 2}};
    store.names = {{u"img9", u"apple"}, {u"img2", u"Pear"}};

    CFamiliesSort byNumber;
    byNumber.Keys[0] = {1, 0, u"{image:no}", true};
    const CPreparedSortKeys keys = PrepareSortKeys(byNumber, CDetailsFields(), CDetailsFields());
    // The sort is captured by reference, so turning Ascending off below takes effect in the same
    // lambda, with the keys prepared before.
    const auto compare = [&](const char16_t* a, const char16_t* b) {
        return document->CompareFamilies(a, b, byNumber, nullptr, true, keys);
    };
    EXPECT_GT(compare(u"f1", u"f2"), 0);
    EXPECT_LT(compare(u"f2", u"f3"), 0);
    EXPECT_EQ(compare(u"f3", u"f4"), 0) << "an image the job does not hold counts as none";
    byNumber.Keys[0].Ascending = false;
    EXPECT_GT(compare(u"f2", u"f3"), 0) << "the direction applies to the missing image too";

    CFamiliesSort byTag;
    byTag.Keys[0] = {1, 0, u"{image:tag}", true};
    const CPreparedSortKeys tagKeys = PrepareSortKeys(byTag, CDetailsFields(), CDetailsFields());
    // The names order the families the other way round than the numbers 9 and 2 did. Since a plain
    // comparison of character codes would put the capital P of Pear before apple, this also shows
    // that case does not decide.
    EXPECT_LT(document->CompareFamilies(u"f1", u"f2", byTag, nullptr, true, tagKeys), 0);
}

// A store that keeps the family field list it is given, giving new fields their ids, as
// the stores do.
class FieldListStore : public BareStore {
public:
    using BareStore::BareStore;

    // Builds the new list aside and swaps it in at the end. A field that comes with an id keeps
    // it, so writing the list back with one more field leaves the earlier ids as they were and
    // numbers just the new one.
    void SetFamilyDetailFields(const CDetailsFields& fields) override
    {
        CDetailsFields stored;
        for (int i = 0; i < fields.GetCount(); ++i) {
            CDetailsField field = fields.GetAt(i);
            if (field.Id.IsEmpty())
                field.Id = CObjectID(QStringLiteral("new%1").arg(++added));
            stored.Add(field);
        }
        detailsSetup.FamilyFields = stored;
    }
    // Gives the number in the next id, new1, new2 and so on, and tells the test how many fields
    // were really created.
    int added = 0;
};

TEST_F(FakeStoreTexts, ImportedFieldsAddWhatTheJobLacksOnce)
{
    std::unique_ptr<CTheDocument> document = DocumentOn<FieldListStore>();
    auto& store = static_cast<FieldListStore&>(document->Impl());
    // The job starts with the last name kind already in use, which the request for the phone field
    // below runs into.
    store.detailsSetup.FamilyFields.Add(
            CDetailsField(u"last", QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    Fields fields(nullptr, document.get(), Fields::KindFamily, document->GetFamilyDetailFields());
    // The name alone finds the field, without regard to case; the date type asked for does not
    // matter and the field stays a text.
    EXPECT_EQ(fields.GetOrAddField(QStringLiteral("LAST"), DetailTypeDate, 0), CObjectID(u"last"));
    EXPECT_EQ(store.added, 0);

    // Both the type and the kind asked for are unusable here, and the field is still created, as a
    // plain text field of no special kind.
    const CObjectID phone = fields.GetOrAddField(QStringLiteral("phone"), 9, DetailSpecialLastName);
    EXPECT_EQ(phone, CObjectID(u"new1"));
    EXPECT_EQ(fields.GetOrAddField(QStringLiteral("PHONE"), DetailTypeInteger, 0), phone);
    EXPECT_EQ(store.added, 1);
    const CDetailsFields job = document->GetFamilyDetailFields();
    ASSERT_EQ(job.GetCount(), 2);
    EXPECT_EQ(job.GetById(phone).Type, DetailTypeText) << "type 9 is no type";
    EXPECT_EQ(job.GetById(phone).Special, DetailSpecialNone) << "the kind is taken";
    EXPECT_EQ(job.GetById(phone).Scope, DetailScopeJob);
    EXPECT_EQ(fields.GetFieldIds(), QList<CObjectID>({CObjectID(u"last"), phone}));

    // The birthdate kind is still free, so this time the type and the kind are kept as asked.
    const CObjectID when = fields.GetOrAddField(QStringLiteral("When"), DetailTypeDate, DetailSpecialBirthdate);
    EXPECT_EQ(fields.GetSpecialFieldId(DetailSpecialBirthdate), when);
    EXPECT_EQ(fields.GetField(when).Type, DetailTypeDate);

    // An unknown id raises nothing and gives a blank field, so a caller can tell a miss by its
    // empty Id.
    const CDetailsField unknown = fields.GetField(CObjectID(u"nope"));
    EXPECT_EQ(unknown.Scope, 2);
    EXPECT_TRUE(unknown.Id.IsEmpty());
    EXPECT_TRUE(unknown.Name.isEmpty());
    EXPECT_TRUE(fields.GetFieldId(QStringLiteral("nope")).IsEmpty());
}

// An order code of one line with one item. The package code belongs to the line, while the kind
// and the item code belong to the item, and the two are counted by different rules below.
COrderCode Code(int kind, const char16_t* itemCode, const char16_t* packageCode = u"")
{
    COrderCodeLine line;
    line.packageCode = packageCode;
    COrderCodeItem item;
    item.kind = kind;
    item.code = itemCode;
    line.items << item;
    COrderCode code;
    code.lines << line;
    return code;
}

TEST_F(FakeStoreTexts, HasOrderedFollowsTheOptions)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    // Replaces the store's answer to GetPreOrders. The outer map goes by set and customer, the
    // inner one by set, and the questions that follow see the new code. The options are not reset
    // between the steps, so each step builds on the ones before it.
    const auto preOrders = [&](const COrderCode& code) {
        CPreOrder perSet;
        perSet.insert(CObjectID(u"set"), code);
        CPreOrders orders;
        orders.insert(qMakePair(CObjectID(u"set"), CStringW(u"customer")), perSet);
        store.SetAnswer("GetPreOrders", orders);
    };

    preOrders(Code(OrderItemPortrait, u"P1"));
    EXPECT_FALSE(document.HasItemOrdered(u"s")) << "pre-orders count only with the option";
    GetOptions().HasOrderedOrder = true;
    EXPECT_TRUE(document.HasItemOrdered(u"s"));
    // The entry p1 matches the code P1, so case is ignored, and the empty entry after the last
    // semicolon does no harm.
    GetOptions().HasOrderedOrderPackIgnore = QStringLiteral(" x ;p1;");
    EXPECT_FALSE(document.HasItemOrdered(u"s")) << "an ignored pack";
    GetOptions().HasOrderedOrderPackIgnore = QStringLiteral("x");
    EXPECT_TRUE(document.HasItemOrdered(u"s")) << "the ignore list is read again when it changes";
    // With the pack option off, the portrait item no longer counts even though pre-orders as a
    // whole still do.
    GetOptions().HasOrderedOrderPack = false;
    EXPECT_FALSE(document.HasItemOrdered(u"s"));

    preOrders(Code(OrderItemComposite, u"C1", u"PKG"));
    EXPECT_FALSE(document.HasItemOrdered(u"s")) << "a package code counts in SQL jobs only";
    GetOptions().HasOrderedOrderComposite = true;
    EXPECT_TRUE(document.HasItemOrdered(u"s"));
    // A job file answers from its pre-orders and is never asked for order items, which the SQL
    // test below relies on instead.
    EXPECT_TRUE(store.CallNames().contains(QStringLiteral("GetPreOrders")));
    EXPECT_FALSE(store.CallNames().contains(QStringLiteral("GetObjectOrderItems")));
}

TEST_F(FakeStoreTexts, HasOrderedInAnSqlJobCountsOrderItemsAndPackages)
{
    CTheDocument document(CTheDocument::StoreSql);
    RecordingStore& store = StoreOf(document);
    store.SetAnswer("IsSqlJob", true);
    EXPECT_FALSE(document.HasItemOrdered(u"s"));
    // One order item is enough, even a blank one, and it counts before the test has turned on the
    // option for pre-orders.
    store.SetAnswer("GetObjectOrderItems", QList<COrderItemWithKey>({COrderItemWithKey()}));
    EXPECT_TRUE(document.HasItemOrdered(u"s"));
    ASSERT_FALSE(store.calls.empty());
    const StoreCall& asked = *std::find_if(store.calls.begin(), store.calls.end(), [](const StoreCall& call) {
        return call.name == QLatin1String("GetObjectOrderItems");
    });
    EXPECT_EQ(asked.args.size(), 3);

    // The order items are emptied and the pack option is off, so the package code on the line is
    // what is left to give a yes. In the job file test a package code alone gave a no.
    store.SetAnswer("GetObjectOrderItems", QList<COrderItemWithKey>());
    GetOptions().HasOrderedOrder = true;
    GetOptions().HasOrderedOrderPack = false;
    CPreOrder perSet;
    perSet.insert(CObjectID(u"set"), Code(OrderItemGroup, u"G", u"PKG"));
    CPreOrders orders;
    orders.insert(qMakePair(CObjectID(u"set"), CStringW()), perSet);
    store.SetAnswer("GetPreOrders", orders);
    EXPECT_TRUE(document.HasItemOrdered(u"s")) << "a line with a package code";
}

} // namespace
