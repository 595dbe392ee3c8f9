/*
 * Tests the stored bytes and the lookups of four record holders: the family record, the list of
 * families, the table of family sets and the map of member attributes. The byte tests write a
 * value to a memory archive and compare it with hex text, or read hex text and write it again.
 * Reading replaces what a container held, and damaged input must raise the archive's own
 * exceptions. The lookup tests change a container step by step and check that its indexes by key,
 * label, GID and name follow, so the order of the steps matters.
 */
#include "document/people/familieslist.h"

#include "foundation/base64.h"
#include "foundation/myexception.h"

#include "archivetest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace peopletest;
using testsupport::hex;
using Ids = QList<CObjectID>;

const std::string kValues = kEmptyValues;
const std::string kFieldsValues = kEmptyFieldsValues;
// An id is stored as a schema of its own, then a length byte, here 2, and the characters.
const std::string kIdF1 = "00 01 02 46 31";
const std::string kSmith = "05 53 6D 69 74 68";
// The length byte 13 is hexadecimal for the 19 characters of the time. A local time carries no
// zone suffix; a UTC time would end in Z and be one longer.
const std::string kStampAt = "13 32 30 32 34 2D 30 33 2D 30 34 54 30 39 3A 31 35 3A 30 30"; // 2024-03-04T09:15:00
const std::string kStampBy = "06 61 6E 6E 40 70 63";                                         // ann@pc

// Each part is followed by a space, so the last byte of one part and the first of the next stay
// apart in the hex text.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part + " ";
    return text;
}

// The label comes before the key in these arguments, but the stored record has the key first, then
// tags, label and flag. Tags, flag, GID and stamp are left for the test to set.
CFamilyRecord family(const char16_t* id, const char16_t* name = u"", const char16_t* label = u"",
                     const char16_t* key = u"")
{
    CFamilyRecord record;
    record.Id = id;
    record.Name = name;
    record.Label = label;
    record.Key = key;
    return record;
}

// ---- the family record -------------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::function<void(CFamilyRecord&)> build;
    std::string bytes;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class FamilyRecordWrite : public ::testing::TestWithParam<WriteCase> {};

