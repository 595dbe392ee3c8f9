// The texts, sorts and value texts of subjects, families and folders and the family and
// folder info sources, on a job file and, for the order fields the job-file store does not
// hold yet, on a recording store.

#include "../core/documentwkz_testing.h"
#include "../core/storefixture.h"

#include "document/core/documentwkz.h"
#include "document/people/objectinfosource.h"
#include "document/people/objectssort.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "foundation/collation.h"
#include "foundation/localehelpers.h"
#include "platform/profile.h"
#include "platform/variant.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Checks the texts by which subjects, families and folders are shown and sorted, the orders that
// follow from them, the "name%value" texts that set a field, and the answers of the info sources.
// PeopleTexts opens a new job file for a test and pins the user locale, because collation decides
// the expected orders; SubjectTexts adds a fixed list of subject fields. Tests change the setup
// through SetFields and SetTags and then ask the document. The last test uses a recording store
// instead, whose answers are set by method name.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

CStringW W(const QString& text)
{
    return text.toStdU16String();
}

// Stands for the padding before the number in a sort key. The number is right-aligned in ten
// characters, so 12 needs 8 blanks and 7 needs 9.
QString Blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

// A value as the test reads it: its text, or "<none>" when it is empty.
QString Shown(const VARIANT& value)
{
    return value.vt == VT_EMPTY ? QStringLiteral("<none>") : VariantToQString(value);
}

// Keeps the order given, which matters because value texts such as "2%abc" address a field by its
// position.
CDetailsFields FieldList(std::initializer_list<CDetailsField> fields)
{
    CDetailsFields list;
    for (const CDetailsField& field : fields)
        list.Add(field);
    return list;
}

// Uses one template for both the identifying and the unique slot. Leaving out matchTable or sort
// stores an empty tag in that slot; it does not keep whatever a new tag set starts with.
CDetailsTagSet Tags(const char* identifying, const char* matchTable = "", const char* sort = "")
{
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(QString::fromUtf8(identifying));
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QString::fromUtf8(identifying));
    tags[CDetailsTagSet::SlotMatchTable] = CDetailsTag(QString::fromUtf8(matchTable));
    tags[CDetailsTagSet::SlotSort] = CDetailsTag(QString::fromUtf8(sort));
    return tags;
}

QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// The answer of a source for a field (no object), or "<false>" when it gives none.
QString Answer(CInfoSource& source, const char16_t* field, int mode = CInfoSource::ModeValue,
               const CStringW* object = nullptr)
{
    VARIANT value;
    if (!source.GetValue(object, field, 0, value, mode))
        return QStringLiteral("<false>");
    return Shown(value);
}

// A key is built as number/a/b/c, where the number is the one that a begins with. Without one, "?"
// stands in its place when a has text and "_" when a is empty. The original text follows in full,
// so "007x" sorts as 7 but keeps its zeros after the slash.
TEST(SortKeys, MakeSortKeyPutsTheLeadingNumberFirst)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        const char16_t* c;
        QString expected;
    };
    // The edge cases: a blank before the 5 means there is no leading number; 2147483647, the
    // largest 32-bit value, fills the ten characters exactly; 99999999999 is too big for 32 bits
    // and counts as 0.
    const Case cases[] = {
        {u"12B", u"", u"", Blanks(8) + QStringLiteral("12/12B//")},
        {u"", u"", u"", QStringLiteral("_///")},
        {u"Art", u"", u"", QStringLiteral("?/Art//")},
        {u" 5", u"", u"", QStringLiteral("?/ 5//")},
        {u"007x", u"Ann", u"K", Blanks(9) + QStringLiteral("7/007x/Ann/K")},
        {u"2147483647", u"", u"", QStringLiteral("2147483647/2147483647//")},
        {u"99999999999 A", u"", u"", Blanks(9) + QStringLiteral("0/99999999999 A//")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q(MakeSortKey(c.a, c.b, c.c)), c.expected) << Q(c.a).toStdString();
}

TEST(SortKeys, CollationIgnoresCaseAndPutsBlanksBeforeDigits)
{
    // The results below depend on the collation rules of the user's language, so the test fixes
    // one.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CollateNoCase(u"smith", u"SMITH"), 0);
    EXPECT_LT(CollateNoCase(u"apple", u"Banana"), 0);
    // The padding makes text order follow number order. The keys of "9 A" and "10 B" first differ
    // at the ninth character, a blank against a 1, and the blank comes first. A collation that
    // skipped blanks would put 10 before 9.
    EXPECT_LT(CollateNoCase(MakeSortKey(u"9 A", u"", u""), MakeSortKey(u"10 B", u"", u"")), 0);
    EXPECT_LT(CollateNoCase(MakeSortKey(u"10 B", u"", u""), MakeSortKey(u"Art", u"", u"")), 0);
}

// A key's name is first looked up among field names, ignoring case, and then among the pseudo
// names in braces. The key's first number picks the list: 1 for the object's own fields, 2 for
// those of its folder.
TEST(SortKeys, PreparingResolvesFieldsThenPseudoNames)
{
    const CDetailsFields own = FieldList({CDetailsField(u"last", QStringLiteral("Last")),
                                          CDetailsField(u"age", QStringLiteral("Age"), DetailTypeInteger)});
    const CDetailsFields folders = FieldList({CDetailsField(u"room", QStringLiteral("Room"))});
    CItemsSort sort;
    sort.Keys[0] = {1, 0, u"AGE", true};
    sort.Keys[1] = {1, 0, u"{label}", true};
    sort.Keys[2] = {2, 0, u"room", false};
    sort.Keys[3] = {1, 0, u"{LABEL}", true}; // pseudo names are taken exactly as written
    const CPreparedSortKeys keys = PrepareSortKeys(sort, own, folders);
    // "AGE" finds the field named Age, and the prepared key carries that field's id and type, so
    // comparing need not look up names again.
    EXPECT_EQ(keys[0].Field, CObjectID(u"age"));
    EXPECT_EQ(keys[0].Type, DetailTypeInteger);
    EXPECT_EQ(Q(keys[1].Pseudo), QStringLiteral("{label}"));
    EXPECT_TRUE(keys[1].Field.IsEmpty());
    EXPECT_EQ(keys[2].Field, CObjectID(u"room"));
    // A name that matches nothing leaves both Field and Pseudo empty.
    // SortByKeysThenBySortTextsAndNames shows that such a key has no effect on the order.
    EXPECT_TRUE(keys[3].Field.IsEmpty());
    EXPECT_TRUE(keys[3].Pseudo.empty());
}

