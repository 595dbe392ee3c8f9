// The values populate and change case compute, the lengths the populate dialog accepts, and
// the settings of the bulk details commands across a restart of the program.

#include "document/details/details.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsbulksettings.h"
#include "foundation/infosource.h"
#include "platform/profile.h"
#include "platform/random.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ids are the decimal texts "1" to count, in that order, and Text looks its results up by the
// same scheme. A count of 0 gives an empty list.
QList<CObjectID> Ids(int count)
{
    QList<CObjectID> ids;
    for (int i = 1; i <= count; ++i)
        ids << CObjectID(QString::number(i));
    return ids;
}

// Stands in for the source of object data that a compute call can ask for. Create records a
// failure and returns null, so a random, sequential or plain fixed text that asks for object data
// fails its test, even if the values come out right.
class NoInfo : public PopulateInfoSource {
public:
    std::shared_ptr<CInfoSource> Create(const CObjectID&) override
    {
        ADD_FAILURE() << "a fixed text without \"@\" needs no info source";
        return nullptr;
    }
};

QString Text(const DetailValueMap& values, int id)
{
    const auto found = values.find(CObjectID(QString::number(id)));
    return found == values.end() ? QStringLiteral("<none>") : VariantToQString(found->second);
}

TEST(ComputePopulateValues, RandomValuesAvoidTheConfusableSymbols)
{
    // A fixed seed gives the same values in each run. The source is declared before the scope
    // object that was given it, so it also outlives that object.
    SeededRandomSource seeded(7);
    ScopedRandomSource scoped(seeded);
    NoInfo info;
    const CDetailsField text(CObjectID(QStringLiteral("f")), QStringLiteral("Code"));
    // The patterns leave out the vowels and, where letters and digits mix, the pairs that look
    // alike. Without mixed case that leaves 21 capitals and the digits 1-9, 30 symbols. With mixed
    // case and digits, "l" and "1" both go, which leaves 21 + 20 + 8 = 49. Letters alone keep "l",
    // as there is no digit to confuse it with. Digits alone may hold 0, but not in first place.
    struct Case {
        int random;
        bool mixed;
        const char* allowed;
    } cases[] = {
        {0, false, "^[B-DF-HJ-NP-TV-Z1-9]{6}$"},
        {0, true, "^[B-DF-HJ-NP-TV-Zb-df-hjkmnp-tv-z2-9]{6}$"},
        {1, true, "^[B-DF-HJ-NP-TV-Zb-df-hj-np-tv-z]{6}$"},
        {2, false, "^[1-9][0-9]{5}$"},
    };
    for (const Case& c : cases) {
        PopulateSettings settings;
        settings.Type = 1;
        // 0 draws letters and digits, 1 letters only, 2 digits only.
        settings.Random = c.random;
        settings.MixedCase = c.mixed;
        settings.Length = 6;
        // The empty map says that no object holds a value yet, so all 300 ids are due for one and
        // the size check below can ask for exactly 300.
        const DetailValueMap values = ComputePopulateValues(settings, text, Ids(300), {}, info);
        ASSERT_EQ(values.size(), 300u);
        // The map is keyed by object, so its size says nothing about repeated values. The set
        // counts the different texts.
        std::set<QString> distinct;
        const QRegularExpression allowed(QString::fromLatin1(c.allowed));
        for (const auto& entry : values) {
            const QString value = VariantToQString(entry.second);
            EXPECT_TRUE(allowed.match(value).hasMatch()) << value.toStdString() << " random " << c.random;
            distinct.insert(value);
        }
        EXPECT_EQ(distinct.size(), 300u) << "values are never given twice";
    }
}

TEST(ComputePopulateValues, GivesUpBeforeWritingWhenNoRandomValueIsLeft)
{
    NoInfo info;
    PopulateSettings settings;
    settings.Type = 1;
    settings.Random = 2;
    settings.Length = 1; // nine values for ten objects
    const CDetailsField text(CObjectID(QStringLiteral("f")), QStringLiteral("Code"));
    // The exception leaves the compute step itself, so the caller receives no map and has no
    // partial set of values to write to the first nine objects.
    EXPECT_ANY_THROW(ComputePopulateValues(settings, text, Ids(10), {}, info));
}