// Schema 1 holds id, name and the two value blocks; 2 adds key and tags, 3 adds label and flag, 4
// adds the stamp. A field of a higher schema drags in the ones before it: the flag alone gives
// schema 3 with key, tags and label written as empty, a zero byte each.
TEST_P(FamilyRecordWrite, UsesTheLowestSchemaThatHoldsTheRecord)
{
    CFamilyRecord record = family(u"F1", u"Smith");
    GetParam().build(record);
    EXPECT_EQ(bytesOf(record), hex(GetParam().bytes.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyRecordWrite,
    ::testing::Values(
        WriteCase{"IdAndNameOnly", [](CFamilyRecord&) {}, join({"00 01", kIdF1, kSmith, kValues, kFieldsValues})},
        WriteCase{"TagsWithoutKey", [](CFamilyRecord& r) { r.Tags = u"a\tb"; },
                  join({"00 02", kIdF1, kSmith, kValues, kFieldsValues, "00", "03 61 09 62"})},
        WriteCase{"KeyOnly", [](CFamilyRecord& r) { r.Key = u"K"; },
                  join({"00 02", kIdF1, kSmith, kValues, kFieldsValues, "01 4B", "00"})},
        WriteCase{"FlagAlone", [](CFamilyRecord& r) { r.Flag = true; },
                  join({"00 03", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "01"})},
        WriteCase{"Label", [](CFamilyRecord& r) { r.Label = u"L"; },
                  join({"00 03", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "01 4C", "00"})},
        WriteCase{"Stamped",
                  [](CFamilyRecord& r) {
                      // The stamp is in local time because kStampAt has no zone suffix; with UTC
                      // the bytes would differ.
                      r.Created.Stamp(QDateTime(QDate(2024, 3, 4), QTime(9, 15), Qt::LocalTime), "ann@pc");
                  },
                  join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", "01", kStampAt, kStampBy})}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string stored;
    // Differs from the stored bytes because a record that was read counts as stamped, and a
    // stamped record needs schema 4.
    std::string rewritten;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class FamilyRecordRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FamilyRecordRead, ReadsEverySchemaAndComesOutStamped)
{
    CFamilyRecord record;
    readFrom(hex(GetParam().stored.c_str()), record);
    EXPECT_FALSE(record.Created.Unstamped);
    EXPECT_EQ(bytesOf(record), hex(GetParam().rewritten.c_str()));
}

// A stamp that is present but blank: the presence byte 1, an empty time and an empty user. Records
// read without a stamp are written again with this tail, so a later StampIfAbsent would leave them
// alone.
const std::string kNoStampTail = join({"01", "00", "00"});

INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyRecordRead,
    ::testing::Values(
        ReadCase{"Schema1", join({"00 01", kIdF1, kSmith, kValues, kFieldsValues}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", kNoStampTail})},
        // A minor version reads like its major.
        ReadCase{"Schema1Minor", join({"FF 01", kIdF1, kSmith, kValues, kFieldsValues}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", kNoStampTail})},
        ReadCase{"Schema2", join({"01 02", kIdF1, kSmith, kValues, kFieldsValues, "01 4B", "01 74"}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "01 4B", "01 74", "00", "00", kNoStampTail})},
        // Any non-zero flag byte is true.
        ReadCase{"Schema3", join({"00 03", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "01 4C", "05"}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "01 4C", "01", kNoStampTail})},
        ReadCase{"Schema4Stamped",
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", "01", kStampAt, kStampBy}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", "01", kStampAt, kStampBy})},
        ReadCase{"Schema4WithoutStamp", join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", "00"}),
                 join({"00 04", kIdF1, kSmith, kValues, kFieldsValues, "00", "00", "00", "00", kNoStampTail})}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(FamilyRecord, UnknownMajorVersionsRaiseBadSchema)
{
    // The second byte is the major version. FF 00 shows that a high minor version does not rescue
    // major 0, and 5 lies one above the highest schema the record has.
    for (const char* schema : {"00 00", "FF 00", "00 05"}) {
        CFamilyRecord record;
        QByteArray bytes = hex(join({schema, kIdF1, kSmith, kValues, kFieldsValues}).c_str());
        ArchiveMemory ar(bytes.data(), bytes.size());
        EXPECT_THROW(ar >> record, Archive::BadSchema) << schema;
    }
}

TEST(FamilyRecord, EveryCutRaisesEndOfFile)
{
    // Filling the optional fields and the stamp brings the record to schema 4, so the cuts fall
    // inside each part the reader knows.
    CFamilyRecord record = family(u"F1", u"Smith", u"L", u"K");
    record.Tags = u"t";
    record.Flag = true;
    record.Created.Stamp(QDateTime(QDate(2024, 3, 4), QTime(9, 15), Qt::UTC), "ann@pc");
    expectEveryCutEndsInEndOfFile<CFamilyRecord>(bytesOf(record));
}

// ---- the family list ---------------------------------------------------------------------

TEST(FamiliesListRecord, WritesAndReadsTheList)
{
    EXPECT_EQ(bytesOf(CFamiliesList()), hex("00 01 00 00 00 00"));

    // Each record in the list chooses its schema for itself: F1 is written with schema 1, and F2
    // with schema 3 because of its label. The count before them takes four bytes, lowest first.
    CFamiliesList list;
    list.Add(family(u"F1", u"Smith"));
    list.Add(family(u"F2", u"Jones", u"L"));
    const QByteArray bytes = bytesOf(list);
    EXPECT_EQ(bytes, hex(join({"00 01", "02 00 00 00", "00 01", kIdF1, kSmith, kValues, kFieldsValues, "00 03",
                               "00 01 02 46 32", "05 4A 6F 6E 65 73", kValues, kFieldsValues, "00", "00", "01 4C", "00"})
                             .c_str()));

    CFamiliesList read;
    // Reading must drop this record, and it must build the label index anew for the search below
    // to find F2.
    read.Add(family(u"stale"));
    readFrom(bytes, read);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_FALSE(read.Contains(u"stale"));
    EXPECT_EQ(read.FindByLabel(u"l"), Ids({u"F2"}));
    EXPECT_FALSE(read.GetFamily(u"F1").Created.Unstamped);

    // Four FF bytes are the count -1, which reads as an empty list and raises nothing.
    CFamiliesList negative;
    readFrom(hex("00 01 FF FF FF FF"), negative);
    EXPECT_EQ(negative.GetCount(), 0);
}

TEST(FamiliesListRecord, BadListsRaiseTheArchiveFailures)
{
    CFamiliesList list;
    QByteArray major2 = hex("00 02 00 00 00 00");
    ArchiveMemory ar(major2.data(), major2.size());
    EXPECT_THROW(ar >> list, Archive::BadSchema);

    CFamiliesList full;
    full.Add(family(u"F1", u"Smith", u"L", u"K"));
    full.Add(family(u"F2"));
    expectEveryCutEndsInEndOfFile<CFamiliesList>(bytesOf(full));

    // Two bytes less cut into the last value block of F2. F1 had been read whole and added by
    // then, so it stays in the list although the read fails.
    QByteArray cut = bytesOf(full);
    cut.chop(2);
    CFamiliesList partial;
    ArchiveMemory cutAr(cut.data(), cut.size());
    EXPECT_THROW(cutAr >> partial, Archive::EndOfFile);
    EXPECT_EQ(partial.GetCount(), 1) << "records read before the failure stay";
}

TEST(FamiliesListRecord, ARepeatedIdIsKeptUnderANewId)
{
    CFamiliesList one;
    one.Add(family(u"F1", u"Smith"));
    // The first six bytes are the list's schema and count. What remains is one bare record, which
    // is put twice behind a new header with the count 2.
    QByteArray record = bytesOf(one).mid(6);
    QByteArray bytes = hex("00 01 02 00 00 00") + record + record;

    CFamiliesList list;
    readFrom(bytes, list);
    ASSERT_EQ(list.GetCount(), 2);
    Ids ids;
    // Insertion order makes the first id the first record read. That one keeps F1, and the second
    // gets a generated id of 22 characters. Add, in contrast, refuses a repeated id.
    for (auto position = list.Begin(ListOrderInsertion); position.IsValid(); position = list.Next(position))
        ids.append(list.Get(position).Id);
    EXPECT_EQ(ids[0], CObjectID(u"F1"));
    EXPECT_EQ(ids[1].GetLength(), 22);
    EXPECT_EQ(list.GetFamily(ids[1]).Name, u"Smith");
}

TEST(FamiliesList, KeysDifferingInCaseIndexTheFirstOnly)
{
    CFamiliesList list;
    list.Add(family(u"F1", u"", u"", u"abc"));
    list.Add(family(u"F2", u"", u"", u"ABC"));
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID(u"F1"));
    EXPECT_EQ(list.FindByKey(u"ABC"), CObjectID(u"F1"));

    // Removing F1 does not move F2 up into the index, even though its key would now be free. F2 is
    // found only once its key has been set again.
    list.Remove(u"F1");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID());
    list.SetKey(u"F2", u"ABC");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID(u"F2"));
}

TEST(FamiliesList, FindByLabelIgnoresCaseInTheOrderAdded)
{
    CFamiliesList list;
    list.Add(family(u"F1", u"", u"Smith"));
    list.Add(family(u"F2"));
    list.Add(family(u"F3", u"", u"SMITH"));
    list.Add(family(u"F4", u"", u"Jones"));
    EXPECT_EQ(list.FindByLabel(u"smith"), Ids({u"F1", u"F3"}));
    EXPECT_TRUE(list.FindByLabel(u"").isEmpty());

    // A new label puts the family at the end of those that share it: F1 now comes after F4,
    // although it was added to the list first. An empty label is not indexed at all.
    list.SetLabel(u"F1", u"jones");
    EXPECT_EQ(list.FindByLabel(u"Smith"), Ids({u"F3"}));
    EXPECT_EQ(list.FindByLabel(u"JONES"), Ids({u"F4", u"F1"}));
}

TEST(FamiliesList, GidsFollowTheRule)
{
    CFamiliesList list;
    list.Add(family(u"abcdefghijklmnopqrstuv"));
    list.Add(family(u"7"));
    // The GID is set before Add because Add derives one only where it is empty; for this record
    // the id 8 plays no part.
    CFamilyRecord given = family(u"8");
    given.Gid = "stored";
    list.Add(given);
    list.Add(family(u""));

    EXPECT_EQ(list.FindByGID("abcdefghijklmnopqrstuv"), CObjectID(u"abcdefghijklmnopqrstuv"));
    EXPECT_EQ(list.GetFamily(u"7").Gid, GidFromText(CStringW(u"7")));
    EXPECT_EQ(list.FindByGID(GidFromText(CStringW(u"7"))), CObjectID(u"7"));
    EXPECT_EQ(list.FindByGID("stored"), CObjectID(u"8"));
    EXPECT_EQ(list.GetFamily(u"").Gid, "") << "an empty id has no GID";
    EXPECT_EQ(list.FindByGID(""), CObjectID());
}

TEST(FamiliesList, OperationsOnAMissingIdRaiseInvalidArgAndChangeNothing)
{
    CFamiliesList list;
    list.Add(family(u"F1", u"N", u"L", u"K"));
    const CObjectID missing(u"none");
    expectCode([&] { list.GetFamily(missing); }, E_INVALIDARG);
    expectCode([&] { list.Remove(missing); }, E_INVALIDARG);
    expectCode([&] { list.SetKey(missing, u"X"); }, E_INVALIDARG);
    expectCode([&] { list.SetLabel(missing, u"X"); }, E_INVALIDARG);
    // Adding an id that is already there fails with the same code as a missing one, and the first
    // record keeps its name.
    expectCode([&] { list.Add(family(u"F1", u"Other")); }, E_INVALIDARG);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetFamily(u"F1").Name, u"N");
}

TEST(FamiliesList, RemovingTakesTheRecordOutOfEveryIndex)
{
    CFamiliesList list;
    list.Add(family(u"F1", u"Same", u"L", u"K"));
    // F2 shares name and label with F1, so the removal has to pick the entries by id as well and
    // not take out whatever stands under the same text.
    list.Add(family(u"F2", u"Same", u"L"));
    // Fields changed in place must not leave entries behind.
    list.GetFamily(u"F1").Name = u"Other";
    // GetFamily gives access to the stored record itself, and such a change goes past the indexes.
    // Remove must therefore find the entries under the old texts Same and L and not under the
    // current ones.
    list.GetFamily(u"F1").Label = u"Other";
    list.Remove(u"F1");

    EXPECT_FALSE(list.Contains(u"F1"));
    EXPECT_EQ(list.FindByKey(u"K"), CObjectID());
    EXPECT_EQ(list.FindByLabel(u"L"), Ids({u"F2"}));
    EXPECT_EQ(list.FindByGID(GidFromText(CStringW(u"F1"))), CObjectID());
    Ids byName;
    for (auto position = list.Begin(ListOrderName); position.IsValid(); position = list.Next(position))
        byName.append(list.Get(position).Id);
    EXPECT_EQ(byName, Ids({u"F2"}));
}

TEST(FamiliesList, WalksInEachOrder)
{
    CFamiliesList list;
    list.Add(family(u"F1", u"b", u"Y"));
    list.Add(family(u"F2", u"B", u""));
    list.Add(family(u"F3", u"a", u"x"));
    list.Add(family(u"F4", u"b", u"X"));

    const auto walk = [&](int order) {
        Ids ids;
        for (auto position = list.Begin(order); position.IsValid(); position = list.Next(position))
            ids.append(list.Get(position).Id);
        return ids;
    };
    EXPECT_EQ(walk(ListOrderInsertion), Ids({u"F1", u"F2", u"F3", u"F4"}));
    // The capital B has a lower character code than a, so F2 comes first. F1 and F4 share the name
    // b and keep the order in which they were added.
    EXPECT_EQ(walk(ListOrderName), Ids({u"F2", u"F3", u"F1", u"F4"})) << "names compare with case";
    // Labels ignore case, so x and X are equal and F3 stays ahead of F4. F2 has no label and is
    // left out of this walk.
    EXPECT_EQ(walk(ListOrderLabel), Ids({u"F3", u"F4", u"F1"}));

    expectCode([&] { list.Begin(3); }, E_INVALIDARG);
    // Going on from the end stays at the end, while reading a record there fails with E_HANDLE.
    auto end = list.Begin(ListOrderLabel);
    while (end.IsValid())
        end = list.Next(end);
    EXPECT_FALSE(list.Next(end).IsValid());
    expectCode([&] { list.Get(end); }, E_HANDLE);
    // A valid position whose order was changed afterwards: Get reports E_UNEXPECTED for it, but
    // Next reports E_INVALIDARG as Begin does for an unknown order.
    auto odd = list.Begin(ListOrderInsertion);
    odd.Order = 9;
    expectCode([&] { list.Get(odd); }, E_UNEXPECTED);
    expectCode([&] { list.Next(odd); }, E_INVALIDARG);

    list.Clear();
    EXPECT_FALSE(list.Begin(ListOrderName).IsValid());
    EXPECT_EQ(list.FindByLabel(u"x"), Ids());
}

// ---- family sets -------------------------------------------------------------------------

CFamilySetRecord familySet(const char16_t* id, const char16_t* key, const char16_t* name = u"")
{
    CFamilySetRecord record;
    record.Id = id;
    record.Key = key;
    record.Name = name;
    return record;
}

TEST(FamilySetsTable, StoredForm)
{
    EXPECT_EQ(bytesOf(CFamilySetsTable()), hex("00 01 00 00 00 00"));

    CFamilySetsTable table;
    // Inserted first but written second, because the table is kept in id order and 1 comes before
    // b. A record is stored as schema, id, name, key, text and a number of four bytes, so the name
    // precedes the key, unlike in the arguments of familySet.
    CFamilySetRecord record = familySet(u"b", u"K", u"N");
    record.Text = u"t";
    record.Number = 7;
    table.Insert(record);
    table.Insert(familySet(u"1", u""));
    const QByteArray bytes = hex("00 01 02 00 00 00"
                                 "  00 01  00 01 01 31  00  00  00  00 00 00 00"
                                 "  00 01  00 01 01 62  01 4E  01 4B  01 74  07 00 00 00");
    EXPECT_EQ(bytesOf(table), bytes);

    CFamilySetsTable read;
    read.Insert(familySet(u"stale", u"S"));
    readFrom(bytes, read);
    EXPECT_EQ(read.GetIds(), Ids({u"1", u"b"}));
    EXPECT_EQ(read.Find(u"b").Text, u"t");
    EXPECT_EQ(read.Find(u"b").Number, 7u);
    EXPECT_EQ(bytesOf(read), bytes);
}

TEST(FamilySetsTable, ReadingOverwritesARepeatedIdAndRefusesUnknownSchemas)
{
    // Both records have the id 1 and the names A and B. The later one wins here, whereas the
    // family list keeps both and gives the second a new id.
    CFamilySetsTable table;
    readFrom(hex("00 01 02 00 00 00"
                 "  00 01  00 01 01 31  01 41  01 4B  00  00 00 00 00"
                 "  00 01  00 01 01 31  01 42  01 4B  00  00 00 00 00"),
             table);
    EXPECT_EQ(table.GetIds(), Ids({u"1"}));
    EXPECT_EQ(table.Find(u"1").Name, u"B");

    // The first text has an unknown schema for the table, the second a good table of one record
    // whose own schema is unknown.
    for (const char* bytes : {"00 02 00 00 00 00", "00 01 01 00 00 00  00 02"}) {
        QByteArray data = hex(bytes);
        ArchiveMemory ar(data.data(), data.size());
        EXPECT_THROW(ar >> table, Archive::BadSchema) << bytes;
    }
    CFamilySetsTable full;
    full.Insert(familySet(u"1", u"K", u"N"));
    expectEveryCutEndsInEndOfFile<CFamilySetsTable>(bytesOf(full));
}

TEST(FamilySetsTable, FindAndTheKeyCache)
{
    CFamilySetsTable table;
    table.Insert(familySet(u"b", u"K"));
    // The set a is added after b with the same key and is still the one found, since id order
    // decides. Once a is gone, the search falls back to b.
    table.Insert(familySet(u"a", u"K"));
    table.Insert(familySet(u"c", u""));
    EXPECT_EQ(table.FindByKey(u"K"), CObjectID(u"a")) << "the first in id order";
    EXPECT_EQ(table.FindByKey(u"k"), CObjectID()) << "keys compare with case";
    EXPECT_EQ(table.FindByKey(u""), CObjectID(u"c"));

    table.Remove(u"none"); // nothing to remove; the cache is rebuilt all the same
    EXPECT_EQ(table.FindByKey(u"K"), CObjectID(u"a"));
    table.Remove(u"a");
    EXPECT_EQ(table.FindByKey(u"K"), CObjectID(u"b"));

    // The pointer leads to the record in the table. The key changes after FindForUpdate has
    // returned, so the key cache has to be built again at the next search; one built within that
    // call would still hold the old key.
    CFamilySetRecord* set = table.FindForUpdate(u"b");
    ASSERT_NE(set, nullptr);
    set->Key = u"NEW";
    EXPECT_EQ(table.FindByKey(u"NEW"), CObjectID(u"b"));
    EXPECT_EQ(table.FindByKey(u"K"), CObjectID());
    EXPECT_EQ(table.FindForUpdate(u"none"), nullptr);

    // Find answers a missing id with a blank record, where FindForUpdate gives null.
    const CFamilySetRecord missing = table.Find(u"none");
    EXPECT_TRUE(missing.Id.IsEmpty());
    EXPECT_TRUE(missing.Name.empty());
    EXPECT_EQ(missing.Number, 0u);

    // Inserting an id that exists replaces the whole record, and its earlier key NEW must no
    // longer lead to it.
    table.Insert(familySet(u"b", u"OVER", u"Over"));
    EXPECT_EQ(table.Find(u"b").Name, u"Over");
    EXPECT_EQ(table.FindByKey(u"NEW"), CObjectID());
    table.Clear();
    EXPECT_TRUE(table.GetIds().isEmpty());
    EXPECT_EQ(table.FindByKey(u"OVER"), CObjectID());
}

// ---- member attributes -------------------------------------------------------------------

TEST(FamilyMemberInfoMap, StoredForm)
{
    EXPECT_EQ(bytesOf(CFamilyMemberInfoMap()), hex("00 01 00 00 00 00"));

    CFamilyMemberInfoMap map;
    map.Set(u"F1", u"S2", CFamilyMemberInfo{u"abc", true});
    // Get makes an entry for a member it does not know. S1 is therefore stored with an empty sort
    // order and a zero word, and comes before S2 because members are written in id order.
    map.Get(u"F1", u"S1"); // a member never set is entered and written
    const QByteArray bytes = hex("00 01 01 00 00 00  00 01 02 46 31  02 00 00 00"
                                 "  00 01 02 53 31  00 01  00  00 00"
                                 "  00 01 02 53 32  00 01  03 61 62 63  01 00");
    EXPECT_EQ(bytesOf(map), bytes);

    CFamilyMemberInfoMap read;
    read.Set(u"stale", u"x", CFamilyMemberInfo());
    readFrom(bytes, read);
    EXPECT_EQ(bytesOf(read), bytes);
    EXPECT_EQ(read.GetFamilies().count(u"stale"), 0u);
}

TEST(FamilyMemberInfoMap, ReadingSkipsFamiliesWithoutMembers)
{
    CFamilyMemberInfoMap map;
    // The family E has a member count of zero and is dropped on reading. F has one member whose
    // last word is 2, which reads as true just as 1 would.
    readFrom(hex("00 01 02 00 00 00  00 01 01 45  00 00 00 00"
                 "  00 01 01 46  01 00 00 00  00 01 01 53  00 01  00  02 00"),
             map);
    EXPECT_EQ(map.GetFamilies().size(), 1u);
    EXPECT_TRUE(map.Get(u"F", u"S").Responsible) << "any non-zero word is responsible";

    // The second text has a good map and family, and fails at the schema of the member's own
    // attributes.
    for (const char* bytes : {"00 02 00 00 00 00", "00 01 01 00 00 00  00 01 01 46  01 00 00 00  00 01 01 53  00 02"}) {
        QByteArray data = hex(bytes);
        ArchiveMemory ar(data.data(), data.size());
        EXPECT_THROW(ar >> map, Archive::BadSchema) << bytes;
    }
    CFamilyMemberInfoMap full;
    full.Set(u"F", u"S", CFamilyMemberInfo{u"x", false});
    expectEveryCutEndsInEndOfFile<CFamilyMemberInfoMap>(bytesOf(full));
}

TEST(FamilyMemberInfoMap, RemovesByFamilyAndBySubject)
{
    CFamilyMemberInfoMap map;
    map.Set(u"F1", u"S1", CFamilyMemberInfo{u"1", true});
    map.Set(u"F1", u"S2", CFamilyMemberInfo{u"2", false});
    map.Set(u"F2", u"S1", CFamilyMemberInfo{u"3", false});

    const CFamilyMemberInfo info = map.Get(u"F1", u"S1");
    EXPECT_EQ(info.SortOrder, u"1");
    EXPECT_TRUE(info.Responsible);

    // The subject is taken out of both families. F2 loses its only member but keeps its entry,
    // which the at call below needs; reading stored bytes would have skipped such a family.
    map.RemoveSubject(u"S1");
    EXPECT_EQ(map.GetFamilies().at(u"F1").size(), 1u);
    EXPECT_TRUE(map.GetFamilies().at(u"F2").empty()) << "an inner map may be empty";
    map.RemoveFamily(u"F1");
    EXPECT_EQ(map.GetFamilies().count(u"F1"), 0u);

    // Asking for an unknown pair gives an empty sort order and false. As it also enters the family
    // F9, the Clear that follows has something to remove.
    const CFamilyMemberInfo fresh = map.Get(u"F9", u"S9");
    EXPECT_TRUE(fresh.SortOrder.empty());
    EXPECT_FALSE(fresh.Responsible);
    map.Clear();
    EXPECT_TRUE(map.GetFamilies().empty());
}

} // namespace