// Types run from 0 to 6. The numbers just outside on either side give an empty name.
TEST(SortKeys, FieldTypeNames)
{
    EXPECT_EQ(GetFieldTypeName(0), QStringLiteral("Text"));
    EXPECT_EQ(GetFieldTypeName(5), QStringLiteral("Yes/No"));
    EXPECT_EQ(GetFieldTypeName(6), QStringLiteral("Graphic"));
    EXPECT_EQ(GetFieldTypeName(7), QString());
    EXPECT_EQ(GetFieldTypeName(-1), QString());
}

// The job-file store with the job's own detail values, which the job file does not keep
// yet and every info source reads.
class JobFileWithJobValues : public CTheDocumentWKZ {
public:
    using CTheDocumentWKZ::CTheDocumentWKZ;
    CDetailsValues GetJobDetailValues() override { return jobValues; }
    // Starts empty and is filled through PeopleTexts::SetJobValue. The sources reach it through
    // the override above, as they would reach a store that kept the values itself.
    CDetailsValues jobValues;
};

// A document with a new job file open.
class PeopleTexts : public wkztest::JobFileTest {
protected:
    // The factory is replaced before the document is made, so that the document's store is the
    // subclass to which SetJobValue casts.
    void SetUp() override
    {
        JobFileTest::SetUp();
        CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new JobFileWithJobValues(owner)); },
             &CTheDocumentWKZ::staticMetaObject,
             {}});
        document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = W(path(QStringLiteral("texts.wkz")));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on an
        // open job file.
        ASSERT_TRUE(document->NewFile(&file, 0, nullptr, false));
    }
    // Closes the document first, while what the base fixture set up is still in place.
    void TearDown() override
    {
        document.reset();
        JobFileTest::TearDown();
    }

    // The job file takes its field lists and tag sets as a whole setup.
    void SetFields(CDetailsFields CDetailsSetup::*list, const CDetailsFields& fields)
    {
        // Copies the current setup, replaces one list through the member pointer and stores the
        // whole again, so the other lists and the tags stay. The list named is replaced, not added
        // to: a second call for the same list drops its earlier fields.
        CDetailsSetup setup = Store(*document).GetDetailFieldSets();
        setup.*list = fields;
        Store(*document).SetDetailsSetup(setup);
    }
    void SetTags(CDetailsTagSet CDetailsSetup::*slot, const CDetailsTagSet& tags)
    {
        CDetailsSetup setup = Store(*document).GetDetailFieldSets();
        setup.*slot = tags;
        Store(*document).SetDetailsSetup(setup);
    }

    // The cast relies on the factory installed in SetUp; with another store behind the document it
    // would be undefined behaviour.
    void SetJobValue(const char16_t* field, const VARIANT& value)
    {
        static_cast<JobFileWithJobValues&>(Store(*document)).jobValues.SetValue(field, value);
    }

    CObjectID Folder(const char* name, const CObjectID& parent = CObjectID(), CDetailsValues values = {})
    {
        return document->AddFolder(parent, W(QString::fromUtf8(name)), values);
    }
    // Makes the family outside any set. The test that needs a set moves its family there
    // afterwards with MoveFamily.
    CObjectID Family(const char* name, const CObjectID& folder = CObjectID(), CDetailsValues values = {})
    {
        return document->AddFamily(CObjectID(), folder, W(QString::fromUtf8(name)), values);
    }
    CObjectID Item(const CObjectID& folder, CDetailsValues values = {}, const char* label = "")
    {
        return document->AddItemWithValues(folder, W(QString::fromUtf8(label)), values);
    }

    // Being a member, the locale is in force before SetUp runs and until after TearDown.
    ScopedUserLocale m_locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    std::unique_ptr<CTheDocument> document;
};

// Folders

TEST_F(PeopleTexts, FolderSortTextsOrderByLeadingNumberThenText)
{
    // Created out of order, so that the sorted result cannot come from the order of creation.
    const CObjectID b10 = Folder("10 B");
    const CObjectID a9 = Folder("9 A");
    const CObjectID art = Folder("Art");
    const CObjectID unnamed = Folder("");
    EXPECT_EQ(Q(document->GetFolderSortText(b10, false)), Blanks(8) + QStringLiteral("10/10 B//"));
    EXPECT_EQ(Q(document->GetFolderSortText(a9, false)), Blanks(9) + QStringLiteral("9/9 A//"));
    EXPECT_EQ(Q(document->GetFolderSortText(art, false)), QStringLiteral("?/Art//"));
    EXPECT_EQ(Q(document->GetFolderSortText(unnamed, false)), QStringLiteral("_///"));
    // Asked with the key, the first part holds the sort value alone. Art has none, which gives "_"
    // and an empty part, and its name and key fill the last two. Without the key the name steps in
    // as the first part, hence "?/Art//" above.
    document->SetFolderKey(art, u"K7");
    EXPECT_EQ(Q(document->GetFolderSortText(art, true)), QStringLiteral("_//Art/K7"));

    const QList<CObjectID> sorted = document->SortFolders(CObjectIDSet({art, unnamed, b10, a9}));
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(Texts(sorted.mid(0, 2)), Texts({a9, b10}));
    // "_" and "?" are both punctuation: which of the two comes first is the collation's.
    EXPECT_TRUE(sorted.mid(2).contains(art) && sorted.mid(2).contains(unnamed));
}

// ABC and abc are equal to the collation, so the folder key decides. With K1 against K2 the
// lower-case folder comes first; after its key becomes K3 the order turns round.
TEST_F(PeopleTexts, FoldersAlikeButForCaseGoByTheirKeys)
{
    const CObjectID upper = Folder("ABC");
    const CObjectID lower = Folder("abc");
    document->SetFolderKey(upper, u"K2");
    document->SetFolderKey(lower, u"K1");
    EXPECT_EQ(Texts(document->SortFolders(CObjectIDSet({upper, lower}))), Texts({lower, upper}));
    document->SetFolderKey(lower, u"K3");
    EXPECT_EQ(Texts(document->SortFolders(CObjectIDSet({upper, lower}))), Texts({upper, lower}));
    EXPECT_TRUE(document->SortFolders(CObjectIDSet()).isEmpty());
}

