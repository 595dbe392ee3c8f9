/*
 * Checks how COptions loads its members from the profile section "Settings" and saves them back.
 * One table, KeyCases, gives each key its default, another valid value, its saving rule and a
 * function that shows the member as text, so a single parameterized test covers members of
 * different types. Further tests cover out-of-range values, the locale, column lists, group rows,
 * keypad keys and percentages. Each test starts on an empty profile in a temporary directory, and
 * Fresh empties it again midway wherever a check must see only what Save wrote.
 */
#include "foundation/options.h"

#include "platform/profile.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kSection = QStringLiteral("Settings");

QString Stored(const char* key)
{
    return GetProfileString(kSection, QString::fromLatin1(key));
}

// Asks for the entry itself. Comparing texts would not tell a removed entry from one written as an
// empty text.
bool IsStored(const char* key)
{
    return ProfileEntryExists(kSection, QString::fromLatin1(key));
}

void Store(const char* key, const QString& text)
{
    WriteProfileString(kSection, QString::fromLatin1(key), text);
}

// A member shown as its stored form.
using Shown = std::function<QString(const COptions&)>;

// These small factories bind a member or an index and return a function that reads it from
// whatever COptions it is given. The texts have to match what Save writes, since the same strings
// are compared with the profile.
Shown Bool(bool COptions::*member)
{
    return [member](const COptions& o) { return QString::number(o.*member ? 1 : 0); };
}
Shown Int(int COptions::*member)
{
    return [member](const COptions& o) { return QString::number(o.*member); };
}
Shown Text(QString COptions::*member)
{
    return [member](const COptions& o) { return o.*member; };
}
Shown Float(float COptions::*member)
{
    // One decimal, as in the stored form: 11 shows as "11.0". A value with more decimals would be
    // shown rounded, so the tables use none.
    return [member](const COptions& o) { return QString::asprintf("%.1f", double(o.*member)); };
}
Shown Keypad(int key)
{
    return [key](const COptions& o) { return QString::number(o.ImagesCorrect[size_t(key)]); };
}
Shown AlignOffset(int point)
{
    return [point](const COptions& o) { return QString::number(o.FaceDetectAlignDY[size_t(point)]); };
}
// Goes through the accessor, not the container, so a kind without an entry can be shown too; it
// reads as 0. The table uses -2 for groups and -1 for individuals.
Shown PreviewSize(int imageKind)
{
    return [imageKind](const COptions& o) { return QString::number(o.ImagePreviewSize(imageKind)); };
}
// Builds the stored form, "column,flag" entries joined by semicolons, in list order, because the
// order of the columns is part of the setting.
QString DetailsColumnsShown(const COptions& o)
{
    QStringList parts;
    for (const DetailsColumn& entry : o.DetailsColumns)
        parts << QStringLiteral("%1,%2").arg(entry.column).arg(entry.shown ? 1 : 0);
    return parts.join(QLatin1Char(';'));
}

// Says what Save does with a key. Always means that a default value is written as well, so a first
// run already leaves the entry in the profile.
enum class Saved {
    Always,
    AtDefaultRemoved, // a value equal to the default is removed rather than written
    Never,            // read only
};

// One row per key. The value in other has to differ from initial, lie within the key's range and
// be spelled just as Save spells it, or the round trip in OptionKeys fails.
struct KeyCase {
    const char* key;
    const char* initial; // the member before loading, in the stored form
    const char* other;   // another value, which loads and saves back as it is
    Saved saved;
    Shown member;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.key;
}

// The order is the default display order, not numeric: 21 and 22 follow 3, and 20 and 19 come
// before 9. It names 22 columns, each once.
const char kBuiltInColumns[] = "1,1;2,1;3,1;21,1;22,1;4,0;5,0;6,0;7,0;8,0;20,0;19,0;9,0;"
                               "10,1;11,1;12,1;13,1;14,1;15,1;16,1;17,1;18,1";
// Names each of the 22 columns, because Load appends the ones it does not find and the saved text
// would then be longer than the stored one. The order differs from the default, and so do the
// flags except those of 2 and 21.
const char kOtherColumns[] = "22,0;1,0;2,1;3,0;4,1;5,1;6,1;7,1;8,1;9,1;10,0;"
                             "11,0;12,0;13,0;14,0;15,0;16,0;17,0;18,0;19,1;20,1;21,1";

