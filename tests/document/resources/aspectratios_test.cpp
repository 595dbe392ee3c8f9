// Aspect-ratio lists: their archive form byte for byte, the widest proportion, the default
// list in the profile and the head-guide display settings.

#include "aspectratio_testing.h"
#include "aspectratioscontract.h"

#include "document/resources/aspectratios.h"
#include "foundation/archive.h"
#include "platform/profile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::hex;

namespace {

using aspecttest::Ratio;

QByteArray Write(const CAspectRatioList& list)
{
    ArchiveMemory ar(4000);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads into the list passed in, a fresh one unless a test wants to see what becomes of earlier
// contents. Both arguments are copies, so the caller's stay as they are. When the archive throws,
// the partly read list is lost with the call; a test that needs it has to run the archive itself.
CAspectRatioList Read(QByteArray bytes, CAspectRatioList list = CAspectRatioList())
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> list;
    return list;
}

// The three built-in entries as the archive holds them.
const char* const kBuiltInEntries =
    "00 01 00 01 00 03 34 3A 35 04 00 00 00 05 00 00 00 FF 00 00 00 01"
    "00 01 00 01 00 03 35 3A 37 05 00 00 00 07 00 00 00 FF FF 00 00 01"
    "00 01 00 01 00 03 32 3A 33 02 00 00 00 03 00 00 00 00 FF 40 00 01";

const char* const kDefaultTrim = "00 01 00 01 00 00 00 01 00 00 00";

// Has to agree with kBuiltInEntries, which is the archive form of these entries. Colours are
// written low byte first: 0x40FF00 becomes 00 FF 40 00.
CAspectRatioList BuiltIn()
{
    CAspectRatioList list;
    list.Append(Ratio(u"4:5", 4, 5, 0x0000FF));
    list.Append(Ratio(u"5:7", 5, 7, 0x00FFFF));
    list.Append(Ratio(u"2:3", 2, 3, 0x40FF00));
    return list;
}

// Gives each test a profile file of its own in a temporary directory, so no stored value passes
// from one test to the next. TearDown lets the override go before the directory is removed with
// the fixture.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
    }
    void TearDown() override { m_profile.reset(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

} // namespace

// The major version grows only with what the list needs: 1 for entries alone, 2 once the trim
// differs from its default, 3 once the head guide does. Version 3 holds the trim as well, even at
// its default, since it stands between the entries and the head guide.
TEST(AspectRatioArchive, ListsAreWrittenInTheLowestSchemaThatHoldsThem)
{
    struct Case {
        const char* what;
        std::function<void(CAspectRatioList&)> change;
        QByteArray bytes;
    } cases[] = {
        {"empty", [](CAspectRatioList&) {}, hex("00 01 00 00 00 00")},
        {"built-in entries", [](CAspectRatioList& l) { l = BuiltIn(); },
         hex("00 01 03 00 00 00") + hex(kBuiltInEntries)},
        {"identifier, wide description, switched off",
         [](CAspectRatioList& l) {
             // The identifier is written as a length and narrow characters, 02 52 31. The
             // multiplication sign takes the description to the wide form: the mark FF FE FF, the
             // length 3 in characters, then two bytes for each.
             CAspectRatio ratio = Ratio(u"4\u00D75", 4, 5, 0x00123456, false);
             ratio.Id = CObjectID(u"R1");
             l.Append(ratio);
         },
         hex("00 01 01 00 00 00 00 01 00 01 02 52 31 FF FE FF 03 34 00 D7 00 35 00"
             "04 00 00 00 05 00 00 00 56 34 12 00 00")},
        {"trim only", [](CAspectRatioList& l) { l.ImageTrim.X = 4; },
         hex("00 02 00 00 00 00 00 01 00 04 00 00 00 01 00 00 00")},
        {"trim switched on", [](CAspectRatioList& l) { l.ImageTrim.IsOn = true; },
         hex("00 02 00 00 00 00 00 01 01 01 00 00 00 01 00 00 00")},
        {"head guide switched on", [](CAspectRatioList& l) { l.HeadGuide.IsOn = true; },
         hex("00 03 00 00 00 00") + hex(kDefaultTrim) +
             hex("00 01 01 00 00 00 3F 0A D7 A3 3D 85 EB 51 3F 02 00 00 00 03 00 00 00")},
        {"head guide moved, trim on",
         [](CAspectRatioList& l) {
             l.HeadGuide.Top = 0.1f;
             l.HeadGuide.Center = 0.45f;
             l.HeadGuide.Bottom = 0.9f;
             l.HeadGuide.Y = 4;
             l.ImageTrim = {true, 8, 10};
         },
         hex("00 03 00 00 00 00 00 01 01 08 00 00 00 0A 00 00 00"
             "00 01 00 66 66 E6 3E CD CC CC 3D 66 66 66 3F 02 00 00 00 04 00 00 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAspectRatioList list;
        c.change(list);
        EXPECT_EQ(Write(list), c.bytes);
        EXPECT_EQ(Read(c.bytes), list);
    }
}

TEST(AspectRatioArchive, OlderSchemasReadWithTheDefaultTrimAndHeadGuide)
{
    // Entries, trim and head guide all differ from their defaults, so anything left standing would
    // show. Version 1 carries neither trim nor head guide and version 2 no head guide; reading has
    // to put the defaults back and drop the old entry.
    CAspectRatioList before;
    before.Append(Ratio(u"old", 1, 1, 0));
    before.ImageTrim = {true, 3, 4};
    before.HeadGuide.IsOn = true;
    before.HeadGuide.Top = 0.2f;

    const CAspectRatioList schemaOne = Read(hex("05 01 03 00 00 00") + hex(kBuiltInEntries), before);
    EXPECT_EQ(schemaOne, BuiltIn()); // the minor 5 is not looked at
    const CAspectRatioList schemaTwo =
        Read(hex("00 02 00 00 00 00 00 01 01 04 00 00 00 05 00 00 00"), before);
    EXPECT_TRUE(schemaTwo.Ratios.isEmpty());
    EXPECT_EQ(schemaTwo.ImageTrim, (CImageTrim{true, 4, 5}));
    EXPECT_EQ(schemaTwo.HeadGuide, CHeadGuide());
}

TEST(AspectRatioArchive, ANegativeOrZeroCountMeansNoEntries)
{
    // The count is signed and stored low byte first: these are -1 and -2147483648. Taken as
    // unsigned, they would send the reader past the end of the data.
    EXPECT_TRUE(Read(hex("00 01 FF FF FF FF")).Ratios.isEmpty());
    EXPECT_TRUE(Read(hex("00 01 00 00 00 80")).Ratios.isEmpty());
}

TEST(AspectRatioArchive, EntriesReadBelongToTheList)
{
    CAspectRatioList list;
    CAspectRatio inherited = Ratio(u"1:1", 1, 1, 0);
    inherited.Inherited = true;
    // The writer does not leave inherited entries out, and the reader gives them back as the
    // list's own. Telling them apart is up to whoever stores the list.
    list.Append(inherited);
    const QByteArray bytes = Write(list);
    EXPECT_EQ(bytes, Write(Read(bytes))); // the flag is no part of the record
    EXPECT_FALSE(Read(bytes).Ratios.at(0).Inherited);
}

TEST(AspectRatioArchive, UnknownMajorVersionsAreRefusedNamingTheSource)
{
    // A well-formed entry with no identifier and no description. Cases replace its first bytes,
    // mid(2) going past the entry's version and mid(5) past the identifier, so that the version is
    // the one thing wrong in the record.
    const QByteArray entry = hex("00 01 00 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01");
    const struct {
        const char* what;
        QByteArray bytes;
        bool ownRecord; // false: the identifier's own reader refuses it
    } cases[] = {
        {"list major 4", hex("00 04 00 00 00 00"), true},
        {"list major 0", hex("FF 00 00 00 00 00"), true},
        {"entry major 2", hex("00 01 01 00 00 00 00 02") + entry.mid(2), true},
        {"identifier major 2", hex("00 01 01 00 00 00 00 01 00 02 00") + entry.mid(5), false},
        {"trim major 2", hex("00 02 00 00 00 00 00 02 00 01 00 00 00 01 00 00 00"), true},
        {"head guide major 2",
         hex("00 03 00 00 00 00") + hex(kDefaultTrim) +
             hex("00 02 01 00 00 00 3F 0A D7 A3 3D 85 EB 51 3F 02 00 00 00 03 00 00 00"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Read(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const Archive::BadSchema& error) {
            // The message names the source that refused the record. The identifier is read by its
            // own code, so its refusal must not name this one.
            const bool named = std::string(error.what()).find("aspectratios") != std::string::npos;
            EXPECT_EQ(named, c.ownRecord) << error.what();
        }
    }
}

TEST(AspectRatioArchive, ARecordCutAnywhereEndsWithEndOfFile)
{
    CAspectRatioList list = BuiltIn();
    // Brings the list to version 3, so the cuts fall in the header, the entries, the trim and the
    // head guide. The lengths tried run from 0 to 105 of 106 bytes.
    list.HeadGuide.IsOn = true;
    const QByteArray bytes = Write(list);
    for (int size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(Read(bytes.left(size)), Archive::EndOfFile);
    }
}

TEST(AspectRatioArchive, AListCutShortKeepsTheEntriesReadBeforeTheCut)
{
    QByteArray bytes = Write(BuiltIn());
    // Takes the last entry's switch and half of its colour. That entry must not turn up half
    // filled, while the two before it stay.
    bytes.chop(3);
    CAspectRatioList list;
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ar >> list, Archive::EndOfFile);
    ASSERT_EQ(list.Ratios.size(), 2);
    EXPECT_EQ(list.Ratios.at(1).Description, u"5:7");
}

TEST(AspectRatioWidest, PicksTheLongestProportionLaidAlongTheImage)
{
    // Proportions are turned to lie the way the image does before they are compared. For 600 by
    // 400, 4:5 counts as 5:4 = 1.25 and 5:7 as 7:5 = 1.4, so the answer is {7, 5}; for 400 by 600
    // it is {5, 7}. A square image is treated as a portrait one.
    const auto list = [](std::initializer_list<CAspectRatio> ratios) {
        CAspectRatioList l;
        for (const CAspectRatio& r : ratios)
            l.Append(r);
        return l;
    };
    const CAspectRatioList fourFiveSevens = list({Ratio(u"4:5", 4, 5, 0), Ratio(u"5:7", 5, 7, 0)});
    const CAspectRatioList squareAndTwoThreeOff = list({Ratio(u"1:1", 1, 1, 0), Ratio(u"2:3", 2, 3, 0, false)});
    const CAspectRatioList equal = list({Ratio(u"4:5", 4, 5, 0), Ratio(u"8:10", 10, 8, 0)});
    const CAspectRatioList onlyOff = list({Ratio(u"2:3", 2, 3, 0, false)});
    const struct {
        const char* what;
        CAspectRatioList list;
        QSize size;
        bool onlyOn;
        // With no entry to go by, a landscape image gets {1, 1} but a portrait one its own size,
        // such as {300, 900}.
        QSize widest;
    } cases[] = {
        {"landscape", fourFiveSevens, {600, 400}, true, {7, 5}},
        {"portrait", fourFiveSevens, {400, 600}, true, {5, 7}},
        {"landscape, no entries", CAspectRatioList(), {600, 400}, true, {1, 1}},
        {"portrait, no entries", CAspectRatioList(), {400, 600}, true, {400, 600}},
        {"square takes 2:3", squareAndTwoThreeOff, {500, 500}, false, {2, 3}},
        {"square, 2:3 off", squareAndTwoThreeOff, {500, 500}, true, {1, 1}},
        {"landscape, only square on", squareAndTwoThreeOff, {600, 400}, true, {1, 1}},
        {"ties keep the earlier entry", equal, {400, 600}, false, {4, 5}},
        {"ties keep the earlier entry, landscape", equal, {600, 400}, false, {5, 4}},
        {"portrait, nothing switched on", onlyOff, {300, 900}, true, {300, 900}},
        {"switched off counts without onlyOn", onlyOff, {300, 900}, false, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.list.GetWidestRatio(c.size, c.onlyOn), c.widest);
    }
}

class AspectRatioProfile : public ProfileTest {};

TEST_F(AspectRatioProfile, WithoutAStoredValueTheBuiltInEntriesAreAppended)
{
    // A value of no bytes has to count as not stored, not as a record cut short. The pass without
    // a value comes first because both use one profile file and the second leaves its value there.
    for (const bool storedEmpty : {false, true}) {
        SCOPED_TRACE(storedEmpty);
        if (storedEmpty)
            WriteProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"), QByteArray());
        CAspectRatioList list;
        EXPECT_TRUE(list.LoadFromProfile());
        EXPECT_EQ(list, BuiltIn());
        EXPECT_EQ(Write(list), hex("00 01 03 00 00 00") + hex(kBuiltInEntries));
    }
}

TEST_F(AspectRatioProfile, TheListIsStoredInItsArchiveForm)
{
    CAspectRatioList list = BuiltIn();
    list.HeadGuide.IsOn = true;
    ASSERT_TRUE(list.SaveToProfile());
    EXPECT_EQ(GetProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios")), Write(list));
    CAspectRatioList loaded;
    EXPECT_TRUE(loaded.LoadFromProfile());
    EXPECT_EQ(loaded, list);
}

TEST_F(AspectRatioProfile, ADamagedValueFailsAndKeepsWhatWasRead)
{
    QByteArray damaged = Write(BuiltIn());
    // Only the last entry's switch is missing. LoadFromProfile answers false instead of throwing
    // and leaves the two whole entries in the list, so callers have to look at the result.
    damaged.chop(1);
    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"), damaged);
    CAspectRatioList list;
    EXPECT_FALSE(list.LoadFromProfile());
    EXPECT_EQ(list.Ratios.size(), 2);

    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"), hex("00 07"));
    EXPECT_FALSE(CAspectRatioList().LoadFromProfile());
}

TEST_F(AspectRatioProfile, SettingTheDefaultListSavesItAndIsNotLoadedOver)
{
    CAspectRatioList list;
    list.Append(Ratio(u"9:16", 9, 16, 0x00AA00));
    list.ImageTrim = {true, 9, 16};
    ASSERT_TRUE(SetDefaultAspectRatios(list));
    EXPECT_EQ(GetProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios")), Write(list));

    // Changes the profile behind the default list. The list set before is held in memory and must
    // still be the answer.
    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"), Write(BuiltIn()));
    EXPECT_EQ(GetDefaultAspectRatios(), list);
    EXPECT_EQ(&GetDefaultAspectRatios(), &GetDefaultAspectRatios());
}

TEST_F(AspectRatioProfile, TheEditedDefaultListIsSavedOnlyWhenTheDialogIsAccepted)
{
    // A copy, because the function answers the one shared object, which the accepted edit changes.
    // That object outlives the test, so the last line puts it back while the temporary profile is
    // still in place.
    const CAspectRatioList before = GetDefaultAspectRatios();
    aspecttest::ScriptedAspectRatiosDialog dialog;
    EXPECT_FALSE(EditDefaultAspectRatios(nullptr));
    EXPECT_FALSE(GetProfileBinary(QStringLiteral("General"), QStringLiteral("AspectRatios")).has_value());

    dialog.edit = [](CAspectRatioList& list) {
        list = aspecttest::Changed();
        return true;
    };
    EXPECT_TRUE(EditDefaultAspectRatios(nullptr));
    EXPECT_EQ(dialog.shown, 2);
    EXPECT_EQ(GetDefaultAspectRatios(), aspecttest::Changed());
    CAspectRatioList saved;
    EXPECT_TRUE(saved.LoadFromProfile());
    EXPECT_EQ(saved, aspecttest::Changed());
    SetDefaultAspectRatios(before);
}

// The settings are one shared object, so a test's changes would reach the next test. They return
// to their defaults before the profile is released.
class HeadGuideProfile : public ProfileTest {
protected:
    void TearDown() override
    {
        HeadGuideSettings::Current() = HeadGuideSettings();
        ProfileTest::TearDown();
    }
};

TEST_F(HeadGuideProfile, SettingsDefaultAndRoundTripThroughTheProfile)
{
    // All four values differ from the defaults, which shows that Load sets them when the profile
    // holds nothing.
    HeadGuideSettings::Current() = {HeadGuideSettings::LineSolid, 0x123456, false, 5};
    HeadGuideSettings::Load();
    const HeadGuideSettings& loaded = HeadGuideSettings::Current();
    EXPECT_EQ(loaded.LineType, HeadGuideSettings::LineDotted);
    EXPECT_EQ(loaded.LineColor, 0xFFFFFFu);
    EXPECT_TRUE(loaded.FadeOn);
    EXPECT_EQ(loaded.FadeAmount, 60);

    HeadGuideSettings::Current() = {HeadGuideSettings::LineNone, 0x0000FF, false, 100};
    HeadGuideSettings::Save();
    const QString section = QStringLiteral("Head Guide");
    // The fallback -1 tells a missing value from a stored 0, which LineNone and a switched-off
    // fade both are.
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("LineType"), -1), 0);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("LineColor"), -1), 0xFF);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("FadeOn"), -1), 0);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("FadeAmount"), -1), 100);

    // Without this the checks below would pass even if Load did nothing.
    HeadGuideSettings::Current() = HeadGuideSettings();
    HeadGuideSettings::Load();
    EXPECT_EQ(HeadGuideSettings::Current().LineType, HeadGuideSettings::LineNone);
    EXPECT_EQ(HeadGuideSettings::Current().LineColor, 0x0000FFu);
    EXPECT_FALSE(HeadGuideSettings::Current().FadeOn);
    EXPECT_EQ(HeadGuideSettings::Current().FadeAmount, 100);
}
