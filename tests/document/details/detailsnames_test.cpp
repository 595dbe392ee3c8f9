/*
 * Pins down the fixed name tables of the details module by writing the expected content out a
 * second time and comparing the two. A catalogue number leads to its texts and font, and on a
 * given page also to a tab-prefixed key and a header, while a second lookup goes from the key back
 * to the column. Expected lists are compared as ordered lists, so position counts as much as
 * content. The page tests run once per page, with a member pointer choosing which flag of the
 * expected table applies. Reserved names and report names are checked for exact spelling, order
 * and out-of-range input.
 */
#include "document/details/detailsnames.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One expected catalogue entry. The texts are plain Latin-1 literals and become QString at the
// comparison.
struct CatalogueRow {
    int number;
    const char* name;
    const char* tooltip;
    bool bold;
    bool italic;
};

// Rows stand in number order, because the test also compares their sequence with
// DetailsColumnNumbers(). The names ending in an asterisk (7, 8, 9 and 19) are the rows that are
// neither bold nor italic; 10 and 11 are the italic ones.
const CatalogueRow kCatalogue[] = {
    {1, "Folder", "Forlder name", true, false},
    {2, "Image", "Matched primary image name; matched indicator", true, false},
    {3, "Key", "The key", true, false},
    {4, "Unique field", "The unique field", true, false},
    {5, "First name field", "The first name field", true, false},
    {6, "Last name field", "The last name field", true, false},
    {7, "Middle name field*", "The middle name field (if defined)", false, false},
    {8, "E-mail field*", "The e-mail field (if defined)", false, false},
    {9, "Height field*", "The height field (if defined)", false, false},
    {10, "Common fields", "The remaining common (global) fields (if any)", false, true},
    {11, "Job-specific fields", "The remaining job-specific fields (if any)", false, true},
    {12, "Label", "The label", true, false},
    {13, "Family sort order", "The family subject sort order", true, false},
    {14, "Paper orders", "The paper orders", true, false},
    {15, "Paper paid", "The paper order paid", true, false},
    {16, "Paper comment", "The paper order comment", true, false},
    {17, "Downloaded pre-orders", "The IXD downloaded pre-orders", true, false},
    {18, "Downloaded Fulfill orders", "The IXD downloaded Fulfill orders", true, false},
    {19, "Sort field*", "The sort field (if defined)", false, false},
    {20, "Tags", "Tags (folders/family only)", true, false},
    {21, "Created at", "When the entity was created", true, false},
    {22, "Created by", "Who/where created the entity", true, false},
};

TEST(DetailsColumnCatalogue, HoldsTheTwentyTwoColumnsWithTheirTextsAndFonts)
{
    // Gathering the numbers catches what the row checks cannot: an extra number in
    // DetailsColumnNumbers() or a changed order would pass row by row and fail at the end.
    QList<int> numbers;
    for (const CatalogueRow& row : kCatalogue) {
        numbers << row.number;
        const DetailsColumnInfo info = GetDetailsColumnInfo(row.number);
        EXPECT_EQ(info.name, QString::fromLatin1(row.name)) << row.number;
        EXPECT_EQ(info.tooltip, QString::fromLatin1(row.tooltip)) << row.number;
        EXPECT_EQ(info.bold, row.bold) << row.number;
        EXPECT_EQ(info.italic, row.italic) << row.number;
    }
    EXPECT_EQ(DetailsColumnNumbers(), numbers);
}

TEST(DetailsColumnCatalogue, ANumberItLacksHasNoTextInTheNormalFont)
{
    // 0 and 23 lie directly beside the valid range 1 to 22, so an off-by-one bound shows up here.
    for (const int number : {0, -1, 23, 100}) {
        const DetailsColumnInfo info = GetDetailsColumnInfo(number);
        EXPECT_TRUE(info.name.isEmpty()) << number;
        EXPECT_TRUE(info.tooltip.isEmpty()) << number;
        EXPECT_FALSE(info.bold) << number;
        EXPECT_FALSE(info.italic) << number;
    }
}

TEST(DetailsPageKeys, EachPageHasItsOwnSet)
{
    const QStringList families = {"\tcomment", "\tcost-paid", "\tcreated-at", "\tcreated-by", "\tfolder",
                                  "\tfulfill", "\timage",     "\tkey",        "\tlabel",      "\tname",
                                  "\tonline",  "\torder",     "\ttags"};
    // The folders page differs from the families page by the label key alone, which leaves 13 - 1
    // = 12 keys.
    QStringList folders = families;
    folders.removeAll("\tlabel");
    // Against the families set this one drops the name and tags keys and gains the sort order, so
    // it also has 12 keys.
    const QStringList subjects = {"\tcomment", "\tcost-paid", "\tcreated-at", "\tcreated-by",
                                  "\tfolder",  "\tfulfill",   "\timage",      "\tkey",
                                  "\tlabel",   "\tonline",    "\torder",      "\tsort-order"};
    EXPECT_EQ(DetailsPageKeys(DetailsPage::Families), families);
    EXPECT_EQ(DetailsPageKeys(DetailsPage::Folders), folders);
    EXPECT_EQ(folders.size(), 12);
    EXPECT_EQ(DetailsPageKeys(DetailsPage::Subjects), subjects);
}