// Every option of the section but the database connection and the portal (tests/sql).
const std::vector<KeyCase>& KeyCases()
{
    using O = COptions;
    const Saved A = Saved::Always;
    const Saved D = Saved::AtDefaultRemoved;
    const Saved N = Saved::Never;
    // Built once, on the first call, and kept, so references into it stay valid. Keypad rows may
    // only use actions 0 to 12, since a larger number loads as 0. The backslash in the Primatte
    // key puts that entry in a subsection, which the listing in AFirstRunSavesNothingElse has to
    // allow for.
    static const std::vector<KeyCase> cases = {
        {"FilesPath", "", "/home/ann/jobs", A, Text(&O::FilesPath)},
        {"UseMetricUnits", "0", "1", A, Bool(&O::UseMetricUnits)},
        {"ViewSizeWidth", "11.0", "8.5", A, Float(&O::ViewSizeWidth)},
        {"ViewSizeHeight", "11.0", "14.0", A, Float(&O::ViewSizeHeight)},
        {"EditImageEXE", "", "/usr/bin/gimp", A, Text(&O::EditImageEXE)},
        {"EditImageFormat", "0", "1", A, Int(&O::EditImageFormat)},
        {"ClickImageOnOff", "1", "0", A, Bool(&O::ClickImageOnOff)},
        {"PagePopup", "0", "1", A, Bool(&O::PagePopup)},
        {"FilterTemplates", "0", "1", A, Bool(&O::FilterTemplates)},
        {"CorrectTemplateHolePlacement", "0", "1", A, Bool(&O::CorrectTemplateHolePlacement)},
        {"UnphotographedPath", "", "/srv/unphotographed", A, Text(&O::UnphotographedPath)},
        {"DesignsReportPath", "", "/srv/designs.txt", A, Text(&O::DesignsReportPath)},
        {"ViewImageTags", "0", "1", A, Bool(&O::ViewImageTags)},
        {"ViewImageTagExt", "1", "0", A, Bool(&O::ViewImageTagExt)},
        {"ViewImageTagged", "1", "0", A, Bool(&O::ViewImageTagged)},
        {"SolidARLines", "0", "1", A, Bool(&O::SolidARLines)},
        {"GroupRows", "", "Front row\tMiddle\tBack row", D,
         [](const COptions& o) { return o.GroupRows.join(QLatin1Char('\t')); }},
        {"GroupAutoReference", "0", "1", A, Bool(&O::GroupAutoReference)},
        {"DefaultDraftSize", "524288", "300000", A, Int(&O::DefaultDraftSize)},
        {"ResizeDraftOnly", "0", "1", A, Bool(&O::ResizeDraftOnly)},
        {"ImagePreviewSizeGroup", "0", "256", D, PreviewSize(-2)},
        {"ImagePreviewSizeIndividual", "0", "1024", D, PreviewSize(-1)},
        {"ImagesPurge", "0", "1", A, Int(&O::ImagesPurge)},
        {"ImagesFilter", "0", "11", A, Int(&O::ImagesFilter)},
        {"ImagesFilterUsingPrimary", "0", "1", A, Bool(&O::ImagesFilterUsingPrimary)},
        {"ImagesFilterUsingPoses", "0", "1", A, Bool(&O::ImagesFilterUsingPoses)},
        {"ImagesFilterNot", "0", "1", A, Bool(&O::ImagesFilterNot)},
        {"ImagesFilterDefault", "0", "1", A, Bool(&O::ImagesFilterDefault)},
        {"ImagesFilterUsingPose", "", "Pose 2", A, Text(&O::ImagesFilterUsingPose)},
        {"ImagesFilterMatched", "0", "5", A, Int(&O::ImagesFilterMatched)},
        {"MatchFilter", "0", "5", A, Int(&O::MatchFilter)},
        {"OrdersFilter", "0", "4", A, Int(&O::OrdersFilter)},
        {"OrdersSort", "0", "2", A, Int(&O::OrdersSort)},
        {"OrdersSortDescending", "0", "1", A, Bool(&O::OrdersSortDescending)},
        {"OrdersShowCompleted", "0", "1", A, Bool(&O::OrdersShowCompleted)},
        {"OrdersOrdersOpenCustomerEdit", "0", "1", A, Bool(&O::OrdersOrdersOpenCustomerEdit)},
        {"OrdersQueue", "1", "2", A, Int(&O::OrdersQueue)},
        {"CheckPreOrders", "0", "1", A, Bool(&O::CheckPreOrders)},
        {"HasOrderedOrder", "0", "1", A, Bool(&O::HasOrderedOrder)},
        {"HasOrderedOrderComposite", "0", "1", A, Bool(&O::HasOrderedOrderComposite)},
        {"HasOrderedOrderGroup", "0", "1", A, Bool(&O::HasOrderedOrderGroup)},
        {"HasOrderedOrderPack", "1", "0", A, Bool(&O::HasOrderedOrderPack)},
        {"HasOrderedOrderPackIgnore", "", "P1;P2", A, Text(&O::HasOrderedOrderPackIgnore)},
        {"HasOrderedQueue", "1", "0", A, Bool(&O::HasOrderedQueue)},
        {"HasOrderedQueueAny", "1", "0", A, Bool(&O::HasOrderedQueueAny)},
        {"ImagesCorrectSpins", "0", "1", A, Bool(&O::ImagesCorrectSpins)},
        {"ImagesCorrectDirectionKeys", "0", "1", A, Bool(&O::ImagesCorrectDirectionKeys)},
        {"ImagesCorrectUseKbd", "0", "1", A, Bool(&O::ImagesCorrectUseKbd)},
        {"ImagesCorrect0", "8", "0", D, Keypad(0)},
        {"ImagesCorrect1", "2", "12", D, Keypad(1)},
        {"ImagesCorrect2", "4", "3", D, Keypad(2)},
        {"ImagesCorrect3", "6", "5", D, Keypad(3)},
        {"ImagesCorrect4", "1", "2", D, Keypad(4)},
        {"ImagesCorrect5", "3", "4", D, Keypad(5)},
        {"ImagesCorrect6", "5", "6", D, Keypad(6)},
        {"ImagesCorrect7", "0", "7", D, Keypad(7)},
        {"ImagesCorrect8", "10", "9", D, Keypad(8)},
        {"ImagesCorrect9", "12", "11", D, Keypad(9)},
        {"ImagesCorrectDivide", "9", "1", D, Keypad(KeypadDivide)},
        {"ImagesCorrectMultiply", "11", "10", D, Keypad(KeypadMultiply)},
        {"ImagesCorrectMinus", "0", "8", D, Keypad(KeypadMinus)},
        {"ImagesCorrectPlus", "0", "7", D, Keypad(KeypadPlus)},
        {"ImagesCorrectDot", "7", "0", D, Keypad(KeypadDot)},
        {"ImagesCorrectUseDevice", "0", "1", A, Bool(&O::ImagesCorrectUseDevice)},
        {"ImagesCorrectUseFaceDetect", "1", "0", A, Bool(&O::ImagesCorrectUseFaceDetect)},
        {"FileOnNew", "0", "1", N, Bool(&O::FileOnNew)},
        {"MatchTableLocked", "0", "1", A, Bool(&O::MatchTableLocked)},
        {"MatchTableSlide", "0", "1", A, Bool(&O::MatchTableSlide)},
        {"PrimaryIsFirst", "0", "1", A, Bool(&O::PrimaryIsFirst)},
        {"MonitorMismatched", "0", "1", A, Bool(&O::MonitorMismatched)},
        {"Primatte\\SpillSuppressColor", "8355711", "255", A, Int(&O::PrimatteSpillSuppressColor)},
        {"MonitorTemplatePaths", "1", "0", N, Bool(&O::MonitorTemplatePaths)},
        {"JobTypes", "1", "2", A, Int(&O::JobTypes)},
        {"JobIndependentFromFrom", "0", "1", A, Bool(&O::JobIndependentFromFrom)},
        {"JobSentToSQL", "0", "1", A, Bool(&O::JobSentToSQL)},
        {"ExportToWKZIncludeImages", "1", "0", A, Bool(&O::ExportToWKZIncludeImages)},
        {"ExportToWKZIncludeOrders", "1", "0", A, Bool(&O::ExportToWKZIncludeOrders)},
        {"ExportToWKZIncludeOffer", "0", "1", A, Bool(&O::ExportToWKZIncludeOffer)},
        {"FaceDetectAlignOnX", "1", "0", A, Bool(&O::FaceDetectAlignOnX)},
        {"FaceDetectAlignOnY", "1", "0", A, Bool(&O::FaceDetectAlignOnY)},
        {"FaceDetectAlignDX", "50", "35", A, Int(&O::FaceDetectAlignDX)},
        {"FaceDetectAlignAtY", "0", "2", A, Int(&O::FaceDetectAlignAtY)},
        {"FaceDetectAlignDYFace", "50", "45", A, AlignOffset(FaceAlignFace)},
        {"FaceDetectAlignDYHead", "10", "15", A, AlignOffset(FaceAlignHead)},
        {"FaceDetectAlignDYForehead", "30", "25", A, AlignOffset(FaceAlignForehead)},
        {"FaceDetectSizeOn", "0", "1", A, Bool(&O::FaceDetectSizeOn)},
        {"FaceDetectSizeCY", "50", "70", A, Int(&O::FaceDetectSizeCY)},
        {"FaceDetailsOn", "0", "1", N, Bool(&O::FaceDetailsOn)},
        {"FaceLinesOn", "1", "0", A, Bool(&O::FaceLinesOn)},
        {"DetailsColumns", kBuiltInColumns, kOtherColumns, A, DetailsColumnsShown},
    };
    return cases;
}

