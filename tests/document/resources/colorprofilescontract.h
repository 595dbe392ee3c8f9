/*
 * Runs one set of tests against whichever store the maker type supplies. The fixture owns the
 * maker and a temporary colour directory. The tests change settings through Document(), watch the
 * icmChanged signal with IcmSignals, and read types and bytes back with GetColorProfileType and
 * ReadColorProfile. Most of them then call Reopen and check again, which separates what was really
 * stored from what the document merely still held. Program settings are read when a job is made or
 * opened, so a test writes them before the StartNewJob or Reopen they are meant for.
 */
#pragma once

// The contract of the colour-profile operations of the store interface, as one typed suite
// that both stores run (makers in resourcestoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ColorProfilesContract, ::testing::Types<WkzResourceStoreMaker>);
//
// A new job takes the program's default colour space (sRGB unless the settings say
// otherwise); a job that never had a setting is made with a default profile file that
// cannot be read, which leaves both image types without one. Signal counts of repeated
// settings, byte forms and rows are store tests.

#include "colorprofilessupport.h"
#include "resourcestoremakers.h"

#include "document/images/imagetypes.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace icctest {

constexpr int kIndividual = ImageTypeIndividual;
constexpr int kGroup = ImageTypeGroup;
// The macro sets the failure bit and the Win32 facility around the code: 2011 is 0x7DB, so the
// value is 0x800707DB. CMyException must carry exactly this.
constexpr HRESULT kInvalidProfile = HRESULT_FROM_WIN32(2011);

// A new job in the maker's document, made under the settings as they are now; the maker
// reopens this job from then on.
inline bool StartNewJob(WkzResourceStoreMaker& maker)
{
    // The new job is made at the maker's own path.
    const CStringW path = maker.Path();
    return maker.Document().NewFile(&path, 0, nullptr, false);
}
// The static type of the maker picks the overload, so a typed test can call StartNewJob(*m_maker)
// without knowing which store it runs on.
inline bool StartNewJob(SqlResourceStoreMaker& maker)
{
    CStringW path = u"SQL:Fresh";
    return maker.Document().NewFile(&path, 0, nullptr, false);
}

// A Maker needs a static Missing(), plus Document() and Reopen(), and an overload of StartNewJob.
// Googletest builds a new fixture for each test, so no test sees another's maker or colour
// directory.
template <class Maker>
class ColorProfilesContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty text is the reason to skip. GTEST_SKIP leaves SetUp and the test body is not
        // run, so m_maker may stay null here without being used.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        // SrgbProfile gives an empty array when the library or one of its functions cannot be
        // loaded. ReadProfile gives the same for a job without a profile, so without this check
        // the comparisons of the two could pass on nothing.
        ASSERT_FALSE(SrgbProfile().isEmpty()) << "LittleCMS makes no profile";
        m_maker = std::make_unique<Maker>();
        // Relative profile names such as "inside.icc" are looked up in this directory.
        WriteProfileString(QStringLiteral("Color Management"), QStringLiteral("ColorDirectory"), m_colors.path());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    void Reopen() { m_maker->Reopen(); }

    // The current job replaced by one that never had a setting.
    void StartJobWithoutSetting()
    {
        // The unreadable default stays in force after this call. A test that needs another one,
        // for a new job or for the next open, has to set it afterwards.
        SetDefaultProfileFile(m_colors.filePath(QStringLiteral("missing.icc")));
        ASSERT_TRUE(StartNewJob(*m_maker));
    }

    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // The file is closed when the function returns, so the bytes are on disk before the caller
    // uses the path.
    QString WriteColorFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_colors.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Declared before m_maker, so it is destroyed after it and the directory outlives the
    // document.
    QTemporaryDir m_colors;
    std::unique_ptr<Maker> m_maker;
};

TYPED_TEST_SUITE_P(ColorProfilesContract);

TYPED_TEST_P(ColorProfilesContract, JobThatNeverHadASettingReadsZero)
{
    this->StartJobWithoutSetting();
    // The reference is used again after Reopen here and in other tests, so a maker must keep the
    // same CTheDocument object when it reopens the job.
    CTheDocument& document = this->Document();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "reopened" : "new");
        for (const int imageType : {kIndividual, kGroup}) {
            EXPECT_EQ(document.GetColorProfileType(imageType), 0);
            Sink sink;
            // False alone is not enough: the sink must not have been given a single piece, not
            // even an empty one.
            EXPECT_FALSE(document.ReadColorProfile(sink, imageType));
            EXPECT_TRUE(sink.pieces.empty());
        }
        this->Reopen();
    }
}

