/*
 * Checks the stored form of subject records and the in-memory list that indexes them. Record tests
 * compare complete byte strings: writing picks the lowest schema that fits, and reading accepts
 * schemas 1 to 4 and leaves the record stamped. List tests add records and then query by key,
 * label, global id and pending retouch, which shows whether the indexes stay in step through
 * setters, removal, clearing and refused calls. Many of them first reset the changed mark, so that
 * what follows can be seen to set it or leave it alone.
 */
#include "document/people/itemslist.h"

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
// Written as 00 01, the length 2 and the characters S and 1.
const std::string kIdS1 = "00 01 02 53 31";
// The first byte, hex 13, counts the 19 characters of the time text and has to change with its
// length.
const std::string kStampAt = "13 32 30 32 34 2D 30 33 2D 30 34 54 30 39 3A 31 35 3A 30 30"; // 2024-03-04T09:15:00
const std::string kStampBy = "06 61 6E 6E 40 70 63";                                         // ann@pc

// Local time is stored without a zone suffix, which keeps the text equal to kStampAt on machines
// in different zones.
QDateTime stampTime()
{
    return QDateTime(QDate(2024, 3, 4), QTime(9, 15, 0), Qt::LocalTime);
}

// Leaves stamp, flags, values and global id as constructed. Tests that expect schema 1 or 2 rely
// on the stamp being unset.
CSubjectRecord subject(const char16_t* id, const char16_t* label = u"", const char16_t* key = u"")
{
    CSubjectRecord record;
    record.Id = id;
    record.Label = label;
    record.Key = key;
    return record;
}

std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part + " ";
    return text;
}

// ---- the subject record ------------------------------------------------------------------

struct WriteCase {
    // Used as the GoogleTest test name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* name;
    std::function<void(CSubjectRecord&)> build;
    std::string bytes;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class SubjectRecordWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SubjectRecordWrite, UsesTheLowestSchemaThatHoldsTheRecord)
{
    CSubjectRecord record = subject(u"S1", u"Ann");
    // Runs after the base values are set, so a row can also take them away, as the one that clears
    // the label does.
    GetParam().build(record);
    EXPECT_EQ(bytesOf(record), hex(GetParam().bytes.c_str()));
}

