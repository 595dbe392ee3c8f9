// The group page records: their byte forms and the schema each writer picks, the readers'
// failures (every cut, every refused schema word with its line), the accessors of the names
// with their lines, and the sharing of the names data between handles.

#include "document/groups/group.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Serializes one value through its stream operator. The QByteArray constructor copies the buffer,
// so the result stays valid after the local archive is destroyed.
template <class T>
QByteArray Bytes(const T& value)
{
    // The 64 does not limit the record: FullPage writes more than that through this same helper.
    ArchiveMemory ar(64);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads one record back from its bytes. The parameter is taken by value because the archive wants
// a writable pointer, and data() on the copy cannot disturb the caller's bytes. T starts
// default-constructed, which matters for readers that append, such as the one for image lists.
template <class T>
T Read(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    T value;
    ar >> value;
    // A reader that stops early would still return a plausible value, so the position is checked
    // against the full length. A record embedded in a larger one would otherwise shift everything
    // that follows it.
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "the reader stops at the end of its record";
    return value;
}

// fromHex skips characters that are not hex digits, so the expected forms can be spaced field by
// field. Multi-byte numbers appear with their low byte first: "0001" is the word 0x100 and
// "05000000" is 5.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// What a read raised: "BadSchema <text>", "EndOfFile", "other <text>" or "nothing".
template <class T>
std::string ReadFailure(QByteArray bytes)
{
    // The value is built and read inside the try, so a failure at either step becomes text. Bytes
    // left over after a successful read are not noticed here; only Read checks for them.
    try {
        ArchiveMemory ar(bytes.data(), bytes.size());
        T value;
        // The specific handlers stand before the one for std::exception because the first matching
        // handler wins. In the other order, a schema or end-of-file error derived from it would
        // come out as "other".
        ar >> value;
    } catch (const Archive::BadSchema& error) {
        return std::string("BadSchema ") + error.what();
    } catch (const Archive::EndOfFile&) {
        return "EndOfFile";
    } catch (const std::exception& error) {
        return std::string("other ") + error.what();
    }
    return "nothing";
}

bool HasText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Sets only the type and the text; prefix, suffix and face stay at their defaults, so the position
// still fits the lowest position schema until a test adds more.
CGroupNamePosition TextPosition(const char16_t* text)
{
    CGroupNamePosition position;
    position.type = CGroupNamePosition::Text;
    position.text = text;
    return position;
}

// The subject id is stored only because the type says Subject; with another type the writer leaves
// it out.
CGroupNamePosition SubjectPosition(const char16_t* subject)
{
    CGroupNamePosition position;
    position.type = CGroupNamePosition::Subject;
    position.subjectId = CObjectID(subject);
    return position;
}

// Fills just the fields that survive a round trip. Landmarks, pitch and eye estimates keep their
// starting values, so a face read from bytes can be compared directly with this one.
CGroupNameFace StoredFace()
{
    CGroupNameFace face;
    face.FaceId = QStringLiteral("face-7");
    // 10.5 and 40.25 have exact binary forms, so the comparisons after reading need no tolerance.
    face.Face.CaptureX = 10.5;
    face.Face.CaptureY = 20;
    face.Face.CaptureCX = 30;
    face.Face.CaptureCY = 40.25;
    face.Face.TemplateType = 3;
    // The explicit length gives exactly three bytes and keeps the terminating zero out of the
    // template.
    face.Face.TemplateValue = QByteArray("\x01\x02\x03", 3);
    face.SubjectId = CObjectID(u"17");
    return face;
}

// A page with something in every field, names with rows, page-level names and a face.
CGroupPage FullPage()
{
    CGroupPage page;
    page.Key = u"K7Q";
    page.Description = u"Class 4b";
    page.SubType = u"Sports";
    // The second image has an empty description and an empty second id, so empty values inside a
    // list entry are covered as well.
    page.Images = {{CObjectID(u"41"), u"front", CObjectID(u"L1")}, {CObjectID(u"42"), u"", CObjectID()}};
    // Only the name format and layout of the base are filled. Its code and description are never
    // written, so setting them here would make ExpectSamePage fail after a read.
    page.Versions.BaseVersion.NameFormat = u"%F %L";
    page.Versions.BaseVersion.PageLayout = CObjectID(u"P0");
    CGroupVersion version;
    version.Code = u"B";
    version.Description = u"Black and white";
    version.NameFormat = u"%L";
    version.PageLayout = CObjectID(u"P2");
    version.ExcludeOnline = true;
    // Must be the first version added: it gets key 1, which is also the key the reader gives to
    // the first version in the stream, so the version sets compare equal.
    page.Versions.AddVersion(version);
    // The row has to exist before names go into row 0, since AppendName refuses an index past the
    // rows.
    page.Names.AppendRow(u"Back row", 2);
    page.Names.AppendName(0, SubjectPosition(u"17"));
    CGroupNamePosition withFace = TextPosition(u"Mr. Zoë");
    withFace.prefix = u"(";
    withFace.suffix = u")";
    // A face with an id raises this position to schema 3, which also carries the prefix and suffix
    // set above.
    withFace.face = StoredFace();
    page.Names.AppendName(0, withFace);
    // Index -1 addresses the page-level list, and a name there moves the names record from schema
    // 1 to schema 2.
    page.Names.AppendName(-1, TextPosition(u"Teacher"));
    page.Copies = {CGroupCopies::FromExplicitAndExtra, 3, 2, 9};
    page.Reserved = 77;
    VARIANT value;
    // vt tells which member of the union is live, so it has to agree with the lVal set next.
    value.vt = VT_I4;
    value.lVal = 5;
    page.DetailValues.SetValue(CObjectID(u"F1"), value);
    return page;
}

// Compares field by field so that a failure names the field that differs. Names are compared by
// stored content only, which means that working values of a face are not checked here.
void ExpectSamePage(const CGroupPage& read, const CGroupPage& written)
{
    EXPECT_EQ(read.Key, written.Key);
    EXPECT_EQ(read.Description, written.Description);
    EXPECT_EQ(read.SubType, written.SubType);
    EXPECT_EQ(read.Images, written.Images);
    EXPECT_EQ(read.Versions, written.Versions);
    EXPECT_EQ(read.Names, written.Names);
    EXPECT_EQ(read.Copies, written.Copies);
    EXPECT_EQ(read.Reserved, written.Reserved);
    // Detail values are compared through their serialized form instead of with an equality
    // operator.
    EXPECT_EQ(Bytes(read.DetailValues), Bytes(written.DetailValues));
}

} // namespace