TYPED_TEST_P(ColorProfilesContract, NewJobTakesTheProgramsDefault)
{
    // Nothing in the settings: sRGB.
    EXPECT_EQ(this->Document().GetColorProfileType(kIndividual), 1);
    EXPECT_EQ(this->Document().GetColorProfileType(kGroup), 1);

    struct Case {
        const char* name;
        // A function, so the setting is written in the loop just before the job is made. Written
        // while the table is built, the last case would win for all.
        std::function<void()> settings;
        int expected;
    };
    const QString profileFile = this->WriteColorFile(QStringLiteral("default.icc"), SrgbProfile());
    // Standard id 7 is kept, while 12 lies outside the range and falls back to 1. The printer's
    // space gives -1, and a readable profile file gives -2 with its bytes embedded in the job.
    const Case cases[] = {
        {"Standard", [] { SetDefaultStandardSpace(7); }, 7},
        {"OutOfRangeStandardIsSrgb", [] { SetDefaultStandardSpace(12); }, 1},
        {"Printer", [] { SetDefaultPrinterSpace(); }, -1},
        {"ProfileFile", [&] { SetDefaultProfileFile(profileFile); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.settings();
        ASSERT_TRUE(StartNewJob(*this->m_maker));
        this->Reopen();
        for (const int imageType : {kIndividual, kGroup}) {
            EXPECT_EQ(this->Document().GetColorProfileType(imageType), c.expected);
            // Only type -2 has bytes to read. For 7, 1 and -1 ReadProfile must come back empty.
            EXPECT_EQ(ReadProfile(this->Document(), imageType), c.expected == -2 ? SrgbProfile() : QByteArray());
        }
    }
}

TYPED_TEST_P(ColorProfilesContract, BuiltInIdsAndThePrintersSpaceComeBack)
{
    CTheDocument& document = this->Document();
    IcmSignals icm(document);
    EXPECT_TRUE(document.SetColorProfileID(9, kIndividual));
    // -1 is accepted as an id like the built-in ones, although it is negative.
    EXPECT_TRUE(document.SetColorProfileID(-1, kGroup));
    EXPECT_EQ(icm.count, 2);
    this->Reopen();
    EXPECT_EQ(document.GetColorProfileType(kIndividual), 9);
    EXPECT_EQ(document.GetColorProfileType(kGroup), -1);
    Sink sink;
    // Id 9 is only a number in the job, so there are no bytes to hand out and the read reports
    // false.
    EXPECT_FALSE(document.ReadColorProfile(sink, kIndividual));
}

TYPED_TEST_P(ColorProfilesContract, NoneAndEmbeddedAreNoIds)
{
    CTheDocument& document = this->Document();
    ASSERT_TRUE(document.SetColorProfileID(4, kIndividual));
    // Connected after the valid id 4 was set, so the count of zero speaks only of the two refused
    // calls below.
    IcmSignals icm(document);
    EXPECT_FALSE(document.SetColorProfileID(0, kIndividual));
    // 0 and -2 are answers of GetColorProfileType, not settings to pass in: -2 needs profile
    // bytes, which come through the stream or path calls.
    EXPECT_FALSE(document.SetColorProfileID(-2, kIndividual));
    EXPECT_EQ(icm.count, 0);
    this->Reopen();
    EXPECT_EQ(document.GetColorProfileType(kIndividual), 4);
}

TYPED_TEST_P(ColorProfilesContract, EmbeddedProfileSurvivesByteForByte)
{
    CTheDocument& document = this->Document();
    const QByteArray srgb = SrgbProfile();
    // Patterned bytes are no ICC profile and are still taken and returned as they are. They also
    // differ from the sRGB bytes, so a mix-up of the two image types would show.
    const QByteArray other = Pattern(5000, 3);
    IcmSignals icm(document);
    Source source(srgb);
    ASSERT_TRUE(document.SetColorProfileFromStream(source, kIndividual));
    Source otherSource(other);
    ASSERT_TRUE(document.SetColorProfileFromStream(otherSource, kGroup));
    EXPECT_EQ(icm.count, 2);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "reopened" : "set");
        EXPECT_EQ(document.GetColorProfileType(kIndividual), -2);
        EXPECT_EQ(ReadProfile(document, kIndividual), srgb);
        EXPECT_EQ(document.GetColorProfileType(kGroup), -2);
        EXPECT_EQ(ReadProfile(document, kGroup), other);
        if (pass == 0)
            this->Reopen();
    }
}

