#include "foundation/archive.h"
#include "foundation/masklist.h"
#include "foundation/myexception.h"
#include "platform/profile.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::hex;

QByteArray bytesOf(const CMaskList& list)
{
    ArchiveMemory ar(64);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void readFrom(QByteArray bytes, CMaskList& list)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> list;
}

CMaskEntry entry(const char16_t* code, const char16_t* text = u"", LONG number = 0)
{
    CMaskEntry e;
    e.Code = code;
    e.Text = text;
    e.Number = number;
    return e;
}

struct FormCase {
    const char* name;
    std::function<void(CMaskList&)> build;
    const char* bytes;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class MaskListForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(MaskListForm, IsWrittenAndReadBackByteForByte)
{
    CMaskList list;
    GetParam().build(list);
    const QByteArray expected = hex(GetParam().bytes);
    EXPECT_EQ(bytesOf(list), expected);

    CMaskList read;
    read.Set(u"stale", entry(u"Z"));
    read.SetChanged(false);
    readFrom(expected, read);
    EXPECT_EQ(bytesOf(read), expected);
    EXPECT_FALSE(read.Contains(u"stale"));
    EXPECT_TRUE(read.IsChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskListForm,
    ::testing::Values(
        FormCase{"Empty", [](CMaskList&) {}, "00 01 00 00 00 00"},
        FormCase{"OneMask", [](CMaskList& l) { l.Set(u"M", entry(u"A1")); },
                 "00 01  01 00 00 00  00 01 01 4D  00 01  02 41 31  00  00 00 00 00  00 00 00 00"},
        // Text and number are carried although the store writes them empty and 0.
        FormCase{"TextAndNumber", [](CMaskList& l) { l.Set(u"M", entry(u"B", u"t", -2)); },
                 "00 01  01 00 00 00  00 01 01 4D  00 01  01 42  01 74  FE FF FF FF  00 00 00 00"},
        FormCase{"IdentifierOrder",
                 [](CMaskList& l) {
                     l.Set(u"b", entry(u"2"));
                     l.Set(u"10", entry(u"1"));
                 },
                 "00 01  02 00 00 00"
                 "  00 01 02 31 30  00 01  01 31  00  00 00 00 00  00 00 00 00"
                 "  00 01 01 62  00 01  01 32  00  00 00 00 00  00 00 00 00"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(MaskList, ReadingIgnoresTheReservedFieldAndKeepsTheLastOfARepeatedId)
{
    CMaskList list;
    readFrom(hex("00 01  02 00 00 00"
                 "  00 01 01 4D  00 01  01 41  00  00 00 00 00  EF BE AD DE"
                 "  00 01 01 4D  00 01  01 42  00  07 00 00 00  01 00 00 00"),
             list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(u"M").Code, u"B");
    EXPECT_EQ(list.Get(u"M").Number, 7);
}

TEST(MaskList, ReadingANegativeCountGivesAnEmptyList)
{
    CMaskList list;
    list.Set(u"M", entry(u"A"));
    readFrom(hex("00 01 FF FF FF FF"), list);
    EXPECT_EQ(list.GetCount(), 0);
}

struct BadInput {
    const char* name;
    const char* bytes;
    bool badSchema;
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class MaskListBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(MaskListBadInput, RaisesTheArchiveFailure)
{
    CMaskList list;
    if (GetParam().badSchema)
        EXPECT_THROW(readFrom(hex(GetParam().bytes), list), Archive::BadSchema);
    else
        EXPECT_THROW(readFrom(hex(GetParam().bytes), list), Archive::EndOfFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskListBadInput,
    ::testing::Values(BadInput{"ListMajor2", "00 02 00 00 00 00", true},
                      BadInput{"RecordMajor0", "00 01 01 00 00 00  00 01 01 4D  00 00", true},
                      BadInput{"Empty", "", false},
                      BadInput{"InsideCount", "00 01 01 00 00", false},
                      BadInput{"InsideReserved", "00 01 01 00 00 00  00 01 01 4D  00 01  00 00  00 00 00 00  00 00", false}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(MaskList, MissingIdentifiersRaiseInvalidArgAndChangeNothing)
{
    CMaskList list;
    list.Set(u"M", entry(u"A"));
    list.SetChanged(false);

    for (const auto& call : std::vector<std::function<void()>>{[&] { list.Get(u"X"); },
                                                              [&] { list.Remove(u"X"); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, E_INVALIDARG);
        }
    }
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.IsChanged());

    list.Remove(u"M");
    EXPECT_TRUE(list.IsChanged());
    EXPECT_FALSE(list.Contains(u"M"));
}

TEST(MaskList, SetReplacesTheWholeEntry)
{
    CMaskList list;
    list.Set(u"M", entry(u"A", u"t", 3));
    list.Set(u"M", entry(u"B"));
    EXPECT_EQ(list.Get(u"M").Code, u"B");
    EXPECT_EQ(list.Get(u"M").Text, u"");
    EXPECT_EQ(list.Get(u"M").Number, 0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(MaskList, WalksInIdentifierOrderAndRefusesAnInvalidPosition)
{
    CMaskList list;
    list.Set(u"x", entry(u"3"));
    list.Set(u"2", entry(u"1"));
    list.Set(u"10", entry(u"2"));

    QStringList codes;
    for (auto pos = list.GetFirst(); pos.IsValid(); pos = list.GetNext(pos)) {
        CObjectID id;
        CMaskEntry e;
        list.GetAt(pos, id, e);
        codes << QString::fromStdU16String(id.text() + u"=" + e.Code);
    }
    EXPECT_EQ(codes, QStringList({"2=1", "10=2", "x=3"}));

    const CMaskList empty;
    const auto end = empty.GetFirst();
    EXPECT_FALSE(end.IsValid());
    EXPECT_FALSE(empty.GetNext(end).IsValid());
    CObjectID id;
    CMaskEntry e;
    try {
        empty.GetAt(end, id, e);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_HANDLE);
    }
}

TEST(MaskSettings, DefaultsWithoutValuesAndRoundTrip)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath("profile.ini"));

    GetMaskSettings() = MaskSettings{"stale", false, false, "stale"};
    LoadMaskSettings();
    EXPECT_EQ(GetMaskSettings().Path, QString());
    EXPECT_TRUE(GetMaskSettings().Reference);
    EXPECT_TRUE(GetMaskSettings().KeepPath);
    EXPECT_EQ(GetMaskSettings().FromField, QString());

    GetMaskSettings() = MaskSettings{"/photos/masks", false, true, "MASK"};
    SaveMaskSettings();
    EXPECT_EQ(GetProfileInt("Masks", "Reference", 7), 0);
    EXPECT_EQ(GetProfileString("Masks", "Path"), "/photos/masks");
    GetMaskSettings() = MaskSettings();
    LoadMaskSettings();
    EXPECT_EQ(GetMaskSettings().Path, "/photos/masks");
    EXPECT_FALSE(GetMaskSettings().Reference);
    EXPECT_TRUE(GetMaskSettings().KeepPath);
    EXPECT_EQ(GetMaskSettings().FromField, "MASK");
}

} // namespace