// Bit 0 of the first byte carries the pending retouch, and the second byte is the schema. Key and
// flag need schema 2, where the flag takes four bytes. A stamp leads straight to schema 4, which
// puts an empty text, one 00 byte, between the flag and the stamp marker. A retouch alone does not
// raise the schema, hence 01 01.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectRecordWrite,
    ::testing::Values(
        WriteCase{"Plain", [](CSubjectRecord&) {},
                  join({"00 01", kIdS1, "03 41 6E 6E", kValues, kFieldsValues})},
        WriteCase{"PlainRetouch", [](CSubjectRecord& r) { r.RetouchPending = true; },
                  join({"01 01", kIdS1, "03 41 6E 6E", kValues, kFieldsValues})},
        WriteCase{"Keyed", [](CSubjectRecord& r) { r.Key = u"K"; },
                  join({"00 02", kIdS1, "03 41 6E 6E", kValues, kFieldsValues, "01 4B", "00 00 00 00"})},
        WriteCase{"FlagOnlyRetouch",
                  [](CSubjectRecord& r) {
                      r.Label.clear();
                      r.Flags = true;
                      r.RetouchPending = true;
                  },
                  join({"01 02", kIdS1, "00", kValues, kFieldsValues, "00", "01 00 00 00"})},
        WriteCase{"Stamped",
                  [](CSubjectRecord& r) { r.Created.Stamp(stampTime(), "ann@pc"); },
                  join({"00 04", kIdS1, "03 41 6E 6E", kValues, kFieldsValues, "00", "00 00 00 00", "00",
                        "01", kStampAt, kStampBy})},
        WriteCase{"StampedWithoutTime",
                  [](CSubjectRecord& r) {
                      // A null time and an empty creator still count as a stamp, so schema 4 is
                      // written with 01 00 00 at its end.
                      r.Created.Stamp(QDateTime(), QString());
                      r.Key = u"K";
                      r.Flags = true;
                  },
                  join({"00 04", kIdS1, "03 41 6E 6E", kValues, kFieldsValues, "01 4B", "01 00 00 00", "00",
                        "01", "00", "00"})},
        // The values map (field 7 = 5) and a field list of its own are carried whole.
        WriteCase{"ValuesAndOwnFields",
                  [](CSubjectRecord& r) {
                      // The value is stored as a count of 1, the id 7 as 00 01 01 37, the type 03
                      // 00 for VT_I4 and the number 05 00 00 00.
                      r.Values.SetValue(u"7", VariantFromI4(5));
                      // The record's own field list has a count of 1, then the id f and the name
                      // N; an empty values map follows the list.
                      r.FieldsValues.Fields.Add(CDetailsField(u"f", "N"));
                  },
                  join({"00 01", kIdS1, "03 41 6E 6E", "00 01 01 00 00 00 00 01 01 37 03 00 05 00 00 00",
                        "00 01", "00 01 01 00 00 00  00 01  00 01 01 66  01 4E  00 00 00 00  00  00  00 00 00 00",
                        kValues})}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string stored;
    std::string rewritten;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SubjectRecordRead : public ::testing::TestWithParam<ReadCase> {};

// Reading marks the record as stamped even if the stored form had no stamp, so the rewritten bytes
// are schema 4 throughout.
TEST_P(SubjectRecordRead, ReadsEverySchemaAndComesOutStamped)
{
    CSubjectRecord record;
    readFrom(hex(GetParam().stored.c_str()), record);
    EXPECT_FALSE(record.Created.Unstamped);
    EXPECT_EQ(bytesOf(record), hex(GetParam().rewritten.c_str()));
}

// What schema 4 adds when no stamp was stored: the empty text, the marker 01, an empty time and an
// empty creator.
const std::string kSchema4Tail = join({"00", "01", "00", "00"});

// The retouch bit survives the rewrite, so 01 02 becomes 01 04. FE has bit 0 clear, so that record
// comes back without a pending retouch and starts with 00. A flag stored as 02 00 00 00 reads as
// false and is written back as zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectRecordRead,
    ::testing::Values(
        ReadCase{"Schema1", join({"00 01", kIdS1, "03 41 6E 6E", kValues, kFieldsValues}),
                 join({"00 04", kIdS1, "03 41 6E 6E", kValues, kFieldsValues, "00", "00 00 00 00", kSchema4Tail})},
        ReadCase{"Schema2Retouch", join({"01 02", kIdS1, "00", kValues, kFieldsValues, "01 4B", "01 00 00 00"}),
                 join({"01 04", kIdS1, "00", kValues, kFieldsValues, "01 4B", "01 00 00 00", kSchema4Tail})},
        // Only bit 0 of the first flag byte counts.
        ReadCase{"Schema2FlagBytes", join({"00 02", kIdS1, "00", kValues, kFieldsValues, "00", "02 00 00 00"}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", kSchema4Tail})},
        // The text of schema 3 is skipped.
        ReadCase{"Schema3", join({"00 03", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "03 78 79 7A"}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", kSchema4Tail})},
        ReadCase{"Schema4Stamped",
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "01", kStampAt, kStampBy}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "01", kStampAt, kStampBy})},
        ReadCase{"Schema4WithoutStamp", join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "00"}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", kSchema4Tail})},
        // An unparsable time gives a null date-time; the creator stays.
        ReadCase{"Schema4BadTime",
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "01", "02 78 78", kStampBy}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "01", "00", kStampBy})},
        // Other bits of the low byte are ignored.
        ReadCase{"MinorBits", join({"FE 01", kIdS1, "00", kValues, kFieldsValues}),
                 join({"00 04", kIdS1, "00", kValues, kFieldsValues, "00", "00 00 00 00", kSchema4Tail})}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SubjectRecord, ReadingKeepsTheFieldsTheSchemaLacksExceptKeyAndFlags)
{
    // The record is filled before the read so that leftovers can be told apart from values the
    // read sets.
    CSubjectRecord record = subject(u"old", u"old", u"OLDKEY");
    record.Flags = true;
    record.Gid = "cached";
    readFrom(hex(join({"00 01", kIdS1, "00", kValues, kFieldsValues}).c_str()), record);
    EXPECT_EQ(record.Id, CObjectID(u"S1"));
    // Schema 1 stores neither key nor flag, yet both are reset, so a reused record does not carry
    // them over to the subject just read.
    EXPECT_EQ(record.Key, u"");
    EXPECT_FALSE(record.Flags);
    // The global id is not part of the stored form and stays as it was, although the Id has
    // changed.
    EXPECT_EQ(record.Gid, "cached");
}