TEST(ComputePopulateValues, IntegerTargetsAndFixedTexts)
{
    NoInfo info;
    const CDetailsField number(CObjectID(QStringLiteral("n")), QStringLiteral("Seat"), DetailTypeInteger);
    PopulateSettings settings;
    // Type is left at its default, which numbers the objects in sequence from this start.
    settings.StartNumber = 5;
    settings.Prefix = QStringLiteral("S");
    DetailValueMap current;
    current[CObjectID(QStringLiteral("2"))] = VariantFromI4(0); // an integer 0 is a value
    current[CObjectID(QStringLiteral("3"))] = VariantFromQString(QStringLiteral("6"));
    // Overwrite is not set, so the objects that hold something are left out of the result: 2 with
    // its integer 0 and 3 with its text "6". Object 1 gets the start number 5.
    const DetailValueMap values = ComputePopulateValues(settings, number, Ids(3), current, info);
    EXPECT_EQ(values.at(CObjectID(QStringLiteral("1"))).vt, VT_I4);
    EXPECT_EQ(Text(values, 1), QStringLiteral("5")) << "no prefix on integers";
    EXPECT_EQ(Text(values, 2), QStringLiteral("<none>"));
    EXPECT_EQ(Text(values, 3), QStringLiteral("<none>"));

    // Type 2 gives each object the same fixed text. An integer field can't hold "12 rows", so its
    // leading number 12 is what remains.
    settings.Type = 2;
    settings.Fixed = QStringLiteral("12 rows");
    // With overwriting on, objects 2 and 3 get an entry too, although they hold values.
    settings.Overwrite = true;
    const DetailValueMap fixed = ComputePopulateValues(settings, number, Ids(3), current, info);
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(Text(fixed, id), QStringLiteral("12"));
}

TEST(PopulateLengthRange, RandomValuesNeedAThousandTimesTheObjects)
{
    PopulateSettings random;
    random.Type = 1;
    random.Random = 0;
    // 100 objects ask for 100 * 1000 = 100000 possible values. With 36 symbols, length 3 gives
    // 46656 and is too short; length 4 gives 1679616.
    const std::pair<int, int> range = PopulateLengthRange(random, DetailTypeText, 100);
    EXPECT_EQ(range.first, 4) << "ln 100000 / ln 36 is 3.21";
    EXPECT_EQ(range.second, 32);
    random.Random = 2;
    // Ten digits to the power of 5 is exactly 100000, and reaching the number is enough. The upper
    // limit is 9 because a 32-bit integer ends at 2147483647, so nine digits fit whatever they
    // are, while ten may not.
    EXPECT_EQ(PopulateLengthRange(random, DetailTypeInteger, 100), std::make_pair(5, 9));
    EXPECT_LT(PopulateLengthRange(random, DetailTypeText, 0).first, 0) << "no objects, no lower limit";
    // Sequential numbering has no such lower limit: even 100000 objects leave the range at 1 to
    // 32.
    PopulateSettings sequential;
    EXPECT_EQ(PopulateLengthRange(sequential, DetailTypeText, 100000), std::make_pair(1, 32));
}

TEST(ComputeCaseChange, RecasesEveryListedObject)
{
    DetailValueMap current;
    current[CObjectID(QStringLiteral("1"))] = VariantFromQString(QStringLiteral("mcdonald-SMITH"));
    current[CObjectID(QStringLiteral("2"))] = VariantFromQString(QStringLiteral("o'brien"));
    current[CObjectID(QStringLiteral("3"))] = VariantFromI4(42);
    ChangeCaseSettings settings;
    // Type 2 capitalises names: the first letter, the letter after a hyphen or an apostrophe, and
    // the one after a leading "Mc".
    settings.Type = 2;
    // Ids(4) lists one object more than the map holds, so object 4 shows what happens to an object
    // without a value.
    DetailValueMap changed = ComputeCaseChange(settings, Ids(4), current);
    EXPECT_EQ(Text(changed, 1), QStringLiteral("McDonald-Smith"));
    EXPECT_EQ(Text(changed, 2), QStringLiteral("O'Brien"));
    EXPECT_EQ(Text(changed, 3), QStringLiteral("42"));
    EXPECT_EQ(changed.at(CObjectID(QStringLiteral("4"))).vt, VT_BSTR) << "no value is written as empty text";
    EXPECT_EQ(Text(changed, 4), QString());
    // Type 0 turns the whole text to capitals, and type 1 below to small letters, where the "Mc"
    // rule plays no part.
    settings.Type = 0;
    EXPECT_EQ(Text(ComputeCaseChange(settings, Ids(1), current), 1), QStringLiteral("MCDONALD-SMITH"));
    settings.Type = 1;
    EXPECT_EQ(Text(ComputeCaseChange(settings, Ids(1), current), 1), QStringLiteral("mcdonald-smith"));
}

