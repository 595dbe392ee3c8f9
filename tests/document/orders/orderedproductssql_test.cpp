// What was ordered for a subject, family or folder of an SQL job: the templates and the
// composite or group variants of its counted order items, and the per-job caches of both
// answers. Orders are made with the admin connection, as processing and downloading leave
// them.

#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "sql/rows.h"
#include "sql/value.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPortrait = 1, kComposite = 2, kGroup = 3;

class OrderedProductsSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlJobMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlJobMaker>();
        folder = COrderObject(COrderObject::Folder, Store().AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, Store().AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family =
            COrderObject(COrderObject::Family, Store().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
    }

    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    sql::MySql& Admin() { return maker->Database().Admin(); }
    std::string Job() { return std::to_string(maker->Store().GetJobId()); }
    std::string Insert(const std::string& statement)
    {
        maker->Database().Exec(statement);
        return std::to_string(Admin().GetLastInsertId());
    }
    static std::string Quote(const char* text) { return text ? "'" + std::string(text) + "'" : "NULL"; }
    static std::string Column(const COrderObject& object)
    {
        return object.kind == COrderObject::Subject  ? "SubjectID"
               : object.kind == COrderObject::Family ? "FamilyID"
                                                     : "FolderID";
    }
    static std::string IdOf(const COrderObject& object) { return object.key.toQString().toStdString(); }

    std::string Product(const char* key, int type, const char* templateKey, const char* subtype = nullptr,
                        const char* version = nullptr)
    {
        return Insert("INSERT INTO Products (ProductKey,Type,TemplateKey,SubType,VersionCode) VALUES (" +
                      Quote(key) + "," + std::to_string(type) + "," + Quote(templateKey) + "," + Quote(subtype) +
                      "," + Quote(version) + ")");
    }
    // An item of a new order of the source for the object, made from a pre-order or not,
    // with components (product id, copies; copies -1 for NULL).
    void Ordered(const COrderObject& object, int source, bool fromPreOrder,
                 const std::vector<std::pair<std::string, int>>& components, const char* options = nullptr)
    {
        const std::string order = Insert("INSERT INTO Orders (OrderKey,JobID,Source) VALUES (CONCAT('O'," +
                                         std::to_string(++m_orders) + ")," + Job() + "," + std::to_string(source) +
                                         ")");
        const std::string preOrder =
            fromPreOrder ? Insert("INSERT INTO PreOrders (" + Column(object) + ") VALUES (" + IdOf(object) + ")")
                         : "NULL";
        const std::string item =
            Insert("INSERT INTO OrderItems (OrderID,PreOrderID," + Column(object) + ",PackageOptions) VALUES (" +
                   order + "," + preOrder + "," + IdOf(object) + "," + Quote(options) + ")");
        for (const auto& [product, copies] : components)
            Insert("INSERT INTO OrderComponents (OrderItemID,ProductID,Copies) VALUES (" + item + "," + product +
                   "," + (copies < 0 ? "NULL" : std::to_string(copies)) + ")");
    }

    std::unique_ptr<SqlJobMaker> maker;
    COrderObject folder, subject, family;
    int m_orders = 0;
};

// Items made from pre-orders count whatever their order's source; other items only in
// orders of sources 1 and 3.
TEST_F(OrderedProductsSqlTest, TemplatesAddUpTheCopiesOfCountedItemsOfTheType)
{
    const std::string t1 = Product("P1", kPortrait, "T1"), t1Lower = Product("P2", kPortrait, "t1");
    const std::string t2 = Product("P3", kPortrait, "T2"), none = Product("P4", kPortrait, nullptr);
    const std::string composite = Product("C1", kComposite, "T1");
    Ordered(subject, 2, true, {{t1, 2}, {composite, 5}});
    Ordered(subject, 0, true, {{t1, 1}});
    Ordered(subject, 1, false, {{t1, 3}, {t1Lower, 1}});
    Ordered(subject, 3, false, {{t2, 4}, {none, 1}, {t2, -1}});
    for (const int source : {0, 2, 4})
        Ordered(subject, source, false, {{t1, 100}, {t2, 100}});
    Ordered(folder, 1, false, {{t2, 7}});

    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, kPortrait),
              (COrderedTemplates{{u"", 1}, {u"T1", 6}, {u"T2", 4}, {u"t1", 1}}));
    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, kComposite), (COrderedTemplates{{u"T1", 5}}));
    EXPECT_EQ(Store().GetObjectOrderedTemplates(folder, kPortrait), (COrderedTemplates{{u"T2", 7}}));
    EXPECT_TRUE(Store().GetObjectOrderedTemplates(family, kPortrait).empty());
}