TEST(SubjectRecord, AStampInUtcComesBackEqual)
{
    // Complements the local-time rows: a time given in UTC must still denote the same moment after
    // the round trip.
    CSubjectRecord record = subject(u"S1");
    record.Created.Stamp(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC), "me@host");
    CSubjectRecord read;
    readFrom(bytesOf(record), read);
    EXPECT_EQ(read.Created.CreatedAt, record.Created.CreatedAt);
    EXPECT_EQ(read.Created.CreatedBy, "me@host");
}

TEST(SubjectRecord, UnknownMajorVersionsRaiseBadSchema)
{
    // Only the second byte decides. The values 0 and 5 lie just outside the accepted 1 to 4, and
    // 01 FF pairs a valid retouch bit with an unknown schema.
    for (const char* schema : {"00 00", "00 05", "01 FF"}) {
        CSubjectRecord record;
        QByteArray bytes = hex(join({schema, kIdS1, "00", kValues, kFieldsValues}).c_str());
        ArchiveMemory ar(bytes.data(), bytes.size());
        EXPECT_THROW(ar >> record, Archive::BadSchema) << schema;
    }
}

TEST(SubjectRecord, EveryCutRaisesEndOfFile)
{
    // Label, key, a text value and a stamp together give a schema 4 record, so cuts also fall
    // inside variable-length parts.
    CSubjectRecord record = subject(u"S1", u"Ann", u"K");
    record.Values.SetValue(u"7", VariantFromQString("x"));
    record.Created.Stamp(stampTime(), "ann@pc");
    expectEveryCutEndsInEndOfFile<CSubjectRecord>(bytesOf(record));
}

TEST(SubjectRecord, CopiesShareTheValuesUntilOneChanges)
{
    CSubjectRecord record = subject(u"S1");
    record.Values.SetValue(u"f", VariantFromI4(1));
    CSubjectRecord copy = record;
    // Copying a record leaves both on the same value data. The first write through the copy has to
    // separate them, or the original would show 2 instead of 1.
    EXPECT_TRUE(copy.Values.SharesDataWith(record.Values));
    copy.Values.SetValue(u"f", VariantFromI4(2));
    EXPECT_EQ(record.Values.GetValue(u"f").lVal, 1);
}

TEST(SubjectRecord, GidFollowsTheRule)
{
    // This id has 22 characters, the length of a global id, and is returned unchanged.
    CSubjectRecord record = subject(u"1234567890123456789012");
    EXPECT_EQ(GetObjectGid(record), "1234567890123456789012");

    CSubjectRecord numeric = subject(u"42");
    EXPECT_EQ(GetObjectGid(numeric), GidFromText(CStringW(u"42")));
    // The derived id is also written into the record passed in, so the call changes its argument.
    EXPECT_EQ(numeric.Gid.size(), 22u);
    EXPECT_EQ(numeric.Gid, GetObjectGid(numeric)) << "kept in the record";

    // An id already present in the record wins over the one that would be derived from 42.
    CSubjectRecord given = subject(u"42");
    given.Gid = "stored";
    EXPECT_EQ(GetObjectGid(given), "stored");

    // Without an id there is nothing to derive from, and the result is empty.
    CSubjectRecord none;
    EXPECT_EQ(GetObjectGid(none), "");
}

// ---- the list record ---------------------------------------------------------------------

