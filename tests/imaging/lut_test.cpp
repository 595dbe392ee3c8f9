/*
 * Checks lookup tables, the entries and lists that hold them, and their way into pictures and
 * settings. A table is four curves of 256 bytes and a kind. It is saved as an object form, which
 * an entry's archive form wraps with a size, which in turn a list's archive form strings together
 * behind a count, and that is the value stored in the settings. The tests follow these layers
 * upwards, comparing exact bytes, cutting the data short and watching through weak pointers who
 * still holds a table.
 */
#include "imaging/lut.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "picturehelpers.h"
#include "platform/profile.h"
#include "platform/safearray.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovuImage::LookupTablePtr;
using testsupport::hex;

// EXPECT is used since a gtest ASSERT returns without a value, and so can't stand in a function
// that returns one.
LookupTablePtr newTable()
{
    LookupTablePtr table;
    EXPECT_EQ(ovuImage::CreateLookupTable(&table), S_OK);
    return table;
}

// A table whose every curve is the inverted identity, except the red curve which is flat.
VARIANT customTable()
{
    // The first dimension is the level and the second the curve. A SAFEARRAY varies its first
    // dimension fastest, so a curve lies in 256 bytes on end and is found at curve * 256. Curve 0
    // is the master and 1 is red. Level 10 gives 245 in all but red, which gives 77 throughout.
    SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    BYTE* data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    for (int curve = 0; curve < 4; ++curve)
        for (int level = 0; level < 256; ++level)
            data[curve * 256 + level] = curve == 1 ? 77 : BYTE(255 - level);
    SafeArrayUnaccessData(array);
    VARIANT v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    return v;
}

QByteArray tableBytes(const LookupTablePtr& table)
{
    VARIANT v;
    EXPECT_EQ(table->GetTable(&v), S_OK);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    // The QByteArray copies all 4 * 256 bytes, so the result stays valid once the array is
    // released on the next line.
    const QByteArray bytes(static_cast<const char*>(data), 1024);
    SafeArrayUnaccessData(v.parray);
    return bytes;
}

QByteArray objectForm(const LookupTablePtr& table)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ovuImage::SaveLookupTableToStream(table.get(), &stream), S_OK);
    return bytes;
}

TEST(LookupTable, NewTableIsIdentityOfKindOne)
{
    const LookupTablePtr table = newTable();
    LONG kind = 0;
    table->GetKind(&kind);
    EXPECT_EQ(kind, 1);
    VARIANT v;
    ASSERT_EQ(table->GetTable(&v), S_OK);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    // Steps of 51 test six levels from 0 to 255, both ends included. The index names the level
    // first and the curve second, in the order of the array's dimensions.
    for (LONG curve = 0; curve < 4; ++curve)
        for (LONG level = 0; level < 256; level += 51) {
            const LONG index[2] = {level, curve};
            BYTE value = 0;
            SafeArrayGetElement(v.parray, index, &value);
            EXPECT_EQ(value, level);
        }
}

TEST(LookupTable, ObjectFormIsClassIdThenVersionKindAndCurves)
{
    const LookupTablePtr table = newTable();
    table->SetKind(2);
    VARIANT custom = customTable();
    ASSERT_EQ(table->SetTable(custom), S_OK);
    const QByteArray bytes = objectForm(table);
    ASSERT_EQ(bytes.size(), 16 + 4 + 1024);
    // After the 16 bytes of the class id come the version and the kind, two bytes each with the
    // low byte first, so 02 00 is kind 2. The curves start at offset 20 in the order they have in
    // memory.
    EXPECT_EQ(bytes.left(20), hex("10 5E B6 12 1C 17 D3 11 BD 0F 00 80 C8 E4 AF C3  00 01  02 00"));
    EXPECT_EQ(bytes.mid(20), tableBytes(table));
    EXPECT_EQ(BYTE(bytes[20]), 255);       // master, level 0
    EXPECT_EQ(BYTE(bytes[20 + 256]), 77);  // red
    EXPECT_EQ(objectForm(table), bytes);   // the same table, the same bytes
}