// Finds the row for a key so that the load rules can reuse its member function. A key that is not
// in the table throws with its name instead of leaving a case that tests nothing.
const KeyCase& CaseOf(const char* key)
{
    for (const KeyCase& c : KeyCases()) {
        if (qstrcmp(c.key, key) == 0)
            return c;
    }
    throw std::logic_error(key);
}

class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() { Fresh(); }
    // An empty profile, as on a first run.
    void Fresh()
    {
        // The old override has to go before the rest. Without this line the new override would be
        // constructed before the assignment destroyed the old one, and the old directory would be
        // deleted while its override still existed.
        m_profile.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_profile = std::make_unique<ProfileFileOverride>(m_dir->filePath(QStringLiteral("profile.ini")));
    }
    // Stands for a restart: a new object has only the defaults, so whatever differs must come from
    // the profile.
    static COptions Loaded()
    {
        COptions options;
        options.Load();
        return options;
    }

    // Declared before the override so that it is destroyed after it; the directory then outlasts
    // the profile file's use.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

class OptionKeys : public OptionsTest, public ::testing::WithParamInterface<KeyCase> {};

// Follows a key through two runs. JobTypes, for example, starts as 1 and is saved as "1"; "2" is
// then stored by hand, loaded, saved into an empty profile and loaded again as 2.
TEST_P(OptionKeys, AFirstRunSavesTheDefaultAndAnotherValueComesBackAfterARestart)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(c.member(COptions()), QString::fromLatin1(c.initial));

    COptions().Save();
    // The other branch covers both remaining rules: a default that is removed and a key that is
    // never written each leave no entry.
    if (c.saved == Saved::Always)
        EXPECT_EQ(Stored(c.key), QString::fromLatin1(c.initial));
    else
        EXPECT_FALSE(IsStored(c.key));
    // For keys without an entry this shows that loading nothing leaves the default in place.
    EXPECT_EQ(c.member(Loaded()), QString::fromLatin1(c.initial));

    Store(c.key, QString::fromLatin1(c.other));
    const COptions loaded = Loaded();
    EXPECT_EQ(c.member(loaded), QString::fromLatin1(c.other));

    // Without an empty profile, the text put there by Store would still be present, and the checks
    // below would pass or fail no matter what Save did.
    Fresh();
    loaded.Save();
    if (c.saved == Saved::Never) {
        EXPECT_FALSE(IsStored(c.key));
    } else {
        EXPECT_EQ(Stored(c.key), QString::fromLatin1(c.other));
        EXPECT_EQ(c.member(Loaded()), QString::fromLatin1(c.other));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKey, OptionKeys, ::testing::ValuesIn(KeyCases()), testsupport::PrintedName());

