#include "foundation/archive.h"
#include "foundation/itemrelationships.h"
#include "foundation/myexception.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Ids = QList<CObjectID>;
using testsupport::hex;

QByteArray bytesOf(const CItemRelationships& table)
{
    ArchiveMemory ar(64);
    ar << table;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void readFrom(QByteArray bytes, CItemRelationships& table)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> table;
}

// ---- stored form -------------------------------------------------------------------------

struct FormCase {
    const char* name;
    std::function<void(CItemRelationships&)> build;
    const char* bytes;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class RelationshipsForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(RelationshipsForm, IsWrittenAndReadBackByteForByte)
{
    CItemRelationships table;
    GetParam().build(table);
    const QByteArray expected = hex(GetParam().bytes);
    EXPECT_EQ(bytesOf(table), expected);

    CItemRelationships read;
    read.Set(u"old", u"stale", CStringW(u"x"));
    readFrom(expected, read);
    EXPECT_EQ(bytesOf(read), expected);
    EXPECT_FALSE(read.Has(u"old", u"stale"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelationshipsForm,
    ::testing::Values(
        FormCase{"Empty", [](CItemRelationships&) {}, "00 01 00 00 00 00"},
        FormCase{"OnePair",
                 [](CItemRelationships& t) { t.Set(u"S", u"F", CStringW(u"Teacher")); },
                 "00 01 01 00 00 00  00 01 01 46  01 00 00 00  00 01 01 53  07 54 65 61 63 68 65 72"},
        // The folder that lost its last subject stays, with the count 0.
        FormCase{"FolderWithoutSubjects",
                 [](CItemRelationships& t) {
                     t.Set(u"S", u"F");
                     t.Remove(u"S", u"F");
                 },
                 "00 01 01 00 00 00  00 01 01 46  00 00 00 00"},
        // Folders and their subjects in identifier order: numbers first, by value.
        FormCase{"IdentifierOrder",
                 [](CItemRelationships& t) {
                     t.Set(u"b", u"10");
                     t.Set(u"a", u"10", CStringW(u"A"));
                     t.Set(u"9", u"x");
                 },
                 "00 01 02 00 00 00"
                 "  00 01 02 31 30  02 00 00 00  00 01 01 61  01 41  00 01 01 62  00"
                 "  00 01 01 78  01 00 00 00  00 01 01 39  00"},
        // A text beyond ASCII goes behind the UTF-16 marker.
        FormCase{"WideText",
                 [](CItemRelationships& t) { t.Set(u"S", u"F", CStringW(u"L\u00e9")); },
                 "00 01 01 00 00 00  00 01 01 46  01 00 00 00  00 01 01 53  FF FE FF 02 4C 00 E9 00"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

struct BadInput {
    const char* name;
    const char* bytes;
    bool badSchema; // else end of file
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class RelationshipsBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RelationshipsBadInput, RaisesTheArchiveFailure)
{
    CItemRelationships table;
    if (GetParam().badSchema)
        EXPECT_THROW(readFrom(hex(GetParam().bytes), table), Archive::BadSchema);
    else
        EXPECT_THROW(readFrom(hex(GetParam().bytes), table), Archive::EndOfFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelationshipsBadInput,
    ::testing::Values(BadInput{"Major2", "00 02 00 00 00 00", true},
                      BadInput{"FolderIdMajor2", "00 01 01 00 00 00  00 02 01 46", true},
                      BadInput{"EmptyStream", "", false},
                      BadInput{"InsideCount", "00 01 01 00", false},
                      BadInput{"InsideSubjectCount", "00 01 01 00 00 00  00 01 01 46  01 00", false},
                      BadInput{"InsideText", "00 01 01 00 00 00  00 01 01 46  01 00 00 00  00 01 01 53  05 41", false}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(ItemRelationships, ReadsMinorVersionsNegativeCountsAndRepeatedPairs)
{
    CItemRelationships table;
    readFrom(hex("FF 01 FF FF FF FF"), table); // minor 0xFF; count -1: nothing follows
    EXPECT_TRUE(table.IsEmpty());

    // The folder F twice, the second block giving S a new text.
    readFrom(hex("00 01 02 00 00 00"
                 "  00 01 01 46  01 00 00 00  00 01 01 53  01 41"
                 "  00 01 01 46  01 00 00 00  00 01 01 53  01 42"),
             table);
    EXPECT_EQ(table.GetText(u"S", u"F"), u"B");
    EXPECT_EQ(table.GetFolders(u"S"), Ids({u"F"}));
    EXPECT_EQ(table.GetItemPerLink(), Ids({u"S"}));
}

TEST(ItemRelationships, ReadFailureKeepsWhatWasRead)
{
    CItemRelationships table;
    EXPECT_THROW(readFrom(hex("00 01 02 00 00 00  00 01 01 46  01 00 00 00  00 01 01 53  01 41  00 01"), table),
                 Archive::EndOfFile);
    EXPECT_EQ(table.GetText(u"S", u"F"), u"A");
}

// ---- operations --------------------------------------------------------------------------

TEST(ItemRelationships, SetKeepsTheTextWhenNoneIsGivenAndClearsItWithAnEmptyOne)
{
    CItemRelationships table;
    table.Set(u"S", u"F", CStringW(u"Teacher"));
    table.Set(u"S", u"F");
    EXPECT_EQ(table.GetText(u"S", u"F"), u"Teacher");
    table.Set(u"S", u"F", CStringW());
    EXPECT_EQ(table.GetText(u"S", u"F"), u"");
    EXPECT_TRUE(table.Has(u"S", u"F"));
    EXPECT_EQ(table.GetFolders(u"S"), Ids({u"F"})) << "a pair has one node however often it is set";
}

TEST(ItemRelationships, GetTextOfAMissingPairRaisesInvalidArg)
{
    CItemRelationships table;
    table.Set(u"S", u"F");
    for (const auto& pair : {std::make_pair(u"S", u"G"), std::make_pair(u"T", u"F")}) {
        try {
            table.GetText(pair.first, pair.second);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, E_INVALIDARG);
            EXPECT_NE(std::string(e.what()).find("itemrelationships.cpp("), std::string::npos) << e.what();
        }
    }
}

TEST(ItemRelationships, LooksUpFromBothSides)
{
    CItemRelationships table;
    table.Set(u"S", u"F2");
    table.Set(u"S", u"F1");
    table.Set(u"B", u"F1");
    table.Set(u"A", u"F1");

    EXPECT_EQ(table.GetItems(u"F1"), Ids({u"A", u"B", u"S"}));
    EXPECT_EQ(table.GetFolders(u"S"), Ids({u"F2", u"F1"})) << "in the order related";
    EXPECT_EQ(table.GetItemPerLink(), Ids({u"A", u"B", u"S", u"S"}));
    EXPECT_TRUE(table.GetItems(u"none").isEmpty());
    EXPECT_TRUE(table.GetFolders(u"none").isEmpty());
}

TEST(ItemRelationships, RemovingKeepsBothSidesInStep)
{
    CItemRelationships table;
    table.Set(u"S", u"F1");
    table.Set(u"S", u"F2");
    table.Set(u"T", u"F1");

    table.RemoveItem(u"S");
    EXPECT_TRUE(table.GetFolders(u"S").isEmpty());
    EXPECT_EQ(table.GetItems(u"F1"), Ids({u"T"}));
    EXPECT_TRUE(table.GetItems(u"F2").isEmpty());
    EXPECT_FALSE(table.IsEmpty()) << "F2 keeps its empty entry";

    table.Set(u"U", u"F1");
    table.RemoveFolder(u"F1");
    EXPECT_TRUE(table.GetFolders(u"T").isEmpty());
    EXPECT_TRUE(table.GetItemPerLink().isEmpty());
    EXPECT_EQ(table.Folders().size(), 2u);

    table.Remove(u"nobody", u"F1"); // absent: nothing
    table.Clear();
    EXPECT_TRUE(table.IsEmpty());
}

TEST(ItemRelationships, TwoSpellingsOfOneNumberAreOnePair)
{
    CItemRelationships table;
    table.Set(u"07", u"5", CStringW(u"A"));
    table.Set(u"7", u"05", CStringW(u"B"));
    EXPECT_EQ(table.GetText(u"07", u"5"), u"B");
    EXPECT_EQ(table.GetItemPerLink().size(), 1);

    table.Remove(u"7", u"05");
    EXPECT_FALSE(table.Has(u"07", u"5"));
    EXPECT_TRUE(table.GetItemPerLink().isEmpty()) << "no node may outlive its pair";
}

} // namespace