TEST(ItemsListRecord, WritesAndReadsTheList)
{
    CItemsList empty;
    EXPECT_EQ(bytesOf(empty), hex("00 01 00 00 00 00"));

    CItemsList list;
    list.AddItem(subject(u"S1", u"Ann"));
    CSubjectRecord second = subject(u"S2");
    second.Created.Stamp(stampTime(), "ann@pc");
    list.AddItem(second);
    // The list header is a schema and a four-byte count, here 2. The records behind it choose
    // their schemas separately: S1 is stored as 1 and the stamped S2 as 4.
    const std::string bytes =
        join({"00 01", "02 00 00 00", "00 01", kIdS1, "03 41 6E 6E", kValues, kFieldsValues, "00 04",
              "00 01 02 53 32", "00", kValues, kFieldsValues, "00", "00 00 00 00", "00", "01", kStampAt, kStampBy});
    EXPECT_EQ(bytesOf(list), hex(bytes.c_str()));

    CItemsList read;
    // This subject must be gone after the read, which replaces the content.
    read.AddItem(subject(u"stale"));
    readFrom(hex(bytes.c_str()), read);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_FALSE(read.ItemExists(u"stale"));
    EXPECT_EQ(read.GetItem(u"S1").Label, u"Ann");
    EXPECT_EQ(read.GetItem(u"S2").Created.CreatedBy, "ann@pc");
    // Global ids are not stored, so finding S2 this way shows that reading fills the indexes too.
    EXPECT_EQ(read.FindByGid(GidFromText(CStringW(u"S2"))), CObjectID(u"S2"));
    EXPECT_EQ(read.FindByLabel(u"ANN"), Ids({u"S1"}));
}

TEST(ItemsListRecord, BadListsRaiseTheArchiveFailures)
{
    CItemsList list;
    QByteArray major2 = hex("00 02 00 00 00 00");
    ArchiveMemory ar(major2.data(), major2.size());
    EXPECT_THROW(ar >> list, Archive::BadSchema);

    CItemsList full;
    full.AddItem(subject(u"S1", u"Ann", u"K"));
    full.AddItem(subject(u"S2"));
    expectEveryCutEndsInEndOfFile<CItemsList>(bytesOf(full));
}

TEST(ItemsListRecord, AFailedReadKeepsTheRecordsReadSoFar)
{
    CItemsList full;
    full.AddItem(subject(u"S1"));
    full.AddItem(subject(u"S2"));
    QByteArray bytes = bytesOf(full);
    // Three bytes less cuts into the second record and leaves the first one whole.
    bytes.chop(3);

    CItemsList list;
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ar >> list, Archive::EndOfFile);
    // There is no rollback: S1 was added before the failure and stays, so a caller that catches
    // the exception holds a partly filled list.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.ItemExists(u"S1"));
}

TEST(ItemsListRecord, ARepeatedIdIsKeptUnderANewId)
{
    CItemsList first;
    first.AddItem(subject(u"S1", u"Ann"));
    CItemsList second;
    second.AddItem(subject(u"S1", u"Bob"));
    // Both records under S1 in one stream.
    QByteArray bytes = hex("00 01 02 00 00 00");
    // The first six bytes are the schema and count of the one-record list; the rest is the record
    // itself.
    bytes += bytesOf(first).mid(6);
    bytes += bytesOf(second).mid(6);

    CItemsList list;
    readFrom(bytes, list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(u"S1").Label, u"Ann");
    // The new id is not known beforehand, so the renamed record is looked up by its label.
    const Ids bobs = list.FindByLabel(u"Bob");
    ASSERT_EQ(bobs.size(), 1);
    EXPECT_NE(bobs[0], CObjectID(u"S1"));
    // The replacement id is 22 characters long, the length that can stand as a global id.
    EXPECT_EQ(bobs[0].GetLength(), 22);
    EXPECT_EQ(list.GetItem(bobs[0]).Label, u"Bob");
}

// ---- the in-memory list ------------------------------------------------------------------