// Settings

class BulkSettingsTest : public ::testing::Test {
protected:
    // Each profile scope in a test opens this same path, which is how a test plays a restart.
    // gtest builds a new fixture for each test, so each starts with a fresh directory and no
    // profile.
    QString IniPath() const { return m_dir.filePath(QStringLiteral("profile.ini")); }
    QTemporaryDir m_dir;
};

TEST_F(BulkSettingsTest, SurviveARestartAndOutOfRangeValuesReadAsZero)
{
    {
        ProfileFileOverride profile(IniPath());
        PopulateSettings populate;
        populate.Field = QStringLiteral("{LABEL}");
        populate.Type = 1;
        populate.Random = 2;
        populate.LeadingZeros = false;
        populate.StartNumber = -3;
        populate.Length = 12;
        populate.Prefix = QStringLiteral("K-");
        populate.SelectedOnly = true;
        // Set only changes the settings held in memory for one kind. The Save calls below write
        // them to the profile, so they must come after it.
        SetPopulateSettings(DetailsKindFamilies, populate);
        ChangeCaseSettings change;
        change.Field = QStringLiteral("LASTNAME");
        change.Type = 2;
        SetChangeCaseSettings(DetailsKindFolders, change);
        SavePopulateSettings();
        SaveChangeCaseSettings();
        FlushProfile();
    }
    // The settings in memory outlive the profile scope. Without this reset the checks below would
    // pass even if Load read nothing.
    SetPopulateSettings(DetailsKindFamilies, PopulateSettings());
    SetChangeCaseSettings(DetailsKindFolders, ChangeCaseSettings());
    {
        ProfileFileOverride profile(IniPath());
        LoadPopulateSettings();
        LoadChangeCaseSettings();
    }
    const PopulateSettings populate = GetPopulateSettings(DetailsKindFamilies);
    EXPECT_EQ(populate.Field, QStringLiteral("{LABEL}"));
    EXPECT_EQ(populate.Type, 1);
    EXPECT_EQ(populate.Random, 2);
    EXPECT_FALSE(populate.LeadingZeros);
    EXPECT_EQ(populate.StartNumber, -3);
    EXPECT_EQ(populate.Length, 12);
    EXPECT_EQ(populate.Prefix, QStringLiteral("K-"));
    EXPECT_TRUE(populate.SelectedOnly);
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindFolders).Field, QStringLiteral("LASTNAME"));
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindFolders).Type, 2);

    // Reads the file directly and not through Load, so the names of sections and keys are pinned
    // too. A matching change in both Save and Load would otherwise go unseen.
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Details Populate Families/Length")).toInt(), 12) << "the kind's own section";
    EXPECT_EQ(ini.value(QStringLiteral("Details Change Case Folders/Type")).toInt(), 2);

    // Type and Random run from 0 to 2, so 3 and -1 are the nearest values outside. Sections
    // without a kind at the end belong to the subjects.
    struct Stored {
        const char* section;
        const char* name;
        int value;
    } outOfRange[] = {{"Details Populate", "Type", 3},     {"Details Populate", "Random", -1},
                      {"Details Change Case", "Type", 3},  {"Details Change Case Families", "Type", -1}};
    {
        ProfileFileOverride profile(IniPath());
        // The bad values go straight into the profile, and Load runs in the same scope to meet
        // them.
        for (const Stored& s : outOfRange)
            WriteProfileInt(QLatin1String(s.section), QLatin1String(s.name), s.value);
        LoadPopulateSettings();
        LoadChangeCaseSettings();
    }
    EXPECT_EQ(GetPopulateSettings(DetailsKindSubjects).Type, 0);
    EXPECT_EQ(GetPopulateSettings(DetailsKindSubjects).Random, 0);
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindSubjects).Type, 0);
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindFamilies).Type, 0);
}

