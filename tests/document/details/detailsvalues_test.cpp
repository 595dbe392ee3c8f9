#include "document/details/detailsvalues.h"
#include "document/details/internalerror.h"

#include "recordbytes.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using testsupport::hex;

namespace {

QString TextOf(const VARIANT& value)
{
    return value.vt == VT_BSTR ? BstrToQString(value.bstrVal) : QString();
}

struct WriteCase {
    const char* name;
    std::vector<std::pair<const char16_t*, VARIANT>> entries;
    const char* bytes;
};

TEST(DetailsValuesRecord, WritesTheStoredForm)
{
    const WriteCase cases[] = {
        {"empty map", {}, "00 01 00 00 00 00"},
        {"one integer", {{u"7", VariantFromI4(5)}}, "00 01 01 00 00 00 00 01 01 37 03 00 05 00 00 00"},
        {"ids in identifier order",
         {{u"A", VariantFromI4(3)}, {u"10", VariantFromI4(2)}, {u"9", VariantFromI4(1)}},
         "00 01 03 00 00 00"
         " 00 01 01 39 03 00 01 00 00 00"
         " 00 01 02 31 30 03 00 02 00 00 00"
         " 00 01 01 41 03 00 03 00 00 00"},
        {"text value and a non-ASCII id",
         {{u"\u00e9", VariantFromQString(QStringLiteral("ab"))}},
         "00 01 01 00 00 00 00 01 FF FE FF 01 E9 00 08 00 04 00 00 00 61 00 62 00"},
        {"an explicit empty entry", {{u"x", VARIANT()}}, "00 01 01 00 00 00 00 01 01 78 00 00"},
    };
    for (const WriteCase& c : cases) {
        CDetailsValues values;
        for (const auto& entry : c.entries)
            values.SetValue(CObjectID(entry.first), entry.second);
        EXPECT_EQ(testsupport::hexText(WriteRecord(values)), testsupport::hexText(hex(c.bytes))) << c.name;

        CDetailsValues back;
        EXPECT_EQ(ReadRecord(hex(c.bytes), back), hex(c.bytes).size()) << c.name;
        EXPECT_EQ(WriteRecord(back), hex(c.bytes)) << c.name;
    }
}

TEST(DetailsValuesRecord, ReadsEveryMinorVersionOfMajorOne)
{
    CDetailsValues values;
    ReadRecord(hex("FF 01 01 00 00 00 00 01 01 37 03 00 05 00 00 00"), values);
    EXPECT_EQ(values.GetValue(CObjectID(u"7")).vt, VT_I4);
    EXPECT_EQ(values.GetValue(CObjectID(u"7")).lVal, 5);
}

TEST(DetailsValuesRecord, RefusesOtherMajorVersionsAndShortRecords)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool badSchema;
    };
    const Case cases[] = {
        {"schema 0x0200", "00 02 00 00 00 00", true},
        {"schema 0x0000", "00 00 00 00 00 00", true},
        {"id record of major 2", "00 01 01 00 00 00 00 02 01 37 03 00 05 00 00 00", true},
        {"no schema", "00", false},
        {"inside the count", "00 01 01 00", false},
        {"count without entries", "00 01 02 00 00 00", false},
        {"inside the id", "00 01 01 00 00 00 00 01 05 37", false},
        {"inside the value", "00 01 01 00 00 00 00 01 01 37 03 00 05 00", false},
        {"second entry missing", "00 01 02 00 00 00 00 01 01 37 03 00 05 00 00 00", false},
    };
    for (const Case& c : cases) {
        CDetailsValues values;
        values.SetValue(CObjectID(u"old"), VariantFromI4(1));
        if (c.badSchema)
            EXPECT_THROW(ReadRecord(hex(c.bytes), values), Archive::BadSchema) << c.name;
        else
            EXPECT_THROW(ReadRecord(hex(c.bytes), values), Archive::EndOfFile) << c.name;
    }
}

TEST(DetailsValuesRecord, ShortCountLeavesTheMapEmptyAndEarlierEntriesStay)
{
    CDetailsValues values;
    values.SetValue(CObjectID(u"old"), VariantFromI4(1));
    EXPECT_THROW(ReadRecord(hex("00 01 01 00"), values), Archive::EndOfFile);
    EXPECT_TRUE(values.IsEmpty());

    EXPECT_THROW(ReadRecord(hex("00 01 02 00 00 00 00 01 01 37 03 00 05 00 00 00"), values),
                 Archive::EndOfFile);
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values.GetValue(CObjectID(u"7")).lVal, 5);
}

TEST(DetailsValuesRecord, RepeatedIdsFollowTheEmptyValueRule)
{
    // "7" = "a", then "7" = EMPTY, then "8" = EMPTY: no entry for 7, an explicit one for 8.
    CDetailsValues values;
    ReadRecord(hex("00 01 03 00 00 00"
                   " 00 01 01 37 08 00 02 00 00 00 61 00"
                   " 00 01 01 37 00 00"
                   " 00 01 01 38 00 00"),
               values);
    EXPECT_FALSE(values.HasValue(CObjectID(u"7")));
    EXPECT_TRUE(values.HasValue(CObjectID(u"8")));
    EXPECT_EQ(values.GetCount(), 1);
}

