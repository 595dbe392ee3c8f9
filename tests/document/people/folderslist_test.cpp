/*
 * Checks how folder records and the folder list are turned into bytes, read back and looked up.
 * Expected bytes are spelled as hex text pieces that join puts together and hex turns into data,
 * while bytesOf and readFrom run the record code against them. The parameterised tests take a
 * table row, write or read one record and compare the complete byte string, so a change to the
 * stored layout shows up here. The plain tests then cover the list: its count header, repeated
 * ids, lookups, walks in insertion and name order, and error codes.
 */
#include "document/people/folderslist.h"

#include "foundation/base64.h"
#include "foundation/myexception.h"

#include "archivetest.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace peopletest;
using testsupport::hex;
using Ids = QList<CObjectID>;

const std::string kValues = kEmptyValues;
const std::string kFieldsValues = kEmptyFieldsValues;
// An id is stored as 00 01, a length byte and its characters: here 02, then 44 31 for D1.
const std::string kIdD1 = "00 01 02 44 31";
const std::string kClass = "02 31 41"; // 1A
// The leading 13 is hex for 19, the number of characters in the time text, so a longer or shorter
// text needs another first byte.
const std::string kStampAt = "13 32 30 32 34 2D 30 33 2D 30 34 54 30 39 3A 31 35 3A 30 30"; // 2024-03-04T09:15:00
const std::string kStampBy = "06 61 6E 6E 40 70 63";                                         // ann@pc

// The space after each piece keeps the hex digits of neighbouring pieces apart.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part + " ";
    return text;
}

// Sets just three texts and leaves the rest as constructed. The expectations for schemas 1 and 2
// depend on that, because a set creation stamp would push the record to schema 3.
CFolderRecord folder(const char16_t* id, const char16_t* name = u"", const char16_t* key = u"")
{
    CFolderRecord record;
    record.Id = id;
    record.Name = name;
    record.Key = key;
    return record;
}

// ---- online texts ------------------------------------------------------------------------

struct FlagsCase {
    DWORD flags;
    const char* text;
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter, so
// 255 shows as 0xFF instead of as raw bytes of the struct.
void PrintTo(const FlagsCase& c, std::ostream* out) { *out << "0x" << std::hex << std::uppercase << c.flags; }

class ExcludeOnlineText : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(ExcludeOnlineText, NamesTheSetBits)
{
    EXPECT_EQ(FormatExcludeOnline(GetParam().flags), QString::fromLatin1(GetParam().text));
}

// The value 0x15 has bits 0, 2 and 4 set, which gives Subject, Folder and Images. In 0xE9 only bit
// 0 has a text of its own; bits 3, 5, 6 and 7 add nothing. When the low eight bits are all set,
// one word replaces the list. Bit 8 appends a space and a star even to an empty text, and higher
// bits are ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ExcludeOnlineText,
                         ::testing::Values(FlagsCase{0, ""}, FlagsCase{0x1FF, "-Everything *"},
                                           FlagsCase{0xFF, "-Everything"}, FlagsCase{0x100, " *"},
                                           FlagsCase{0x03, "-I/Subject -I/Family"},
                                           FlagsCase{0x15, "-I/Subject -I/Folder -Images"},
                                           FlagsCase{0xE9, "-I/Subject"}, FlagsCase{0x10, "-Images"},
                                           FlagsCase{0x114, "-I/Folder -Images *"},
                                           FlagsCase{0xFFFFFE00, ""}),
                         testsupport::PrintedName());

class PresentOnlineText : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(PresentOnlineText, NamesTheSetBits)
{
    EXPECT_EQ(FormatPresentOnline(GetParam().flags), QString::fromLatin1(GetParam().text));
}

// Bits 0 and 1 each add a word, joined by a space when both are set; the remaining bits of 0xFC
// give no text.
INSTANTIATE_TEST_SUITE_P(Cases, PresentOnlineText,
                         ::testing::Values(FlagsCase{0, ""}, FlagsCase{1, "+Self"}, FlagsCase{2, "+Contents"},
                                           FlagsCase{3, "+Self +Contents"}, FlagsCase{0xFC, ""}),
                         testsupport::PrintedName());

// ---- the folder record -------------------------------------------------------------------

struct WriteCase {
    // Becomes part of the GoogleTest test name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(CFolderRecord&)> build;
    std::string bytes;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class FolderRecordWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FolderRecordWrite, UsesTheLowestSchemaThatHoldsTheRecord)
{
    CFolderRecord record = folder(u"D1", u"1A");
    // The row's change is applied on top of the base record D1 named 1A, so a row states only what
    // differs from it.
    GetParam().build(record);
    EXPECT_EQ(bytesOf(record), hex(GetParam().bytes.c_str()));
}