TEST_F(BulkSettingsTest, AnEmptyProfileGivesTheFirstStartDefaults)
{
    ProfileFileOverride profile(IniPath());
    // The settings are shared by the whole program, so an earlier test may have left its own.
    // Loading from the empty profile replaces them with the defaults.
    LoadPopulateSettings();
    const PopulateSettings populate = GetPopulateSettings(DetailsKindSubjects);
    EXPECT_EQ(populate.Type, 0);
    EXPECT_EQ(populate.StartNumber, 0);
    EXPECT_TRUE(populate.LeadingZeros);
    EXPECT_EQ(populate.Length, 8);
    EXPECT_FALSE(populate.Overwrite);
    EXPECT_FALSE(populate.FolderOnly || populate.SelectedOnly);

    // Unlike the populate settings, these are loaded into an object that the caller owns, with no
    // kind and no shared copy.
    DetailsImportSettings import;
    LoadDetailsImportSettings(import);
    EXPECT_EQ(import.FileType, 1);
    EXPECT_FALSE(import.FieldDelimitedTab);
    EXPECT_EQ(import.FieldDelimiter, QLatin1Char(','));
    EXPECT_FALSE(import.SkipFirstLine);
    EXPECT_EQ(import.Different, 2);
    EXPECT_EQ(import.ImportOrder, 1);
    EXPECT_EQ(import.MatchBy, 0);
    EXPECT_EQ(import.MatchImage, 0);
    EXPECT_FALSE(import.FieldItem.IsConfigured());
}