// Byte forms

TEST(GroupCopiesForm, IsFourteenBytesInFieldOrder)
{
    // Four distinct values make a swap of fields visible. The record is 2 bytes of schema, 4 for
    // -1, 2 for 3, 2 for 2 and 4 for 0x01020304, together 14.
    const CGroupCopies copies{-1, 3, 2, 0x01020304};
    EXPECT_EQ(Bytes(copies).toHex(' '), Hex("0001 ffffffff 0300 0200 04030201").toHex(' '));
    EXPECT_EQ(Read<CGroupCopies>(Bytes(copies)), copies);
}

// The high byte of the word is the major and the low byte the minor. "ff01" is 0x1ff, so major 1
// with minor 255, and the layout is that of 0x100.
TEST(GroupCopiesForm, AcceptsAnyMinorOfMajorOne)
{
    const CGroupCopies read = Read<CGroupCopies>(Hex("ff01 02000000 0500 0000 00000000"));
    EXPECT_EQ(read.CopiesFrom, 2);
    EXPECT_EQ(read.ExplicitCopies, 5);
}

TEST(GroupPageForm, AnEmptyPageIsWrittenWithSchemaOne)
{
    // schema | name format | images | names | page layout | reserved | detail values
    EXPECT_EQ(Bytes(CGroupPage()).toHex(' '),
              Hex("0001 00 0001 00000000 0001 00000000 0001 00 00000000 0001 00000000").toHex(' '));
}

// The fields of schema 1 come first and unchanged, then the copies record, then the key as a
// length byte and its characters: "024142" is AB. The copies are written even when they are all
// zero, because schema 3 includes what schema 2 added.
TEST(GroupPageForm, AKeyedPageHasCopiesThenTheKeyAfterTheDetails)
{
    CGroupPage page;
    page.Key = u"AB";
    page.Versions.BaseVersion.NameFormat = u"N";
    page.Versions.BaseVersion.PageLayout = CObjectID(u"7");
    EXPECT_EQ(Bytes(page).toHex(' '),
              Hex("0003 014e 0001 00000000 0001 00000000 0001 0137 00000000 0001 00000000"
                  " 0001 00000000 0000 0000 00000000 024142")
                  .toHex(' '));
}

// From schema 4 on, the name format and page layout no longer stand at their old places; they move
// into the base block after the detail values. The base has no code or description, while each
// further version has both before its name format, layout and flag.
TEST(GroupPageForm, SchemaFourWritesTheBaseThenTheFurtherVersionsInTheirOrder)
{
    CGroupPage page;
    CGroupVersion first;
    first.Code = u"A";
    first.ExcludeOnline = true;
    CGroupVersion second;
    second.Code = u"B";
    const LONG firstKey = page.Versions.AddVersion(first);
    const LONG secondKey = page.Versions.AddVersion(second);
    // The order list, not the key, decides the sequence in the stream. Keys are 1 for A and 2 for
    // B, and the order {2, 1} puts B first.
    page.Versions.Order = {secondKey, firstKey};
    EXPECT_EQ(Bytes(page).toHex(' '),
              Hex("0004 0001 00000000 0001 00000000 00000000 0001 00000000"
                  " 00 0001 00 00000000" // base: name format, layout, flag
                  " 02000000"
                  " 0142 00 00 0001 00 00000000" // B
                  " 0141 00 00 0001 00 01000000" // A
                  " 0001 00000000 0000 0000 00000000 00")
                  .toHex(' '));
}

// One page content and the schema word it must lead to. The fill function gets an empty page, so
// whatever it sets is the sole reason for the schema.
struct PageSchemaCase {
    const char* what;
    std::function<void(CGroupPage&)> fill;
    WORD schema;
};

// Googletest finds PrintTo by argument-dependent lookup, so it has to live in the same namespace
// as the struct. Without it a case would be printed as raw bytes.
void PrintTo(const PageSchemaCase& c, std::ostream* out) { *out << c.what; }

class GroupPageSchemaChoice : public ::testing::TestWithParam<PageSchemaCase> {};

// Covers two sides of the same rule: the schema must not be higher than the content needs, and it
// must not be so low that a field is lost on the way back.
TEST_P(GroupPageSchemaChoice, TheWriterPicksTheLowestSchemaThatHoldsThePageAndReadsItBack)
{
    CGroupPage page;
    GetParam().fill(page);
    const QByteArray bytes = Bytes(page);
    // The first byte is the low one: 00 05 gives 0x500. The casts to quint8 keep a byte of 0x80 or
    // more from being sign-extended where char is signed.
    EXPECT_EQ(WORD(quint8(bytes[0]) | quint8(bytes[1]) << 8), GetParam().schema);
    ExpectSamePage(Read<CGroupPage>(bytes), page);
}

