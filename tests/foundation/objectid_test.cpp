#include "foundation/objectid.h"

#include "foundation/archive.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QMap>

#include <algorithm>
#include <map>
#include <vector>

// Readable identifiers in failure messages.
static void PrintTo(const CObjectID& id, std::ostream* os)
{
    *os << '"' << id.toQString().toStdString() << '"';
}

namespace {

std::string narrow(const CObjectID& id)
{
    return id.toQString().toStdString();
}

struct NumericCase {
    const char16_t* text;
    bool numeric;
    DWORD value;
};

TEST(ObjectId, NumericTestFollowsTheCLibraryConversion)
{
    const NumericCase cases[] = {
        {u"0", true, 0},
        {u"10", true, 10},
        {u"007", true, 7},
        {u"+7", true, 7},
        {u" 12", true, 12},
        {u"\t\n12", true, 12},
        {u"-1", true, 4294967295u},
        {u"-0", true, 0},
        {u"4294967295", true, 4294967295u},
        {u"0000000001", true, 1},
        {u"4294967296", false, 0},
        {u"9999999999", false, 0},
        {u"12345678901", false, 0},
        {u"00000000001", false, 0},
        {u"", false, 0},
        {u" ", false, 0},
        {u"+", false, 0},
        {u"-", false, 0},
        {u"12 ", false, 0},
        {u"1 2", false, 0},
        {u"+-1", false, 0},
        {u"0x1A", false, 0},
        {u"A", false, 0},
        {u"\u0661", false, 0}, // Arabic-Indic digit one
    };
    for (const NumericCase& c : cases) {
        const CObjectID id(c.text);
        EXPECT_EQ(id.IsNumeric(), c.numeric) << narrow(id);
        if (c.numeric) {
            EXPECT_EQ(id.NumericValue(), c.value) << narrow(id);
        }
    }
}

struct OrderCase {
    const char16_t* a;
    const char16_t* b;
};

TEST(ObjectId, OrdersNumbersFirstThenTextsOrdinally)
{
    // Each pair: a sorts strictly before b.
    const OrderCase cases[] = {
        {u"9", u"10"},
        {u"10", u"A"},
        {u"A", u"B"},
        {u"B", u"a"},
        {u"2", u"10"},
        {u"4294967294", u"4294967295"},
        {u"4294967295", u"A"},
        {u"4294967295", u"4294967296"}, // the second is a text
        {u"9", u"4294967296"},
        {u"4294967296", u"A"},
        {u"9", u"12345678901"},
        {u"4294967294", u"-1"},
        {u"11", u" 12"},
        {u" 12", u"13"},
        {u"99", u"12 "},
        {u"0", u""},
        {u"4294967295", u""},
        {u"", u" "},
        {u"", u"A"},
        {u"A", u"AB"},
        {u"Z", u"\u00C4"},
        {u"\u00C4", u"\uFFFF"},
    };
    for (const OrderCase& c : cases) {
        const CObjectID a(c.a), b(c.b);
        EXPECT_TRUE(a < b) << narrow(a) << " < " << narrow(b);
        EXPECT_FALSE(b < a) << narrow(b) << " < " << narrow(a);
        EXPECT_TRUE(b > a);
        EXPECT_TRUE(a <= b);
        EXPECT_FALSE(a >= b);
    }
}

TEST(ObjectId, SameNumberInOtherSpellingsIsEquivalentButNotEqual)
{
    const CObjectID spellings[] = {CObjectID(u"7"), CObjectID(u"07"), CObjectID(u"+7"), CObjectID(u" 7")};
    for (const CObjectID& a : spellings) {
        for (const CObjectID& b : spellings) {
            EXPECT_FALSE(a < b);
            EXPECT_EQ(a == b, &a == &b);
        }
    }
    std::map<CObjectID, int> map;
    for (const CObjectID& id : spellings)
        map.emplace(id, 1);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, CObjectID(u"7"));
    EXPECT_EQ(map.count(CObjectID(u"007")), 1u);
}

TEST(ObjectId, SortsAMixedListAndQtMapsUseTheSameOrder)
{
    std::vector<CObjectID> ids = {u"b", u"10", u"", u"A", u"9", u"4294967296", u"-1", u"a", u"B", u"100"};
    std::sort(ids.begin(), ids.end());
    const std::vector<CObjectID> expected = {u"9", u"10", u"100", u"-1", u"", u"4294967296", u"A", u"B", u"a", u"b"};
    EXPECT_EQ(ids, expected);

    QMap<CObjectID, int> qmap;
    for (int i = 0; i < int(ids.size()); ++i)
        qmap.insert(ids[std::size_t(ids.size() - 1 - i)], i);
    EXPECT_EQ(std::vector<CObjectID>(qmap.keyBegin(), qmap.keyEnd()), expected);
}

TEST(ObjectId, ConvertsToAndFromQtStrings)
{
    const QString text = QString::fromUtf8("Kl\xC3\xA4sse 4b");
    const CObjectID id(text);
    EXPECT_EQ(id.toQString(), text);
    EXPECT_EQ(id.GetLength(), text.size());
    EXPECT_TRUE(CObjectID().IsEmpty());
    EXPECT_TRUE(CObjectID(QString("42")).IsNumeric());
}

QByteArray written(const CObjectID& id)
{
    ArchiveMemory ar(4000);
    ar << id;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

CObjectID readBack(QByteArray bytes)
{
    bytes.reserve(bytes.size() + 1); // a buffer even for no bytes
    ArchiveMemory ar(bytes.data(), bytes.size());
    CObjectID id(u"previous");
    ar >> id;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left unread";
    return id;
}

struct LayoutCase {
    const char16_t* text;
    const char* bytes;
};

TEST(ObjectIdArchive, WritesSchemaOneThenTheWideText)
{
    const LayoutCase cases[] = {
        {u"1234", "00 01 04 31 32 33 34"},
        {u"", "00 01 00"},
        {u"\u00E9", "00 01 FF FE FF 01 E9 00"},
        {u"A\u20AC", "00 01 FF FE FF 02 41 00 AC 20"},
    };
    for (const LayoutCase& c : cases) {
        const CObjectID id(c.text);
        EXPECT_EQ(testsupport::hexText(written(id)), testsupport::hexText(testsupport::hex(c.bytes))) << narrow(id);
        EXPECT_EQ(readBack(testsupport::hex(c.bytes)), id) << narrow(id);
    }
}

TEST(ObjectIdArchive, ReadIdentifierKeepsItsOrder)
{
    EXPECT_TRUE(readBack(testsupport::hex("00 01 02 31 30")).IsNumeric());
    EXPECT_LT(readBack(testsupport::hex("00 01 01 39")), readBack(testsupport::hex("00 01 02 31 30")));
}

TEST(ObjectIdArchive, AcceptsNewerMinorVersions)
{
    EXPECT_EQ(readBack(testsupport::hex("FF 01 02 31 30")), CObjectID(u"10"));
}

TEST(ObjectIdArchive, RefusesOtherMajorVersions)
{
    for (const char* bytes : {"00 02 02 31 30", "00 00 02 31 30", "01 FF 00"})
        EXPECT_THROW(readBack(testsupport::hex(bytes)), Archive::BadSchema) << bytes;
}

TEST(ObjectIdArchive, DataCutShortRaisesEndOfFile)
{
    for (const char* bytes : {"", "00", "00 01", "00 01 04 31 32", "00 01 FF FE FF 02 41 00"})
        EXPECT_THROW(readBack(testsupport::hex(bytes)), Archive::EndOfFile) << bytes;
}

} // namespace