// Runs the same folder first with the default templates and then with its own tag set. The field
// marked as sort field gives the sort text until the tag set brings a sort template.
TEST_F(PeopleTexts, FolderTextsFollowTheTagSetAndSortField)
{
    SetFields(&CDetailsSetup::FolderFields, FieldList({CDetailsField(u"room", QStringLiteral("Room")),
                                               CDetailsField(u"order", QStringLiteral("Order"), DetailTypeText,
                                                             DetailSpecialSort)}));
    CDetailsValues values;
    values.SetValue(u"room", Text("R12"));
    values.SetValue(u"order", Text("3"));
    const CObjectID folder = Folder("Miller", CObjectID(), values);
    // One subject in the folder, so that @subjectscount has something to count.
    Item(folder);

    EXPECT_EQ(Q(document->GetFolderDisplayName(folder)), QStringLiteral("Miller"));
    EXPECT_EQ(Q(document->GetFolderListText(folder, CObjectID())), QStringLiteral("Miller"));
    EXPECT_EQ(Q(document->GetFolderSortText(folder, false)), Blanks(9) + QStringLiteral("3/3//"));

    // The sort template @Room now beats the Order field: the sort text changes from the number 3
    // to "?/R12//".
    SetTags(&CDetailsSetup::FolderTags, Tags("@Room - @name", "@folder (@subjectscount)", "@Room"));
    EXPECT_EQ(Q(document->GetFolderDisplayName(folder)), QStringLiteral("R12 - Miller"));
    EXPECT_EQ(Q(document->GetFolderListText(folder, CObjectID())), QStringLiteral("Miller (1)"));
    EXPECT_EQ(Q(document->GetFolderSortText(folder, false)), QStringLiteral("?/R12//"));
    // The full form joins the sort value, the display name and the key: R12, then "R12 - Miller",
    // then the folder key.
    EXPECT_EQ(Q(document->GetFolderSortText(folder, true)),
              QStringLiteral("?/R12/R12 - Miller/") + Q(document->GetFolderKey(folder)));

    // An id that is no folder gives wholly empty texts, not the "_///" of a folder without a name.
    const CObjectID ghost(u"ghost");
    EXPECT_TRUE(document->GetFolderDisplayName(ghost).empty());
    EXPECT_TRUE(document->GetFolderListText(ghost, CObjectID()).empty());
    EXPECT_TRUE(document->GetFolderSortText(ghost, true).empty());
}

