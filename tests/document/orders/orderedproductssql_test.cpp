// What was ordered for a subject, family or folder of an SQL job: the templates and the
// composite or group variants of its counted order items, and the per-job caches of both
// answers. Orders are made with the admin connection, as processing and downloading leave
// them.

#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/value.h"
#include "sqltest/testdatabase.h"
#include "support/printers.h"
#include "sqlordersjobtest.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPortrait = 1, kComposite = 2, kGroup = 3;

class OrderedProductsSqlTest : public SqlOrdersJobTest {
protected:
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

// The server function that picks the section of an item's options that products of a type
// read, on a database made from the program's schema.
struct SectionCase {
    const char* options; // null: NULL
    int type;
    const char* section; // null: NULL
};

void PrintTo(const SectionCase& c, std::ostream* out)
{
    *out << "type " << c.type << " of " << (c.options ? testsupport::Quoted(c.options) : "NULL");
}

// One database serves every case: the function reads no table.
class ExtractProductOption : public ::testing::TestWithParam<SectionCase> {
protected:
    static void SetUpTestSuite()
    {
        if (sqltest::FindPrivateServer())
            db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("options"));
    }
    static void TearDownTestSuite() { db.reset(); }
    static std::unique_ptr<sqltest::TestDatabase> db;
};

std::unique_ptr<sqltest::TestDatabase> ExtractProductOption::db;

TEST_P(ExtractProductOption, GivesTheSectionOfTheProductsType)
{
    QUILLMAR_REQUIRE_MYSQL();
    const std::unique_ptr<sql::PreparedStmt> select = db->Admin().Prepare("SELECT ExtractProductOption(?,?)", 2);
    const SectionCase& c = GetParam();
    const sql::Value options = c.options ? sql::Value(QString::fromUtf8(c.options)) : sql::Value();
    select->Bind(0, options);
    select->Bind(1, sql::Value(std::int32_t(c.type)));
    const sql::Value section = sql::Result::GetSingleValue(select->Execute().get());
    if (c.section)
        EXPECT_EQ(section.ToQString(), QString::fromUtf8(c.section));
    else
        EXPECT_TRUE(section.IsNull()) << section.ToQString().toStdString();
}

constexpr const char* kAllKinds =
    "<portrait>item-key=k1,pose=2</portrait><composite>subtype=Sp&comma;ring,version=V</composite>"
    "<group>version=G</group><image>pose=4</image>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractProductOption,
    ::testing::Values(SectionCase{kAllKinds, 1, "item-key=k1,pose=2"},
                      SectionCase{kAllKinds, 2, "subtype=Sp&comma;ring,version=V"},
                      SectionCase{kAllKinds, 3, "version=G"}, SectionCase{kAllKinds, 4, "pose=4"},
                      SectionCase{kAllKinds, 5, "pose=4"}, SectionCase{kAllKinds, 6, nullptr},
                      // Image and retouch products fall back on the portrait section.
                      SectionCase{"<portrait>pose=7</portrait>", 5, "pose=7"},
                      SectionCase{"<group>x=1</group>", 2, nullptr}, SectionCase{nullptr, 1, nullptr},
                      SectionCase{"<composite></composite>", 2, ""},
                      // Tags match with letter case; the first closing tag ends the section.
                      SectionCase{"<Composite>subtype=A</Composite>", 2, nullptr},
                      SectionCase{"</group><group>version=G", 3, nullptr},
                      SectionCase{"<group>a</group>b</group>", 3, "a"},
                      SectionCase{"<group>Gruppe=Ähre</group>", 3, "Gruppe=Ähre"}),
    testsupport::PrintedName());

} // namespace