TEST(ItemsList, AddingIndexesEveryRecord)
{
    CItemsList list;
    EXPECT_FALSE(list.IsChanged());
    CSubjectRecord a = subject(u"b", u"Smith", u"KEY1");
    a.RetouchPending = true;
    list.AddItem(a);
    list.AddItem(subject(u"a", u"SMITH"));
    CSubjectRecord c = subject(u"10", u"", u"key2");
    c.RetouchPending = true;
    // A global id set before adding is kept and indexed as it is, in place of one derived from the
    // id 10.
    c.Gid = "given";
    list.AddItem(c);
    EXPECT_TRUE(list.IsChanged());

    EXPECT_TRUE(list.ItemExists(u"a"));
    EXPECT_FALSE(list.ItemExists(u"z"));
    EXPECT_EQ(list.FindByKey(u"key1"), CObjectID(u"b"));
    EXPECT_EQ(list.FindByKey(u"KEY2"), CObjectID(u"10"));
    // Records without a key or label are not entered in that index, so searching for an empty text
    // finds none of them.
    EXPECT_EQ(list.FindByKey(u""), CObjectID());
    EXPECT_EQ(list.FindByLabel(u"smith"), Ids({u"b", u"a"})) << "in the order they got the label";
    EXPECT_TRUE(list.FindByLabel(u"").isEmpty());
    EXPECT_EQ(list.FindByGid("given"), CObjectID(u"10"));
    EXPECT_EQ(list.FindByGid("GIVEN"), CObjectID()) << "global ids compare exactly";
    EXPECT_EQ(list.FindByGid(GidFromText(CStringW(u"b"))), CObjectID(u"b"));
    // Adding also fills in the global id of the stored record when it was empty.
    EXPECT_EQ(list.GetItem(u"b").Gid, GidFromText(CStringW(u"b")));
    // The ids come back sorted, not in the order added: b went in first but follows 10.
    EXPECT_EQ(list.GetRetouchPending(), Ids({u"10", u"b"}));
}

TEST(ItemsList, AnIdTwiceIsRefused)
{
    CItemsList list;
    list.AddItem(subject(u"S1", u"Ann"));
    // Clears the mark left by the first add, so the check at the end shows that the refused add
    // does not set it.
    list.SetChanged(false);
    expectCode([&] { list.AddItem(subject(u"S1", u"Bob")); }, E_INVALIDARG);
    EXPECT_EQ(list.GetCount(), 1);
    // The refusal has to come before any index is touched, or Bob would be found under a record
    // that is not there.
    EXPECT_TRUE(list.FindByLabel(u"Bob").isEmpty());
    EXPECT_FALSE(list.IsChanged());
}

TEST(ItemsList, ASecondEqualKeyIsNotIndexedAndStaysOutAfterTheFirstGoes)
{
    CItemsList list;
    list.AddItem(subject(u"s1", u"", u"abc"));
    list.AddItem(subject(u"s2", u"", u"ABC"));
    EXPECT_EQ(list.FindByKey(u"Abc"), CObjectID(u"s1"));

    // Taking the unindexed key out must not drop the first subject's entry.
    list.SetKey(u"s2", u"XYZ");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID(u"s1"));
    EXPECT_EQ(list.FindByKey(u"xyz"), CObjectID(u"s2"));
    // The key is still held by s1, so s2 has the text in its record but again gets no index entry.
    list.SetKey(u"s2", u"abc");

    // Removing the holder does not hand the key to s2, and the lookup finds nothing until the key
    // is set again.
    list.RemoveItem(u"s1");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID());
    // Sets the text the record already has. SetKey must not return early on an equal key, because
    // this call is what enters s2 into the index.
    list.SetKey(u"s2", u"abc");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID(u"s2"));
    list.SetKey(u"s2", u"");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID());
    EXPECT_EQ(list.GetItem(u"s2").Key, u"");
}

TEST(ItemsList, SetLabelMovesTheRecordToTheEndOfItsNewLabel)
{
    CItemsList list;
    list.AddItem(subject(u"s1", u"Smith"));
    list.AddItem(subject(u"s2", u"Jones"));
    list.SetLabel(u"s2", u"smith");
    // Differs from the present label only in case, yet the record is taken out and appended again,
    // so the order turns from s1, s2 to s2, s1.
    list.SetLabel(u"s1", u"SMITH");
    EXPECT_EQ(list.FindByLabel(u"Smith"), Ids({u"s2", u"s1"}));
    EXPECT_TRUE(list.FindByLabel(u"Jones").isEmpty());
    // An empty label takes the record out of the label index without entering it elsewhere.
    list.SetLabel(u"s1", u"");
    EXPECT_EQ(list.FindByLabel(u"smith"), Ids({u"s2"}));
}