// The part before the first "%" is a field name, compared without case, or a position counted from
// 1; the rest is the value.
TEST_F(PeopleTexts, FolderValueTextsSetAFieldByNameOrPosition)
{
    SetFields(&CDetailsSetup::FolderFields, FieldList({CDetailsField(u"room", QStringLiteral("Room")),
                                               CDetailsField(u"teacher", QStringLiteral("Teacher"))}));
    struct Case {
        const char16_t* text;
        const char16_t* field; // empty: nothing changes
        const char* value;
    };
    // With two fields, positions 0 and 3 hit nothing and change nothing. "room" without "%" acts
    // like "ROOM%" and stores an empty text. In "1%a%b" the first "%" alone splits, so the value
    // is "a%b".
    const Case cases[] = {
        {u"2%abc", u"teacher", "abc"}, {u"ROOM%", u"room", ""},   {u"room", u"room", ""},
        {u"0%x", u"", ""},             {u"3%x", u"", ""},         {u"%x", u"", ""},
        {u"Nobody%x", u"", ""},        {u"1%a%b", u"room", "a%b"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the count of values tells what this one text did.
        const CObjectID folder = Folder("F");
        document->SetFolderValueFromText(folder, c.text);
        const CDetailsValues values = document->GetFolderDetailValues(folder);
        if (CStringW(c.field).empty()) {
            EXPECT_EQ(values.GetCount(), 0) << Q(c.text).toStdString();
            EXPECT_TRUE(document->ParseFolderValueText(c.text).first.IsEmpty());
            EXPECT_EQ(document->ParseFolderValueText(c.text).second.vt, VT_EMPTY);
        } else {
            EXPECT_EQ(values.GetCount(), 1) << Q(c.text).toStdString();
            const VARIANT& value = values.GetValue(c.field);
            // A cleared field holds a string of length zero, which differs from the VT_EMPTY of a
            // field without a value.
            EXPECT_EQ(value.vt, VT_BSTR) << Q(c.text).toStdString();
            EXPECT_EQ(VariantToQString(value), QString::fromUtf8(c.value)) << Q(c.text).toStdString();
        }
    }
}

// Families

TEST_F(PeopleTexts, FamilySortTextsComeFromTheSortValueOrTheDisplayName)
{
    SetFields(&CDetailsSetup::FamilyFields, 
        FieldList({CDetailsField(u"sort", QStringLiteral("Order"), DetailTypeText, DetailSpecialSort)}));
    // The same text serves twice: as the sort value 12B, which is ordered by its number 12, and as
    // part of the display name "Smith, 12B", since the default family name text lists the fields
    // that have a value.
    CDetailsValues twelve;
    twelve.SetValue(u"sort", Text("12B"));
    const CObjectID numbered = Family("Smith", CObjectID(), twelve);
    const CObjectID named = Family("Smith");
    const CObjectID neither = Family("");
    // Sets a known key, so that the last part of the full sort text can be written out in the
    // expectation.
    document->SetFamilyKey(numbered, u"KEY1");

    EXPECT_EQ(Q(document->GetFamilySortText(numbered, false)), Blanks(8) + QStringLiteral("12/12B//"));
    EXPECT_EQ(Q(document->GetFamilySortText(numbered, true)),
              Blanks(8) + QStringLiteral("12/12B/Smith, 12B/KEY1"));
    EXPECT_EQ(Q(document->GetFamilySortText(named, false)), QStringLiteral("?/Smith//"))
        << "the display name leaves out the empty sort field";
    EXPECT_EQ(Q(document->GetFamilySortText(neither, false)), QStringLiteral("_///"));
    EXPECT_TRUE(document->GetFamilySortText(CObjectID(u"ghost"), true).empty());
}

TEST_F(PeopleTexts, FamilyDisplayAndListTextsExpandTheFamilyTemplates)
{
    SetFields(&CDetailsSetup::FamilyFields, FieldList({CDetailsField(u"phone", QStringLiteral("Phone"))}));
    CDetailsValues values;
    values.SetValue(u"phone", Text("555"));
    // The name ends in brackets to show the difference between two template names: @familyname
    // drops the bracketed part and gives "Smith", while @name keeps it.
    const CObjectID family = Family("Smith (2 children)", CObjectID(), values);
    EXPECT_EQ(Q(document->GetFamilyDisplayName(family)), QStringLiteral("Smith (2 children), 555"));
    EXPECT_EQ(Q(document->GetFamilyListText(family, CObjectID())), QStringLiteral("Smith (2 children), 555"));

    SetTags(&CDetailsSetup::FamilyTags, Tags("@familyname - @Phone", "@name / @imageno"));
    EXPECT_EQ(Q(document->GetFamilyDisplayName(family)), QStringLiteral("Smith - 555"));
    // No image id is passed, so @imageno expands to nothing. The blank before it belongs to the
    // template and stays at the end.
    EXPECT_EQ(Q(document->GetFamilyListText(family, CObjectID())), QStringLiteral("Smith (2 children) / "));
    EXPECT_TRUE(document->GetFamilyDisplayName(CObjectID(u"ghost")).empty());
}

// The name lists each last name once and in sorted order: Smith, Jones, Smith and a subject
// without a last name give "Jones, Smith".
TEST_F(PeopleTexts, FamilyFromItemsIsNamedAfterTheDistinctLastNames)
{
    SetFields(&CDetailsSetup::ItemFields, FieldList(
        {CDetailsField(u"last", QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName)}));
    QList<CObjectID> items;
    for (const char* last : {"Smith", "Jones", "Smith", ""}) {
        CDetailsValues values;
        // The fourth subject gets no value at all, so it adds neither a name nor a stray comma.
        if (*last)
            values.SetValue(u"last", Text(last));
        items << Item(CObjectID(), values);
    }
    const CObjectID folder = Folder("Class");
    const CObjectID family = document->AddFamilyFromItems(CObjectID(), folder, items, CDetailsValues());
    EXPECT_EQ(Q(document->GetFamilyName(family)), QStringLiteral("Jones, Smith"));
    // The members stay in the order given, although the names made from them are sorted.
    EXPECT_EQ(Texts(document->GetFamilyItems(family)), Texts(items));
    EXPECT_EQ(document->GetFamilyFolder(family), folder);

    QList<CObjectID> many;
    // Forty names of 10 characters with 39 separators of 2 would make 478 characters, well past
    // the 255 at which the name is cut. The two-digit numbers keep the names distinct and of equal
    // length.
    for (int i = 0; i < 40; ++i) {
        CDetailsValues values;
        values.SetValue(u"last", VariantFromQString(QStringLiteral("Lastname%1").arg(i, 2, 10, QLatin1Char('0'))));
        many << Item(CObjectID(), values);
    }
    const CObjectID big = document->AddFamilyFromItems(CObjectID(), CObjectID(), many, CDetailsValues());
    EXPECT_EQ(document->GetFamilyName(big).size(), 255u);
    EXPECT_TRUE(Q(document->GetFamilyName(big)).startsWith(QStringLiteral("Lastname00, Lastname01, ")));
}

// Follows the same rules as the folder value texts, but with three texts applied to one family, so
// it also shows that setting one field leaves the other alone.
TEST_F(PeopleTexts, FamilyValueTextsSetAFieldByNameOrPosition)
{
    SetFields(&CDetailsSetup::FamilyFields, FieldList({CDetailsField(u"phone", QStringLiteral("Phone")),
                                               CDetailsField(u"email", QStringLiteral("Email"))}));
    const CObjectID family = Family("Smith");
    EXPECT_EQ(document->ParseFamilyValueText(u"phone%555").first, CObjectID(u"phone"));
    EXPECT_EQ(document->ParseFamilyValueText(u"2%a@b").first, CObjectID(u"email"));
    EXPECT_TRUE(document->ParseFamilyValueText(u"3%x").first.IsEmpty());
    EXPECT_TRUE(document->ParseFamilyValueText(u"%x").first.IsEmpty());
    EXPECT_TRUE(document->ParseFamilyValueText(u"height%120").first.IsEmpty()) << "families have no height";

    document->SetFamilyValueFromText(family, u"PHONE%555");
    document->SetFamilyValueFromText(family, u"Email");
    // There is no ninth field, so this text is dropped without a trace, and the count below stays
    // at 2.
    document->SetFamilyValueFromText(family, u"9%lost");
    const CDetailsValues values = document->GetFamilyDetailValues(family);
    EXPECT_EQ(values.GetCount(), 2);
    EXPECT_EQ(Shown(values.GetValue(u"phone")), QStringLiteral("555"));
    EXPECT_EQ(values.GetValue(u"email").vt, VT_BSTR);
    EXPECT_EQ(Shown(values.GetValue(u"email")), QString());
}

// Checks the order in layers: the caller's sort keys first, then the names, and last the family
// keys.
TEST_F(PeopleTexts, FamilyComparisonSkipsSubjectKeysAndBreaksTiesByNameThenKey)
{
    SetFields(&CDetailsSetup::FamilyFields, FieldList({CDetailsField(u"town", QStringLiteral("Town"))}));
    CDetailsValues york;
    york.SetValue(u"town", Text("York"));
    CDetailsValues bath;
    bath.SetValue(u"town", Text("Bath"));
    const CObjectID smithYork = Family("Smith", CObjectID(), york);
    const CObjectID jonesYork = Family("Jones", CObjectID(), york);
    const CObjectID brownBath = Family("Brown", CObjectID(), bath);
    const CObjectIDSet all({smithYork, jonesYork, brownBath});

    CFamiliesSort byTown;
    byTown.Keys[0] = {1, 0, u"Town", true};
    EXPECT_EQ(Texts(document->SortFamilies(all, byTown, nullptr)), Texts({brownBath, jonesYork, smithYork}));
    // Descending turns the key and not the tie-break. York now comes before Bath, but the two York
    // families still go Jones, Smith.
    byTown.Keys[0].Ascending = false;
    EXPECT_EQ(Texts(document->SortFamilies(all, byTown, nullptr)), Texts({jonesYork, smithYork, brownBath}));

    CFamiliesSort byHeight;
    // {height} belongs to subjects, so for families this key decides nothing.
    byHeight.Keys[0] = {1, 0, u"{height}", false};
    const CPreparedSortKeys keys = PrepareSortKeys(byHeight, document->GetFamilyDetailFields(),
                                                   document->GetFolderDetailFields());
    // The flag before the keys stops the comparison after the sort keys, which leaves the two
    // families equal. Without it the names go on to decide, and Smith comes after Jones even
    // though the key is descending.
    EXPECT_EQ(document->CompareFamilies(smithYork, jonesYork, byHeight, nullptr, true, keys), 0);
    EXPECT_GT(document->CompareFamilies(smithYork, jonesYork, byHeight, nullptr, false, keys), 0);

    // Equal names: the sort text with key decides.
    const CObjectID second = Family("Smith");
    document->SetFamilyKey(smithYork, u"B");
    document->SetFamilyKey(second, u"A");
    // Clears the town, which would otherwise be part of the display name ("Smith, York"). With
    // both families reading plain "Smith", their keys A and B settle the order.
    document->SetFamilyDetailValues(smithYork, CDetailsValues());
    EXPECT_EQ(Texts(document->SortFamilies(CObjectIDSet({smithYork, second}), CFamiliesSort(), nullptr)),
              Texts({second, smithYork}));

    // Ids that are no families come first, in id order.
    const CObjectID ghostA(u"ghost-a");
    const CObjectID ghostB(u"ghost-b");
    EXPECT_EQ(Texts(document->SortFamilies(CObjectIDSet({ghostB, brownBath, ghostA}), CFamiliesSort(), nullptr)),
              Texts({ghostA, ghostB, brownBath}));
}

// A comparer of the caller's keys: orders by the id text, and keeps what it was asked.
class IdComparer : public CObjectsComparer {
public:
    int Compare(const CObjectID& a, const CObjectID& b, LONG number, const CStringW& name) override
    {
        // Notes the number and the name handed over in each call, so the test can check how the
        // document translates a caller's key.
        asked << QStringLiteral("%1:%2").arg(number).arg(Q(name));
        return a.toQString().compare(b.toQString());
    }
    QStringList asked;
};

TEST_F(PeopleTexts, CallerKeysGoToTheCallersComparer)
{
    // Both families have the same name, so their names cannot settle the order.
    const CObjectID b = Family("Same");
    const CObjectID a = Family("Same");
    CFamiliesSort sort;
    // 259 marks a key of the caller's. The comparer is given 3, which is 259 less 256, together
    // with the name. The first key is left as it is by default and does not get in the way.
    sort.Keys[1] = {259, 0, u"mine", false};
    IdComparer comparer;
    const QList<CObjectID> sorted = document->SortFamilies(CObjectIDSet({a, b}), sort, &comparer);
    // The comparer orders ids upwards and the document reverses its answer for a descending key,
    // so the greater id comes first.
    EXPECT_EQ(sorted.first().toQString().compare(sorted.last().toQString()) > 0, true) << "descending";
    ASSERT_FALSE(comparer.asked.isEmpty());
    EXPECT_EQ(comparer.asked.first(), QStringLiteral("3:mine"));
}

// Subjects

class SubjectTexts : public PeopleTexts {
protected:
    void SetUp() override
    {
        PeopleTexts::SetUp();
        // The order of this list counts: "7%Blue" means Colour, the seventh field, and 8 is one
        // too many. Ids and names differ on purpose, as with id and Pupil, so a lookup by the
        // wrong one shows up.
        SetFields(&CDetailsSetup::ItemFields, FieldList({
            CDetailsField(u"last", QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName),
            CDetailsField(u"first", QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName),
            CDetailsField(u"id", QStringLiteral("Pupil"), DetailTypeText, DetailSpecialUnique),
            CDetailsField(u"sort", QStringLiteral("Order"), DetailTypeText, DetailSpecialSort),
            CDetailsField(u"tall", QStringLiteral("Tall"), DetailTypeText, DetailSpecialHeight),
            CDetailsField(u"age", QStringLiteral("Age"), DetailTypeInteger),
            CDetailsField(u"colour", QStringLiteral("Colour")),
        }));
    }

    // An empty argument leaves the field without a value and does not store an empty text, so
    // Subject("", "") has no values at all.
    CObjectID Subject(const char* last, const char* first, const CObjectID& folder = CObjectID())
    {
        CDetailsValues values;
        if (*last)
            values.SetValue(u"last", Text(last));
        if (*first)
            values.SetValue(u"first", Text(first));
        return Item(folder, values);
    }
    void Set(const CObjectID& item, const char16_t* field, const VARIANT& value)
    {
        document->SetItemDetailValue(item, field, value);
    }
};

TEST_F(SubjectTexts, DisplayListAndSortTexts)
{
    const CObjectID item = Subject("Smith", "Ann");
    Set(item, u"id", Text("P7"));
    EXPECT_EQ(Q(document->GetItemDisplayName(item)), QStringLiteral("Smith, Ann, P7"))
        << "an empty name text, then every field that has a value";
    EXPECT_EQ(Q(document->GetItemUniqueId(item)), QStringLiteral("P7"));
    EXPECT_TRUE(document->HasItemIdField());
    // SortTextValue takes the sort field alone. It has no value yet, and the display name does not
    // step in.
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextValue)), QStringLiteral("_///"));

    SetTags(&CDetailsSetup::ItemTags, Tags("@First @Last", "@Last (@imageno)"));
    EXPECT_EQ(Q(document->GetItemDisplayName(item)), QStringLiteral("Ann Smith"));
    // Without an image the number is missing, but the brackets of the template stay.
    EXPECT_EQ(Q(document->GetItemListText(item, CStringW())), QStringLiteral("Smith ()"));
    // The two modes part while the sort field is empty: ValueOrName falls back to the display
    // name, Value does not. Once the field holds 12B, both give the same text.
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextValueOrName)), QStringLiteral("?/Ann Smith//"));
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextValue)), QStringLiteral("_///"));

    Set(item, u"sort", Text("12B"));
    document->SetItemKey(item, u"KEY");
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextValue)), Blanks(8) + QStringLiteral("12/12B//"));
    // The full mode adds the display name and the key after the sort value, for an order that can
    // still separate subjects whose sort values are alike.
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextFull)),
              Blanks(8) + QStringLiteral("12/12B/Ann Smith/KEY"));
    EXPECT_EQ(Q(document->GetItemSortText(item, CTheDocument::SortTextValueOrName)),
              Blanks(8) + QStringLiteral("12/12B//"));

    const CObjectID ghost(u"ghost");
    EXPECT_TRUE(document->GetItemDisplayName(ghost).empty());
    EXPECT_TRUE(document->GetItemListText(ghost, CStringW()).empty());
    EXPECT_TRUE(document->GetItemSortText(ghost, CTheDocument::SortTextFull).empty());
}

