// The pre-order tables of the job file: the byte forms of the order-code record and of the
// three tables, their failures at every cut, and the table operations the store runs.

#include "document/orders/preordertables.h"

#include "foundation/archive.h"
#include "support/testsupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using testsupport::hex;
using testsupport::hexText;

QByteArray Written(const std::function<void(Archive&)>& write)
{
    ArchiveMemory ar(64);
    write(ar);
    // The bytes are copied out because the buffer belongs to the archive, which ends with this
    // function. GetSize limits the copy to what was written, not to the size the buffer was made
    // with.
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The defaults describe the plainest line, one copy and no items, which still fits the small
// schema. Cases that need the wide one say so by their arguments or set the fields afterwards.
COrderCodeLine Line(const char16_t* package, int copies = 1, QList<COrderCodeItem> items = {})
{
    COrderCodeLine line;
    line.packageCode = package;
    line.copies = copies;
    line.items = items;
    return line;
}

COrderCode Code(QList<COrderCodeLine> lines)
{
    COrderCode code;
    code.lines = lines;
    return code;
}

COrderCode ReadCode(const QByteArray& bytes)
{
    // The archive wants a writable pointer, so it works on a copy and leaves the caller's bytes
    // alone. The copy is declared before the archive and therefore outlives it.
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    COrderCode code;
    ReadOrderCode(ar, code);
    return code;
}

// Every prefix of a valid record is short of something: reading it must run out of data.
void ExpectEveryCutRunsOut(const QByteArray& record, const std::function<void(Archive&)>& read)
{
    // Starts at 0, the empty input, and stops one byte short of the whole record. This works
    // because the counts stand in front, so a shortened record still announces what it no longer
    // holds.
    for (int length = 0; length < record.size(); ++length) {
        QByteArray prefix = record.left(length);
        ArchiveMemory ar(prefix.data(), prefix.size());
        EXPECT_THROW(read(ar), Archive::EndOfFile) << "cut after " << length << " of " << record.size() << " bytes";
    }
    // Without this last read a reader that throws on any input would pass the loop above.
    QByteArray whole = record;
    ArchiveMemory ar(whole.data(), whole.size());
    EXPECT_NO_THROW(read(ar));
}

struct CodeCase {
    const char* name;
    // Differs from readBack where writing loses something: 0 copies come back as 1, and 0x12345
    // copies as 0x2345.
    COrderCode code;
    const char* bytes;
    COrderCode readBack; // what the bytes read as
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case; otherwise a
// failure would show the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

class OrderCodeRecord : public ::testing::TestWithParam<CodeCase> {};

TEST_P(OrderCodeRecord, WritesTheBytesAndReadsThemBack)
{
    const CodeCase& c = GetParam();
    const QByteArray bytes = Written([&](Archive& ar) { WriteOrderCode(ar, c.code); });
    EXPECT_EQ(hexText(bytes), hexText(hex(c.bytes)));
    EXPECT_TRUE(ReadCode(bytes) == c.readBack);
    // The bytes just written serve as the valid record, so each case also tests the cuts for its
    // own schema and fields.
    ExpectEveryCutRunsOut(bytes, [](Archive& ar) {
        COrderCode code;
        ReadOrderCode(ar, code);
    });
}

COrderCodeItem Item(int kind, const char16_t* code, int copies)
{
    COrderCodeItem item;
    item.kind = kind;
    item.code = code;
    item.copies = copies;
    return item;
}

COrderCodeLine WithAttributes()
{
    COrderCodeLine line = Line(u"A");
    // Stored as the text <portrait>pose=3</portrait>. That is 10 + 6 + 11 = 27 characters, which
    // is the length byte 1B in the expected record.
    line.attributes[u"portrait"][u"pose"] = u"3";
    return line;
}

COrderCodeLine WithExtraText()
{
    COrderCodeLine line = Line(u"B", 3);
    line.extraText = u"x";
    return line;
}

// Schema 00 01 stores a line as package code, item count and items. Schema 00 02 puts extra text,
// attributes and a 16-bit copy count between code and items. One line with extra text, attributes
// or copies other than 0 and 1 switches the whole record, since the schema is written once. The 16
// bits turn -2 into FE FF and 0x12345 into 45 23. An item is a 32-bit kind, its code and 32-bit
// copies.
const CodeCase kCodeCases[] = {
    {"Empty", Code({}), "00 01  00 00 00 00", Code({})},
    {"PackagesOnlyStayInTheSmallSchema",
     Code({Line(u"A"), Line(u"BC", 1, {Item(OrderItemPortrait, u"12%55", 2), Item(OrderItemGroup, u"", 1)})}),
     "00 01  02 00 00 00"
     "  01 41  00 00 00 00"
     "  02 42 43  02 00 00 00  01 00 00 00 05 31 32 25 35 35 02 00 00 00  03 00 00 00 00 01 00 00 00",
     Code({Line(u"A"), Line(u"BC", 1, {Item(OrderItemPortrait, u"12%55", 2), Item(OrderItemGroup, u"", 1)})})},
    {"ZeroCopiesStaySmallAndReadAsOne", Code({Line(u"A", 0)}), "00 01  01 00 00 00  01 41  00 00 00 00",
     Code({Line(u"A", 1)})},
    {"TwoCopiesOnOneLineWidenTheWholeRecord", Code({Line(u"A"), Line(u"B", 2)}),
     "00 02  02 00 00 00  01 41 00 00 01 00 00 00 00 00  01 42 00 00 02 00 00 00 00 00",
     Code({Line(u"A"), Line(u"B", 2)})},
    {"NegativeCopiesKeepTheirSign", Code({Line(u"A", -2)}), "00 02  01 00 00 00  01 41 00 00 FE FF 00 00 00 00",
     Code({Line(u"A", -2)})},
    {"CopiesKeepOnlyTheirLowSixteenBits", Code({Line(u"A", 0x12345)}),
     "00 02  01 00 00 00  01 41 00 00 45 23 00 00 00 00", Code({Line(u"A", 0x2345)})},
    {"AttributesAreStoredAsTheirText", Code({WithAttributes()}),
     "00 02  01 00 00 00  01 41 00 1B 3C 70 6F 72 74 72 61 69 74 3E 70 6F 73 65 3D 33 3C 2F 70 6F 72 74 72 61 69"
     " 74 3E  01 00  00 00 00 00",
     Code({WithAttributes()})},
    {"ExtraText", Code({WithExtraText()}), "00 02  01 00 00 00  01 42 01 78 00 03 00 00 00 00 00",
     Code({WithExtraText()})},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so the name of a new case has to follow that.
INSTANTIATE_TEST_SUITE_P(PreOrderTables, OrderCodeRecord, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(PreOrderTables, AnEmptyAttributeGroupDoesNotWidenTheRecordAndIsNotStored)
{
    COrderCodeLine line = Line(u"A");
    // Merely indexing creates the group, without a name or value in it. The writer must look at
    // the contents and not at whether groups exist, or this line would force the wide schema.
    line.attributes[u"group"];
    EXPECT_EQ(hexText(Written([&](Archive& ar) { WriteOrderCode(ar, Code({line})); })),
              hexText(hex("00 01 01 00 00 00 01 41 00 00 00 00")));
}

TEST(PreOrderTables, OnlyMajorsOneAndTwoOfAnOrderCodeRead)
{
    // The schema is a little-endian word with the major version in its high byte, so 00 03 is
    // major 3 and 00 00 is major 0. In 07 02 below, 7 is the minor version and is ignored.
    EXPECT_THROW(ReadCode(hex("00 03 00 00 00 00")), Archive::BadSchema);
    EXPECT_THROW(ReadCode(hex("00 00 00 00 00 00")), Archive::BadSchema);
    // The minor version is free.
    EXPECT_TRUE(ReadCode(hex("07 02 01 00 00 00 01 41 00 00 02 00 00 00 00 00")) == Code({Line(u"A", 2)}));
}

TEST(PreOrderTables, ANegativeLineCountReadsNoLinesAndReadingEmptiesTheCode)
{
    // The count FF FF FF FF is read as -1 and gives no lines. Taken as unsigned it would announce
    // over four billion and run out of data.
    QByteArray bytes = hex("00 01 FF FF FF FF");
    ArchiveMemory ar(bytes.data(), bytes.size());
    COrderCode code = Code({Line(u"old")});
    ReadOrderCode(ar, code);
    EXPECT_EQ(code.GetCount(), 0);
}

TEST(PreOrderTables, AFailedReadKeepsTheLinesReadBeforeIt)
{
    // Two lines announced, the second cut inside its package code.
    QByteArray bytes = hex("00 01 02 00 00 00 01 41 00 00 00 00 03 42");
    // The second package code announces 3 characters and only one follows, so the end comes in the
    // middle of a string.
    ArchiveMemory ar(bytes.data(), bytes.size());
    COrderCode code;
    EXPECT_THROW(ReadOrderCode(ar, code), Archive::EndOfFile);
    // The target is not rolled back: after an exception it holds the lines completed so far. A
    // caller that needs its old value must read into a separate object.
    EXPECT_TRUE(code == Code({Line(u"A")}));
}

// ---- the tables ----------------------------------------------------------------------------

PreOrderItems Items(std::initializer_list<std::pair<const char16_t*, COrderCode>> items)
{
    PreOrderItems map;
    for (const auto& item : items)
        map.insert(CObjectID(item.first), item.second);
    return map;
}

TEST(PreOrderTables, TheOrderCodeTableWritesIdsInIdOrder)
{
    OrderCodeById table;
    table[u"b"] = Code({Line(u"B")});
    // Entered out of order on purpose. The expected bytes run "9", "10", "b", so numeric ids are
    // sorted by value, where plain text order would put "10" before "9".
    table[u"10"] = Code({});
    table[u"9"] = Code({Line(u"A")});
    const QByteArray bytes = Written([&](Archive& ar) { WriteOrderCodeTable(ar, table); });
    EXPECT_EQ(hexText(bytes), hexText(hex("00 01  03 00 00 00"
                                          "  00 01 01 39  00 01 01 00 00 00 01 41 00 00 00 00"
                                          "  00 01 02 31 30  00 01 00 00 00 00"
                                          "  00 01 01 62  00 01 01 00 00 00 01 42 00 00 00 00")));
    ExpectEveryCutRunsOut(bytes, [&](Archive& ar) {
        OrderCodeById read;
        ReadOrderCodeTable(ar, read);
        // A cut record throws before this point, so these checks run only for the complete one at
        // the end.
        EXPECT_EQ(read.size(), 3u);
        EXPECT_TRUE(read[u"9"] == table[u"9"] && read[u"b"] == table[u"b"]);
    });
}

TEST(PreOrderTables, TheItemTableWritesObjectsAndItemsInKeyOrder)
{
    PreOrderItemsById table;
    // "10" is listed before "2" here and comes out after it, so items follow the same numeric
    // order as objects.
    table.Set(u"s1", Items({{u"10", Code({Line(u"B")})}, {u"2", Code({Line(u"A")})}}));
    // An object without items is still written, as its id and a count of 0. That inner count has
    // no schema of its own, unlike the code record of each item.
    table.Set(u"7", Items({}));
    const QByteArray bytes = Written([&](Archive& ar) { WritePreOrderItemTable(ar, table); });
    EXPECT_EQ(hexText(bytes), hexText(hex("00 01  02 00 00 00"
                                          "  00 01 01 37  00 00 00 00"
                                          "  00 01 02 73 31  02 00 00 00"
                                          "    00 01 01 32  00 01 01 00 00 00 01 41 00 00 00 00"
                                          "    00 01 02 31 30  00 01 01 00 00 00 01 42 00 00 00 00")));
    ExpectEveryCutRunsOut(bytes, [&](Archive& ar) {
        PreOrderItemsById read;
        ReadPreOrderItemTable(ar, read);
        EXPECT_EQ(read, table);
    });
}

TEST(PreOrderTables, TheIdTextTableHoldsTheSetNames)
{
    IdTextById names;
    names[u"3"] = u"Fall";
    // The accented letter changes how the text is stored. "Fall" is a length byte and single
    // bytes, while this name gets the mark FF FE FF, the length 8 in characters, and two bytes for
    // each character.
    names[u"12"] = u"Spring \u00e9";
    const QByteArray bytes = Written([&](Archive& ar) { WriteIdTextTable(ar, names); });
    EXPECT_EQ(hexText(bytes), hexText(hex("00 01  02 00 00 00"
                                          "  00 01 01 33  04 46 61 6C 6C"
                                          "  00 01 02 31 32  FF FE FF 08 53 00 70 00 72 00 69 00 6E 00 67 00 20 00 E9 00")));
    ExpectEveryCutRunsOut(bytes, [&](Archive& ar) {
        IdTextById read;
        ReadIdTextTable(ar, read);
        EXPECT_EQ(read, names);
    });
}

TEST(PreOrderTables, TableReadersTakeMajorOneOnlyAndEmptyTheirTargetFirst)
{
    // Major 2 is valid for a single order code but not for any of the three tables. Each block
    // below makes a fresh archive, because a read moves the position even when it fails.
    QByteArray bad = hex("00 02 00 00 00 00");
    {
        ArchiveMemory ar(bad.data(), bad.size());
        OrderCodeById table;
        EXPECT_THROW(ReadOrderCodeTable(ar, table), Archive::BadSchema);
    }
    {
        ArchiveMemory ar(bad.data(), bad.size());
        PreOrderItemsById table;
        EXPECT_THROW(ReadPreOrderItemTable(ar, table), Archive::BadSchema);
    }
    {
        ArchiveMemory ar(bad.data(), bad.size());
        IdTextById table;
        EXPECT_THROW(ReadIdTextTable(ar, table), Archive::BadSchema);
    }
    QByteArray empty = hex("00 01 00 00 00 00");
    ArchiveMemory ar(empty.data(), empty.size());
    // Begins with an entry so that the read of an empty table has something to clear; merging into
    // the old contents would leave "old" behind.
    IdTextById names{{u"1", u"old"}};
    ReadIdTextTable(ar, names);
    EXPECT_TRUE(names.empty());
}

TEST(PreOrderTables, ALaterEntryOfTheSameKeyReplacesTheEarlier)
{
    // Two entries with the same id "1", first the text "a" (61) and then "b" (62). The count says
    // 2, yet the result has one entry.
    QByteArray bytes = hex("00 01 02 00 00 00  00 01 01 31 01 61  00 01 01 31 01 62");
    ArchiveMemory ar(bytes.data(), bytes.size());
    IdTextById names;
    ReadIdTextTable(ar, names);
    EXPECT_EQ(names, (IdTextById{{u"1", u"b"}}));
}

TEST(PreOrderTables, TheObjectTableAnswersByReferenceAndByKind)
{
    PreOrderObjectTable table;
    // The subject and the family share the key "10", so a table that looked at the key alone would
    // mix them up.
    const COrderObject subject(COrderObject::Subject, u"10"), other(COrderObject::Subject, u"2"),
        family(COrderObject::Family, u"10"), folder(COrderObject::Folder, u"x");
    table.Set(family, Items({{u"1", Code({Line(u"F")})}}));
    table.Set(subject, Items({{u"2", Code({Line(u"S")})}}));
    table.Set(other, Items({{u"3", Code({Line(u"O")})}}));
    table.Set(folder, Items({}));

    // Sorted by kind first, here folder, subject, family, and by id within a kind, with "2" before
    // "10". The folder without items is listed as well.
    EXPECT_EQ(table.GetKeys(), QList<COrderObject>({folder, other, subject, family}));
    EXPECT_TRUE(table.Get(COrderObject(COrderObject::Folder, u"10")).isEmpty());
    table.Remove(COrderObject(COrderObject::Folder, u"10"));
    EXPECT_EQ(table.GetKeys().size(), 4); // asking and removing what is not there adds and removes nothing

    // The selection is held by value, so it still shows the state before the merge and can be
    // compared with it below.
    const PreOrderItemsById subjects = table.SelectType(COrderObject::Subject);
    EXPECT_EQ(subjects.size(), 2u);
    EXPECT_EQ(subjects.at(u"10"), table.Get(subject));

    PreOrderItemsById merged;
    merged.Set(u"2", Items({{u"9", Code({Line(u"N")})}}));
    merged.Set(u"5", Items({}));
    // The items of "2" are replaced as a whole, not joined, and "5" is added although it is empty.
    // Subjects that the merged table does not name stay, as do the other kinds.
    table.MergeType(COrderObject::Subject, merged);
    EXPECT_EQ(table.Get(other), merged.at(u"2"));
    EXPECT_EQ(table.Get(subject), subjects.at(u"10")); // not named: stays
    EXPECT_EQ(table.GetKeys(), QList<COrderObject>({folder, other, COrderObject(COrderObject::Subject, u"5"), subject, family}));

    table.Remove(family);
    EXPECT_EQ(table.GetKeys().size(), 4);
    // ContainsKey ignores the kind: with the family gone, the subject still answers for "10". Only
    // when that is removed too does the key disappear.
    EXPECT_TRUE(table.ContainsKey(u"10"));
    table.Remove(subject);
    EXPECT_FALSE(table.ContainsKey(u"10"));
}

TEST(PreOrderTables, FlatteningJoinsTheLinesOfTheItemsInKeyOrder)
{
    PreOrderItemsById items;
    // Item "2" comes before item "10", so the lines join as A, B, C, D although "10" is listed
    // first. The borders between items are lost in the flat form.
    items.Set(u"s", Items({{u"10", Code({Line(u"C"), Line(u"D")})}, {u"2", Code({Line(u"A"), Line(u"B")})}}));
    items.Set(u"e", Items({}));
    const OrderCodeById flat = FlattenPreOrderItems(items);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_TRUE(flat.at(u"s") == Code({Line(u"A"), Line(u"B"), Line(u"C"), Line(u"D")}));
    // An object without items keeps its entry with an empty code, so the flat table has the same
    // objects as the item table.
    EXPECT_EQ(flat.at(u"e").GetCount(), 0);
}

TEST(PreOrderTables, KeyCountersCountOnFromWhereTheyWereSet)
{
    // The first number is the last item key given out and the second the last set key. They
    // advance independently: 41 gives 42 and then 43, while 7 gives 8.
    SetPreOrderKeyCounters(41, 7);
    EXPECT_EQ(NextPreOrderItemKey(), CObjectID(u"42"));
    EXPECT_EQ(NextOrderSetKey(), CObjectID(u"8"));
    EXPECT_EQ(NextPreOrderItemKey(), CObjectID(u"43"));
    SetPreOrderKeyCounters(0, 0);
    EXPECT_EQ(NextPreOrderItemKey().text(), CStringW(u"1"));
    EXPECT_EQ(NextOrderSetKey().text(), CStringW(u"1"));
    // The counters belong to the whole process, so they go back to 0 for whichever test runs next.
    SetPreOrderKeyCounters(0, 0);
}

} // namespace