TEST_F(BulkSettingsTest, ImportSettingsSurviveARestartAndTheFieldMapShrinks)
{
    {
        ProfileFileOverride profile(IniPath());
        DetailsImportSettings import;
        import.FileType = 0;
        import.FieldDelimitedTab = true;
        import.SkipFirstLine = true;
        import.Different = 3;
        import.FieldKey = {0, 0, 4};
        import.FieldFolder = {3, 9, 0};
        import.ItemUniqueField = QStringLiteral("{key}");
        // Gives field1 to field5 the columns 1 to 5. The third member is the one stored under the
        // "_No" key.
        for (int i = 1; i <= 5; ++i)
            import.SetImportFieldColumn(QStringLiteral("field%1").arg(i), {0, 0, i});
        // The first save puts five names in the file. The second, after two fields were cleared,
        // must also remove the entries that are no longer needed, or Load would bring fields 4 and
        // 5 back.
        SaveDetailsImportSettings(import);
        import.SetImportFieldColumn(QStringLiteral("FIELD4"), {});
        import.SetImportFieldColumn(QStringLiteral("Field5"), {});
        SaveDetailsImportSettings(import);
        FlushProfile();
    }
    QSettings ini(IniPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Details Import"));
    EXPECT_EQ(ini.value(QStringLiteral("FieldKey_No")).toInt(), 4);
    EXPECT_FALSE(ini.contains(QStringLiteral("FieldKey_From"))) << "zero members are not stored";
    EXPECT_FALSE(ini.contains(QStringLiteral("FieldLineBreak")));
    // Groups nest, so the keys below are looked up in "Details Import/FieldMapItem/Names".
    ini.beginGroup(QStringLiteral("FieldMapItem"));
    ini.beginGroup(QStringLiteral("Names"));
    EXPECT_EQ(ini.value(QStringLiteral("Count")).toInt(), 3);
    EXPECT_FALSE(ini.contains(QStringLiteral("Key4")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Field5_No")));
    // The names are stored in capitals, although the field was set as "field1".
    EXPECT_EQ(ini.value(QStringLiteral("Key1")).toString(), QStringLiteral("FIELD1"));

    DetailsImportSettings read;
    {
        ProfileFileOverride profile(IniPath());
        // Added to the saved file by hand: both numbers are out of range and must load as 0, while
        // the saved settings around them stay as they were.
        WriteProfileInt(QStringLiteral("Details Import"), QStringLiteral("FormGroup"), 3);
        WriteProfileInt(QStringLiteral("Details Import"), QStringLiteral("MatchImage"), -1);
        LoadDetailsImportSettings(read);
    }
    EXPECT_EQ(read.FileType, 0);
    EXPECT_TRUE(read.FieldDelimitedTab);
    EXPECT_TRUE(read.SkipFirstLine);
    EXPECT_EQ(read.Different, 3);
    EXPECT_EQ(read.FieldFolder, (ImportColumn{3, 9, 0}));
    EXPECT_EQ(read.ItemUniqueField, QStringLiteral("{key}"));
    EXPECT_EQ(read.GetImportFieldColumn(QStringLiteral("Field2")), (ImportColumn{0, 0, 2})) << "names ignore case";
    EXPECT_FALSE(read.GetImportFieldColumn(QStringLiteral("field4")).IsConfigured());
    EXPECT_EQ(read.FormGroup, 0);
    EXPECT_EQ(read.MatchImage, 0);

    {
        ProfileFileOverride profile(IniPath());
        // The first letter picks the value: "FileType" gets 2 and "Different" gets -1. Both load
        // as 0, which is not the default of an empty profile, where they are 1 and 2.
        for (const char* name : {"FileType", "Different"}) {
            WriteProfileInt(QStringLiteral("Details Import"), QLatin1String(name), name[0] == 'F' ? 2 : -1);
        }
        LoadDetailsImportSettings(read);
    }
    EXPECT_EQ(read.FileType, 0);
    EXPECT_EQ(read.Different, 0);
}

} // namespace

namespace {

TEST_F(BulkSettingsTest, DetailsFromImagesSettingsSurviveARestartInTheirKindsSectionOnly)
{
    {
        ProfileFileOverride profile(IniPath());
        // Brings all kinds to the state of an empty profile first, since the Save below must not
        // carry over what another test left in memory.
        LoadDetailsFromImagesSettings();
        DetailsFromImagesSettings families;
        families.UseImageTag = true;
        families.ImageTagField = QStringLiteral("TITLE");
        families.MatchFaces = true;
        families.MatchFacesExisting = true;
        SetDetailsFromImagesSettings(DetailsKindFamilies, families);
        SaveDetailsFromImagesSettings();
        FlushProfile();
    }
    // Clears the copy in memory, so that the values checked below can only come from the file.
    SetDetailsFromImagesSettings(DetailsKindFamilies, DetailsFromImagesSettings());
    {
        ProfileFileOverride profile(IniPath());
        LoadDetailsFromImagesSettings();
    }
    const DetailsFromImagesSettings families = GetDetailsFromImagesSettings(DetailsKindFamilies);
    EXPECT_TRUE(families.UseImageTag);
    EXPECT_EQ(families.ImageTagField, QStringLiteral("TITLE"));
    EXPECT_TRUE(families.MatchFaces);
    EXPECT_TRUE(families.MatchFacesExisting);
    EXPECT_FALSE(families.UseImageNo || families.UseImageFilename);

    // Only the families were changed, so a true flag or a tag field here would mean that kinds
    // share a section or a copy in memory.
    for (int kind : {DetailsKindSubjects, DetailsKindFolders}) {
        const DetailsFromImagesSettings other = GetDetailsFromImagesSettings(kind);
        EXPECT_FALSE(other.UseImageTag || other.MatchFaces || other.MatchFacesExisting) << kind;
        EXPECT_TRUE(other.ImageTagField.isEmpty()) << kind;
    }
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Details Populate Families/UseImageTag")).toInt(), 1);
    // The subjects' section has no kind in its name. toInt() also answers 0 for a missing key, so
    // these two lines hold whether or not the zero is stored.
    EXPECT_EQ(ini.value(QStringLiteral("Details Populate/UseImageTag")).toInt(), 0);
    EXPECT_EQ(ini.value(QStringLiteral("Details Populate Folders/MatchFaces")).toInt(), 0);
}

} // namespace