// A code is the initial of the first name and that of the last name in capitals. john smith and
// Jane Snow share JS and are numbered; Mary Brown has MB to herself and gets no number.
TEST_F(SubjectTexts, InitialsNumberTheCodesSeveralSubjectsShare)
{
    const CObjectID snow = Subject("Snow", "Jane");
    const CObjectID smith = Subject("smith", "john");
    const CObjectID brown = Subject("Brown", "Mary");
    const CObjectID lee = Subject("Lee", "");
    const CObjectID nobody = Subject("", "");
    const auto codes = document->GetItemInitialsCodes(CObjectIDSet({snow, smith, brown, lee, nobody}));
    // Checked fatally, because the lines below dereference it.
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->size(), 4u);
    EXPECT_EQ(Q(codes->at(smith)), QStringLiteral("JS1"));
    EXPECT_EQ(Q(codes->at(snow)), QStringLiteral("JS2"));
    EXPECT_EQ(Q(codes->at(brown)), QStringLiteral("MB"));
    // A missing first name leaves a dash in its place. A subject with neither name gets no entry,
    // so five subjects give four codes.
    EXPECT_EQ(Q(codes->at(lee)), QStringLiteral("-L"));
    EXPECT_EQ(codes->count(nobody), 0u);
}

TEST_F(SubjectTexts, ValueTextsSetAFieldThePositionOrTheHeight)
{
    struct Case {
        const char16_t* text;
        const char16_t* field; // empty: nothing changes
        const char* value;
    };
    // Adds two cases to the rules for folders. "HEIGHT%120" goes to the field marked as height,
    // although that field is named Tall. In "pupil%%x" the first "%" splits, and the second one is
    // part of the value.
    const Case cases[] = {
        {u"7%Blue", u"colour", "Blue"},
        {u"HEIGHT%120", u"tall", "120"}, // no field is called height: the height field takes it
        {u"Last", u"last", ""},
        {u"pupil%%x", u"id", "%x"},
        {u"8%x", u"", ""},
        {u"%x", u"", ""},
        {u"nothing%x", u"", ""},
    };
    for (const Case& c : cases) {
        const CObjectID item = Subject("", "");
        document->SetItemValueFromText(item, c.text);
        const CDetailsValues values = document->GetItemDetailValues(item);
        if (CStringW(c.field).empty()) {
            EXPECT_EQ(values.GetCount(), 0) << Q(c.text).toStdString();
        } else {
            EXPECT_EQ(values.GetCount(), 1) << Q(c.text).toStdString();
            EXPECT_EQ(values.GetValue(c.field).vt, VT_BSTR) << Q(c.text).toStdString();
            EXPECT_EQ(Shown(values.GetValue(c.field)), QString::fromUtf8(c.value)) << Q(c.text).toStdString();
        }
    }
    // Parsing gives the pseudo name {height} and not the id of a field; the height field is found
    // when the value is set, as the second case above shows.
    EXPECT_EQ(Q(document->ParseItemValueText(u"height%1").first.text()), QStringLiteral("{height}"));

    // A field called height is a field like any other.
    CDetailsFields fields = document->GetItemDetailFields();
    // Adds a field that is really named Height. A field name is tried before the pseudo name, so
    // the same text now leads to this field.
    fields.Add(CDetailsField(u"h", QStringLiteral("Height")));
    SetFields(&CDetailsSetup::ItemFields, fields);
    EXPECT_EQ(document->ParseItemValueText(u"height%1").first, CObjectID(u"h"));
}

