// The job file's lists of backgrounds, masks and graphics: their record byte for byte, the
// schema words they take and refuse, cut records, the identifier order, the list
// operations and their errors. One suite runs over the three lists.

#include "document/resources/backgroundlist.h"
#include "document/resources/graphiclist.h"
#include "document/resources/masklist.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::hex;

namespace {

// Runs the same tests over three list types that share one record format, comparing lists with
// fixed bytes in both directions. Write and Read pass a list through a memory archive, and Read
// also insists that the record is used up. TwoEntries and kTwoEntries are the same content as a
// list and as bytes, so they have to be changed together. What differs between the types is kept
// in ListInfo and the Name overloads.
template <class List>
struct ListInfo;
// The general template has no body, so a list type added to Lists does not compile until it gets a
// source here. The text names the tests and is looked for in the schema error.
template <>
struct ListInfo<CBackgroundList> {
    static constexpr const char* source = "backgrounds";
};
template <>
struct ListInfo<CMaskList> {
    static constexpr const char* source = "masks";
};
template <>
struct ListInfo<CGraphicList> {
    static constexpr const char* source = "graphics";
};

// The first text is the code of backgrounds and masks, the source of graphics.
CStringW& Name(CCodedResourceEntry& entry) { return entry.Code; }
CStringW& Name(CGraphicListEntry& entry) { return entry.Source; }

template <class List>
typename List::Entry Entry(const char16_t* name, const char16_t* text = u"", LONG value = 0)
{
    typename List::Entry entry;
    Name(entry) = name;
    entry.Text = text;
    entry.Value = value;
    return entry;
}

template <class List>
QByteArray Write(const List& list)
{
    ArchiveMemory ar(256);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads the record into the list and checks that every byte was used.
template <class List>
void Read(QByteArray bytes, List& list)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> list;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left after the record";
}

// "10" and "9" as they were set; "9" is written first.
template <class List>
List TwoEntries()
{
    List list;
    // Set second but expected first: neither the order of setting nor text order, where "10" comes
    // before "9", would pass.
    list.Set(u"10", Entry<List>(u"b"));
    list.Set(u"9", Entry<List>(u"a.jpg", u"t", -2));
    return list;
}

// Numbers are stored low byte first: schema 0x0100 and a count of 2. Each entry starts with its
// identifier, a schema word and a text (01 39 is length 1 and "9"), followed by the entry's own
// schema word, two texts, the value (FE FF FF FF is -2) and a reserved word of four bytes. The
// entries take 22 and 18 bytes, the whole record 46.
const char* const kTwoEntries = "00 01  02 00 00 00"
                                "00 01 01 39  00 01  05 61 2E 6A 70 67  01 74  FE FF FF FF  00 00 00 00"
                                "00 01 02 31 30  00 01  01 62  00  00 00 00 00  00 00 00 00";

template <class List>
std::vector<CObjectID> Walk(const List& list)
{
    std::vector<CObjectID> ids;
    for (typename List::CListPos at = list.GetFirst(); at.IsValid(); at = list.GetNext(at)) {
        CObjectID id;
        typename List::Entry entry;
        list.GetAt(at, id, entry);
        ids.push_back(id);
    }
    return ids;
}

// Gives S_OK when nothing is thrown; an exception of another type passes through and fails the
// test.
HRESULT CodeOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CMyException& error) {
        return error.code;
    }
    return S_OK;
}

template <class List>
class ResourceList : public ::testing::Test {};

using Lists = ::testing::Types<CBackgroundList, CMaskList, CGraphicList>;

// GoogleTest calls GetName for each type, so a test runs as ResourceList/masks, for example,
// instead of under a number.
struct ListName {
    template <class List>
    static std::string GetName(int)
    {
        return ListInfo<List>::source;
    }
};

TYPED_TEST_SUITE(ResourceList, Lists, ListName);

TYPED_TEST(ResourceList, AnEmptyListIsSixBytes)
{
    EXPECT_EQ(Write(TypeParam()), hex("00 01 00 00 00 00"));
}

TYPED_TEST(ResourceList, NumericIdentifiersAreWrittenInNumberOrderAndReadBack)
{
    const TypeParam list = TwoEntries<TypeParam>();
    EXPECT_EQ(Write(list), hex(kTwoEntries));
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9", u"10"}));

    TypeParam read;
    Read(hex(kTwoEntries), read);
    EXPECT_EQ(read.Entries(), list.Entries());
    EXPECT_EQ(read.Get(u"9"), Entry<TypeParam>(u"a.jpg", u"t", -2));
}

