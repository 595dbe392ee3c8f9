// The match table: its indexes, positions and stored form, and the rules by which an
// object's entries answer its match status and primary image.

#include "document/match/matchtable.h"
#include "document/store/matchtypes.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using testsupport::hex;

// Builds an entry from the fields the indexes depend on. imageId, text and poses keep their
// defaults, so a test that needs them sets them on the result. An omitted object stands for an
// empty object id.
MatchEntry Entry(const char16_t* key, LONG number, MatchType type = MatchType::None,
                 const char16_t* object = u"", DWORD flags = 0)
{
    MatchEntry entry;
    entry.key = CObjectID(key);
    entry.imageNumber = number;
    entry.type = type;
    entry.objectId = CObjectID(object);
    entry.flags = flags;
    return entry;
}

QStringList Keys(const QList<CObjectID>& ids)
{
    QStringList keys;
    for (const CObjectID& id : ids)
        keys << id.toQString();
    return keys;
}

QStringList Order(CMatchTable& table)
{
    QStringList keys;
    for (auto p = table.Begin(); p != table.End(); p = table.Next(p))
        keys << p->key.toQString();
    return keys;
}

QByteArray BytesOf(const CMatchTable& table)
{
    // The archive writes into its own memory. The returned QByteArray makes a deep copy of the
    // first GetSize() bytes, so it stays valid after the archive is gone.
    ArchiveMemory ar(64);
    ar << table;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Takes the bytes by value because the archive wants a writable buffer: data() detaches, so the
// caller's array is never touched. The table is filled by reference, so what was read before an
// exception stays visible to the caller.
void ReadInto(QByteArray bytes, CMatchTable& table)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> table;
}

// Turns a raised CMyException into its code so that it can be compared in an EXPECT_EQ. Other
// exception types pass through and fail the test, and S_OK means the call returned normally.
HRESULT CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CMyException& e) {
        return e.code;
    }
    return S_OK;
}

// ---- indexes and positions ---------------------------------------------------------------

TEST(MatchTable, PositionsWalkTheTableAndPrevOfTheFirstIsTheEnd)
{
    CMatchTable table;
    table.Append(Entry(u"a", 1));
    table.Append(Entry(u"c", 3));
    // InsertBefore returns the position of the new entry, which is used below to step back from b
    // to a.
    const auto b = table.InsertBefore(table.Find(CObjectID(u"c")), Entry(u"b", 2));
    EXPECT_EQ(Order(table), QStringList({"a", "b", "c"}));
    // Stepping back from the first entry gives End() and stepping back from End() gives the last
    // one, so a backward walk can start and stop at End() just as a forward walk stops there.
    EXPECT_EQ(table.Prev(table.Begin()), table.End());
    EXPECT_EQ(table.Next(table.Find(CObjectID(u"c"))), table.End());
    EXPECT_EQ(table.Prev(table.End())->key, CObjectID(u"c"));
    EXPECT_EQ(table.Prev(b)->key, CObjectID(u"a"));
    // End() is not accepted as an insertion point; adding at the end goes through Append.
    EXPECT_EQ(CodeOf([&] { table.InsertBefore(table.End(), Entry(u"x", 0)); }), E_INVALIDARG);
}