TEST(ItemsList, RemovingTakesTheRecordOutOfEveryIndex)
{
    CItemsList list;
    CSubjectRecord a = subject(u"s1", u"Smith", u"K1");
    a.RetouchPending = true;
    list.AddItem(a);
    list.AddItem(subject(u"s2", u"Smith", u"K2"));

    // Fields changed in place must not leave entries behind that point at nothing.
    list.GetItem(u"s1").Label = u"Other";
    list.GetItem(u"s1").Key = u"Changed";
    list.RemoveItem(u"s1");

    EXPECT_FALSE(list.ItemExists(u"s1"));
    EXPECT_EQ(list.FindByLabel(u"Smith"), Ids({u"s2"}));
    EXPECT_EQ(list.FindByKey(u"K1"), CObjectID());
    EXPECT_EQ(list.FindByGid(GidFromText(CStringW(u"s1"))), CObjectID());
    EXPECT_TRUE(list.GetRetouchPending().isEmpty());
    EXPECT_EQ(list.GetCount(), 1);

    // The same id, label and key can be used again after removal, and the record joins the end of
    // its label group.
    list.AddItem(subject(u"s1", u"Smith", u"K1"));
    EXPECT_EQ(list.FindByLabel(u"smith"), Ids({u"s2", u"s1"}));
}

TEST(ItemsList, OperationsOnAMissingIdRaiseInvalidArgAndChangeNothing)
{
    CItemsList list;
    list.AddItem(subject(u"s1", u"A", u"K"));
    list.SetChanged(false);
    const CObjectID missing(u"none");

    // The cast selects the const overload of GetItem, which must fail in the same way as the other
    // one.
    const std::vector<std::function<void()>> calls = {
        [&] { list.GetItem(missing); },
        [&] { static_cast<const CItemsList&>(list).GetItem(missing); },
        [&] { list.RemoveItem(missing); },
        [&] { list.SetKey(missing, u"X"); },
        [&] { list.SetLabel(missing, u"X"); },
        [&] { list.SetFlags(missing, true); },
        [&] { list.SetRetouchPending(missing, true); },
        [&] { list.SetDetailValue(missing, u"f", VariantFromI4(1)); },
        [&] { list.SetDetailValues(missing, CDetailsValues()); },
    };
    for (const auto& call : calls)
        expectCode(call, E_INVALIDARG);
    EXPECT_EQ(list.GetCount(), 1);
    // A failing setter has to check the id before it marks the list or touches the pending set.
    EXPECT_FALSE(list.IsChanged());
    EXPECT_TRUE(list.GetRetouchPending().isEmpty());
}

TEST(ItemsList, SettersChangeTheRecordAndMarkTheList)
{
    CItemsList list;
    list.AddItem(subject(u"s1"));
    list.AddItem(subject(u"s2"));
    list.SetChanged(false);

    // The setter hands back the changed record, so the new state can be read from its result.
    EXPECT_TRUE(list.SetFlags(u"s1", true).Flags);
    EXPECT_TRUE(list.IsChanged());

    list.SetRetouchPending(u"s2", true);
    list.SetRetouchPending(u"s1", true);
    // Setting the same state twice must not produce a second entry. The result is also sorted by
    // id, although s2 was marked first.
    list.SetRetouchPending(u"s1", true);
    EXPECT_EQ(list.GetRetouchPending(), Ids({u"s1", u"s2"}));
    list.SetRetouchPending(u"s1", false);
    EXPECT_FALSE(list.GetItem(u"s1").RetouchPending);
    EXPECT_EQ(list.GetRetouchPending(), Ids({u"s2"}));
}