// The second byte of each expectation is the schema. A bare record gets 1, a key or tags raise it
// to 2, and a stamp raises it to 3. A higher schema also writes the parts of the lower ones, so
// the stamped row carries an empty key and empty tags before its 01 marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderRecordWrite,
    ::testing::Values(
        // The online flags are not stored.
        WriteCase{"Plain",
                  [](CFolderRecord& r) {
                      r.ExcludeOnline = 0x1FF;
                      r.PresentOnline = 3;
                  },
                  join({"00 01", kIdD1, kClass, kValues, kFieldsValues})},
        WriteCase{"Key", [](CFolderRecord& r) { r.Key = u"K"; },
                  join({"00 02", kIdD1, kClass, kValues, kFieldsValues, "01 4B", "00"})},
        WriteCase{"Tags", [](CFolderRecord& r) { r.Tags = u"t"; },
                  join({"00 02", kIdD1, kClass, kValues, kFieldsValues, "00", "01 74"})},
        WriteCase{"Stamped",
                  [](CFolderRecord& r) {
                      // Local time is stored without a zone suffix, so the expected 19 characters
                      // are the same whatever zone the machine runs in.
                      r.Created.Stamp(QDateTime(QDate(2024, 3, 4), QTime(9, 15), Qt::LocalTime), "ann@pc");
                  },
                  join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "01", kStampAt, kStampBy})}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string stored;
    std::string rewritten;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class FolderRecordRead : public ::testing::TestWithParam<ReadCase> {};

// A record read without a stamp is still marked as stamped, with an empty time and creator.
// Writing it again therefore yields schema 3 ending in 01 00 00, whatever schema it came from.
TEST_P(FolderRecordRead, ReadsEverySchemaAndComesOutStamped)
{
    CFolderRecord fresh;
    readFrom(hex(GetParam().stored.c_str()), fresh);
    EXPECT_FALSE(fresh.Created.Unstamped);
    EXPECT_EQ(fresh.ExcludeOnline, 0u);
    EXPECT_EQ(fresh.PresentOnline, 0u);
    EXPECT_EQ(bytesOf(fresh), hex(GetParam().rewritten.c_str()));
}

// In 07 02 the second byte selects schema 2, while the 07 neither blocks the read nor survives it:
// the rewritten record starts with 00 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderRecordRead,
    ::testing::Values(
        ReadCase{"Schema1", join({"00 01", kIdD1, kClass, kValues, kFieldsValues}),
                 join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "01 00 00"})},
        ReadCase{"Schema2", join({"00 02", kIdD1, kClass, kValues, kFieldsValues, "01 4B", "00"}),
                 join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "01 4B", "00", "01 00 00"})},
        ReadCase{"Schema2Minor", join({"07 02", kIdD1, kClass, kValues, kFieldsValues, "00", "01 74"}),
                 join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "01 74", "01 00 00"})},
        ReadCase{"Schema3Stamped", join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "01", kStampAt, kStampBy}),
                 join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "01", kStampAt, kStampBy})},
        ReadCase{"Schema3WithoutStamp", join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "00"}),
                 join({"00 03", kIdD1, kClass, kValues, kFieldsValues, "00", "00", "01 00 00"})}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(FolderRecord, UnknownMajorVersionsRaiseBadSchemaAndCutsEndOfFile)
{
    // These lie directly below and above the accepted range of 1 to 3.
    for (const char* schema : {"00 00", "00 04"}) {
        CFolderRecord record;
        // The bytes are kept in a named variable because the archive is given a pointer into them
        // and must not outlive them.
        QByteArray bytes = hex(join({schema, kIdD1, kClass, kValues, kFieldsValues}).c_str());
        ArchiveMemory ar(bytes.data(), bytes.size());
        EXPECT_THROW(ar >> record, Archive::BadSchema) << schema;
    }
    // Key and stamp make this a schema 3 record, so the cuts also fall inside the parts that lower
    // schemas lack.
    CFolderRecord record = folder(u"D1", u"1A", u"K");
    record.Created.Stamp(QDateTime(QDate(2024, 3, 4), QTime(9, 15), Qt::UTC), "x");
    expectEveryCutEndsInEndOfFile<CFolderRecord>(bytesOf(record));
}

// ---- the folder list ---------------------------------------------------------------------

TEST(FoldersListRecord, WritesAndReadsTheList)
{
    // An empty list is two schema bytes followed by a four-byte count, lowest byte first.
    EXPECT_EQ(bytesOf(CFoldersList()), hex("00 01 00 00 00 00"));

    CFoldersList list;
    CFolderRecord first = folder(u"D1", u"1A", u"K");
    first.ExcludeOnline = 0x10;
    list.Add(first);
    list.Add(folder(u"D2"));
    const QByteArray bytes = bytesOf(list);
    // Records carry their own schema bytes, so D1 with its key is stored as schema 2 and D2 as
    // schema 1 within the same list.
    EXPECT_EQ(bytes, hex(join({"00 01", "02 00 00 00", "00 02", kIdD1, kClass, kValues, kFieldsValues, "01 4B", "00",
                               "00 01", "00 01 02 44 32", "00", kValues, kFieldsValues})
                             .c_str()));

    // The entry added beforehand shows that reading replaces the list's content instead of adding
    // to it.
    CFoldersList read;
    read.Add(folder(u"stale"));
    readFrom(bytes, read);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_FALSE(read.Contains(u"stale"));
    EXPECT_EQ(read.FindByKey(u"k"), CObjectID(u"D1"));
    EXPECT_EQ(read.GetFolder(u"D1").ExcludeOnline, 0u);

    QByteArray major2 = hex("00 02 00 00 00 00");
    ArchiveMemory ar(major2.data(), major2.size());
    EXPECT_THROW(ar >> read, Archive::BadSchema);
    expectEveryCutEndsInEndOfFile<CFoldersList>(bytes);
}