TEST(MatchTable, UnknownKeysRaiseInvalidArgumentAndLookupsAnswerTheEnd)
{
    CMatchTable table;
    table.Append(Entry(u"a", 1));
    const CObjectID ghost(u"ghost");
    EXPECT_FALSE(table.Contains(ghost));
    EXPECT_EQ(table.Find(ghost), table.End());
    EXPECT_EQ(table.FindByNumber(9), table.End());
    // Lookups that return a position can answer End(), but GetEntry, Assign and Erase need an
    // existing entry and raise instead.
    EXPECT_EQ(CodeOf([&] { table.GetEntry(ghost); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { table.Assign(ghost, Entry(u"g", 0)); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { table.Erase(ghost); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { table.Assign(table.End(), Entry(u"g", 0)); }), E_INVALIDARG);
    // The rejected calls must leave the table as it was, with the one entry a.
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(MatchTable, NumberIndexKeepsTheFirstClaimAndFindsTheLowerBound)
{
    CMatchTable table;
    table.Append(Entry(u"a", 2));
    table.Append(Entry(u"b", 2));
    table.Append(Entry(u"c", 5));
    table.Append(Entry(u"blank", 0));
    // Both a and b claim 2. The index holds one entry per number, so b is hidden for now and can
    // be reached only by key or position.
    EXPECT_EQ(table.FindByNumber(2)->key, CObjectID(u"a"));
    EXPECT_EQ(table.FindByNumber(0), table.End()) << "number 0 is not indexed";
    // No entry has 3, so the next higher number, 5, answers. Beyond the highest number the answer
    // is End().
    EXPECT_EQ(table.LowerBoundByNumber(3)->key, CObjectID(u"c"));
    EXPECT_EQ(table.LowerBoundByNumber(1)->key, CObjectID(u"a"));
    EXPECT_EQ(table.LowerBoundByNumber(6), table.End());

    // Renumbering writes into the entries and rebuilds the index.
    int number = 1;
    // The counter advances only for entries with an image, so a, b and c become 1, 2 and 3, which
    // also resolves the double claim on 2.
    for (auto p = table.Begin(); p != table.End(); p = table.Next(p))
        if (p->HasImage())
            p->imageNumber = number++;
    // Writing through a position bypasses the index. Without the rebuild, 2 would still lead to a
    // and 5 to c.
    table.RebuildNumberIndex();
    EXPECT_EQ(table.FindByNumber(2)->key, CObjectID(u"b"));
    EXPECT_EQ(table.FindByNumber(3)->key, CObjectID(u"c"));
    EXPECT_EQ(table.FindByNumber(5), table.End());
}

TEST(MatchTable, ObjectIndexKeepsIndexingOrderAndSkipsEmptyObjectIds)
{
    CMatchTable table;
    table.Append(Entry(u"a", 1, MatchType::Item, u"S1"));
    table.Append(Entry(u"b", 2, MatchType::Item, u"S2"));
    table.Append(Entry(u"noid", 3, MatchType::Item));
    // c goes to the front of the table but is indexed for S1 after a. The keys of an object
    // therefore come in indexing order, here a, c, and not in table order, which would be c, a.
    table.InsertBefore(table.Begin(), Entry(u"c", 4, MatchType::Item, u"S1"));
    table.Append(Entry(u"f", 5, MatchType::Family, u"S1"));
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Item, CObjectID(u"S1")})), QStringList({"a", "c"}))
        << "a new position of an object goes after those already indexed";
    // The type is part of the lookup, so the Item and Family entries with the same id S1 are kept
    // apart.
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Family, CObjectID(u"S1")})), QStringList({"f"}));
    EXPECT_FALSE(table.HasObject({MatchType::Item, CObjectID()}));
    EXPECT_TRUE(table.GetObjectKeys({MatchType::Item, CObjectID()}).isEmpty());

    // Erasing must remove the entry from the key, number and object indexes together, otherwise
    // one of them would still lead to an entry that is gone.
    table.Erase(CObjectID(u"a"));
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Item, CObjectID(u"S1")})), QStringList({"c"}));
    EXPECT_EQ(table.FindByNumber(1), table.End());
    EXPECT_FALSE(table.Contains(CObjectID(u"a")));
}

TEST(MatchTable, AssignReindexesKeyObjectAndNumberButNotATypeChangeAlone)
{
    CMatchTable table;
    table.Append(Entry(u"a", 1, MatchType::Item, u"S1"));
    table.Append(Entry(u"b", 2));

    // Replaces key, number, type and object id in one step. The old values must vanish from each
    // index, while the entry keeps its place in the table ahead of b.
    table.Assign(CObjectID(u"a"), Entry(u"a2", 7, MatchType::Folder, u"F1"));
    EXPECT_FALSE(table.Contains(CObjectID(u"a")));
    EXPECT_EQ(table.GetEntry(CObjectID(u"a2")).imageNumber, 7);
    EXPECT_EQ(table.FindByNumber(1), table.End());
    EXPECT_EQ(table.FindByNumber(7)->key, CObjectID(u"a2"));
    EXPECT_FALSE(table.HasObject({MatchType::Item, CObjectID(u"S1")}));
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Folder, CObjectID(u"F1")})), QStringList({"a2"}));
    EXPECT_EQ(Order(table), QStringList({"a2", "b"}));

    // The same object id under another type stays where it was indexed.
    table.Assign(CObjectID(u"a2"), Entry(u"a2", 7, MatchType::Family, u"F1"));
    // The lookup goes by the type under which the entry was indexed, so Folder still finds a2
    // although the entry itself now says Family.
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Folder, CObjectID(u"F1")})), QStringList({"a2"}));
    EXPECT_FALSE(table.HasObject({MatchType::Family, CObjectID(u"F1")}));

    // Erasing it afterwards leaves no position of it behind in the object index.
    table.Erase(CObjectID(u"a2"));
    // Erase has to find the index record under Folder. A search by the entry's current type,
    // Family, would miss it and leave a dangling position.
    EXPECT_FALSE(table.HasObject({MatchType::Folder, CObjectID(u"F1")}));
    EXPECT_EQ(Order(table), QStringList({"b"}));
}