// Each schema adds to the one before: copies need 2, a key 3, a further version or the base flag
// 4, and a subtype or description 5. The highest need decides, so a key together with copies gives
// 3. A new page field needs a case here that sets it alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupPageSchemaChoice,
    ::testing::Values(
        PageSchemaCase{"nothing", [](CGroupPage&) {}, 0x100},
        PageSchemaCase{"names images layout and details only",
                       [](CGroupPage& p) {
                           p.Names.AppendRow(u"r", 0);
                           p.Images.append({CObjectID(u"1"), u"", CObjectID()});
                           p.Versions.BaseVersion.PageLayout = CObjectID(u"9");
                           // The page's own Reserved is part of every schema and forces nothing,
                           // unlike Copies.Reserved, which raises the page to schema 2.
                           p.Reserved = -4;
                       },
                       0x100},
        PageSchemaCase{"copies reserved only", [](CGroupPage& p) { p.Copies.Reserved = 1; }, 0x200},
        PageSchemaCase{"explicit copies", [](CGroupPage& p) { p.Copies.ExplicitCopies = 4; }, 0x200},
        PageSchemaCase{"key", [](CGroupPage& p) { p.Key = u"K"; }, 0x300},
        PageSchemaCase{"key and copies",
                       [](CGroupPage& p) {
                           p.Key = u"K";
                           p.Copies.CopiesFrom = 3;
                       },
                       0x300},
        PageSchemaCase{"one further version", [](CGroupPage& p) { p.Versions.AddVersion(CGroupVersion()); }, 0x400},
        PageSchemaCase{"base exclude online",
                       [](CGroupPage& p) { p.Versions.BaseVersion.ExcludeOnline = true; }, 0x400},
        PageSchemaCase{"subtype", [](CGroupPage& p) { p.SubType = u"s"; }, 0x500},
        PageSchemaCase{"description", [](CGroupPage& p) { p.Description = u"d"; }, 0x500},
        PageSchemaCase{"everything", [](CGroupPage& p) { p = FullPage(); }, 0x500}),
    testsupport::PrintedName());

// The key alone selects schema 3, which has no place for a description, subtype or further
// versions. Those must come out empty, and NextKey must stay 0 because no version was added while
// reading.
TEST(GroupPageForm, APageWithOnlyAKeyReadsBackWithEverythingElseEmpty)
{
    CGroupPage page;
    page.Key = u"KEY1";
    const CGroupPage read = Read<CGroupPage>(Bytes(page));
    EXPECT_EQ(read.Key, u"KEY1");
    EXPECT_TRUE(read.Description.empty());
    EXPECT_TRUE(read.SubType.empty());
    EXPECT_TRUE(read.Copies.IsEmpty());
    EXPECT_EQ(read.Versions.GetCount(), 0);
    EXPECT_EQ(read.Versions.NextKey, 0);
}

TEST(GroupPageForm, FurtherVersionsReadBackUnderNewKeysInStreamOrder)
{
    CGroupPage page;
    // With NextKey at 40 the version gets key 41 in memory. Keys are not stored, so after reading
    // the same version is found under key 1, and code must not hold on to a version key across a
    // save and load.
    page.Versions.NextKey = 40;
    CGroupVersion version;
    version.Code = u"C";
    page.Versions.AddVersion(version);
    // The further version forces schema 4, yet even there the base block has no place for a code
    // or description, so both are lost.
    page.Versions.BaseVersion.Code = u"dropped";
    page.Versions.BaseVersion.Description = u"dropped too";
    const CGroupPage read = Read<CGroupPage>(Bytes(page));
    EXPECT_EQ(read.Versions.Order, QList<LONG>{1});
    EXPECT_EQ(read.Versions.NextKey, 1);
    EXPECT_EQ(read.Versions.GetVersion(1).Code, u"C");
    EXPECT_EQ(read.Versions.GetVersionAt(0).Code, u"C");
    EXPECT_TRUE(read.Versions.BaseVersion.Code.empty());
    EXPECT_TRUE(read.Versions.BaseVersion.Description.empty());
}

TEST(GroupPageForm, OlderSchemasKeepOnlyNameFormatAndLayoutOfTheBase)
{
    CGroupPage page;
    page.Versions.BaseVersion.NameFormat = u"%F";
    // A base code does not raise the schema: the page is still written as schema 1, and the code
    // is silently left out.
    page.Versions.BaseVersion.Code = u"X";
    const CGroupPage read = Read<CGroupPage>(Bytes(page));
    EXPECT_EQ(read.Versions.BaseVersion.NameFormat, u"%F");
    EXPECT_TRUE(read.Versions.BaseVersion.Code.empty());
    EXPECT_FALSE(read.Versions.BaseVersion.ExcludeOnline);
}

TEST(GroupPageForm, AnExcludeFlagWordIsReadByItsLowestBit)
{
    CGroupPage page;
    // The base flag alone is enough for schema 4, and with the rest of the page empty every field
    // before the flag has a known size.
    page.Versions.BaseVersion.ExcludeOnline = true;
    QByteArray bytes = Bytes(page);
    // schema, images, names, reserved, details, name format, layout: the flag follows.
    const int flag = 2 + 6 + 6 + 4 + 6 + 1 + 3;
    // Guards the computed offset, 28. If the layout changed, the test would stop here instead of
    // altering some other field.
    ASSERT_EQ(bytes.mid(flag, 4), Hex("01000000"));
    // 0xFE has every bit set except the lowest, so it reads as false; 0x03 has the lowest bit and
    // one more, so it reads as true. A plain test for nonzero would fail the first.
    bytes[flag] = char(0xFE);
    EXPECT_FALSE(Read<CGroupPage>(bytes).Versions.BaseVersion.ExcludeOnline);
    bytes[flag] = char(0x03);
    EXPECT_TRUE(Read<CGroupPage>(bytes).Versions.BaseVersion.ExcludeOnline);
}