TEST_F(OrderedProductsSqlTest, OptionsCountUnderTheItemsVariantBeforeTheProductsOwn)
{
    const std::string spring = Product("C1", kComposite, nullptr, "Spring", "V1");
    const std::string springLower = Product("C2", kComposite, nullptr, "spring", "v1");
    const std::string group = Product("G1", kGroup, nullptr, "Panorama", "A");
    Ordered(subject, 1, false, {{spring, 2}, {group, 1}});
    Ordered(subject, 1, false, {{springLower, 3}});
    // The options' composite section names the variant; the portrait section is not read.
    Ordered(subject, 3, false, {{spring, 1}},
            "<portrait>subtype=Nope</portrait><composite>subtype=Autumn,version=B&amp;W</composite>");
    Ordered(subject, 1, false, {{spring, 4}}, "<composite>version=v2</composite>");
    Ordered(subject, 1, false, {{group, 6}}, "<composite>subtype=Autumn</composite><group>version=B</group>");

    EXPECT_EQ(Store().GetObjectOrderedProductOptions(subject, kComposite),
              (COrderedProductOptions{{u"Autumn", {{u"B&W", 1}}}, {u"Spring", {{u"V1", 5}, {u"v2", 4}}}}));
    EXPECT_EQ(maker->Document().GetObjectOrderedCompositeOptions(subject),
              Store().GetObjectOrderedProductOptions(subject, kComposite));
    EXPECT_EQ(maker->Document().GetObjectOrderedGroupOptions(subject),
              (COrderedProductOptions{{u"Panorama", {{u"A", 1}, {u"B", 6}}}}));
}

// An answer is read once while the job stays open, the empty one too; the next session
// reads again.
TEST_F(OrderedProductsSqlTest, AnswersAreCachedPerObjectAndTypeUntilTheJobIsOpenedAgain)
{
    const std::string portrait = Product("P1", kPortrait, "T1", "S", "V");
    const std::string composite = Product("C1", kComposite, "T1", "S", "V");
    EXPECT_TRUE(Store().GetObjectOrderedTemplates(subject, kPortrait).empty());
    EXPECT_TRUE(Store().GetObjectOrderedProductOptions(subject, kComposite).empty());
    Ordered(subject, 1, false, {{portrait, 2}, {composite, 3}});
    EXPECT_TRUE(Store().GetObjectOrderedTemplates(subject, kPortrait).empty());
    EXPECT_TRUE(Store().GetObjectOrderedProductOptions(subject, kComposite).empty());
    // Another type is another entry.
    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, kComposite), (COrderedTemplates{{u"T1", 3}}));

    maker->Reopen();
    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, kPortrait), (COrderedTemplates{{u"T1", 2}}));
    EXPECT_EQ(Store().GetObjectOrderedProductOptions(subject, kComposite),
              (COrderedProductOptions{{u"S", {{u"V", 3}}}}));
}

TEST_F(OrderedProductsSqlTest, ASubjectAndAFamilyWithTheSameIdAreAskedApart)
{
    const COrderObject twin(COrderObject::Family, subject.key);
    maker->Database().Exec("INSERT INTO Families (FamilyID,JobID,Name) VALUES (" + IdOf(subject) + "," + Job() +
                           ",'Twin') ON DUPLICATE KEY UPDATE Name=Name");
    const std::string portrait = Product("P1", kPortrait, "T1");
    Ordered(subject, 1, false, {{portrait, 2}});
    Ordered(twin, 1, false, {{portrait, 5}});
    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, kPortrait), (COrderedTemplates{{u"T1", 2}}));
    EXPECT_EQ(Store().GetObjectOrderedTemplates(twin, kPortrait), (COrderedTemplates{{u"T1", 5}}));
}

} // namespace