TEST(MatchTable, AnEntryWhoseKeyIsTakenStaysReachableByPositionAndErasable)
{
    CMatchTable table;
    table.Append(Entry(u"k", 1, MatchType::Item, u"S1"));
    // A duplicate key is accepted, but the key index keeps pointing to the first entry. The
    // returned position is the way to address the second one.
    const auto second = table.Append(Entry(u"k", 2, MatchType::Item, u"S1"));
    EXPECT_EQ(table.GetEntry(CObjectID(u"k")).imageNumber, 1);
    // Erasing by position must not drop the key k from the index, since that key belongs to the
    // other entry. In the object index, only the erased entry's own position under S1 may go.
    table.Erase(second);
    EXPECT_EQ(table.GetEntry(CObjectID(u"k")).imageNumber, 1) << "the first keeps its key";
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Item, CObjectID(u"S1")})), QStringList({"k"}));
}

TEST(MatchTable, ClearEmptiesEverythingAndUnlocks)
{
    CMatchTable table;
    table.Append(Entry(u"a", 1, MatchType::Item, u"S1"));
    // The lock is set first so that the test can tell a reset lock from one that was never set.
    table.SetLocked(true);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.IsLocked());
    EXPECT_FALSE(table.Contains(CObjectID(u"a")));
    EXPECT_FALSE(table.HasObject({MatchType::Item, CObjectID(u"S1")}));
    EXPECT_EQ(table.FindByNumber(1), table.End());
}

// ---- stored form -------------------------------------------------------------------------