TEST(LookupTable, ReadsBackItsObjectForm)
{
    const LookupTablePtr table = newTable();
    table->SetKind(2);
    VARIANT custom = customTable();
    table->SetTable(custom);
    // The extra bytes show that loading takes exactly the 1044 bytes of the form. Whatever follows
    // in the same stream must still be there for the next reader.
    QByteArray bytes = objectForm(table) + "tail";
    CBytes_IStream stream(&bytes);
    LookupTablePtr loaded;
    ASSERT_EQ(ovuImage::LoadLookupTableFromStream(&stream, &loaded), S_OK);
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, table);
    EXPECT_EQ(tableBytes(loaded), tableBytes(table));
    LONG kind = 0;
    loaded->GetKind(&kind);
    EXPECT_EQ(kind, 2);
    char rest[4] = {};
    ULONG read = 0;
    stream.Read(rest, 4, &read);
    EXPECT_EQ(QByteArray(rest, int(read)), QByteArray("tail"));
}

TEST(LookupTable, RefusesBadObjectForms)
{
    const QByteArray good = objectForm(newTable());
    struct Case {
        const char* name;
        QByteArray bytes;
        HRESULT expected;
    };
    QByteArray otherClass = good;
    // Each damaged copy differs from the good form in one byte: offset 0 belongs to the class id,
    // 17 is the high byte of the version and 18 the low byte of the kind.
    otherClass[0] = 0x11;
    QByteArray badVersion = good;
    badVersion[17] = 0x02;
    QByteArray badKind = good;
    badKind[18] = 0x03;
    const Case cases[] = {
        {"Empty", QByteArray(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"ShortClassId", good.left(10), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"OtherClass", otherClass, MakeHResult(0x80040154)},
        {"ShortCurves", good.left(good.size() - 1), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"UnknownVersion", badVersion, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"UnknownKind", badKind, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        CBytes_IStream stream(&bytes);
        // The pointer starts out holding a table, so finding it empty afterwards proves that a
        // failed load clears it and does not leave the caller's old one in place.
        LookupTablePtr loaded = newTable();
        EXPECT_EQ(ovuImage::LoadLookupTableFromStream(&stream, &loaded), c.expected) << c.name;
        EXPECT_FALSE(loaded) << c.name;
    }
}

TEST(LookupTable, FailedLoadLeavesTheTable)
{
    const LookupTablePtr table = newTable();
    VARIANT custom = customTable();
    table->SetTable(custom);
    const QByteArray before = tableBytes(table);
    // Load on a table expects no class id, so the first 16 bytes are skipped. The 100 bytes left
    // hold a valid version and kind but just 96 of the 1024 curve bytes. The failure thus comes in
    // the middle of the curves, and as the two tables differ, a half copied one would show.
    QByteArray bytes = objectForm(newTable()).mid(16, 100);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(table->Load(&stream), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(tableBytes(table), before);
}

TEST(LookupTable, RefusesOtherKindsAndTableShapes)
{
    const LookupTablePtr table = newTable();
    EXPECT_EQ(table->SetKind(0), E_INVALIDARG);
    EXPECT_EQ(table->SetKind(3), E_INVALIDARG);

    // A table must be two-dimensional bytes, 256 levels by 4 curves, with both lower bounds 0. The
    // shapes here break one rule at a time: three curves, levels counted from 1, 16-bit elements,
    // and a plain number that is no array.
    SAFEARRAYBOUND wrongCurves[2] = {{256, 0}, {3, 0}};
    SAFEARRAYBOUND wrongBase[2] = {{256, 1}, {4, 0}};
    for (const SAFEARRAYBOUND* bounds : {wrongCurves, wrongBase}) {
        VARIANT v;
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = SafeArrayCreate(VT_UI1, 2, bounds);
        EXPECT_EQ(table->SetTable(v), E_INVALIDARG);
    }
    VARIANT words;
    SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    words.vt = VT_ARRAY | VT_UI2;
    words.parray = SafeArrayCreate(VT_UI2, 2, bounds);
    EXPECT_EQ(table->SetTable(words), E_INVALIDARG);
    EXPECT_EQ(table->SetTable(VariantFromI4(1)), E_INVALIDARG);
    // After all these refusals the table must still be the identity it began as.
    EXPECT_EQ(tableBytes(table), tableBytes(newTable()));
}

// Entries and lists.

CLUTEntry entryWith(const char16_t* id, LookupTablePtr table = LookupTablePtr())
{
    CLUTEntry entry;
    entry.ID = id;
    entry.Description = u"description";
    entry.LUT = std::move(table);
    return entry;
}

TEST(LUTEntry, DefaultEntryHoldsNothing)
{
    const CLUTEntry entry;
    EXPECT_TRUE(entry.ID.IsEmpty());
    EXPECT_TRUE(entry.Description.empty());
    EXPECT_FALSE(entry.Kind);
    EXPECT_FALSE(entry.LUT);
}

TEST(LUTEntry, CopiesShareOneTableUntilTheLastGoes)
{
    // A weak pointer watches the table without counting as an owner, so use_count gives the
    // entries alone: 2 while both live. The table must go with the last of them and not before.
    std::weak_ptr<ovuImage::ILookupTable> watch;
    auto first = std::make_unique<CLUTEntry>(entryWith(u"a", newTable()));
    watch = first->LUT;
    auto second = std::make_unique<CLUTEntry>(*first);
    EXPECT_EQ(second->LUT, first->LUT);
    EXPECT_EQ(watch.use_count(), 2);
    first.reset();
    EXPECT_FALSE(watch.expired());
    second.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(LUTEntry, AssignmentKeepsCountsForTheSameTableAndSwapsOtherwise)
{
    const LookupTablePtr shared = newTable();
    CLUTEntry a = entryWith(u"a", shared);
    CLUTEntry b = entryWith(u"b", shared);
    // The count here is 3: shared, a and b. Assigning an entry to itself, or one that holds the
    // same table, must end at the same number; letting go of the old table without taking hold of
    // the new one would lose a count.
    const long before = shared.use_count();
    const CLUTEntry& self = a;
    a = self;
    a = b;
    EXPECT_EQ(shared.use_count(), before);
    EXPECT_EQ(a.ID, CObjectID(u"b"));

    // Now a changes to another table, so the old one loses exactly one owner.
    std::weak_ptr<ovuImage::ILookupTable> old = a.LUT;
    CLUTEntry c = entryWith(u"c", newTable());
    c.Kind = true;
    a = c;
    EXPECT_TRUE(a.Kind);
    EXPECT_EQ(a.LUT, c.LUT);
    EXPECT_EQ(shared.use_count(), before - 1);
    EXPECT_FALSE(old.expired()); // b still holds it
}

class LUTListRegistry : public testing::Test {
protected:
    // Compares addresses and does not follow them, so it may be asked about a list that has
    // already been destroyed.
    static bool isLive(const CLUTList* list)
    {
        for (const CLUTList* live : CLUTList::LiveLists())
            if (live == list)
                return true;
        return false;
    }
};

TEST_F(LUTListRegistry, ListsEnterAndLeaveByAddress)
{
    // Other lists may be alive in the process, so the test counts from what it finds rather than
    // from zero.
    const std::size_t before = CLUTList::LiveLists().size();
    auto first = std::make_unique<CLUTList>();
    auto second = std::make_unique<CLUTList>();
    auto third = std::make_unique<CLUTList>();
    EXPECT_EQ(CLUTList::LiveLists().size(), before + 3);
    const CLUTList* secondAddress = second.get();
    second.reset();
    EXPECT_EQ(CLUTList::LiveLists().size(), before + 2);
    EXPECT_FALSE(isLive(secondAddress));
    EXPECT_TRUE(isLive(first.get()));
    EXPECT_TRUE(isLive(third.get()));
    const std::vector<const CLUTList*> lists = CLUTList::LiveLists();
    // The lists come sorted by address. std::less is needed for that check, because it gives a
    // total order over unrelated pointers, which the plain < operator does not promise.
    EXPECT_TRUE(std::is_sorted(lists.begin(), lists.end(), std::less<const CLUTList*>()));
}

TEST_F(LUTListRegistry, SweepReleasesTablesOnlyListsHeld)
{
    CLUTList one, two;
    std::weak_ptr<ovuImage::ILookupTable> onlyInList, alsoOutside;
    {
        // The block drops the local pointer, so from its end on just the two lists hold this
        // table. The second table is held by kept as well and has to outlive the sweep.
        LookupTablePtr table = newTable();
        onlyInList = table;
        one.Add(entryWith(u"1", table));
        two.Add(entryWith(u"2", table));
    }
    const CLUTEntry kept = entryWith(u"3", newTable());
    alsoOutside = kept.LUT;
    one.Add(kept);

    // The sweep empties every live list but does not take it off the register, so both stay usable
    // and can be filled again.
    CLUTList::ClearAllLists();
    EXPECT_EQ(one.GetCount(), 0);
    EXPECT_EQ(two.GetCount(), 0);
    EXPECT_TRUE(onlyInList.expired());
    EXPECT_FALSE(alsoOutside.expired());
    EXPECT_TRUE(isLive(&one));

    // Still usable; a second sweep in a row does nothing more.
    CLUTList::ClearAllLists();
    one.Add(kept);
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetAt(0).LUT, kept.LUT);
}

TEST(LUTList, DestroyingAListReleasesItsTables)
{
    std::weak_ptr<ovuImage::ILookupTable> watch;
    {
        CLUTList list;
        list.Add(entryWith(u"a", newTable()));
        watch = list.GetAt(0).LUT;
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(LUTList, FindComparesIdsExactly)
{
    CLUTList list;
    list.Add(entryWith(u"AbC", newTable()));
    list.Add(entryWith(u"xyz"));
    list.Add(entryWith(u"AbC"));
    // Two entries carry the id AbC and the first added wins; the later one has no table, which
    // tells them apart. The next line makes sure that this was not a match of two null pointers.
    EXPECT_EQ(list.Find(CObjectID(u"AbC")).LUT, list.GetAt(0).LUT);
    EXPECT_TRUE(list.Find(CObjectID(u"AbC")).LUT);
    // Case counts in the comparison. An id that isn't found gives an empty entry, not an error.
    const CLUTEntry none = list.Find(CObjectID(u"abc"));
    EXPECT_TRUE(none.ID.IsEmpty());
    EXPECT_FALSE(none.LUT);
}

// ---- The entry's archive form -----------------------------------------------------------

QByteArray entryBytes(const CLUTEntry& entry)
{
    ArchiveMemory ar(64);
    ar << entry;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The target entry can be passed in already filled, so a test can see what reading does to its old
// contents. The position check shows that the entry used up its bytes to the last one.
CLUTEntry readEntry(QByteArray bytes, CLUTEntry entry = CLUTEntry())
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> entry;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left after the entry";
    return entry;
}

TEST(LUTEntryForm, EntryWithoutTableIsIdDescriptionStarAndZero)
{
    CLUTEntry entry = entryWith(u"L1");
    entry.Description = u"Warm";
    // Two bytes of schema, then the id and the description, each with its length in front: 02 4C
    // 31 is L1 and 04 57 61 72 6D is Warm. The star, 2A, marks the table's place, and a size of
    // zero in four bytes says that there is none.
    EXPECT_EQ(entryBytes(entry), hex("00 01 02 4C 31  04 57 61 72 6D  2A  00 00 00 00"));

    // Reading an entry without a table releases the one the target held.
    const CLUTEntry read = readEntry(entryBytes(entry), entryWith(u"old", newTable()));
    EXPECT_EQ(read.ID, CObjectID(u"L1"));
    EXPECT_EQ(read.Description, u"Warm");
    EXPECT_FALSE(read.LUT);
}

TEST(LUTEntryForm, TableTravelsAsItsObjectForm)
{
    LookupTablePtr table = newTable();
    VARIANT custom = customTable();
    ASSERT_EQ(table->SetTable(custom), S_OK);
    VariantClear(&custom);
    ASSERT_EQ(table->SetKind(2), S_OK);
    CLUTEntry entry = entryWith(u"L2", table);
    entry.Kind = true;

    const QByteArray bytes = entryBytes(entry);
    const QByteArray form = objectForm(table);
    // The size 14 04 00 00 has its low byte first: 0x414 is 1044, that is 16 for the class id, 4
    // for version and kind, and 1024 for the curves. The object form follows unchanged.
    EXPECT_EQ(bytes, hex("00 01 02 4C 32  0B 64 65 73 63 72 69 70 74 69 6F 6E  2A  14 04 00 00") + form);

    const CLUTEntry read = readEntry(bytes);
    ASSERT_TRUE(read.LUT);
    EXPECT_NE(read.LUT, table);
    EXPECT_EQ(tableBytes(read.LUT), tableBytes(table));
    LONG kind = 0;
    read.LUT->GetKind(&kind);
    EXPECT_EQ(kind, 2);
    // The table's own kind, 2, travels inside the object form, but the entry's flag does not. A
    // reader gets the flag's default even when the entry was saved with true.
    EXPECT_FALSE(read.Kind) << "the kind flag is not stored";
}

TEST(LUTEntryForm, MarkerOtherThanStarIsBadSchema)
{
    QByteArray bytes = hex("00 01 00  00  2B  00 00 00 00");
    ArchiveMemory ar(bytes.data(), bytes.size());
    CLUTEntry entry;
    EXPECT_THROW(ar >> entry, Archive::BadSchema);
}

TEST(LUTEntryForm, EveryCutIsEndOfFile)
{
    const QByteArray whole = entryBytes(entryWith(u"L3", newTable()));
    // Takes every shorter length from no bytes at all to one byte missing. A cut inside the table
    // counts as the end of the archive too, and is not reported as a bad table.
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CLUTEntry entry;
        EXPECT_THROW(ar >> entry, Archive::EndOfFile) << "cut at " << length;
    }
}

TEST(LUTEntryForm, ObjectFormTheEngineRefusesRaisesItsCode)
{
    const QByteArray form = objectForm(newTable());
    QByteArray otherClass = form;
    otherClass[0] = char(otherClass[0] ^ 1);
    const QByteArray shortForm = form.left(100);
    for (const QByteArray& object : {otherClass, shortForm}) {
        // The size written here is the true length of the object, so the archive itself is
        // complete and the fault lies within the table's form. For the short form that is 64 00 00
        // 00, with 100 bytes after it.
        QByteArray bytes = hex("00 01 00  00  2A");
        const DWORD n = DWORD(object.size());
        bytes.append(char(n & 0xFF)).append(char(n >> 8 & 0xFF)).append(char(n >> 16)).append(char(n >> 24));
        bytes += object;
        ArchiveMemory ar(bytes.data(), bytes.size());
        CLUTEntry entry;
        try {
            ar >> entry;
            ADD_FAILURE() << "no exception";
        } catch (const Archive::EndOfFile& e) {
            ADD_FAILURE() << "the bytes are all there: " << e.what();
        } catch (const Archive::Exception& e) {
            // The message must name the place in lut.cpp where the refusal was raised. EndOfFile
            // is caught ahead of this handler, so a short read can't be taken for the expected
            // failure.
            EXPECT_NE(std::string(e.what()).find("lut.cpp("), std::string::npos) << e.what();
        }
        EXPECT_FALSE(entry.LUT);
    }
}

// ---- Tables of entries, applied to pictures ---------------------------------------------

LONG kindOf(const LookupTablePtr& table)
{
    LONG kind = 0;
    EXPECT_EQ(table->GetKind(&kind), S_OK);
    return kind;
}

QImage pixelsOf(const ovuImage::ImagePtr& picture)
{
    QTemporaryDir dir;
    return picturetest::SavedPng(picture, dir.filePath(QStringLiteral("p.png")));
}

TEST(LUTEntryTable, MadeOnFirstUseWithTheEntrysKind)
{
    for (const bool flag : {false, true}) {
        CLUTEntry entry;
        entry.Kind = flag;
        const LookupTablePtr table = entry.GetLUT();
        ASSERT_TRUE(table);
        EXPECT_EQ(kindOf(table), flag ? 2 : 1);
        EXPECT_EQ(tableBytes(table), tableBytes(newTable())) << "a new table is the identity";
        // The second call must return the very same table. Were a new one made each time, changes
        // to its curves would be lost with it.
        EXPECT_EQ(entry.GetLUT(), table) << "made once";
    }
}

TEST(LUTEntryTable, KindFollowsTheFlag)
{
    CLUTEntry entry;
    entry.SetKind(true);
    EXPECT_TRUE(entry.Kind);
    EXPECT_FALSE(entry.LUT) << "setting the kind makes no table";
    const LookupTablePtr table = entry.GetLUT();
    // Once a table exists, changing the flag changes that table in place: the pointer fetched
    // earlier sees kind 1 and then kind 2.
    entry.SetKind(false);
    EXPECT_EQ(kindOf(table), 1);
    entry.SetKind(true);
    EXPECT_EQ(kindOf(table), 2);
}

TEST(LUTEntryTable, DataIsTheTableOrEmpty)
{
    CLUTEntry entry;
    // The value starts as a number, so VT_EMPTY afterwards shows that an entry without a table
    // really overwrites what the caller passed in.
    VARIANT data = VariantFromI4(5);
    entry.GetLUTData(&data);
    EXPECT_EQ(data.vt, VT_EMPTY);

    entry.LUT = newTable();
    VARIANT custom = customTable();
    ASSERT_EQ(entry.LUT->SetTable(custom), S_OK);
    entry.GetLUTData(&data);
    ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1);
    void* bytes = nullptr;
    SafeArrayAccessData(data.parray, &bytes);
    EXPECT_EQ(QByteArray(static_cast<const char*>(bytes), 1024), tableBytes(entry.LUT));
    SafeArrayUnaccessData(data.parray);
}

TEST(LUTEntryTable, AppliedToAPicture)
{
    const QImage pattern = picturetest::Pattern(8, 5);
    CLUTEntry entry;
    const ovuImage::ImagePtr untouched = picturetest::Make(pattern);
    entry.ApplyToImage(untouched);
    // QImage comparison takes the pixel format into account, and the picture read back has an
    // alpha channel, so the pattern is converted first.
    EXPECT_EQ(pixelsOf(untouched), pattern.convertToFormat(QImage::Format_ARGB32)) << "no table, no change";

    entry.LUT = newTable();
    VARIANT custom = customTable();
    ASSERT_EQ(entry.LUT->SetTable(custom), S_OK);
    const ovuImage::ImagePtr picture = picturetest::Make(pattern);
    entry.ApplyToImage(picture);
    const QImage result = pixelsOf(picture);
    for (const QPoint at : {QPoint(0, 0), QPoint(3, 2), QPoint(7, 4)}) {
        // Red goes through the flat curve, then the master curve inverts every channel.
        const QRgb before = pattern.pixel(at);
        // Red becomes 77 and then 255 - 77 = 178; with the master curve applied first it would end
        // at 77. Green and blue are inverted twice, by their own curve and by the master, and so
        // return to their old values.
        EXPECT_EQ(result.pixel(at), qRgb(255 - 77, qGreen(before), qBlue(before)));
    }
}

TEST(ImageAdjustment, EmptyValueLeavesThePicture)
{
    const QImage pattern = picturetest::Pattern(6, 6);
    const ovuImage::ImagePtr picture = picturetest::Make(pattern);
    VARIANT empty;
    EXPECT_TRUE(ApplyImageAdjustment(empty, picture));
    EXPECT_EQ(pixelsOf(picture), pattern.convertToFormat(QImage::Format_ARGB32));
    // An empty value counts as success even without a picture, as there is nothing to do. A real
    // table without a picture gives false, as the next test shows.
    EXPECT_TRUE(ApplyImageAdjustment(empty, nullptr));
}

TEST(ImageAdjustment, TableIsAppliedAndOtherValuesRaise)
{
    const QImage pattern = picturetest::Pattern(6, 6);
    ovuImage::ImagePtr picture = picturetest::Make(pattern);
    std::weak_ptr<ovuImage::IImage> watch = picture;
    VARIANT table = customTable();
    EXPECT_TRUE(ApplyImageAdjustment(table, picture));
    EXPECT_EQ(pixelsOf(picture).pixel(1, 1), qRgb(255 - 77, qGreen(pattern.pixel(1, 1)), qBlue(pattern.pixel(1, 1))));
    // A value that is neither empty nor a table raises a _com_error instead of returning false. It
    // carries E_INVALIDARG and the id of the interface that refused it.
    try {
        ApplyImageAdjustment(VariantFromI4(1), picture);
        ADD_FAILURE() << "no failure";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        EXPECT_EQ(e.Guid(), ovuImage::IID_IImageAdjust);
    }
    EXPECT_FALSE(ApplyImageAdjustment(table, nullptr)) << "nothing to adjust";
    // With the test's own reference gone the picture must go too, even though one of the calls
    // before was left by an exception.
    picture.reset();
    EXPECT_TRUE(watch.expired()) << "the call keeps no reference";
}

// ---- The list's archive form and its place in the settings ------------------------------

QByteArray listBytes(const CLUTList& list)
{
    ArchiveMemory ar(64);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void fill(CLUTList& list)
{
    // One entry without a table and one with: tests that cut the bytes thus meet both forms, and a
    // mix-up of the two entries would show.
    list.Add(entryWith(u"first"));
    LookupTablePtr table = newTable();
    VARIANT custom = customTable();
    table->SetTable(custom);
    list.Add(entryWith(u"second", table));
}

TEST(LUTListForm, SchemaCountAndEntries)
{
    CLUTList list;
    fill(list);
    const QByteArray bytes = listBytes(list);
    EXPECT_EQ(bytes, hex("00 01  02 00 00 00") + entryBytes(list.GetAt(0)) + entryBytes(list.GetAt(1)));

    CLUTList read;
    // The old entry must be gone after reading: the stored list replaces the contents and is not
    // added to them.
    read.Add(entryWith(u"old"));
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    ar >> read;
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0).ID, CObjectID(u"first"));
    EXPECT_FALSE(read.GetAt(0).LUT);
    EXPECT_EQ(read.GetAt(1).ID, CObjectID(u"second"));
    EXPECT_EQ(tableBytes(read.GetAt(1).LUT), tableBytes(list.GetAt(1).LUT));
}

TEST(LUTListForm, EveryCutIsEndOfFileAndKeepsTheEntriesBeforeIt)
{
    CLUTList list;
    fill(list);
    const QByteArray whole = listBytes(list);
    // The first entry starts after 6 bytes, two of schema and four of count, and takes 25 itself,
    // so it ends at 31. A cut at 30 leaves the list empty and a cut at 31 leaves one entry: an
    // entry joins the list once it has been read in full.
    const int firstEnd = 6 + entryBytes(list.GetAt(0)).size();
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CLUTList read;
        EXPECT_THROW(ar >> read, Archive::EndOfFile) << "cut at " << length;
        EXPECT_EQ(read.GetCount(), length >= firstEnd ? 1 : 0) << "cut at " << length;
    }
}

TEST(LUTListForm, OtherMajorVersionIsBadSchemaAndLeavesTheList)
{
    QByteArray bytes = hex("00 02  00 00 00 00");
    ArchiveMemory ar(bytes.data(), bytes.size());
    CLUTList list;
    list.Add(entryWith(u"kept"));
    // The schema is checked before the old contents are dropped, so a list in an unknown form
    // leaves the target as it was.
    EXPECT_THROW(ar >> list, Archive::BadSchema);
    EXPECT_EQ(list.GetCount(), 1);
}

class LUTProfile : public testing::Test {
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
    }

    // Members are destroyed in reverse order, so declaring the directory first keeps it in place
    // until the override that uses a file in it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

TEST_F(LUTProfile, ListsRoundTripThroughTheSettings)
{
    CLUTList saved;
    fill(saved);
    SaveLutsToProfile(QStringLiteral("ImportFromDisk"), saved);
    // The stored value is the list's archive form byte for byte, with nothing wrapped around it,
    // so a change to that form also changes what saved settings must look like.
    EXPECT_EQ(GetProfileBinary(QStringLiteral("LUTs"), QStringLiteral("ImportFromDisk")), listBytes(saved));
    FlushProfile();

    CLUTList loaded;
    LoadLutsFromProfile(QStringLiteral("ImportFromDisk"), loaded);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetAt(0).Description, u"description");
    EXPECT_EQ(tableBytes(loaded.GetAt(1).LUT), tableBytes(saved.GetAt(1).LUT));

    // An empty list is still stored as a schema and a count of zero. Loading that form empties a
    // list that holds two entries, unlike a value of no bytes, which leaves the list alone.
    CLUTList empty;
    SaveLutsToProfile(QStringLiteral("ImportFromHot"), empty);
    LoadLutsFromProfile(QStringLiteral("ImportFromHot"), loaded);
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(LUTProfile, DamagedOrMissingValuesNeverFail)
{
    CLUTList saved;
    fill(saved);
    const QByteArray whole = listBytes(saved);
    struct Case {
        const char* name;
        // No value means that nothing is written to the settings, which is a different case from
        // writing an empty one.
        std::optional<QByteArray> value;
        int count;
    };
    // A count of 1 has two meanings here. In the first three cases it is the entry called before,
    // left untouched. With the cut in the second table the old list is already gone and the one
    // entry is the first stored one. The cut in the count comes after the list was emptied and
    // before any entry was read, hence 0.
    const Case cases[] = {
        {"Missing", std::nullopt, 1},
        {"Empty", QByteArray(), 1},
        {"NewerMajorVersion", hex("00 02  00 00 00 00"), 1},
        {"CutInTheSecondTable", whole.left(whole.size() - 10), 1},
        {"CutInTheCount", whole.left(4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one settings file, so the section is removed each time; otherwise a case
        // could load the value that the one before it had written.
        DeleteProfileSection(QStringLiteral("LUTs"));
        if (c.value)
            WriteProfileBinary(QStringLiteral("LUTs"), QStringLiteral("Print"), *c.value);
        CLUTList list;
        list.Add(entryWith(u"before"));
        EXPECT_NO_THROW(LoadLutsFromProfile(QStringLiteral("Print"), list));
        EXPECT_EQ(list.GetCount(), c.count);
    }
}

} // namespace