// The built-in column a number adds, and on which pages.
struct PageColumnRow {
    int number;
    const char* key;
    const char* header;
    // One flag per page; PageCase::shows points at the one that a test run reads.
    bool families, folders, subjects;
};

// The headers are texts of their own and need not match the catalogue names: 13 is "Family sort
// order" there and "Sort/family" here. Label and sort order are on for subjects alone, tags for
// the other two pages.
const PageColumnRow kPageColumns[] = {
    {1, "\tfolder", "Folder", true, true, true},
    {2, "\timage", "Image", true, true, true},
    {3, "\tkey", "Key", true, true, true},
    {12, "\tlabel", "Label", false, false, true},
    {13, "\tsort-order", "Sort/family", false, false, true},
    {14, "\torder", "Paper order", true, true, true},
    {15, "\tcost-paid", "Cost/Paid", true, true, true},
    {16, "\tcomment", "Comment", true, true, true},
    {17, "\tonline", "Pre-orders", true, true, true},
    {18, "\tfulfill", "Fulfill", true, true, true},
    {20, "\ttags", "Tags", true, true, false},
    {21, "\tcreated-at", "Created at", true, true, true},
    {22, "\tcreated-by", "Created by", true, true, true},
};

// Answers null for a number without a row. The caller must test for that unless it knows the
// number is in the table.
const PageColumnRow* RowOf(int number)
{
    for (const PageColumnRow& row : kPageColumns) {
        if (row.number == number)
            return &row;
    }
    return nullptr;
}

// A parameter of the page tests: the page, the label that ends the test's name, and the flag of
// PageColumnRow that belongs to the page.
struct PageCase {
    DetailsPage page;
    const char* label;
    bool PageColumnRow::*shows;
};

class DetailsPageColumnsTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(DetailsPageColumnsTest, NumbersGiveTheirKeyAndHeaderOnlyOnTheirPages)
{
    const PageCase& c = GetParam();
    // 4 to 11 and 19 become detail fields; 0 and 23 are no catalogue numbers.
    for (int number = 0; number <= 23; ++number) {
        // The expected result has two ways to be "no column": no row at all, as for 4, or a row
        // whose flag is off, as for 20 on the subjects page.
        const PageColumnRow* row = RowOf(number);
        const std::optional<DetailsPageColumn> column = DetailsPageColumnOf(c.page, number);
        // The null test has to come first, since the member pointer is applied through row.
        if (!row || !(row->*c.shows)) {
            EXPECT_FALSE(column) << number;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(column) << number;
        EXPECT_EQ(column->number, number);
        EXPECT_EQ(column->key, QString::fromLatin1(row->key));
        EXPECT_EQ(column->header, QString::fromLatin1(row->header));
    }
}

TEST_P(DetailsPageColumnsTest, EveryKeyOfThePageAndNoOtherIsFound)
{
    const PageCase& c = GetParam();
    for (const QString& key : DetailsPageKeys(c.page)) {
        const std::optional<DetailsPageColumn> column = DetailsPageColumnByKey(c.page, key);
        ASSERT_TRUE(column) << key.toStdString();
        EXPECT_EQ(column->key, key);
        EXPECT_FALSE(column->header.isEmpty()) << key.toStdString();
        // The name column carries number 0 and has no row in kPageColumns, so RowOf would answer
        // null for it.
        if (column->number != 0) {
            EXPECT_EQ(QString::fromLatin1(RowOf(column->number)->key), key);
        }
    }
    // Expectations come from the page's own key list, so one probe can succeed on one page and
    // fail on another: the label key is found for families and subjects but not for folders. The
    // capital K, the missing tab and the null string must fail everywhere.
    for (const QString& key : {QStringLiteral("\tsort-order"), QStringLiteral("\tname"), QStringLiteral("\ttags"),
                               QStringLiteral("\tlabel"), QStringLiteral("\tKey"), QStringLiteral("key"),
                               QString()}) {
        EXPECT_EQ(DetailsPageColumnByKey(c.page, key).has_value(), DetailsPageKeys(c.page).contains(key))
            << key.toStdString();
    }
}

// The lambda turns the label into the test name's suffix, so labels must be unique and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pages, DetailsPageColumnsTest,
                         ::testing::Values(PageCase{DetailsPage::Families, "families", &PageColumnRow::families},
                                           PageCase{DetailsPage::Folders, "folders", &PageColumnRow::folders},
                                           PageCase{DetailsPage::Subjects, "subjects", &PageColumnRow::subjects}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.label); });