struct StoredCase {
    // Names the case in the test output and becomes part of the generated test name, so it must be
    // unique and consist of letters and digits.
    const char* name;
    std::function<void(CMatchTable&)> fill;
    // The expected stored form as hex text; spaces only separate the bytes for reading.
    const char* bytes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a raw dump of the struct.
void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class MatchTableStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(MatchTableStored, WritesTheBytesAndReadsThemBack)
{
    const StoredCase& c = GetParam();
    CMatchTable table;
    c.fill(table);
    const QByteArray bytes = BytesOf(table);
    // Both sides are compared as hex text so that a mismatch shows readable bytes.
    EXPECT_EQ(testsupport::hexText(bytes), testsupport::hexText(hex(c.bytes)));

    CMatchTable read;
    // Reading must replace the contents. If this entry survived, the count below would be one too
    // high.
    read.Append(Entry(u"stale", 9));
    ReadInto(bytes, read);
    EXPECT_EQ(read.IsLocked(), table.IsLocked());
    // An ASSERT, because the loop advances q in step with the written entries and would run past
    // the end of a shorter table.
    ASSERT_EQ(read.GetCount(), table.GetCount());
    auto q = read.GetEntries().begin();
    for (const MatchEntry& entry : table.GetEntries()) {
        MatchEntry expected = entry;
        expected.imageId.clear(); // the image id is not stored
        // Only Folder, Item and Family entries store an object id. For other types it is lost on
        // writing, so an empty one is expected back.
        if (entry.type != MatchType::Folder && entry.type != MatchType::Item && entry.type != MatchType::Family)
            expected.objectId = CObjectID();
        EXPECT_EQ(*q++, expected) << entry.key.toQString().toStdString();
    }
}

// Each byte string starts with a seven-byte header: two bytes of schema, one for the lock and a
// four-byte count, low byte first. The entries follow in table order, so image number 3 appears as
// 03 00 00 00 after the key 6B, which is k.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTableStored,
    ::testing::Values(
        StoredCase{"EmptyUnlocked", [](CMatchTable&) {}, "00 01 00 00 00 00 00"},
        StoredCase{"EmptyLocked", [](CMatchTable& t) { t.SetLocked(true); }, "00 01 01 00 00 00 00"},
        StoredCase{"SubjectWithPrimaryAndPoses",
                   [](CMatchTable& t) {
                       MatchEntry e = Entry(u"k", 3, MatchType::Item, u"S1", MatchFlag::Primary);
                       e.poses = u"a\t";
                       t.Append(e);
                   },
                   "00 01 00 01 00 00 00"
                   " 00 01 00 01 01 6B 03 00 00 00"
                   " 00 01 02 00 00 00 00 01 02 53 31 00 00 80 00 00 02 61 09"},
        StoredCase{"MiscellaneousTextHasNoObjectId",
                   [](CMatchTable& t) {
                       // The object id is set on purpose: it must not show up in the bytes,
                       // because this type does not store one.
                       MatchEntry e = Entry(u"m", 0, MatchType::Miscellaneous, u"dropped", MatchFlag::Locked);
                       e.text = u"Tea";
                       t.Append(e);
                   },
                   "00 01 00 01 00 00 00"
                   " 00 01 00 01 01 6D 00 00 00 00"
                   " 00 01 03 00 00 00 03 54 65 61 01 00 00 00 00"},
        StoredCase{"UnmatchedImageAndUnicodeText",
                   [](CMatchTable& t) {
                       MatchEntry e = Entry(u"u", 1);
                       e.imageId = u"not stored";
                       // A character outside ASCII switches the text to the wide form, with two
                       // bytes per character (E9 00), whereas Tea above takes one byte each.
                       e.text = u"\u00e9";
                       t.Append(e);
                       t.Append(Entry(u"f", 2, MatchType::Family, u"F"));
                   },
                   "00 01 00 02 00 00 00"
                   " 00 01 00 01 01 75 01 00 00 00 00 01 00 00 00 00 FF FE FF 01 E9 00 00 00 00 00 00"
                   " 00 01 00 01 01 66 02 00 00 00 00 01 04 00 00 00 00 01 01 46 00 00 00 00 00 00"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST(MatchTableStored, ANegativeCountReadsNoEntries)
{
    CMatchTable table;
    // The count FF FF FF FF is -1 as a signed 32-bit value. The lock byte 01 before it still takes
    // effect.
    ReadInto(hex("00 01 01 FF FF FF FF"), table);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_TRUE(table.IsLocked());
}

// A damaged count far beyond the data's bytes ends at the end of the data, not in a claim for
// the memory of the entries it names.
TEST(MatchTableStored, AHugeCountEndsAtTheEndOfTheData)
{
    CMatchTable written;
    written.Append(Entry(u"k", 1));
    QByteArray bytes = BytesOf(written);
    // Written low byte first, this is 2147483647, while the data holds a single entry.
    bytes.replace(3, 4, hex("FF FF FF 7F")); // the count after the schema and the lock
    CMatchTable table;
    EXPECT_THROW(ReadInto(bytes, table), Archive::EndOfFile);
    // The entry read before the data ran out stays in the table and is indexed, as the lookup by
    // number shows.
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.FindByNumber(1)->key, CObjectID(u"k"));
}

TEST(MatchTableStored, LoadedEntriesAreIndexedInTableOrder)
{
    CMatchTable written;
    written.Append(Entry(u"a", 2, MatchType::Item, u"S1"));
    written.Append(Entry(u"b", 2, MatchType::Item, u"S1"));
    written.Append(Entry(u"c", 0, MatchType::Item));
    CMatchTable table;
    ReadInto(BytesOf(written), table);
    EXPECT_EQ(table.FindByNumber(2)->key, CObjectID(u"a")) << "two entries claiming a number: the first wins";
    EXPECT_EQ(Keys(table.GetObjectKeys({MatchType::Item, CObjectID(u"S1")})), QStringList({"a", "b"}));
    EXPECT_FALSE(table.HasObject({MatchType::Item, CObjectID()}));
}

TEST(MatchTableStored, OtherMajorVersionsRaiseBadSchema)
{
    // Each case raises the second byte of one schema from 01 to 02 and leaves the schemas before
    // it valid, so reading gets exactly as far as the level under test.
    const char* cases[] = {
        "00 02 00 00 00 00 00",                                                   // table
        "00 01 00 01 00 00 00 00 02 00 01 01 6B 00 00 00 00",                     // entry
        "00 01 00 01 00 00 00 00 01 00 02 01 6B 00 00 00 00",                     // key
        "00 01 00 01 00 00 00 00 01 00 01 01 6B 00 00 00 00 00 02 00 00 00 00",   // match
    };
    for (const char* bytes : cases) {
        CMatchTable table;
        EXPECT_THROW(ReadInto(hex(bytes), table), Archive::BadSchema) << bytes;
    }
}

TEST(MatchTableStored, EveryCutRaisesEndOfFileAndKeepsTheEntriesReadBefore)
{
    CMatchTable written;
    MatchEntry first = Entry(u"a", 1, MatchType::Item, u"S1");
    first.poses = u"p\t";
    written.Append(first);
    written.Append(Entry(u"b", 2, MatchType::Miscellaneous));
    const QByteArray bytes = BytesOf(written);
    CMatchTable one;
    one.Append(first);
    // The length of a table holding only the first entry marks where that entry ends in the longer
    // data.
    const int firstEnd = BytesOf(one).size(); // the header has the same size
    // Tries each proper prefix, from no bytes up to one byte short. An entry counts only once it
    // is complete: a cut inside the first leaves none, a cut from firstEnd on leaves one.
    for (int size = 0; size < bytes.size(); ++size) {
        CMatchTable table;
        EXPECT_THROW(ReadInto(bytes.left(size), table), Archive::EndOfFile) << size;
        EXPECT_EQ(table.GetCount(), size >= firstEnd ? 1 : 0) << size;
    }
}

// ---- status and primary image of an object's entries -------------------------------------

struct StatusCase {
    const char* name;
    std::vector<MatchEntryState> entries; // in table order
    // In the order of the cases below: the number of images counted, whether a primary with an
    // image was met, and whether an entry without an image was met.
    MatchStatus status;
    // Index expected when the search starts from the front of the list; primaryLast is the one for
    // a search from the back. -1 means there is no primary image.
    int primaryFirst;
    int primaryLast;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class MatchEntryRules : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MatchEntryRules, StatusWalksFromTheEndAndPrimaryFallsBackToTheOuterEntry)
{
    const StatusCase& c = GetParam();
    // The walk runs from the last entry back and stops at a primary that has an image. For image,
    // primary, blank, image it counts the last image, notes the blank, counts the primary and
    // stops: {2, true, true}. The first image is never reached.
    EXPECT_EQ(WalkMatchStatus(c.entries), c.status);
    // An entry marked primary wins even without an image. With none marked, the outermost entry on
    // the chosen side answers if it has an image, otherwise -1: image, blank gives 0 from the
    // front and -1 from the back.
    EXPECT_EQ(PrimaryEntryIndex(c.entries, true), c.primaryFirst);
    EXPECT_EQ(PrimaryEntryIndex(c.entries, false), c.primaryLast);
}

// The first member says whether the entry has an image, the second whether it is marked primary.
constexpr MatchEntryState kImage{true, false};
constexpr MatchEntryState kPrimary{true, true};
constexpr MatchEntryState kBlank{false, false};
constexpr MatchEntryState kBlankPrimary{false, true};

// The cases differ in where a blank lies relative to the primary: before it, the walk has already
// stopped and the blank goes unnoticed. A primary without an image does not stop the walk; it
// counts as a blank, hence {1, false, true} in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchEntryRules,
    ::testing::Values(
        StatusCase{"NoEntries", {}, {0, false, false}, -1, -1},
        StatusCase{"ImagePrimaryBlankImage", {kImage, kPrimary, kBlank, kImage}, {2, true, true}, 1, 1},
        StatusCase{"BlankImagePrimaryImage", {kBlank, kImage, kPrimary, kImage}, {2, true, false}, 2, 2},
        StatusCase{"ImagePrimaryImage", {kImage, kPrimary, kImage}, {2, true, false}, 1, 1},
        StatusCase{"ImageBlank", {kImage, kBlank}, {1, false, true}, 0, -1},
        StatusCase{"BlankImageImage", {kBlank, kImage, kImage}, {2, false, true}, -1, 2},
        StatusCase{"TwoPrimaries", {kPrimary, kImage, kPrimary}, {1, true, false}, 0, 2},
        StatusCase{"PrimaryWithoutImage", {kImage, kBlankPrimary}, {1, false, true}, 1, 1}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

} // namespace