// Compares the complete list of entries, so it catches a missing one as well as an extra one. An
// option that writes its default must therefore have a row in KeyCases.
TEST_F(OptionsTest, AFirstRunSavesNothingElse)
{
    COptions().Save();
    QStringList expected;
    for (const KeyCase& c : KeyCases()) {
        // Only these keys are expected after a first run. Backslashes become slashes so that
        // "Primatte\SpillSuppressColor" matches the group and entry names joined with a slash
        // below.
        if (c.saved == Saved::Always)
            expected << QString::fromLatin1(c.key).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    expected.sort();
    QStringList stored = GetProfileEntries(kSection);
    // Entries inside a subsection are listed separately from those of the section itself; one
    // level of subsections is looked at.
    for (const QString& group : GetProfileSubsections(kSection)) {
        for (const QString& entry : GetProfileEntries(kSection + QLatin1Char('/') + group))
            stored << group + QLatin1Char('/') + entry;
    }
    // Both lists are sorted because the order in which the profile lists its entries is not what
    // is being checked.
    stored.sort();
    EXPECT_EQ(stored, expected);
}

// A text put in the profile and what the member shows after loading it, written as in KeyCase.
struct LoadCase {
    const char* key;
    const char* stored;
    const char* loaded;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.key << ' ' << testsupport::Quoted(c.stored);
}

class OptionLoadRules : public OptionsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OptionLoadRules, AStoredValueLoadsByTheRuleOfItsKey)
{
    const LoadCase& c = GetParam();
    Store(c.key, QString::fromLatin1(c.stored));
    EXPECT_EQ(CaseOf(c.key).member(Loaded()), QString::fromLatin1(c.loaded));
}