// The row is its own schema word, title, type, name count and names. The page-level list comes
// after the last row as a bare count and its positions, without a schema word of its own.
TEST(GroupNamesForm, RowsThenThePageLevelListUnderSchemaTwo)
{
    CGroupNames names;
    names.AppendRow(u"R", 5);
    names.AppendName(0, CGroupNamePosition());
    names.AppendName(-1, SubjectPosition(u"9"));
    EXPECT_EQ(Bytes(names).toHex(' '), Hex("0002 01000000 0001 0152 05000000 01000000 0001 00000000"
                                           " 01000000 0001 02000000 0001 0139")
                                           .toHex(' '));
}

// IsEmpty looks at the rows and not at the page-level list, so it is true here although one name
// is held. A caller that skips the names whenever IsEmpty is true would lose that name.
TEST(GroupNamesForm, OnlyPageLevelNamesAreWrittenWithSchemaTwoAndLeaveTheNamesEmpty)
{
    CGroupNames names;
    names.AppendName(-1, TextPosition(u"x"));
    const QByteArray bytes = Bytes(names);
    EXPECT_EQ(bytes.left(2), Hex("0002"));
    const CGroupNames read = Read<CGroupNames>(bytes);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_EQ(read.GetNameCount(-1), 1);
    EXPECT_EQ(read, names);
}

// The count is signed: "ffffffff" is -1. It is taken as zero rows, and nothing more is read, so
// the record ends right after the count.
TEST(GroupNamesForm, ANonPositiveRowCountMeansNoRows)
{
    const CGroupNames read = Read<CGroupNames>(Hex("0001 ffffffff"));
    EXPECT_EQ(read.GetRowCount(), 0);
}

TEST(GroupNamesForm, TheReaderStartsFromEmptyNames)
{
    CGroupNames names;
    names.AppendRow(u"old", 0);
    // This second handle shares the old row. The reader has to give the target new data instead of
    // clearing the shared data, or the row would vanish from here too.
    const CGroupNames kept = names;
    const QByteArray bytes = Hex("0001 00000000");
    // The const_cast only satisfies the archive's pointer type; the test extracts from this buffer
    // and writes nothing to it.
    ArchiveMemory ar(const_cast<char*>(bytes.data()), bytes.size());
    ar >> names;
    EXPECT_EQ(names.GetRowCount(), 0);
    EXPECT_EQ(kept.GetRowCount(), 1) << "a handle sharing the old data keeps it";
}

// A position and its exact bytes. The type follows the schema word as four bytes: 0 for blank, 1
// for text, 2 for subject.
struct PositionCase {
    const char* what;
    std::function<void(CGroupNamePosition&)> fill;
    const char* bytes;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.what; }

class GroupNamePositionForm : public ::testing::TestWithParam<PositionCase> {};

// The bytes are checked before the round trip, because a writer and reader that shared the same
// mistake would still agree with each other.
TEST_P(GroupNamePositionForm, IsWrittenWithTheLowestSchemaAndReadsBackIdentical)
{
    CGroupNamePosition position;
    GetParam().fill(position);
    EXPECT_EQ(Bytes(position).toHex(' '), Hex(GetParam().bytes).toHex(' '));
    EXPECT_EQ(Read<CGroupNamePosition>(Bytes(position)), position);
}

// A blank has no payload, a text has its string and a subject its id. A suffix alone takes schema
// 2 and brings an empty prefix along, the "00" before "0121". A face takes schema 3 and brings
// both, even when they are empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNamePositionForm,
    ::testing::Values(
        PositionCase{"blank", [](CGroupNamePosition&) {}, "0001 00000000"},
        PositionCase{"text empty", [](CGroupNamePosition& p) { p.type = CGroupNamePosition::Text; }, "0001 01000000 00"},
        PositionCase{"subject", [](CGroupNamePosition& p) { p = SubjectPosition(u"12"); }, "0001 02000000 0001 023132"},
        PositionCase{"suffix only",
                     [](CGroupNamePosition& p) {
                         p = TextPosition(u"a");
                         p.suffix = u"!";
                     },
                     "0002 01000000 0161 00 0121"},
        PositionCase{"face",
                     [](CGroupNamePosition& p) {
                         // It is the face id that makes the writer store a face; the subject id
                         // goes along with it.
                         p.face.FaceId = QStringLiteral("f");
                         p.face.SubjectId = CObjectID(u"3");
                     },
                     "0003 00000000 00 00 0001 0166 0000000000000000 0000000000000000 0000000000000000"
                     " 0000000000000000 00000000 00000000 0001 0133"}),
    testsupport::PrintedName());

// The type is Blank, so neither the text nor the subject id reaches the stream. Changing a type
// and saving therefore discards the values that belonged to the former type.
TEST(GroupNamePositionForm, TheTextOfAnotherTypeIsNotStored)
{
    CGroupNamePosition position;
    position.text = u"not mine";
    position.subjectId = CObjectID(u"4");
    EXPECT_EQ(Bytes(position), Hex("0001 00000000"));
}

