// The sheet records and the "Sheet Defaults" values: stream forms, defaults, and values
// that are refused whole when damaged.

#include "foundation/archive.h"
#include "platform/profile.h"
#include "render/sheetdesigns.h"
#include "render/sheetsettings.h"
#include "support/optionsscope.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the object's own operator<< into a memory archive and copies out just the bytes written.
// QByteArray makes a deep copy here, so the result stays valid after the archive is gone.
template <class T>
QByteArray Bytes(const T& object)
{
    ArchiveMemory ar(64);
    ar << object;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Counterpart of Bytes. The array comes in by value, so the archive works on its own copy and the
// caller can damage and reread the same bytes. An archive exception passes straight through, which
// the EXPECT_THROW checks depend on.
template <class T>
T Read(QByteArray bytes, T start = T())
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> start;
    return start;
}

// Sets the fields away from the defaults, so a field lost on the way through the stream shows up
// in a comparison. Units is the exception when metric units are on, where 4 is the default too.
// Keep Across and Down within 1 to 100, or reading it back is refused.
SheetArrangement FullArrangement()
{
    SheetArrangement a;
    a.Flags = SheetArrangement::LayoutBackground | SheetArrangement::DuplexCutTopBottom | SheetArrangement::Stacked;
    // The id holds a backslash, a space and two letters outside ASCII, so round trips cover more
    // than plain names.
    a.LayoutDesign = CObjectID(u"Layouts\\Größe 8x10");
    a.Across = 3;
    a.Down = 2;
    a.Landscape = false;
    a.Units = 4;
    a.FixedPageSize = true;
    // In millimetres this is an 8 x 10 inch page: 8 * 25.4 = 203.2 and 10 * 25.4 = 254.
    a.PageWidth = 203.2;
    a.PageHeight = 254;
    a.ColumnGap = 1.5;
    a.RowGap = 2.25;
    a.LeftMargin = 5;
    a.TopMargin = 6.125;
    a.Flow = 1;
    a.CopiesPerSubject = 4;
    a.Duplicates = 1;
    return a;
}

// Gives each test a profile file in its own temporary folder and resets the three shared objects
// that LoadSheetDefaults and SaveSheetDefaults work on.
class SheetDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        // These accessors hand out objects that outlive a test, so whatever an earlier test left
        // in them has to be overwritten first.
        DefaultSheetSettings() = SheetSettings();
        DefaultSheetDesign() = SheetDesignChoice();
        PlateArrangements().Clear();
    }
    void TearDown() override
    {
        // Reset again on the way out, so tests elsewhere in the same program don't start with
        // values set here.
        DefaultSheetSettings() = SheetSettings();
        DefaultSheetDesign() = SheetDesignChoice();
        PlateArrangements().Clear();
    }

    // Declared before m_profile on purpose: members are destroyed in reverse order, so the
    // override goes while its folder still exists.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

} // namespace

// Pins the first two stored bytes of the settings, which pack four fields and the version into one
// word.
TEST(SheetSettingsStream, HeaderWordPacksFlagsAndVersion)
{
    struct Case {
        const char* name;
        bool filter;
        bool ordered;
        LONG images;
        LONG pageBreak;
        CStringW orderSet;
        WORD header;
    };
    // Images takes the low bits, 0x08 is Ordered, PageBreak starts at 0x10, 0x80 is OrderFilter,
    // and the high byte is the version. Images 1 with PageBreak 2 gives 0x0100 + 0x20 + 0x01 =
    // 0x0121. Ordered is written only together with the filter, and a non-empty order set raises
    // the version to 2.
    const Case cases[] = {
        {"defaults", false, false, 0, 0, u"", 0x0100},
        {"filter not ordered", true, false, 0, 0, u"", 0x0180},
        {"filter ordered", true, true, 0, 0, u"", 0x0188},
        {"ordered without filter dropped", false, true, 0, 0, u"", 0x0100},
        {"all images, folder break", false, false, 1, 2, u"", 0x0121},
        {"posed images, subject break", false, false, 2, 1, u"", 0x0112},
        {"default order set is version 2", false, false, 0, 0, u"\t", 0x0200},
    };
    for (const Case& c : cases) {
        SheetSettings s;
        s.OrderFilter = c.filter;
        s.Ordered = c.ordered;
        s.Images = c.images;
        s.PageBreak = c.pageBreak;
        s.OrderSet = c.orderSet;
        const QByteArray bytes = Bytes(s);
        ASSERT_GE(bytes.size(), 2) << c.name;
        // The word is stored low byte first, so 80 01 reads as 0x0180. Without the BYTE casts a
        // signed char of 0x80 would be sign-extended and spoil the upper bits.
        EXPECT_EQ(WORD(BYTE(bytes[0]) | BYTE(bytes[1]) << 8), c.header) << c.name;
        // In version 2 the order set comes last, as a count byte and then its text: 01 09 for a
        // single tab.
        if (!c.orderSet.empty()) {
            EXPECT_TRUE(bytes.endsWith(QByteArray("\x01\t", 2))) << c.name;
        }
    }
}