// The replacement for a bad value belongs to the key and need not be its default. OrdersQueue
// defaults to 1 but loads 3 as 0, and ImagesCorrectDot defaults to 7 but loads -2 as 0, whereas
// JobTypes falls back to its default 1. The pairs at the limit, such as 12 and 13 for
// ImagesCorrect5, fix where the range ends.
INSTANTIATE_TEST_SUITE_P(Cases, OptionLoadRules,
                         ::testing::Values(
                             // Out of range, negative values included, gives the replacement.
                             LoadCase{"JobTypes", "7", "1"}, LoadCase{"JobTypes", "-1", "1"},
                             LoadCase{"JobTypes", "0", "0"}, LoadCase{"JobTypes", "3", "3"},
                             LoadCase{"ImagesFilter", "12", "0"}, LoadCase{"ImagesFilter", "-1", "0"},
                             LoadCase{"ImagesPurge", "2", "0"}, LoadCase{"MatchFilter", "6", "0"},
                             LoadCase{"OrdersFilter", "5", "0"}, LoadCase{"OrdersSort", "3", "0"},
                             LoadCase{"OrdersQueue", "3", "0"}, LoadCase{"EditImageFormat", "2", "0"},
                             LoadCase{"ImagesCorrect5", "13", "0"}, LoadCase{"ImagesCorrect5", "12", "12"},
                             LoadCase{"ImagesCorrectDot", "-2", "0"},
                             // Unchecked ints take what is stored.
                             LoadCase{"ImagesFilterMatched", "-1", "-1"}, LoadCase{"FaceDetectAlignDX", "-20", "-20"},
                             // Any non-zero integer is true; text that is no number keeps the default.
                             LoadCase{"UseMetricUnits", "-1", "1"}, LoadCase{"UseMetricUnits", "2", "1"},
                             LoadCase{"ViewImageTagExt", "yes", "1"},
                             // A view size not above 0, or no number, is 11.
                             LoadCase{"ViewSizeWidth", "0", "11.0"}, LoadCase{"ViewSizeWidth", "-3", "11.0"},
                             LoadCase{"ViewSizeHeight", "wide", "11.0"}),
                         testsupport::PrintedName());

TEST_F(OptionsTest, AViewSizeIsReadAndWrittenWithAPointWhateverTheLocale)
{
    // A default-constructed QLocale is the current default, kept here so that it can be put back.
    const QLocale previous;
    // German writes 8.5 as "8,5", so a conversion that followed the locale would fail to read the
    // point or would save a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Store("ViewSizeWidth", QStringLiteral("8.5"));
    const COptions loaded = Loaded();
    // Put back right after the call under test, so that neither the checks nor later tests run
    // under the German locale.
    QLocale::setDefault(previous);
    // An exact comparison works because 8.5 has an exact float value.
    EXPECT_EQ(loaded.ViewSizeWidth, 8.5f);
    // Removes the "8.5" stored by hand; the last check must see the text Save wrote.
    Fresh();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    loaded.Save();
    QLocale::setDefault(previous);
    EXPECT_EQ(Stored("ViewSizeWidth"), QStringLiteral("8.5"));
}