TEST(GroupNamePositionForm, AFaceWithoutIdIsDroppedAndReadsBackNew)
{
    CGroupNamePosition position = TextPosition(u"t");
    position.face = StoredFace();
    // Clearing the id makes the face count as absent, although its capture values, template and
    // subject id are still filled.
    position.face.FaceId.clear();
    const CGroupNamePosition read = Read<CGroupNamePosition>(Bytes(position));
    EXPECT_EQ(read.face, CGroupNameFace());
    // Checked apart from the equality above, which does not look at the landmarks.
    EXPECT_TRUE(std::isnan(read.face.Face.Landmarks[0].x));
}

// The working values are set to something other than their defaults before writing. If the writer
// stored them or the reader left them uninitialized, the checks would show it.
TEST(GroupNameFaceForm, KeepsTheStoredFieldsAndStartsTheWorkingValuesUnknown)
{
    CGroupNameFace face = StoredFace();
    for (CFacePoint& point : face.Face.Landmarks)
        point = {1.0, 2.0};
    face.Face.PitchAngle = 0.25;
    face.Face.LeftEyeEstimate = {1, 0.9};
    face.Face.RightEyeEstimate = {0, 0.5};
    const CGroupNameFace read = Read<CGroupNameFace>(Bytes(face));
    EXPECT_EQ(read, StoredFace());
    for (const CFacePoint& point : read.Face.Landmarks)
        EXPECT_TRUE(std::isnan(point.x) && std::isnan(point.y));
    // The starting values differ by kind: landmarks are NaN, the pitch is plain zero, and an eye
    // estimate is marked unknown by state -1 with score 0. A pitch of zero therefore does not tell
    // whether it was measured.
    EXPECT_EQ(read.Face.PitchAngle, 0.0);
    EXPECT_EQ(read.Face.LeftEyeEstimate.State, -1);
    EXPECT_EQ(read.Face.RightEyeEstimate.State, -1);
    EXPECT_EQ(read.Face.RightEyeEstimate.Score, 0.0);
}

// The list has a schema word and a count, then each image has its own word, id, description and
// second id. Because the reader appends, code that reuses a list has to clear it first, unlike
// with names, whose reader starts over.
TEST(GroupImagesForm, ListAndImagesHaveTheirSchemaWordsAndTheReaderAppends)
{
    const QList<CGroupImage> images{{CObjectID(u"5"), u"d", CObjectID(u"L")}};
    EXPECT_EQ(Bytes(images).toHex(' '), Hex("0001 01000000 0001 0001 0135 0164 0001 014c").toHex(' '));
    QList<CGroupImage> list{{CObjectID(u"1"), u"", CObjectID()}};
    const QByteArray bytes = Bytes(images);
    ArchiveMemory ar(const_cast<char*>(bytes.data()), bytes.size());
    ar >> list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1], images[0]);
}

// Reading failures

TEST(GroupRecordsReading, EveryCutOfAValidRecordEndsInEndOfFile)
{
    const CGroupPage page = FullPage();
    const QByteArray records[] = {Bytes(page), Bytes(page.Names), Bytes(page.Copies), Bytes(page.Images)};
    // Paired with the records by index, so both arrays must keep the same order and the loop bound
    // must follow their length.
    const std::function<std::string(QByteArray)> readers[] = {ReadFailure<CGroupPage>, ReadFailure<CGroupNames>,
                                                              ReadFailure<CGroupCopies>,
                                                              ReadFailure<QList<CGroupImage>>};
    for (int r = 0; r < 4; ++r) {
        // Proves first that the uncut record reads, so that the failures below come from the cut
        // alone.
        ASSERT_EQ(readers[r](records[r]), "nothing");
        for (int length = 0; length < records[r].size(); ++length)
            EXPECT_EQ(readers[r](records[r].left(length)), "EndOfFile") << "record " << r << " cut at " << length;
    }
}

// The read is stored as a closure because each case reads a different record type.
struct RefusedCase {
    const char* what;
    std::function<std::string()> read;
    const char* where; // "<file>(<line>)", or empty when the read must succeed
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class GroupRecordsSchemaWords : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GroupRecordsSchemaWords, AreRefusedWithTheirFileAndLine)
{
    // With an empty place the read must succeed; otherwise the text must begin with BadSchema and
    // contain the place. The place is compared literally, so it has to change along with what the
    // reader reports.
    const std::string failure = GetParam().read();
    if (*GetParam().where == 0) {
        EXPECT_EQ(failure, "nothing");
    } else {
        EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
        EXPECT_TRUE(HasText(failure, GetParam().where)) << failure;
    }
}