// Comparing the objects checks what was read; writing the copy again also catches a stored value
// that operator== might not look at.
TEST(SheetSettingsStream, RoundTripsByteForByte)
{
    SheetSettings s;
    // The two keys differ from each other, so swapping them or storing one twice would be noticed.
    s.Keys[0] = {2, 0, u"Grade", false};
    s.Keys[1] = {1, 0, u"{sort}", true};
    s.Unmatched = 1;
    s.Reserved = 7;
    s.Images = 2;
    s.PageBreak = 2;
    // Must be true along with Ordered, since the writer drops Ordered without the filter and the
    // copy would then differ.
    s.OrderFilter = true;
    s.Ordered = true;
    s.OrderSet = u"Spring Øffer";
    const QByteArray bytes = Bytes(s);
    const SheetSettings back = Read<SheetSettings>(bytes);
    EXPECT_TRUE(back == s);
    EXPECT_EQ(Bytes(back), bytes);
}

TEST(SheetSettingsStream, ReadsInvalidPackedValuesAsZeroAndRefusesOtherVersions)
{
    SheetSettings s;
    // A non-empty order set selects version 2 and gives the test something after the header to
    // check.
    s.OrderSet = u"x";
    QByteArray bytes = Bytes(s);
    bytes[0] = char(0x33); // Images 3, PageBreak 3
    // Only the low byte was changed, so the version is still 2. The two bad values fall back to 0
    // while the order set behind them is still read.
    SheetSettings back = Read<SheetSettings>(bytes);
    EXPECT_EQ(back.Images, 0);
    EXPECT_EQ(back.PageBreak, 0);
    EXPECT_EQ(back.OrderSet, u"x");

    // The high byte is the version; 1 and 2 are the ones written, so 3 has to be refused.
    bytes[1] = 3;
    EXPECT_THROW(Read<SheetSettings>(bytes), Archive::BadSchema);
    bytes = Bytes(SheetSettings());
    // One missing byte at the end is an error, not a reason to fill in a default.
    EXPECT_THROW(Read<SheetSettings>(bytes.left(bytes.size() - 1)), Archive::EndOfFile);
}

TEST(SheetDesignsStream, ArrangementAndChoiceRoundTripByteForByte)
{
    SheetDesignChoice choice;
    // The reserved number means nothing to this test except that it must come back unchanged.
    choice.Reserved = 0xDEADBEEF;
    choice.PlateDesign = CObjectID(u"Plates/Wallet 8");
    choice.Arrangement = FullArrangement();
    const QByteArray bytes = Bytes(choice);
    const SheetDesignChoice back = Read<SheetDesignChoice>(bytes);
    EXPECT_TRUE(back == choice);
    EXPECT_EQ(Bytes(back), bytes);
    // schema, reserved, plate id (schema, count, 15 characters), then the arrangement
    EXPECT_EQ(bytes.size(), 2 + 4 + (2 + 1 + 15) + Bytes(choice.Arrangement).size());
}