TYPED_TEST(ResourceList, MinorVersionsAreReadAndOtherMajorVersionsRefusedNamingTheList)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool accepted;
    };
    // The high byte is the major version and has to be 1; the low byte may be anything, so 0x01FF
    // is read and 0x0200 is not. The list word counts even without entries, as 0x0000 with a count
    // of 0 shows.
    const Case cases[] = {
        {"list 0x0105", "05 01 01 00 00 00  00 01 01 37  00 01 01 63 00 00 00 00 00 00 00 00 00", true},
        {"entry 0x0105", "00 01 01 00 00 00  00 01 01 37  05 01 01 63 00 00 00 00 00 00 00 00 00", true},
        {"entry 0x01FF", "00 01 01 00 00 00  00 01 01 37  FF 01 01 63 00 00 00 00 00 00 00 00 00", true},
        {"list 0x0200", "00 02 01 00 00 00  00 01 01 37  00 01 01 63 00 00 00 00 00 00 00 00 00", false},
        {"list 0x0000", "00 00 00 00 00 00", false},
        {"entry 0x0200", "00 01 01 00 00 00  00 01 01 37  00 02 01 63 00 00 00 00 00 00 00 00 00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam list;
        if (c.accepted) {
            // Read checks that all bytes were used, so a higher minor version must not change the
            // layout.
            Read(hex(c.bytes), list);
            EXPECT_EQ(list.Get(u"7"), Entry<TypeParam>(u"c"));
            continue;
        }
        try {
            Read(hex(c.bytes), list);
            ADD_FAILURE() << "read";
        } catch (const Archive::BadSchema& error) {
            EXPECT_NE(std::string(error.what()).find(ListInfo<TypeParam>::source), std::string::npos) << error.what();
        }
    }
}

TYPED_TEST(ResourceList, ACountOfZeroOrWithTheTopBitSetIsAnEmptyList)
{
    // As signed numbers the last two counts are negative. The list starts with two entries, so a
    // count of 0 afterwards also shows that reading drops the old content.
    for (const char* bytes : {"00 01 00 00 00 00", "00 01 00 00 00 80", "00 01 FF FF FF FF"}) {
        TypeParam list = TwoEntries<TypeParam>();
        Read(hex(bytes), list);
        EXPECT_EQ(list.GetCount(), 0) << bytes;
    }
}

TYPED_TEST(ResourceList, EveryCutOfARecordEndsInEndOfFile)
{
    // The lengths run from 0 to 45. The last cut lacks one byte of the reserved word, so even this
    // ignored field has to be there in full.
    const QByteArray whole = hex(kTwoEntries);
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        TypeParam list;
        EXPECT_THROW(ar >> list, Archive::EndOfFile) << "cut at " << length;
    }
}

TYPED_TEST(ResourceList, AFailedReadKeepsTheEntriesReadBeforeIt)
{
    TypeParam list;
    list.Set(u"old", Entry<TypeParam>(u"old.jpg"));
    // The second entry ends inside its reserved word.
    QByteArray cut = hex(kTwoEntries);
    // Leaves 44 of 46 bytes. The old entry is gone, the first one read stays and the unfinished
    // second is not added, so after a failed read the list is neither the old nor the new one.
    cut.chop(2);
    ArchiveMemory ar(cut.data(), cut.size());
    EXPECT_THROW(ar >> list, Archive::EndOfFile);
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9"}));
}

TYPED_TEST(ResourceList, AnIdentifierThatComesTwiceKeepsTheLaterEntry)
{
    TypeParam list;
    Read(hex("00 01 02 00 00 00"
             "00 01 01 37  00 01 01 61 00 01 00 00 00 00 00 00 00"
             "00 01 01 37  00 01 01 62 00 02 00 00 00 00 00 00 00"),
         list);
    // The record counts 2 entries, so the list can end up shorter than its record says.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(u"7"), Entry<TypeParam>(u"b", u"", 2));
}

TYPED_TEST(ResourceList, TheReservedWordIsSkippedWhenReadAndWrittenAsZero)
{
    TypeParam list;
    Read(hex("00 01 01 00 00 00  00 01 01 37  00 01 01 63 00 05 00 00 00 EF BE AD DE"), list);
    EXPECT_EQ(list.Get(u"7"), Entry<TypeParam>(u"c", u"", 5));
    // Reading and writing back is therefore not always byte for byte the same.
    EXPECT_EQ(Write(list), hex("00 01 01 00 00 00  00 01 01 37  00 01 01 63 00 05 00 00 00 00 00 00 00"));
}

TYPED_TEST(ResourceList, SetOverwritesAllThreeFieldsOfAnEntry)
{
    TypeParam list = TwoEntries<TypeParam>();
    // The entry had the text "t" and the value -2, so a field left over from it would show in the
    // comparison.
    list.Set(u"9", Entry<TypeParam>(u"new.png"));
    EXPECT_EQ(list.Get(u"9"), Entry<TypeParam>(u"new.png"));
    list.Get(u"10").Value = 5; // changed in place
    EXPECT_EQ(list.Get(u"10").Value, 5);
    EXPECT_EQ(list.GetCount(), 2);
}

TYPED_TEST(ResourceList, MissingIdentifiersAndInvalidPositionsAreRefused)
{
    TypeParam list = TwoEntries<TypeParam>();
    EXPECT_FALSE(list.Contains(u"8"));
    EXPECT_EQ(CodeOf([&] { list.Remove(u"8"); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { list.Get(u"8"); }), E_INVALIDARG);
    // Asking for a missing identifier must not add it, as the index operator of a map would.
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9", u"10"}));

    typename TypeParam::CListPos end = list.GetNext(list.GetNext(list.GetFirst()));
    EXPECT_FALSE(end.IsValid());
    // Stepping on from the end stays at the end without an error; only GetAt refuses such a
    // position.
    EXPECT_FALSE(list.GetNext(end).IsValid());
    CObjectID id;
    typename TypeParam::Entry entry;
    EXPECT_EQ(CodeOf([&] { list.GetAt(end, id, entry); }), E_HANDLE);
    EXPECT_FALSE(TypeParam().GetFirst().IsValid());

    list.Remove(u"9");
    EXPECT_FALSE(list.Contains(u"9"));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