struct ColumnsCase {
    const char* name;
    const char* stored;
    const char* loaded; // as saved back
};

class DetailsColumnsLoad : public OptionsTest, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(DetailsColumnsLoad, StoredEntriesComeFirstAndTheBuiltInColumnsNotTakenFollow)
{
    const ColumnsCase& c = GetParam();
    // Accepted entries keep their stored order and flags, and the columns they did not name follow
    // in built-in order with their default flags. From "9,7,0;1,0" come "9,1" and "1,0" first,
    // then 2, 3, 21 and so on, without 9 and 1.
    Store("DetailsColumns", QString::fromLatin1(c.stored));
    const COptions loaded = Loaded();
    // Needed because the test reads the list back from the same key it stored it under.
    Fresh();
    loaded.Save();
    EXPECT_EQ(Stored("DetailsColumns"), QString::fromLatin1(c.loaded));
}

// Columns run from 1 to 22, so 0, 23 and 99 are dropped along with pieces that cannot be read.
// When nothing usable remains, the outcome is the built-in list, the same as for an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailsColumnsLoad,
    ::testing::Values(
        ColumnsCase{"nothing stored is the built-in list", "", kBuiltInColumns},
        // Column 5 once (the first wins), 99 and the one-piece part skipped.
        ColumnsCase{"repeats out of range and single pieces", "5,1;5,0;99,1;7",
                    "5,1;1,1;2,1;3,1;21,1;22,1;4,0;6,0;7,0;8,0;20,0;19,0;9,0;"
                    "10,1;11,1;12,1;13,1;14,1;15,1;16,1;17,1;18,1"},
        ColumnsCase{"column 0 and unreadable numbers", "0,1;x,1;23,0;;,",
                    kBuiltInColumns},
        ColumnsCase{"a flag other than 0 shows, a third piece is ignored", "9,7,0;1,0",
                    "9,1;1,0;2,1;3,1;21,1;22,1;4,0;5,0;6,0;7,0;8,0;20,0;19,0;"
                    "10,1;11,1;12,1;13,1;14,1;15,1;16,1;17,1;18,1"}),
    testsupport::CaseNameFromField(&ColumnsCase::name));

// No entry exists here at all, whereas the first ColumnsCase stores an empty text; both must lead
// to the same list.
TEST_F(OptionsTest, DetailsColumnsOfAnEmptyProfileAreTheBuiltInList)
{
    const DetailsColumnList expected = DefaultDetailsColumns();
    EXPECT_EQ(Loaded().DetailsColumns, expected);
    ASSERT_EQ(expected.size(), 22u);
}

TEST_F(OptionsTest, GroupRowsAreAddedToTheRowsAlreadyThereAndAnEmptyListIsRemoved)
{
    // Two tabs in a row enclose an empty row, which must be kept: the text splits into "Front", ""
    // and "Back".
    Store("GroupRows", QStringLiteral("Front\t\tBack"));
    COptions options;
    options.GroupRows = QStringList{QStringLiteral("Staff")};
    // Load appends to GroupRows instead of replacing it, so "Staff" stays in front. Loading twice
    // into the same object would therefore repeat the stored rows.
    options.Load();
    EXPECT_EQ(options.GroupRows, (QStringList{"Staff", "Front", "", "Back"}));
    options.Save();
    EXPECT_EQ(Stored("GroupRows"), QStringLiteral("Staff\tFront\t\tBack"));

    // An empty list has to remove the earlier entry; if it stayed, the old rows would return with
    // the next Load.
    options.GroupRows.clear();
    options.Save();
    EXPECT_FALSE(IsStored("GroupRows"));
}