// Acceptance is not uniform: a page takes only a zero minor, so 0x101 is refused, while names and
// positions go by the major. Inputs of just two bytes, such as the face 0x200, also show that the
// word is judged before anything else is read; otherwise the result would be EndOfFile.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupRecordsSchemaWords,
    ::testing::Values(
        RefusedCase{"page 0x101",
                    [] {
                        QByteArray b = Bytes(CGroupPage());
                        b[0] = 1;
                        return ReadFailure<CGroupPage>(b);
                    },
                    "group(149)"},
        RefusedCase{"page 0x600",
                    [] {
                        QByteArray b = Bytes(CGroupPage());
                        b[1] = 6;
                        return ReadFailure<CGroupPage>(b);
                    },
                    "group(149)"},
        RefusedCase{"page 0x000", [] { return ReadFailure<CGroupPage>(Hex("0000")); }, "group(149)"},
        RefusedCase{"copies 0x200", [] { return ReadFailure<CGroupCopies>(Hex("0002 000000000000000000000000")); },
                    "groupcopies(44)"},
        RefusedCase{"image list 0x200", [] { return ReadFailure<QList<CGroupImage>>(Hex("0002 00000000")); },
                    "groupimages(81)"},
        RefusedCase{"image 0x200",
                    [] { return ReadFailure<QList<CGroupImage>>(Hex("0001 01000000 0002 0001 00 00 0001 00")); },
                    "groupimages(57)"},
        RefusedCase{"names 0x300", [] { return ReadFailure<CGroupNames>(Hex("0003 00000000")); }, "groupnames(287)"},
        RefusedCase{"names 0x105 reads as major 1", [] { return ReadFailure<CGroupNames>(Hex("0501 00000000")); },
                    ""},
        RefusedCase{"row 0x200",
                    [] { return ReadFailure<CGroupNames>(Hex("0001 01000000 0002 00 00000000 00000000")); },
                    "groupnames(148)"},
        RefusedCase{"position 0x400", [] { return ReadFailure<CGroupNamePosition>(Hex("0004 00000000")); },
                    "groupnames(187)"},
        RefusedCase{"position 0x000", [] { return ReadFailure<CGroupNamePosition>(Hex("0000 00000000")); },
                    "groupnames(187)"},
        RefusedCase{"position 0x2ff reads prefix and suffix",
                    [] { return ReadFailure<CGroupNamePosition>(Hex("ff02 00000000 0161 0162")); }, ""},
        RefusedCase{"face 0x200", [] { return ReadFailure<CGroupNameFace>(Hex("0002")); }, "groupnames(230)"}),
    testsupport::PrintedName());

// Complements the case that only shows the read succeeding: here the values and the end position
// are checked too. "ff02" is 0x2ff, so prefix and suffix follow the type and no face is expected.
TEST(GroupNamePositionForm, AMinorTwoFiveFiveWordIsReadAsMajorTwo)
{
    const CGroupNamePosition read = Read<CGroupNamePosition>(Hex("ff02 00000000 0161 0162"));
    EXPECT_EQ(read.prefix, u"a");
    EXPECT_EQ(read.suffix, u"b");
}

// The names in memory

struct AccessorCase {
    const char* what;
    std::function<void(CGroupNames&)> call;
    int line;
};

void PrintTo(const AccessorCase& c, std::ostream* out) { *out << c.what; }

class GroupNamesAccessors : public ::testing::TestWithParam<AccessorCase> {};

// A refused call must leave no trace, neither in the handle it was made on nor in another handle
// that shares the data.
TEST_P(GroupNamesAccessors, RefuseOutOfRangeWithInvalidArgAndTheirLineLeavingTheNames)
{
    CGroupNames names;
    names.AppendRow(u"only", 1);
    names.AppendName(0, TextPosition(u"a"));
    names.AppendName(-1, TextPosition(u"p"));
    const CGroupNames before = names;
    // A deep copy with its own DATA, used as the reference. The handle before shares its data with
    // names, so a change made in place would alter both and comparing those two would prove
    // nothing.
    const CGroupNames copy = [&] {
        CGroupNames c;
        c.data = std::make_shared<CGroupNames::DATA>(*names.data);
        return c;
    }();
    try {
        GetParam().call(names);
        // Records a failure without throwing, so the equality checks after the handlers still run.
        ADD_FAILURE() << "no failure";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_INVALIDARG);
        EXPECT_TRUE(HasText(error.what(), "groupnames(" + std::to_string(GetParam().line) + ")")) << error.what();
    }
    EXPECT_EQ(names, copy);
    EXPECT_EQ(before, copy);
}

// There is one row with one name, and one page-level name. Row -1 is valid for reading and for
// AppendName, but SetRow, SetRowTitle and SetName refuse it. InsertRow accepts the count itself,
// here 1, and refuses 2. GetNameCount reports the same place as GetRow.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNamesAccessors,
    ::testing::Values(AccessorCase{"GetRow past the rows", [](CGroupNames& n) { n.GetRow(1); }, 125},
                      AccessorCase{"GetRow minus 2", [](CGroupNames& n) { n.GetRow(-2); }, 125},
                      AccessorCase{"GetNameCount past the rows", [](CGroupNames& n) { n.GetNameCount(1); }, 125},
                      AccessorCase{"GetName past the row", [](CGroupNames& n) { n.GetName(0, 1); }, 133},
                      AccessorCase{"GetName past the page list", [](CGroupNames& n) { n.GetName(-1, 1); }, 133},
                      AccessorCase{"GetName minus 1", [](CGroupNames& n) { n.GetName(0, -1); }, 133},
                      AccessorCase{"InsertRow past the count", [](CGroupNames& n) { n.InsertRow(2, u"", 0); }, 51},
                      AccessorCase{"InsertRow minus 1", [](CGroupNames& n) { n.InsertRow(-1, u"", 0); }, 51},
                      AccessorCase{"SetRow page list", [](CGroupNames& n) { n.SetRow(-1, u"", 0); }, 78},
                      AccessorCase{"SetRow past the rows", [](CGroupNames& n) { n.SetRow(1, u"", 0); }, 78},
                      AccessorCase{"SetRowTitle page list", [](CGroupNames& n) { n.SetRowTitle(-1, u"t"); }, 86},
                      AccessorCase{"AppendName past the rows",
                                   [](CGroupNames& n) { n.AppendName(1, CGroupNamePosition()); }, 59},
                      AccessorCase{"AppendName minus 2",
                                   [](CGroupNames& n) { n.AppendName(-2, CGroupNamePosition()); }, 59},
                      AccessorCase{"SetName page list",
                                   [](CGroupNames& n) { n.SetName(-1, 0, CGroupNamePosition()); }, 94},
                      AccessorCase{"SetName past the row",
                                   [](CGroupNames& n) { n.SetName(0, 1, CGroupNamePosition()); }, 96}),
    testsupport::PrintedName());