TEST(SheetDesignsStream, ArrangementLayoutIsTheStoredOne)
{
    SheetArrangement a;
    // Set by hand because the default follows the metric option and would make the expected bytes
    // depend on it.
    a.Units = 3;
    const QByteArray bytes = Bytes(a);
    // schema 0x0100, flags 0, empty id (schema + count 0), across 1, down 1, landscape 1,
    // units 3, fixed 0, six doubles 0, flow 0, copies 1, duplicates 0
    QByteArray expected = QByteArray::fromHex("0001" "00000000" "0001" "00" "0100" "0100" "01" "03000000" "00");
    // Six doubles of 8 bytes: page width and height, the two gaps and the two margins. With 19
    // bytes before them and 10 after, the arrangement takes 77 bytes.
    expected += QByteArray(48, '\0');
    expected += QByteArray::fromHex("00000000" "0100" "00000000");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(SheetDesignsStream, BadSchemaIsRefused)
{
    SheetDesignChoice choice;
    QByteArray bytes = Bytes(choice);
    bytes[1] = 2;
    EXPECT_THROW(Read<SheetDesignChoice>(bytes), Archive::BadSchema);
    bytes = Bytes(choice.Arrangement);
    // The schema word is stored low byte first, so clearing the second byte turns 0x0100 into 0.
    bytes[1] = 0;
    EXPECT_THROW(Read<SheetArrangement>(bytes), Archive::BadSchema);
}

// Writing does not check the counts; the refusal comes on reading, both for an arrangement alone
// and for one inside a choice.
TEST(SheetDesignsStream, CountsASheetCannotHoldAreRefused)
{
    // Each count is bounded by itself, not their product: 101 x 1 is refused although it is far
    // fewer items than the accepted 100 x 100.
    const struct {
        SHORT across;
        SHORT down;
        bool reads;
    } cases[] = {
        {1, 1, true},     {100, 100, true},   {100, 1, true},        {101, 1, false},
        {1, 101, false},  {0, 3, false},      {3, -1, false},        {4000, 4000, false},
        {32767, 32767, false}, {-32768, -32768, false},
    };
    for (const auto& c : cases) {
        SheetArrangement a = FullArrangement();
        a.Across = c.across;
        a.Down = c.down;
        SheetDesignChoice choice;
        choice.Arrangement = a;
        if (c.reads) {
            EXPECT_TRUE(Read<SheetArrangement>(Bytes(a)) == a) << c.across << " x " << c.down;
            EXPECT_TRUE(Read<SheetDesignChoice>(Bytes(choice)) == choice) << c.across << " x " << c.down;
        } else {
            EXPECT_THROW(Read<SheetArrangement>(Bytes(a)), Archive::Exception) << c.across << " x " << c.down;
            EXPECT_THROW(Read<SheetDesignChoice>(Bytes(choice)), Archive::Exception) << c.across << " x " << c.down;
        }
    }
}

TEST_F(SheetDefaultsTest, FreshProfileGivesDefaultsWithUnitsFromTheOption)
{
    for (bool metric : {false, true}) {
        testsupport::OptionsScope options;
        GetOptions().UseMetricUnits = metric;
        // Has to be built after the option is set, because the constructor picks Units from it: 4
        // for metric, 3 otherwise.
        const SheetArrangement a;
        EXPECT_EQ(a.Units, metric ? 4 : 3);
        EXPECT_EQ(a.Flags, 0u);
        EXPECT_TRUE(a.LayoutDesign.IsEmpty());
        EXPECT_EQ(a.Across, 1);
        EXPECT_EQ(a.Down, 1);
        EXPECT_TRUE(a.Landscape);
        EXPECT_FALSE(a.FixedPageSize);
        EXPECT_EQ(a.CopiesPerSubject, 1);
        EXPECT_EQ(a.Duplicates, 0);
        EXPECT_EQ(a.Flow, 0);
    }
    // With nothing stored yet, loading must leave the default objects as they are. The first key's
    // default Kind is 1, not 0.
    LoadSheetDefaults();
    EXPECT_TRUE(DefaultSheetDesign().PlateDesign.IsEmpty());
    EXPECT_EQ(DefaultSheetSettings().Keys[0].Kind, 1);
    EXPECT_TRUE(PlateArrangements().Entries().empty());
}

TEST_F(SheetDefaultsTest, ValuesRoundTripThroughTheProfileByteForByte)
{
    DefaultSheetSettings().OrderSet = u"\t";
    DefaultSheetSettings().PageBreak = 2;
    DefaultSheetDesign().PlateDesign = CObjectID(u"Plate A");
    DefaultSheetDesign().Arrangement = FullArrangement();
    // Indexing creates a missing entry with default values. The keys go in out of order, and two
    // differ only in case, so the later order check has something to prove.
    PlateArrangements()[CObjectID(u"10")] = FullArrangement();
    PlateArrangements()[CObjectID(u"9")].Across = 2;
    PlateArrangements()[CObjectID(u"plate")].Down = 5;
    PlateArrangements()[CObjectID(u"Plate")].Down = 6;
    SaveSheetDefaults();
    const auto settings = GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Settings"));
    const auto designs = GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Designs"));
    const auto arrange = GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Arrange"));
    // Without this check, three values that were never written would later compare equal to three
    // that are still missing.
    ASSERT_TRUE(settings && designs && arrange);

    const SheetSettings savedSettings = DefaultSheetSettings();
    const SheetDesignChoice savedDesign = DefaultSheetDesign();
    // Emptied before loading, so a match can come only from the profile and not from what was
    // still in memory.
    DefaultSheetSettings() = SheetSettings();
    DefaultSheetDesign() = SheetDesignChoice();
    PlateArrangements().Clear();
    LoadSheetDefaults();
    EXPECT_TRUE(DefaultSheetSettings() == savedSettings);
    EXPECT_TRUE(DefaultSheetDesign() == savedDesign);
    ASSERT_EQ(PlateArrangements().Entries().size(), 4u);
    // Digits by value first, then case-sensitive text.
    auto it = PlateArrangements().Entries().begin();
    // As plain text "10" would come before "9"; by value 9 comes first. "Plate" precedes "plate"
    // because capital P has the lower code.
    EXPECT_EQ((it++)->first, CObjectID(u"9"));
    EXPECT_EQ((it++)->first, CObjectID(u"10"));
    EXPECT_EQ((it++)->first, CObjectID(u"Plate"));
    EXPECT_EQ((it++)->first, CObjectID(u"plate"));

    // Saving what was just loaded must give the same bytes, so an unchanged load and save leaves
    // the profile as it was.
    SaveSheetDefaults();
    EXPECT_EQ(GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Settings")), settings);
    EXPECT_EQ(GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Designs")), designs);
    EXPECT_EQ(GetProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Arrange")), arrange);
}

TEST_F(SheetDefaultsTest, DamagedValueIsRefusedWholeAndTheOthersStillLoad)
{
    // A good "Settings", then damaged "Designs" and "Arrange": each damaged value leaves its
    // object exactly as it was, none of its fields half read.
    SheetSettings settings;
    // Differs from the default 0, so the later check proves this value was loaded in spite of its
    // damaged neighbours.
    settings.Images = 1;
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Settings"), Bytes(settings));

    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"New plate");
    choice.Arrangement = FullArrangement();
    QByteArray designs = Bytes(choice);
    // The cut falls inside the last field, Duplicates, so the plate id and nearly all of the
    // arrangement could be read before the error. None of it may reach the shared object.
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Designs"), designs.left(designs.size() - 3));

    PlateArrangementMap map;
    map[CObjectID(u"A")] = FullArrangement();
    map[CObjectID(u"B")] = FullArrangement();
    QByteArray arrange = Bytes(map);
    arrange.chop(1); // the second entry is cut short
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Arrange"), arrange);

    // The stored "A" has Across 3 and is intact. Finding 9 afterwards shows the entries read
    // before the error were not merged in.
    PlateArrangements()[CObjectID(u"A")].Across = 9;
    const SheetDesignChoice before = DefaultSheetDesign();
    LoadSheetDefaults();
    EXPECT_EQ(DefaultSheetSettings().Images, 1);
    EXPECT_TRUE(DefaultSheetDesign() == before);
    ASSERT_EQ(PlateArrangements().Entries().size(), 1u);
    EXPECT_EQ(PlateArrangements().Entries().at(CObjectID(u"A")).Across, 9);

    // A bad schema word is refused the same way.
    designs[1] = 2;
    // The array still has its full length, since left() returned a copy, so the schema byte is all
    // that is wrong now.
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Designs"), designs);
    LoadSheetDefaults();
    EXPECT_TRUE(DefaultSheetDesign() == before);
}

TEST_F(SheetDefaultsTest, ArrangementTooLargeForASheetIsRefusedWithItsCounts)
{
    // 4000 x 4000 items once took seconds and most of a gigabyte to lay out; the value is
    // now refused as it is read, and the warning names the counts and the bound.
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"Huge");
    choice.Arrangement.Across = 4000;
    choice.Arrangement.Down = 4000;
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Designs"), Bytes(choice));
    PlateArrangementMap map;
    // A valid entry stands ahead of the bad one; the map must still be refused as a whole and stay
    // empty.
    map[CObjectID(u"A")] = FullArrangement();
    map[CObjectID(u"B")].Across = 32767;
    map[CObjectID(u"B")].Down = 32767;
    WriteProfileBinary(QStringLiteral("Sheet Defaults"), QStringLiteral("Arrange"), Bytes(map));

    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture a local list. It is cleared in case the test runs more than once in a process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    LoadSheetDefaults();
    // Put back before the checks, because a failing ASSERT returns at once and would leave the
    // handler installed.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(DefaultSheetDesign() == SheetDesignChoice());
    EXPECT_TRUE(PlateArrangements().Entries().empty());
    // One warning per refused value, designs before arrangements. The count is asserted first
    // because the list is indexed below.
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("4000 across and 4000 down: a sheet holds 1 to 100 of each")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("32767 across and 32767 down"))) << warnings[1].toStdString();
}