// A key whose default is an action keeps "--" over a restart; a key whose default is "--"
// keeps nothing stored for it.
TEST_F(OptionsTest, AKeypadKeySetToNothingStaysSoAfterARestart)
{
    COptions options;
    // The dot key defaults to 7 and key 0 to 8, so 0 is a change for them and must be written.
    // Minus and key 7 already default to 0, so for them nothing is stored. Leaving out every 0
    // would bring the default actions back after a restart.
    options.ImagesCorrect[KeypadDot] = 0;
    options.ImagesCorrect[0] = 0;
    options.ImagesCorrect[KeypadMinus] = 0;
    options.ImagesCorrect[7] = 0;
    options.Save();
    EXPECT_EQ(Stored("ImagesCorrectDot"), QStringLiteral("0"));
    EXPECT_EQ(Stored("ImagesCorrect0"), QStringLiteral("0"));
    EXPECT_FALSE(IsStored("ImagesCorrectMinus"));
    EXPECT_FALSE(IsStored("ImagesCorrect7"));

    // The whole assignment is compared, so a key changed by mistake would show up as well.
    KeypadAssignment expected = DefaultKeypadAssignment();
    expected[KeypadDot] = 0;
    expected[0] = 0;
    EXPECT_EQ(Loaded().ImagesCorrect, expected);
}

TEST_F(OptionsTest, APreviewSizeSetBackToZeroIsRemoved)
{
    Store("ImagePreviewSizeGroup", QStringLiteral("512"));
    COptions options = Loaded();
    EXPECT_EQ(options.ImagePreviewSize(-2), 512);
    EXPECT_EQ(options.ImagePreviewSize(-1), 0);
    EXPECT_EQ(options.ImagePreviewSize(0), 0) << "only the two kinds are kept";
    // The entry "512" is still in the profile at this point, without a Fresh, because the test is
    // about Save removing it and not merely skipping a zero.
    options.ImagePreviewSizes[-2] = 0;
    options.Save();
    EXPECT_FALSE(IsStored("ImagePreviewSizeGroup"));
    EXPECT_EQ(Loaded().ImagePreviewSize(-2), 0);
}

// A percentage key: stored as a whole number of hundredths, held in the member as a fraction.
struct PercentCase {
    const char* key;
    double COptions::*member;
    double missing; // loaded when nothing is stored
};

void PrintTo(const PercentCase& c, std::ostream* out)
{
    *out << c.key;
}

class PercentOptions : public OptionsTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(PercentOptions, AreHundredthsReadAsUnsignedAndNeverWritten)
{
    const PercentCase& c = GetParam();
    // The member access binds before the pointer-to-member operator, so this reads the member that
    // c.member points to from the loaded options.
    EXPECT_DOUBLE_EQ(Loaded().*c.member, c.missing);

    Store(c.key, QStringLiteral("25"));
    COptions options = Loaded();
    EXPECT_DOUBLE_EQ(options.*c.member, 0.25);

    // A negative number is a huge unsigned one.
    Store(c.key, QStringLiteral("-1"));
    // Read as 32-bit unsigned, -1 is 4294967295, which gives 42949672.95; the value is not limited
    // to 1.
    EXPECT_DOUBLE_EQ(Loaded().*c.member, 4294967295.0 / 100);

    // Empties the profile of the value stored by hand, so an entry found at the end could only
    // come from Save.
    Fresh();
    options.*c.member = 0.5;
    options.Save();
    EXPECT_FALSE(IsStored(c.key));
}

// The missing values show that the built-in fractions are cut to whole hundredths, not rounded:
// 1/9 is 11.1 hundredths and gives 0.11, 1/12 is 8.3 and gives 0.08, and 5/72 is 6.9 and gives
// 0.06, not 0.07. The key for the roll limit really begins with "s_", unlike its member, and must
// keep that spelling to find stored values.
INSTANTIATE_TEST_SUITE_P(
    EveryPercentKey, PercentOptions,
    ::testing::Values(PercentCase{"FaceCaptureScoreThreshold", &COptions::FaceCaptureScoreThreshold, 0.6},
                      // The built-in 1/9, 1/12 and 5/72 pass through hundredths.
                      PercentCase{"FaceCaptureRemoveMaxPitch", &COptions::FaceCaptureRemoveMaxPitch, 0.11},
                      PercentCase{"FaceCaptureRemoveMaxYaw", &COptions::FaceCaptureRemoveMaxYaw, 0.08},
                      PercentCase{"s_FaceCaptureRemoveMaxRoll", &COptions::FaceCaptureRemoveMaxRoll, 0.06},
                      PercentCase{"FaceTemplateSame", &COptions::FaceTemplateSame, 0.9},
                      PercentCase{"FaceCaptureIgnoreSmaller", &COptions::FaceCaptureIgnoreSmaller, 0.5},
                      PercentCase{"FaceEyesClosed", &COptions::FaceEyesClosed, 0.1}),
    testsupport::PrintedName());

} // namespace
