// The job file's background list: its record byte for byte, the schema words it takes and
// refuses, cut records, the identifier order, the list operations and their errors, and
// the background settings in the profile.

#include "document/resources/backgroundlist.h"
#include "document/resources/backgroundsettings.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/profile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

using testsupport::hex;

namespace {

QByteArray Write(const CBackgroundList& list)
{
    ArchiveMemory ar(256);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads the record into the list and checks that every byte was used.
void Read(QByteArray bytes, CBackgroundList& list)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> list;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left after the record";
}

CBackgroundList::Entry Entry(const char16_t* code, const char16_t* text = u"", LONG value = 0)
{
    CBackgroundList::Entry entry;
    entry.Code = code;
    entry.Text = text;
    entry.Value = value;
    return entry;
}

// "10" and "9" as they were set; "9" is written first.
CBackgroundList TwoEntries()
{
    CBackgroundList list;
    list.Set(u"10", Entry(u"b"));
    list.Set(u"9", Entry(u"a.jpg", u"t", -2));
    return list;
}

const char* const kTwoEntries = "00 01  02 00 00 00"
                                "00 01 01 39  00 01  05 61 2E 6A 70 67  01 74  FE FF FF FF  00 00 00 00"
                                "00 01 02 31 30  00 01  01 62  00  00 00 00 00  00 00 00 00";

std::vector<CObjectID> Walk(const CBackgroundList& list)
{
    std::vector<CObjectID> ids;
    for (CBackgroundList::CListPos at = list.GetFirst(); at.IsValid(); at = list.GetNext(at)) {
        CObjectID id;
        CBackgroundList::Entry entry;
        list.GetAt(at, id, entry);
        ids.push_back(id);
    }
    return ids;
}

HRESULT CodeOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CMyException& error) {
        return error.code;
    }
    return S_OK;
}

} // namespace

TEST(BackgroundList, AnEmptyListIsSixBytes)
{
    EXPECT_EQ(Write(CBackgroundList()), hex("00 01 00 00 00 00"));
}

TEST(BackgroundList, NumericIdentifiersAreWrittenInNumberOrderAndReadBack)
{
    const CBackgroundList list = TwoEntries();
    EXPECT_EQ(Write(list), hex(kTwoEntries));
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9", u"10"}));

    CBackgroundList read;
    Read(hex(kTwoEntries), read);
    EXPECT_EQ(read.Entries(), list.Entries());
    EXPECT_EQ(read.Get(u"9"), Entry(u"a.jpg", u"t", -2));
}

struct SchemaCase {
    const char* name;
    const char* bytes;
    bool accepted;
};

void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

class BackgroundListSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(BackgroundListSchema, MinorVersionsAreReadAndOtherMajorVersionsRefused)
{
    const SchemaCase& c = GetParam();
    CBackgroundList list;
    if (c.accepted) {
        Read(hex(c.bytes), list);
        EXPECT_EQ(list.Get(u"7").Code, u"c");
        return;
    }
    try {
        Read(hex(c.bytes), list);
        FAIL() << "read";
    } catch (const Archive::BadSchema& error) {
        EXPECT_NE(std::string(error.what()).find("backgrounds"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, BackgroundListSchema,
    ::testing::Values(
        SchemaCase{"list 0x0105", "05 01 01 00 00 00  00 01 01 37  00 01 01 63 00 00 00 00 00 00 00 00 00", true},
        SchemaCase{"entry 0x01FF", "00 01 01 00 00 00  00 01 01 37  FF 01 01 63 00 00 00 00 00 00 00 00 00", true},
        SchemaCase{"list 0x0200", "00 02 01 00 00 00  00 01 01 37  00 01 01 63 00 00 00 00 00 00 00 00 00", false},
        SchemaCase{"list 0x0000", "00 00 00 00 00 00", false},
        SchemaCase{"entry 0x0200", "00 01 01 00 00 00  00 01 01 37  00 02 01 63 00 00 00 00 00 00 00 00 00", false}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(BackgroundList, ACountOfZeroOrWithTheTopBitSetIsAnEmptyList)
{
    for (const char* bytes : {"00 01 00 00 00 00", "00 01 00 00 00 80", "00 01 FF FF FF FF"}) {
        CBackgroundList list = TwoEntries();
        Read(hex(bytes), list);
        EXPECT_EQ(list.GetCount(), 0) << bytes;
    }
}

TEST(BackgroundList, EveryCutOfARecordEndsInEndOfFile)
{
    const QByteArray whole = hex(kTwoEntries);
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CBackgroundList list;
        EXPECT_THROW(ar >> list, Archive::EndOfFile) << "cut at " << length;
    }
}

TEST(BackgroundList, AFailedReadKeepsTheEntriesReadBeforeIt)
{
    CBackgroundList list;
    list.Set(u"old", Entry(u"old.jpg"));
    // The second entry ends inside its reserved word.
    QByteArray cut = hex(kTwoEntries);
    cut.chop(2);
    ArchiveMemory ar(cut.data(), cut.size());
    EXPECT_THROW(ar >> list, Archive::EndOfFile);
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9"}));
}

TEST(BackgroundList, AnIdentifierThatComesTwiceKeepsTheLaterEntry)
{
    CBackgroundList list;
    Read(hex("00 01 02 00 00 00"
             "00 01 01 37  00 01 01 61 00 01 00 00 00 00 00 00 00"
             "00 01 01 37  00 01 01 62 00 02 00 00 00 00 00 00 00"),
         list);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(u"7"), Entry(u"b", u"", 2));
}

TEST(BackgroundList, SetOverwritesAllThreeFieldsOfAnEntry)
{
    CBackgroundList list = TwoEntries();
    list.Set(u"9", Entry(u"new.png"));
    EXPECT_EQ(list.Get(u"9"), Entry(u"new.png"));
    list.Get(u"10").Value = 5; // changed in place
    EXPECT_EQ(list.Get(u"10").Value, 5);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(BackgroundList, MissingIdentifiersAndInvalidPositionsAreRefused)
{
    CBackgroundList list = TwoEntries();
    EXPECT_FALSE(list.Contains(u"8"));
    EXPECT_EQ(CodeOf([&] { list.Remove(u"8"); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { list.Get(u"8"); }), E_INVALIDARG);
    EXPECT_EQ(Walk(list), (std::vector<CObjectID>{u"9", u"10"}));

    CBackgroundList::CListPos end = list.GetNext(list.GetNext(list.GetFirst()));
    EXPECT_FALSE(end.IsValid());
    CObjectID id;
    CBackgroundList::Entry entry;
    EXPECT_EQ(CodeOf([&] { list.GetAt(end, id, entry); }), E_HANDLE);
    EXPECT_FALSE(CBackgroundList().GetFirst().IsValid());

    list.Remove(u"9");
    EXPECT_FALSE(list.Contains(u"9"));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

class BackgroundSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        BackgroundSettings::Current() = BackgroundSettings();
    }
    void TearDown() override { BackgroundSettings::Current() = BackgroundSettings(); }

    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(BackgroundSettingsTest, WithoutTheSectionTheDefaultsHoldAndSavingWritesAllFour)
{
    BackgroundSettings::Current().Path = QStringLiteral("left over");
    BackgroundSettings::Current().Reference = false;
    BackgroundSettings::Load();
    const BackgroundSettings& loaded = BackgroundSettings::Current();
    EXPECT_TRUE(loaded.Path.isEmpty());
    EXPECT_TRUE(loaded.Reference);
    EXPECT_TRUE(loaded.KeepPath);
    EXPECT_TRUE(loaded.FromField.isEmpty());

    BackgroundSettings::Save();
    const QString section = QStringLiteral("Backgrounds");
    for (const char* name : {"Path", "Reference", "KeepPath", "FromField"})
        EXPECT_TRUE(ProfileEntryExists(section, QString::fromLatin1(name))) << name;
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Reference"), 7), 1);
}

TEST_F(BackgroundSettingsTest, ValuesComeBackFromTheProfile)
{
    BackgroundSettings& settings = BackgroundSettings::Current();
    settings.Path = QStringLiteral("/srv/backdrops");
    settings.Reference = false;
    settings.KeepPath = false;
    settings.FromField = QStringLiteral("Backdrop");
    BackgroundSettings::Save();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Backgrounds"), QStringLiteral("KeepPath"), 7), 0);

    settings = BackgroundSettings();
    BackgroundSettings::Load();
    EXPECT_EQ(settings.Path, QStringLiteral("/srv/backdrops"));
    EXPECT_FALSE(settings.Reference);
    EXPECT_FALSE(settings.KeepPath);
    EXPECT_EQ(settings.FromField, QStringLiteral("Backdrop"));

    // Any non-zero flag reads as set.
    WriteProfileInt(QStringLiteral("Backgrounds"), QStringLiteral("Reference"), 5);
    BackgroundSettings::Load();
    EXPECT_TRUE(settings.Reference);
}