TEST(DetailsPageColumns, FamiliesAndFoldersBeginWithTheNameColumn)
{
    const DetailsPageColumn name = DetailsNameColumn();
    EXPECT_EQ(name.number, 0);
    EXPECT_EQ(name.key, "\tname");
    EXPECT_EQ(name.header, "Name");
    for (const DetailsPage page : {DetailsPage::Families, DetailsPage::Folders}) {
        const std::optional<DetailsPageColumn> byKey = DetailsPageColumnByKey(page, "\tname");
        ASSERT_TRUE(byKey);
        EXPECT_EQ(byKey->header, "Name");
    }
    // Subjects have no name column, so the same key that works above finds nothing here.
    EXPECT_FALSE(DetailsPageColumnByKey(DetailsPage::Subjects, "\tname"));
}

TEST(DetailsPageColumns, TheFamiliesPageKnowsTheLabelKeyThatNoNumberAddsToIt)
{
    EXPECT_FALSE(DetailsPageColumnOf(DetailsPage::Families, DetailsColumnLabel));
    // Lookup by key follows the page's key list, which holds the label for families, although the
    // lookup by number just refused it.
    const std::optional<DetailsPageColumn> label = DetailsPageColumnByKey(DetailsPage::Families, "\tlabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->header, "Label");
}

TEST(ReservedNames, AreTheThirtyThreeTokensInOrder)
{
    const QStringList expected = {
        "{name}",           "{key}",           "{label}",           "{tag}",
        "{family}",         "{folder}",        "{height}",          "{relative-height}",
        "{sort}",           "{retouch}",       "{created-at}",      "{created-by}",
        "{order:code}",     "{order:set}",     "{order:decoded}",   "{order:cost}",
        "{order:paid}",     "{order:comment}", "{image:no}",        "{image:tag}",
        "{image:filename}", "{image:pathfilename}", "{image:pose}", "{image:corrections}",
        "{image:cropping}", "{image:mask}",    "{image:mask_on}",   "{image:background}",
        "{image:background_on}", "{image:chromakey}", "{image:chromaprotect}", "{prefix}",
        "{suffix}"};
    EXPECT_EQ(ReservedNames(), expected);
    EXPECT_EQ(expected.size(), 33);
    for (const QString& name : expected)
        EXPECT_TRUE(IsReservedName(name)) << name.toStdString();
}

TEST(ReservedNames, CompareWholeAndWithCapitals)
{
    // Near misses of real tokens: other capitals, a space on either side, missing braces, a bare
    // prefix, and a valid token with one character too many.
    for (const char* text : {"{Name}", "{NAME}", "{name} ", " {name}", "name", "{name", "{image:", "{image:No}",
                             "{order:code}x", ""})
        EXPECT_FALSE(IsReservedName(QString::fromLatin1(text))) << text;
}

TEST(Reports, AreTheTenNamesByIndex)
{
    const QStringList names = {"OrderStatistics", "Orders",          "OrdersPackage", "Comments",
                               "GroupCount",      "GroupNames",      "GroupNamesCheck", "CheckedDelivered",
                               "FolderOrders",    "Unphotographed"};
    EXPECT_EQ(ReportNames(), names);
    // Goes from index to name and back, so the two lookups cannot drift apart.
    for (int index = 0; index < names.size(); ++index) {
        EXPECT_EQ(ReportName(index), names[index]);
        EXPECT_EQ(ReportIndex(names[index]), index);
    }
    // Ties the enumerator to the last index of the list of ten; inserting a report in the middle
    // would shift it.
    EXPECT_EQ(int(ReportKind::Unphotographed), 9);
    EXPECT_EQ(ReportName(-1), QString());
    EXPECT_EQ(ReportName(10), QString());
    // The lookup by name minds capitals, and -1 stands for an unknown or empty name.
    EXPECT_EQ(ReportIndex("orders"), -1);
    EXPECT_EQ(ReportIndex(QString()), -1);
}

TEST(Reports, NameTheirThreeSettingValuesAfterTheReport)
{
    const int orders = int(ReportKind::Orders);
    EXPECT_EQ(ReportExtraValueName(orders), "OrdersExtra");
    EXPECT_EQ(ReportFolderFieldValueName(orders), "OrdersFolderField");
    EXPECT_EQ(ReportPageBreakValueName(orders), "OrdersPageBreak");
    const int check = int(ReportKind::GroupNamesCheck);
    EXPECT_EQ(ReportExtraValueName(check), "GroupNamesCheckExtra");
    EXPECT_EQ(ReportFolderFieldValueName(check), "GroupNamesCheckFolderField");
    EXPECT_EQ(ReportPageBreakValueName(check), "GroupNamesCheckPageBreak");
    // An index without a report must give an empty text and not the bare suffix, such as "Extra",
    // which would read as a real value name.
    for (const int index : {-1, 10}) {
        EXPECT_TRUE(ReportExtraValueName(index).isEmpty());
        EXPECT_TRUE(ReportFolderFieldValueName(index).isEmpty());
        EXPECT_TRUE(ReportPageBreakValueName(index).isEmpty());
    }
}

} // namespace