TEST(DetailsValues, EmptyValueMarksAMissingIdAndErasesAnExistingOne)
{
    CDetailsValues values;
    values.SetValue(CObjectID(u"f"), VARIANT());
    EXPECT_TRUE(values.HasValue(CObjectID(u"f")));
    EXPECT_FALSE(values.IsEmpty());
    EXPECT_EQ(values.GetValue(CObjectID(u"f")).vt, VT_EMPTY);

    values.SetValue(CObjectID(u"f"), VARIANT());
    EXPECT_FALSE(values.HasValue(CObjectID(u"f")));
    EXPECT_TRUE(values.IsEmpty());

    values.SetValue(CObjectID(u"f"), VariantFromI4(1));
    values.SetValue(CObjectID(u"f"), VariantFromI4(2));
    EXPECT_EQ(values.GetValue(CObjectID(u"f")).lVal, 2);
    values.RemoveValue(CObjectID(u"f"));
    values.RemoveValue(CObjectID(u"f"));
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(values.GetValue(CObjectID(u"missing")).vt, VT_EMPTY);
}

// Empty handles share one map: a change through any of them, or through its Detach, must
// stay its own.
TEST(DetailsValues, EmptyHandlesShareAMapThatNoChangeReaches)
{
    CDetailsValues set;
    CDetailsValues detached;
    CDetailsValues cleared;
    EXPECT_TRUE(set.SharesDataWith(detached));
    set.SetValue(CObjectID(u"a"), VariantFromI4(1));
    detached.Detach().entries.emplace(CObjectID(u"b"), VariantFromI4(2));
    cleared.SetValue(CObjectID(u"c"), VariantFromI4(3));
    cleared.Clear();

    const CDetailsValues fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_TRUE(cleared.SharesDataWith(fresh));
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(detached.GetCount(), 1);
    EXPECT_FALSE(set.HasValue(CObjectID(u"b")));
}

TEST(DetailsValues, ChangesNeverReachOtherHandles)
{
    CDetailsValues first;
    first.SetValue(CObjectID(u"a"), VariantFromQString(QStringLiteral("one")));
    first.SetValue(CObjectID(u"b"), VariantFromI4(2));

    CDetailsValues second(first);
    EXPECT_TRUE(second.SharesDataWith(first));
    second.SetValue(CObjectID(u"a"), VariantFromQString(QStringLiteral("two")));
    EXPECT_FALSE(second.SharesDataWith(first));
    EXPECT_EQ(TextOf(first.GetValue(CObjectID(u"a"))), QStringLiteral("one"));
    EXPECT_EQ(TextOf(second.GetValue(CObjectID(u"a"))), QStringLiteral("two"));

    CDetailsValues third;
    third = first;
    third.Clear();
    EXPECT_TRUE(third.IsEmpty());
    EXPECT_EQ(first.GetCount(), 2);

    CDetailsValues fourth = first;
    fourth.RemoveValue(CObjectID(u"b"));
    EXPECT_TRUE(first.HasValue(CObjectID(u"b")));

    const CDetailsValues with = first.WithValue(CObjectID(u"c"), VariantFromI4(3));
    EXPECT_FALSE(first.HasValue(CObjectID(u"c")));
    EXPECT_EQ(with.GetValue(CObjectID(u"c")).lVal, 3);
    EXPECT_EQ(with.GetCount(), 3);
}

TEST(DetailsValues, SetValuesAppliesChangesIncludingClears)
{
    CDetailsValues target;
    target.SetValue(CObjectID(u"keep"), VariantFromI4(1));
    target.SetValue(CObjectID(u"clear"), VariantFromI4(2));
    target.SetValue(CObjectID(u"change"), VariantFromI4(3));

    CDetailsValues changes;
    changes.SetValue(CObjectID(u"clear"), VARIANT());
    changes.SetValue(CObjectID(u"change"), VariantFromI4(30));
    changes.SetValue(CObjectID(u"new"), VariantFromI4(4));

    target.SetValues(changes);
    EXPECT_EQ(target.GetValue(CObjectID(u"keep")).lVal, 1);
    EXPECT_FALSE(target.HasValue(CObjectID(u"clear")));
    EXPECT_EQ(target.GetValue(CObjectID(u"change")).lVal, 30);
    EXPECT_EQ(target.GetValue(CObjectID(u"new")).lVal, 4);
    EXPECT_EQ(changes.GetCount(), 3);

    // Applying a map to itself changes nothing but drops its EMPTY entries.
    changes.SetValues(changes);
    EXPECT_EQ(changes.GetCount(), 2);
}

TEST(DetailsValues, IteratesInIdentifierOrder)
{
    CDetailsValues values;
    for (const char16_t* id : {u"b", u"10", u"a", u"9", u"B"})
        values.SetValue(CObjectID(id), VariantFromI4(0));
    QStringList order;
    for (const auto& entry : values)
        order << entry.first.toQString();
    EXPECT_EQ(order, (QStringList{"9", "10", "B", "a", "b"}));
}

TEST(DetailsValues, SharedDataSurvivesCopiesOnOtherThreads)
{
    CDetailsValues shared;
    shared.SetValue(CObjectID(u"a"), VariantFromQString(QStringLiteral("text")));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                CDetailsValues copy(shared);
                if (i % 2)
                    copy.SetValue(CObjectID(u"b"), VariantFromI4(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetCount(), 1);
    EXPECT_EQ(TextOf(shared.GetValue(CObjectID(u"a"))), QStringLiteral("text"));
}

} // namespace