TEST(FoldersListRecord, ARepeatedIdIsKeptUnderANewId)
{
    CFoldersList one;
    one.Add(folder(u"D1", u"1A"));
    // Dropping six bytes, the schema and the count, leaves the bare record, which can then be put
    // twice behind a header with count 2.
    const QByteArray record = bytesOf(one).mid(6);
    CFoldersList list;
    readFrom(hex("00 01 02 00 00 00") + record + record, list);
    ASSERT_EQ(list.GetCount(), 2);
    // The second record in insertion order is the one that had to give up its id; its name must be
    // untouched.
    auto position = list.Next(list.Begin(ListOrderInsertion));
    EXPECT_NE(list.Get(position).Id, CObjectID(u"D1"));
    EXPECT_EQ(list.Get(position).Name, u"1A");
}

TEST(FoldersList, IndexesByIdNameGidAndKey)
{
    CFoldersList list;
    list.Add(folder(u"D1", u"b", u"abc"));
    list.Add(folder(u"D2", u"A", u"ABC"));
    list.Add(folder(u"abcdefghijklmnopqrstuv", u"b"));

    EXPECT_EQ(list.FindByKey(u"Abc"), CObjectID(u"D1")) << "the first of two keys equal apart from case";
    EXPECT_EQ(list.FindByGID("abcdefghijklmnopqrstuv"), CObjectID(u"abcdefghijklmnopqrstuv"));
    // D2 is too short to serve as a global id itself, so it is found under the one derived from
    // its text, unlike the 22-character id above.
    EXPECT_EQ(list.FindByGID(GidFromText(CStringW(u"D2"))), CObjectID(u"D2"));

    Ids byName;
    for (auto position = list.Begin(ListOrderName); position.IsValid(); position = list.Next(position))
        byName.append(list.Get(position).Id);
    // D1 and the 22-character id share the name b and come out in the order they were added.
    EXPECT_EQ(byName, Ids({u"D2", u"D1", u"abcdefghijklmnopqrstuv"}));

    // The key ABC of D2 lost to abc of D1 and was not the indexed one, so replacing it must leave
    // the entry of D1 alone.
    list.SetKey(u"D2", u"xyz");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID(u"D1"));
    list.Remove(u"D1");
    EXPECT_EQ(list.FindByKey(u"abc"), CObjectID());
    EXPECT_EQ(list.FindByKey(u"XYZ"), CObjectID(u"D2"));
    EXPECT_EQ(list.FindByGID(GidFromText(CStringW(u"D1"))), CObjectID());
}

TEST(FoldersList, MissingIdsAndBadOrdersRaise)
{
    CFoldersList list;
    list.Add(folder(u"D1", u"1A"));
    expectCode([&] { list.GetFolder(u"none"); }, E_INVALIDARG);
    expectCode([&] { list.Remove(u"none"); }, E_INVALIDARG);
    expectCode([&] { list.SetKey(u"none", u"K"); }, E_INVALIDARG);
    // Adding refuses an id already present, whereas reading a stored list gives the repeated
    // record a new id. The refused call must leave the first record as it was.
    expectCode([&] { list.Add(folder(u"D1", u"again")); }, E_INVALIDARG);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetFolder(u"D1").Name, u"1A");

    expectCode([&] { list.Begin(2); }, E_INVALIDARG);
    auto odd = list.Begin(ListOrderInsertion);
    // Get and Next report a bad order with different codes, E_UNEXPECTED and E_INVALIDARG.
    odd.Order = 2;
    expectCode([&] { list.Get(odd); }, E_UNEXPECTED);
    expectCode([&] { list.Next(odd); }, E_INVALIDARG);
    // Next returns the new position and leaves its argument alone. Stepping off the last record
    // gives an invalid position, which Get then rejects.
    const auto end = list.Next(list.Begin(ListOrderInsertion));
    EXPECT_FALSE(end.IsValid());
    expectCode([&] { list.Get(end); }, E_HANDLE);

    list.Clear();
    EXPECT_FALSE(list.Contains(u"D1"));
    EXPECT_FALSE(list.Begin(ListOrderName).IsValid());
}

} // namespace