// A handle that was never written to has to answer like one with no rows, and two such handles
// have to compare equal, so callers need no check before reading.
TEST(GroupNames, ANullHandleReadsAsEmptyNames)
{
    const CGroupNames names;
    EXPECT_EQ(names.GetRowCount(), 0);
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_EQ(names.GetNameCount(-1), 0);
    EXPECT_EQ(names, CGroupNames());
}

TEST(GroupNames, RowMinusOneIsThePageLevelListAndInsertAtTheCountAppends)
{
    CGroupNames names;
    names.AppendName(-1, TextPosition(u"outside"));
    names.AppendRow(u"first", 0);
    // Inserting at index 1 with one row present appends. The later insertion at 0 moves "first" to
    // 1 and "last" to 2, so row indexes held across an insertion go stale.
    const CGroupNameRow& inserted = names.InsertRow(1, u"last", 7);
    EXPECT_EQ(inserted.description, u"last");
    names.InsertRow(0, u"zero", 0);
    EXPECT_EQ(names.GetRow(0).description, u"zero");
    EXPECT_EQ(names.GetRow(2).description, u"last");
    EXPECT_EQ(names.GetRow(2).type, 7);
    EXPECT_EQ(names.GetRow(-1).names.at(0).text, u"outside");
    EXPECT_EQ(names.GetName(-1, 0).text, u"outside");
}

// Growing from 2 to 4 keeps both names and adds two blanks; shrinking to 1 keeps "a". The call
// also works on the page-level list, where SetName is refused.
TEST(GroupNames, SetNameCountAddsBlankPlacesWithNewFacesAndDropsFromTheEnd)
{
    CGroupNames names;
    names.AppendRow(u"r", 0);
    names.AppendName(0, TextPosition(u"a"));
    names.AppendName(0, TextPosition(u"b"));
    names.SetNameCount(0, 4);
    ASSERT_EQ(names.GetNameCount(0), 4);
    const CGroupNamePosition& added = names.GetName(0, 3);
    EXPECT_EQ(added.type, CGroupNamePosition::Blank);
    // An added place has to start with unknown landmarks and not with zeros, which would pass for
    // a real point in the image corner.
    EXPECT_TRUE(std::isnan(added.face.Face.Landmarks[20].y));
    EXPECT_EQ(added.face.Face.LeftEyeEstimate.State, -1);
    names.SetNameCount(0, 1);
    ASSERT_EQ(names.GetNameCount(0), 1);
    EXPECT_EQ(names.GetName(0, 0).text, u"a");
    names.SetNameCount(-1, 2);
    EXPECT_EQ(names.GetNameCount(-1), 2);
}

TEST(GroupNames, SetNameCopiesEveryFieldWithTheFace)
{
    CGroupNames names;
    names.AppendRow(u"r", 0);
    names.SetNameCount(0, 1);
    CGroupNamePosition position = SubjectPosition(u"8");
    position.prefix = u"p";
    position.face = StoredFace();
    names.SetName(0, 0, position);
    EXPECT_EQ(names.GetName(0, 0), position);
}

// Handles share their data until one of them is changed; each changing method must detach before
// it writes.
TEST(GroupNames, ChangingAHandleThatSharesItsDataLeavesTheOtherHandleAsItWas)
{
    CGroupNames original;
    original.AppendRow(u"r", 0);
    original.AppendName(0, TextPosition(u"a"));
    CGroupNames copy = original;
    EXPECT_EQ(copy.GetRowCount(), 1);
    EXPECT_TRUE(copy.SharesDataWith(original)) << "reading does not detach";

    // Every method that changes the names belongs in this table. The values differ from those of
    // the original, since the final check expects the content to differ.
    const struct {
        const char* what;
        std::function<void(CGroupNames&)> change;
    } changes[] = {
        {"AppendRow", [](CGroupNames& n) { n.AppendRow(u"x", 0); }},
        {"InsertRow", [](CGroupNames& n) { n.InsertRow(0, u"x", 0); }},
        {"SetRow", [](CGroupNames& n) { n.SetRow(0, u"x", 3); }},
        {"SetRowTitle", [](CGroupNames& n) { n.SetRowTitle(0, u"x"); }},
        {"AppendName", [](CGroupNames& n) { n.AppendName(0, TextPosition(u"x")); }},
        {"AppendName page", [](CGroupNames& n) { n.AppendName(-1, TextPosition(u"x")); }},
        {"SetNameCount", [](CGroupNames& n) { n.SetNameCount(0, 0); }},
        {"SetName", [](CGroupNames& n) { n.SetName(0, 0, TextPosition(u"x")); }},
    };
    for (const auto& c : changes) {
        // A new handle for each entry, so every method starts from shared data and is tested for
        // detaching by itself.
        CGroupNames edited = original;
        c.change(edited);
        EXPECT_FALSE(edited.SharesDataWith(original)) << c.what;
        EXPECT_EQ(original.GetRowCount(), 1) << c.what;
        EXPECT_EQ(original.GetRow(0).description, u"r") << c.what;
        EXPECT_EQ(original.GetNameCount(0), 1) << c.what;
        EXPECT_EQ(original.GetName(0, 0).text, u"a") << c.what;
        EXPECT_EQ(original.GetNameCount(-1), 0) << c.what;
        // Detaching alone is not enough: this catches a method that made its own copy but did not
        // apply the change to it.
        EXPECT_NE(edited, original) << c.what;
    }
}