// Names with letters beyond English sort where a reader of the user's language looks for
// them, without regard to case, also when the system names no language ("C").
TEST_F(SubjectTexts, NamesSortByTheUsersCollationNotByCharacterCode)
{
    const char* const lastNames[] = {"Zieli\u0144ski", "\u00c7elik", "\u00d8deg\u00e5rd", "brown",
                                     "Davis", "Olsen", "\u00c1LVAREZ"};
    // Sorting gives back ids, so this map leads from an id to the name the expectations are
    // written in.
    std::map<QString, QString> nameOf;
    CObjectIDSet all;
    for (const char* last : lastNames) {
        const CObjectID id = Subject(last, "Ann");
        all.Insert(id);
        nameOf[id.toQString()] = QString::fromUtf8(last);
    }
    const QStringList neutral = {"\u00c1LVAREZ", "brown", "\u00c7elik", "Davis", "\u00d8deg\u00e5rd", "Olsen",
                                 "Zieli\u0144ski"};
    const struct {
        const char* name;
        QLocale locale;
        QStringList expected;
    } cases[] = {
        {"C", QLocale::c(), neutral},
        {"English", QLocale(QLocale::English, QLocale::UnitedKingdom), neutral},
        {"German", QLocale(QLocale::German, QLocale::Germany), neutral},
        // Swedish has \u00d8 as a letter of its own after Z.
        {"Swedish", QLocale(QLocale::Swedish, QLocale::Sweden),
         {"\u00c1LVAREZ", "brown", "\u00c7elik", "Davis", "Olsen", "Zieli\u0144ski", "\u00d8deg\u00e5rd"}},
    };
    for (const auto& c : cases) {
        // Names the locale in a failure message, since the checks below are the same for the four
        // rounds.
        SCOPED_TRACE(c.name);
        // Lives for one round. The sort has to follow the locale in force when it is called, as
        // the same document is sorted under each locale.
        const ScopedUserLocale locale(c.locale);
        QStringList sorted;
        for (const CObjectID& id : document->SortItems(all, CItemsSort(), nullptr))
            sorted << nameOf[id.toQString()];
        EXPECT_EQ(sorted, c.expected);
        // Holds under the four locales alike: case makes no difference even for a letter outside
        // English.
        EXPECT_EQ(CollateNoCase(u"\u00e7ELIK", u"\u00c7elik"), 0);
        EXPECT_LT(CollateNoCase(u"\u00c7elik", u"Zieli\u0144ski"), 0);
    }
}

// The ages 7, 9 and 8 are chosen so that the order by age (Young, Baker, Adams) differs from the
// order by name (Adams, Baker, Young). A key that was ignored would show.
TEST_F(SubjectTexts, SortByKeysThenBySortTextsAndNames)
{
    const CObjectID young = Subject("Young", "Zoe");
    const CObjectID adams = Subject("Adams", "Bob");
    const CObjectID baker = Subject("Baker", "Cy");
    Set(young, u"age", VariantFromI4(7));
    Set(adams, u"age", VariantFromI4(9));
    Set(baker, u"age", VariantFromI4(8));
    const CObjectIDSet all({young, adams, baker});

    CItemsSort byAge;
    byAge.Keys[0] = {1, 0, u"age", true};
    EXPECT_EQ(Texts(document->SortItems(all, byAge, nullptr)), Texts({young, baker, adams}));
    byAge.Keys[0].Ascending = false;
    EXPECT_EQ(Texts(document->SortItems(all, byAge, nullptr)), Texts({adams, baker, young}));

    CItemsSort byNothingKnown;
    byNothingKnown.Keys[0] = {1, 0, u"no such field", true};
    EXPECT_EQ(Texts(document->SortItems(all, byNothingKnown, nullptr)), Texts({adams, baker, young}))
        << "an unknown name orders by the sort names";

    // {height} finds its values through the field marked as height, though that field is named
    // Tall.
    Set(young, u"tall", Text("150"));
    Set(adams, u"tall", Text("160"));
    Set(baker, u"tall", Text("140"));
    CItemsSort byHeight;
    byHeight.Keys[0] = {1, 0, u"{height}", true};
    EXPECT_EQ(Texts(document->SortItems(all, byHeight, nullptr)), Texts({baker, young, adams}));

    // Equal under the keys: the sort values decide before the names.
    Set(young, u"sort", Text("1"));
    Set(adams, u"sort", Text("2"));
    Set(baker, u"sort", Text("3"));
    CItemsSort byColour;
    // None of the three has a colour, so the key finds them equal and the sort values 1, 2 and 3
    // decide. These run against the names, which would have put Adams first.
    byColour.Keys[0] = {1, 0, u"Colour", true};
    EXPECT_EQ(Texts(document->SortItems(all, byColour, nullptr)), Texts({young, adams, baker}));

    EXPECT_TRUE(document->SortItems(CObjectIDSet(), byAge, nullptr).isEmpty());
    EXPECT_EQ(Texts(document->SortItems(CObjectIDSet({baker}), byAge, nullptr)), Texts({baker}));
}

