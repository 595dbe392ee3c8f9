#include "document/details/detailstags.h"

#include "recordbytes.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using testsupport::hex;

namespace {

TEST(DetailsTagSetRecord, WritesTheStoredForm)
{
    struct Case {
        const char* name;
        CDetailsTagSet tags;
        const char* bytes;
    };
    CDetailsTagSet texts;
    texts[0] = CDetailsTag(QStringLiteral("@ID"));
    texts[1] = CDetailsTag(QStringLiteral("@ID"));
    texts[2] = CDetailsTag(QStringLiteral("\u00e9"), 1);
    texts[4] = CDetailsTag(QStringLiteral("friendly")); // never stored
    const Case cases[] = {
        {"default set", CDetailsTagSet(), "00 01 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00"},
        {"texts and a flag", texts,
         "00 01"
         " 00 01 00 03 40 49 44"
         " 00 01 00 03 40 49 44"
         " 00 01 01 FF FE FF 01 E9 00"
         " 00 01 00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::hexText(WriteRecord(c.tags)), testsupport::hexText(hex(c.bytes))) << c.name;
        CDetailsTagSet back;
        EXPECT_EQ(ReadRecord(hex(c.bytes), back), hex(c.bytes).size()) << c.name;
        for (int slot = 0; slot < CDetailsTagSet::StoredSlotCount; ++slot) {
            EXPECT_EQ(back[slot].flag, c.tags[slot].flag) << c.name;
            EXPECT_EQ(back[slot].text, c.tags[slot].text) << c.name;
        }
    }
    EXPECT_EQ(WriteRecord(CDetailsTagSet()).size(), 18);
}

TEST(DetailsTagSetRecord, ReadingKeepsTheFriendlyText)
{
    CDetailsTagSet tags;
    tags[4].text = QStringLiteral("Dear @firstname");
    tags[1].text = QStringLiteral("old");
    ReadRecord(hex("00 01 00 01 00 00 00 01 00 01 41 00 01 00 00 00 01 00 00"), tags);
    EXPECT_EQ(tags[1].text, QStringLiteral("A"));
    EXPECT_EQ(tags[4].text, QStringLiteral("Dear @firstname"));
}

TEST(DetailsTagSetRecord, RefusesBadRecordsKeepingTheSlotsRead)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool badSchema;
        int slotsRead;
    };
    const Case cases[] = {
        {"set of major 2", "00 02", true, 0},
        {"tag of major 2", "00 01 00 01 00 01 41 00 02 00 00", true, 1},
        {"no schema", "00", false, 0},
        {"missing flag", "00 01 00 01", false, 0},
        {"missing text", "00 01 00 01 00 01 41 00 01 00", false, 1},
        {"text cut short", "00 01 00 01 00 03 41", false, 0},
        {"third tag missing", "00 01 00 01 00 01 41 00 01 00 01 41", false, 2},
    };
    for (const Case& c : cases) {
        CDetailsTagSet tags;
        for (int slot = 0; slot < CDetailsTagSet::SlotCount; ++slot)
            tags[slot].text = QStringLiteral("before");
        if (c.badSchema)
            EXPECT_THROW(ReadRecord(hex(c.bytes), tags), Archive::BadSchema) << c.name;
        else
            EXPECT_THROW(ReadRecord(hex(c.bytes), tags), Archive::EndOfFile) << c.name;
        for (int slot = 0; slot < CDetailsTagSet::SlotCount; ++slot) {
            const QString expected = slot < c.slotsRead ? QStringLiteral("A") : QStringLiteral("before");
            EXPECT_EQ(tags[slot].text, expected) << c.name << " slot " << slot;
        }
    }
}

TEST(DetailsTagSet, TextsCountOnlyForTagsWithTheirOwnText)
{
    CDetailsTagSet a;
    CDetailsTagSet b;
    EXPECT_TRUE(a == b);
    a[3] = CDetailsTag(QStringLiteral("x"), 1);
    b[3] = CDetailsTag(QStringLiteral("y"), 1);
    EXPECT_TRUE(a == b);
    b[3].flag = 0;
    EXPECT_FALSE(a == b);
    a[3].flag = 0;
    EXPECT_FALSE(a == b);
    b[3].text = QStringLiteral("x");
    EXPECT_TRUE(a == b);
    b[4].text = QStringLiteral("friendly");
    EXPECT_TRUE(a != b);
    a[2].text = QStringLiteral("X");
    b[2].text = QStringLiteral("x");
    b[4].text.clear();
    EXPECT_FALSE(a == b);

    CDetailsTagSet copy;
    copy = a;
    EXPECT_TRUE(copy == a);
}

} // namespace