TYPED_TEST_P(ColorProfilesContract, ProfilesPassInPiecesOfAQuarterMebibyte)
{
    struct Case {
        int size;
        std::vector<int> pieces;
    };
    // Exactly 262144 bytes make one piece with no empty one after it, and one byte more makes a
    // second piece of 1. For 600000 bytes two full pieces take 524288 and leave 75712.
    const Case cases[] = {
        {262144, {262144}},
        {262145, {262144, 1}},
        {600000, {262144, 262144, 75712}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The size doubles as the seed, so the cases start from different byte values and content
        // left over from the case before cannot pass.
        const QByteArray bytes = Pattern(c.size, c.size);
        Source source(bytes);
        ASSERT_TRUE(this->Document().SetColorProfileFromStream(source, kIndividual));
        for (int pass = 0; pass < 2; ++pass) {
            Sink sink;
            ASSERT_TRUE(this->Document().ReadColorProfile(sink, kIndividual));
            EXPECT_EQ(sink.pieces, c.pieces);
            // Compared inside EXPECT_TRUE, so a mismatch does not print up to 600000 bytes.
            EXPECT_TRUE(sink.bytes == bytes);
            if (pass == 0)
                this->Reopen();
        }
    }
}

TYPED_TEST_P(ColorProfilesContract, SinkStopsTheTransfer)
{
    Source source(Pattern(600000));
    ASSERT_TRUE(this->Document().SetColorProfileFromStream(source, kGroup));
    for (int pass = 0; pass < 2; ++pass) {
        // The sink records the first piece and then returns false, since 1 < 1 does not hold. The
        // profile would need three pieces, so a store that ignored the answer would show more than
        // one.
        Sink sink(1);
        EXPECT_FALSE(this->Document().ReadColorProfile(sink, kGroup));
        EXPECT_EQ(sink.pieces.size(), 1u);
        this->Reopen();
    }
}

TYPED_TEST_P(ColorProfilesContract, EmptyProfileIsRefusedAndTheOldSettingKept)
{
    CTheDocument& document = this->Document();
    Source first(SrgbProfile());
    ASSERT_TRUE(document.SetColorProfileFromStream(first, kIndividual));
    IcmSignals icm(document);
    // Braces are needed: with round brackets the line would declare a function.
    Source empty{QByteArray()};
    try {
        document.SetColorProfileFromStream(empty, kIndividual);
        // Returning false is not enough here. The refusal has to be the exception.
        ADD_FAILURE() << "an empty profile was taken";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, kInvalidProfile);
    }
    EXPECT_EQ(icm.count, 0);
    this->Reopen();
    EXPECT_EQ(document.GetColorProfileType(kIndividual), -2);
    EXPECT_EQ(ReadProfile(document, kIndividual), SrgbProfile());
}

TYPED_TEST_P(ColorProfilesContract, FailingSourceChangesNothing)
{
    CTheDocument& document = this->Document();
    ASSERT_TRUE(document.SetColorProfileID(3, kGroup));
    IcmSignals icm(document);
    // The source delivers one piece and fails at the next Read, so the store has already taken
    // bytes when it has to give up. The former id 3 must still hold, both at once and after
    // reopening.
    Source failing(Pattern(400000), true);
    EXPECT_FALSE(document.SetColorProfileFromStream(failing, kGroup));
    EXPECT_EQ(icm.count, 0);
    EXPECT_EQ(document.GetColorProfileType(kGroup), 3);
    this->Reopen();
    EXPECT_EQ(document.GetColorProfileType(kGroup), 3);
}