// The rooms run against the folder names, R1 in Zebra and R2 in Apple, so sorting by folder and
// sorting by room must give opposite results.
TEST_F(SubjectTexts, OwnFolderKeysPutSubjectsWithoutFolderLast)
{
    SetFields(&CDetailsSetup::FolderFields, FieldList({CDetailsField(u"room", QStringLiteral("Room"))}));
    CDetailsValues r2;
    r2.SetValue(u"room", Text("R2"));
    CDetailsValues r1;
    r1.SetValue(u"room", Text("R1"));
    const CObjectID zebra = Folder("Zebra", CObjectID(), r1);
    const CObjectID apple = Folder("Apple", CObjectID(), r2);
    const CObjectID inZebra = Subject("A", "A", zebra);
    const CObjectID inApple = Subject("B", "B", apple);
    const CObjectID homeless = Subject("C", "C");
    const CObjectIDSet all({homeless, inZebra, inApple});

    CItemsSort byFolder;
    // The number 2 with no field name orders by the folder itself, here Apple before Zebra.
    byFolder.Keys[0] = {2, 0, u"", true};
    EXPECT_EQ(Texts(document->SortItems(all, byFolder, nullptr)), Texts({inApple, inZebra, homeless}));
    byFolder.Keys[0].Name = u"room";
    EXPECT_EQ(Texts(document->SortItems(all, byFolder, nullptr)), Texts({inZebra, inApple, homeless}));
    // Descending turns this key as a whole: the subject without a folder, last in both ascending
    // orders, now comes first.
    byFolder.Keys[0].Ascending = false;
    EXPECT_EQ(Texts(document->SortItems(all, byFolder, nullptr)), Texts({homeless, inApple, inZebra}));
}

// Info sources

TEST_F(PeopleTexts, FamilySourceAnswersNamesSetAndValuesUpTheChain)
{
    // Lays values out at several levels: the school in the job, the room in the grandparent
    // folder, and a field named Set beside it. The family and its home folder have none, so an
    // answer must have climbed the chain.
    SetFields(&CDetailsSetup::FileFields, FieldList({CDetailsField(u"school", QStringLiteral("School"))}));
    SetJobValue(u"school", Text("Hill School"));
    SetFields(&CDetailsSetup::FolderFields, FieldList({CDetailsField(u"room", QStringLiteral("Room")),
                                               CDetailsField(u"fset", QStringLiteral("Set"))}));
    // The family has a Room field too, but without a value. That must not end the search, which
    // goes on up to the folders.
    SetFields(&CDetailsSetup::FamilyFields, FieldList({CDetailsField(u"room", QStringLiteral("Room"))}));
    CDetailsValues top;
    top.SetValue(u"room", Text("R1"));
    top.SetValue(u"fset", Text("from folder"));
    const CObjectID grand = Folder("Grand", CObjectID(), top);
    const CObjectID home = Folder("Home", grand);
    const CObjectID family = document->AddFamily(CObjectID(), home, u"Smith (2 children)", CDetailsValues());

    CFamilyInfoSource source(document.get(), family);
    EXPECT_EQ(Answer(source, u"familyname"), QStringLiteral("Smith"));
    EXPECT_EQ(Answer(source, u"NAME"), QStringLiteral("Smith (2 children)"));
    EXPECT_EQ(Answer(source, u"folder"), QStringLiteral("Home"));
    EXPECT_EQ(Answer(source, u"set"), QStringLiteral("from folder")) << "no set: the detail field answers";
    EXPECT_EQ(Answer(source, u"room"), QStringLiteral("R1")) << "the grandparent's value";
    EXPECT_EQ(Answer(source, u"school"), QStringLiteral("Hill School"));
    EXPECT_EQ(Answer(source, u"key"), Q(document->GetFamilyKey(family))) << "answered even when empty";
    const CStringW subject = u"subject";
    // The family source does not answer for an object called subject, even though it knows the
    // field.
    EXPECT_EQ(Answer(source, u"room", CInfoSource::ModeValue, &subject), QStringLiteral("<false>"));

    const CObjectID set = document->AddFamilySet(u"Autumn");
    document->MoveFamily(family, set);
    // A new source is made after the move, so the check does not rest on what the first one may
    // have kept. The set's own name now comes before the field named Set.
    CFamilyInfoSource fresh(document.get(), family);
    EXPECT_EQ(Answer(fresh, u"set"), QStringLiteral("Autumn"));

    // A detail field called name wins over the family's name.
    SetFields(&CDetailsSetup::FamilyFields, FieldList({CDetailsField(u"nm", QStringLiteral("Name"))}));
    // The field is named Name, so it takes over "name". The answer for "familyname" still comes
    // from the family itself.
    document->SetFamilyDetailValue(family, u"nm", Text("The Smiths"));
    CFamilyInfoSource named(document.get(), family);
    EXPECT_EQ(Answer(named, u"name"), QStringLiteral("The Smiths"));
    EXPECT_EQ(Answer(named, u"familyname"), QStringLiteral("Smith"));
}

// Three subjects have the folder as their home and two are added from another folder, which makes
// 5 in total and 3 at home.
TEST_F(PeopleTexts, FolderSourceCountsSubjectsAndFamiliesOnce)
{
    const CObjectID other = Folder("Other");
    const CObjectID folder = Folder("Class");
    for (int i = 0; i < 3; ++i)
        Item(folder);
    for (int i = 0; i < 2; ++i)
        document->AddItemToFolder(Item(other), folder);
    // A and B are at home here and C is added from Other, so the folder has 3 families, 2 of them
    // at home. A's second link must not count again, and D has no link to this folder.
    const CObjectID homeA = Family("A", folder);
    Family("B", folder);
    const CObjectID further = Family("C", other);
    document->AddFamilyToFolder(further, folder);
    document->AddFamilyToFolder(homeA, folder); // home and further: still one family
    Family("D", other);

    CFolderInfoSource source(document.get(), folder);
    EXPECT_EQ(Answer(source, u"subjectscount"), QStringLiteral("5"));
    EXPECT_EQ(Answer(source, u"homesubjectscount"), QStringLiteral("3"));
    EXPECT_EQ(Answer(source, u"familiescount"), QStringLiteral("3"));
    EXPECT_EQ(Answer(source, u"homefamiliescount"), QStringLiteral("2"));
}