// The data is copied only when another handle shares it. A copy on every change would keep the
// results right but make filling a large group slow, which the pointer comparison detects.
TEST(GroupNames, AnUnsharedHandleChangesInPlace)
{
    CGroupNames names;
    names.AppendRow(u"r", 0);
    const CGroupNames::DATA* before = names.data.get();
    names.SetRowTitle(0, u"s");
    EXPECT_EQ(names.data.get(), before);
}

TEST(GroupNames, EqualityComparesTheStoredContentOnly)
{
    CGroupNames a;
    a.AppendRow(u"r", 1);
    a.AppendName(0, TextPosition(u"t"));
    CGroupNames b;
    b.AppendRow(u"r", 1);
    CGroupNamePosition working = TextPosition(u"t");
    // The pitch is a working value that is never stored, so it must not make two sets of names
    // differ.
    working.face.Face.PitchAngle = 0.5;
    b.AppendName(0, working);
    EXPECT_EQ(a, b);
    b.SetRow(0, u"r", 2);
    EXPECT_NE(a, b);
    CGroupNames c = a;
    // Even a blank page-level name counts as content. The copy c detaches on this call, so a is
    // unchanged and the two differ.
    c.AppendName(-1, CGroupNamePosition());
    EXPECT_NE(a, c);
}

// Copying a page is cheap in its names and detail values because both are shared. Changing the
// title in the copy then detaches only the copy's names.
TEST(GroupPage, ACopySharesTheNamesAndDetailValuesUntilEitherChanges)
{
    const CGroupPage page = FullPage();
    CGroupPage copy = page;
    EXPECT_TRUE(copy.Names.SharesDataWith(page.Names));
    EXPECT_TRUE(copy.DetailValues.SharesDataWith(page.DetailValues));
    copy.Names.SetRowTitle(0, u"changed");
    EXPECT_EQ(page.Names.GetRow(0).description, u"Back row");
}

// These defaults are also what a reader leaves in fields its schema does not have, so a changed
// default would change how pages of lower schemas come out.
TEST(GroupPage, ANewPageIsEmpty)
{
    const CGroupPage page;
    EXPECT_TRUE(page.Key.empty() && page.Description.empty() && page.SubType.empty());
    EXPECT_TRUE(page.Images.isEmpty());
    EXPECT_EQ(page.Versions, CGroupVersions());
    EXPECT_TRUE(page.Names.IsEmpty());
    EXPECT_TRUE(page.Copies.IsEmpty());
    EXPECT_EQ(page.Reserved, 0);
    EXPECT_TRUE(page.DetailValues.IsEmpty());
}

// Versions, copies and images in memory

TEST(GroupVersions, KeysAreGivenOutAfterTheLastAndZeroIsTheBase)
{
    CGroupVersions versions;
    versions.BaseVersion.NameFormat = u"base";
    CGroupVersion a;
    a.Code = u"A";
    CGroupVersion b;
    b.Code = u"B";
    EXPECT_EQ(versions.AddVersion(a), 1);
    EXPECT_EQ(versions.AddVersion(b), 2);
    // A version is held in two places, the map by key and the order list, so removing one means
    // erasing it from both. NextKey is left at 2, which is why the next addition gets 3.
    versions.Versions.erase(1);
    versions.Order.removeAll(1);
    EXPECT_EQ(versions.AddVersion(a), 3) << "a removed key is not given out again";
    EXPECT_EQ(versions.GetCount(), 2);
    EXPECT_EQ(versions.GetVersion(0).NameFormat, u"base");
    EXPECT_EQ(versions.GetVersion(2).Code, u"B");
    EXPECT_EQ(versions.GetVersion(1), CGroupVersion()) << "a key no longer held";
    EXPECT_EQ(versions.GetVersion(99), CGroupVersion()) << "a key never given out";
    // Positions count along the order list, now {2, 3}, and leave out the base. A position past
    // the end gives an empty version instead of raising an error, unlike the accessors of the
    // names.
    EXPECT_EQ(versions.GetVersionAt(0).Code, u"B");
    EXPECT_EQ(versions.GetVersionAt(1).Code, u"A");
    EXPECT_EQ(versions.GetVersionAt(2), CGroupVersion());
}

// Each value has a single nonzero field, so a field forgotten in IsEmpty or in Clear fails its own
// pass. This matters for saving, because a page whose copies count as empty may be written without
// them.
TEST(GroupCopies, IsEmptyOnlyWithAllFourFieldsZeroAndClearEmptiesIt)
{
    for (const CGroupCopies copies : {CGroupCopies{1, 0, 0, 0}, CGroupCopies{0, 1, 0, 0}, CGroupCopies{0, 0, 1, 0},
                                      CGroupCopies{0, 0, 0, 1}}) {
        EXPECT_FALSE(copies.IsEmpty());
        CGroupCopies cleared = copies;
        cleared.Clear();
        EXPECT_TRUE(cleared.IsEmpty());
    }
    EXPECT_TRUE(CGroupCopies().IsEmpty());
}

// The first entry is the default by its place in the list, not by its id: here id 2 stands before
// id 1 and is chosen. For an empty list the caller gets an empty entry and needs no check
// beforehand.
TEST(GroupImages, TheDefaultImageIsTheFirstOrAnEmptyEntry)
{
    EXPECT_EQ(GetDefaultGroupImage({}), CGroupImage());
    const QList<CGroupImage> images{{CObjectID(u"2"), u"a", CObjectID()}, {CObjectID(u"1"), u"b", CObjectID()}};
    EXPECT_EQ(GetDefaultGroupImage(images).ImageId, CObjectID(u"2"));
}