TEST(ItemsList, AnEmptyValueRemovesTheFieldAndANullValueIsStored)
{
    CItemsList list;
    list.AddItem(subject(u"s1"));
    // This copy shares its data with the record, so the writes below must detach the record's
    // values and leave the copy empty.
    const CDetailsValues before = list.GetItem(u"s1").Values;

    VARIANT null;
    // VT_NULL is a value in its own right and is kept, unlike the VT_EMPTY of a default VARIANT,
    // which stands for removal.
    null.vt = VT_NULL;
    list.SetDetailValue(u"s1", u"f", null);
    list.SetDetailValue(u"s1", u"g", VariantFromI4(3));
    const CDetailsValues& values = list.GetItem(u"s1").Values;
    EXPECT_TRUE(values.HasValue(u"f"));
    EXPECT_EQ(values.GetValue(u"f").vt, VT_NULL);
    EXPECT_TRUE(before.IsEmpty()) << "a copy taken earlier keeps its values";

    list.SetDetailValue(u"s1", u"f", VARIANT());
    EXPECT_FALSE(list.GetItem(u"s1").Values.HasValue(u"f"));
    // Removing a field that does not exist is allowed and must not create one.
    list.SetDetailValue(u"s1", u"none", VARIANT());
    EXPECT_FALSE(list.GetItem(u"s1").Values.HasValue(u"none")) << "no empty entry is left";

    CDetailsValues replacement;
    replacement.SetValue(u"h", VariantFromI4(4));
    list.SetDetailValues(u"s1", replacement);
    // The whole map is taken over by sharing its data, not by copying the entries one by one.
    EXPECT_TRUE(list.GetItem(u"s1").Values.SharesDataWith(replacement));
}

TEST(ItemsList, WalksInListOrderAndInLabelOrder)
{
    CItemsList list;
    list.AddItem(subject(u"s1", u"b"));
    list.AddItem(subject(u"s2"));
    list.AddItem(subject(u"s3", u"A"));
    list.AddItem(subject(u"s4", u"B"));

    const auto walk = [&](int kind) {
        Ids ids;
        // Next moves the cursor in place here, so the loop does not assign a result.
        for (auto cursor = list.Begin(kind); cursor.IsValid(); list.Next(cursor))
            ids.append(list.GetId(cursor));
        return ids;
    };
    EXPECT_EQ(walk(CItemsList::WalkListOrder), Ids({u"s1", u"s2", u"s3", u"s4"}));
    // The label walk leaves out s2, which has no label, and ignores case: b of s1 and B of s4
    // count as equal and keep their list order. Comparing by character code would put s4 before
    // s1.
    EXPECT_EQ(walk(CItemsList::WalkLabelOrder), Ids({u"s3", u"s1", u"s4"}));

    expectCode([&] { list.Begin(2); }, E_INVALIDARG);
    auto end = list.Begin(CItemsList::WalkListOrder);
    while (end.IsValid())
        list.Next(end);
    list.Next(end); // past the end stays at the end
    EXPECT_FALSE(end.IsValid());
    expectCode([&] { list.GetId(end); }, E_HANDLE);

    auto odd = list.Begin(CItemsList::WalkListOrder);
    // No walk has this order. GetId and Next answer with different codes, E_UNEXPECTED and
    // E_INVALIDARG.
    odd.Order = 5;
    expectCode([&] { list.GetId(odd); }, E_UNEXPECTED);
    expectCode([&] { list.Next(odd); }, E_INVALIDARG);
}

TEST(ItemsList, ClearEmptiesEveryIndex)
{
    CItemsList list;
    CSubjectRecord a = subject(u"s1", u"L", u"K");
    a.RetouchPending = true;
    list.AddItem(a);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.ItemExists(u"s1"));
    EXPECT_TRUE(list.FindByLabel(u"L").isEmpty());
    EXPECT_EQ(list.FindByKey(u"K"), CObjectID());
    EXPECT_TRUE(list.GetRetouchPending().isEmpty());
    EXPECT_FALSE(list.Begin(CItemsList::WalkLabelOrder).IsValid());
    // Adding the same subject again would be refused if its id had remained, and the key lookup
    // shows that the emptied index takes new entries.
    list.AddItem(a);
    EXPECT_EQ(list.FindByKey(u"k"), CObjectID(u"s1"));
}

} // namespace