TEST_F(PeopleTexts, FolderSourceAnswersCountsNamesAndValuesUpTheChain)
{
    SetFields(&CDetailsSetup::FileFields, FieldList({CDetailsField(u"school", QStringLiteral("School"))}));
    SetJobValue(u"school", Text("Hill School"));
    SetFields(&CDetailsSetup::FolderFields, FieldList({CDetailsField(u"room", QStringLiteral("Room")),
                                               CDetailsField(u"count", QStringLiteral("subjectscount"))}));
    CDetailsValues top;
    top.SetValue(u"room", Text("R1"));
    CDetailsValues own;
    // A field named like a built-in count, with a value of 99. The counts below must still be 0:
    // unlike a family's name, a count is not replaced by a field.
    own.SetValue(u"count", Text("99"));
    const CObjectID grand = Folder("Grand", CObjectID(), top);
    const CObjectID parent = Folder("Parent", grand);
    const CObjectID folder = Folder("Empty", parent, own);
    document->SetFolderKey(folder, u"FK");

    CFolderInfoSource source(document.get(), folder);
    for (const char16_t* count : {u"subjectscount", u"homesubjectscount", u"familiescount", u"homefamiliescount"})
        EXPECT_EQ(Answer(source, count), QStringLiteral("0")) << Q(count).toStdString();
    // The value sits two levels up: neither Empty nor Parent has a room, so the search reaches
    // Grand.
    EXPECT_EQ(Answer(source, u"room"), QStringLiteral("R1"));
    EXPECT_EQ(Answer(source, u"school"), QStringLiteral("Hill School"));
    EXPECT_EQ(Answer(source, u"nowhere"), QStringLiteral("<false>"));
    EXPECT_EQ(Answer(source, u"folder", CInfoSource::ModeObject), QStringLiteral("Empty"));
    EXPECT_EQ(Answer(source, u"FolderKey"), QStringLiteral("FK"));
    const CStringW folderObject = u"folder";
    // The folder source answers for its own fields when no object is named, and refuses the object
    // name "folder".
    EXPECT_EQ(Answer(source, u"room", CInfoSource::ModeValue, &folderObject), QStringLiteral("<false>"));
}

// Naming the folder as the object makes the subject source pass the question on. The folder holds
// two subjects, so the count is 2.
TEST_F(PeopleTexts, SubjectSourceAsksTheFolderSourceForFieldsItsFolderLacks)
{
    const CObjectID folder = Folder("Class");
    const CObjectID item = Item(folder);
    Item(folder);
    CItemInfoSource source(document.get(), item);
    const CStringW folderObject = u"folder";
    EXPECT_EQ(Answer(source, u"subjectscount", CInfoSource::ModeValue, &folderObject), QStringLiteral("2"));
    EXPECT_EQ(Answer(source, u"folder"), QStringLiteral("Class"));
}

// The family and folder sources on a recording store, which answers the order operations.
using SourcesOnARecordingStore = DocumentTest;

TEST_F(SourcesOnARecordingStore, OrderFieldsOfTheFamilySource)
{
    // Uses the SQL store type, which the fixture backs with a recording store. Answers are set by
    // method name and take effect for the calls made after that.
    CTheDocument document(CTheDocument::StoreSql);
    RecordingStore& store = StoreOf(document);
    store.SetAnswer("FamilyExists", true);
    store.SetAnswer("GetImageCount", 150);
    store.SetAnswer("GetImageNumber", 7);
    store.SetAnswer("GetFamilyName", CStringW(u"Smith"));
    CFamilyInfoSource source(&document, u"fam", u"img");
    // The number is padded with zeros to the width of the image count: 150 has three digits, so
    // image 7 becomes 007. Plain imageno leaves it as 7.
    EXPECT_EQ(Answer(source, u"imageno0"), QStringLiteral("007"));
    EXPECT_EQ(Answer(source, u"imageno"), QStringLiteral("7"));
    EXPECT_EQ(Answer(source, u"retouch"), QStringLiteral("0"));
    // The same source gives the new answer, so this state is asked for anew and not kept from the
    // first call.
    store.SetAnswer("IsObjectRetouchPending", true);
    EXPECT_EQ(Answer(source, u"retouch"), QStringLiteral("1"));
    EXPECT_EQ(Answer(source, u"orderpaid"), QStringLiteral("<false>")) << "no pre-order: looked up as a field";
    // Without a pre-order the paid state is not answered at all, so both answers have to be set
    // before orderpaid gives 1.
    store.SetAnswer("HasPreOrder", true);
    store.SetAnswer("GetObjectHasPaid", true);
    EXPECT_EQ(Answer(source, u"orderpaid"), QStringLiteral("1"));
    EXPECT_EQ(Answer(source, u"name"), QStringLiteral("Smith"));

    // Fields the family does not answer come from the job, also by the object name "file".
    store.detailsSetup.FileFields = FieldList({CDetailsField(u"school", QStringLiteral("School"))});
    CDetailsValues job;
    job.SetValue(u"school", Text("Hill School"));
    store.SetAnswer("GetJobDetailValues", job);
    // Made after the job's field and value are in place, so that it can find them whatever a
    // source reads when it is built.
    CFamilyInfoSource withJob(&document, u"fam", u"img");
    const CStringW file = u"file";
    EXPECT_EQ(Answer(withJob, u"school"), QStringLiteral("Hill School"));
    EXPECT_EQ(Answer(withJob, u"school", CInfoSource::ModeValue, &file), QStringLiteral("Hill School"));
    CFolderInfoSource folder(&document, u"fold", u"img");
    EXPECT_EQ(Answer(folder, u"school", CInfoSource::ModeValue, &file), QStringLiteral("Hill School"));
    EXPECT_EQ(Answer(folder, u"school"), QStringLiteral("Hill School"));

    // Without an image there is no number to give, so the source gives no answer instead of a 0
    // that could be taken for one.
    CFamilyInfoSource imageless(&document, u"fam", CObjectID());
    EXPECT_EQ(Answer(imageless, u"imageno"), QStringLiteral("<false>"));
}

} // namespace