TYPED_TEST_P(ColorProfilesContract, ProfileFilesByPath)
{
    CTheDocument& document = this->Document();
    const QByteArray srgb = SrgbProfile();
    this->WriteColorFile(QStringLiteral("inside.icc"), srgb);
    QTemporaryDir elsewhere;
    const QString absolute = elsewhere.filePath(QStringLiteral("outside.icc"));
    {
        QFile file(absolute);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Pattern(3000, 9));
    }
    struct Case {
        const char* name;
        CStringW path;
        bool taken;
        QByteArray expected;
    };
    // The escaping path leads to outside.icc, which does exist, so it is refused for where it
    // points and not because nothing is there. The same file is taken when given by its absolute
    // path.
    const Case cases[] = {
        {"NameInTheColourDirectory", u"inside.icc", true, srgb},
        {"AbsolutePath", absolute.toStdU16String(), true, Pattern(3000, 9)},
        {"Missing", u"missing.icc", false, {}},
        {"EscapingTheColourDirectory", (u"../" + QDir(elsewhere.path()).dirName().toStdU16String() + u"/outside.icc"),
         false, {}},
        {"DrivePath", u"C:\\Windows\\System32\\spool\\drivers\\color\\sRGB.icm", false, {}},
        {"TheColourDirectoryItself", u"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back to 5 in each round. A refused path must leave that 5 in place, and a -2 after
        // an accepted one cannot stem from the case before.
        ASSERT_TRUE(document.SetColorProfileID(5, kIndividual));
        EXPECT_EQ(document.SetColorProfile(c.path, kIndividual), c.taken);
        EXPECT_EQ(document.GetColorProfileType(kIndividual), c.taken ? -2 : 5);
        EXPECT_EQ(ReadProfile(document, kIndividual), c.expected);
    }
}

TYPED_TEST_P(ColorProfilesContract, OpenGivesTypesWithoutASettingTheDefaultWhileColourManagementIsOn)
{
    CTheDocument& document = this->Document();
    this->StartJobWithoutSetting();
    // Written after the job was made, so the job still has no setting. The 6 can only reach it
    // through a later open.
    SetDefaultStandardSpace(6);
    {
        // Off: the job opens as it is, without a word.
        ScriptedPrompts prompts;
        this->Reopen();
        EXPECT_TRUE(prompts.asked().empty());
        EXPECT_EQ(document.GetColorProfileType(kIndividual), 0);
    }
    // Gives just one of the two types a setting. The next open must fill in 6 for the individual
    // images and leave this 2 alone.
    ASSERT_TRUE(document.SetColorProfileID(2, kGroup));
    SetColorManagementEnabled(true);
    {
        ScriptedPrompts prompts;
        // The answer is queued first, because the prompt comes up inside Reopen.
        prompts.answer(IDOK);
        this->Reopen();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Default color space has been set in job."));
        // The style also holds the button bits; the mask leaves only the icon to compare.
        EXPECT_EQ(prompts.asked()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    }
    EXPECT_EQ(document.GetColorProfileType(kIndividual), 6);
    EXPECT_EQ(document.GetColorProfileType(kGroup), 2);
    {
        // Every type has a setting now: nothing to say.
        ScriptedPrompts prompts;
        // Another reopen without a prompt shows that the default given before was kept in the job
        // and was not merely applied for one session.
        this->Reopen();
        EXPECT_TRUE(prompts.asked().empty());
        EXPECT_EQ(document.GetColorProfileType(kIndividual), 6);
    }
}

// A test defined with TYPED_TEST_P must also be named here; googletest reports one that is missing
// from the list.
REGISTER_TYPED_TEST_SUITE_P(ColorProfilesContract, JobThatNeverHadASettingReadsZero, NewJobTakesTheProgramsDefault,
                            BuiltInIdsAndThePrintersSpaceComeBack, NoneAndEmbeddedAreNoIds,
                            EmbeddedProfileSurvivesByteForByte, ProfilesPassInPiecesOfAQuarterMebibyte,
                            SinkStopsTheTransfer, EmptyProfileIsRefusedAndTheOldSettingKept,
                            FailingSourceChangesNothing, ProfileFilesByPath,
                            OpenGivesTypesWithoutASettingTheDefaultWhileColourManagementIsOn);

} // namespace icctest
