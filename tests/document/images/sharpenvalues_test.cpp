/*
 * Checks the two stored forms of the sharpening values: the archive stream and the profile
 * section. The stream form is compared byte for byte, read back, and then fed with foreign schemas
 * and with streams cut short, where the exception type and the untouched target matter. The
 * profile form goes through Save and Load, or through the named functions that put each set in its
 * own subsection of "Sharpen". Reads start from preset values, mostly unlike the expected ones, so
 * that a field the reader skipped shows up. The profile tests work on an ini file in a temporary
 * directory of their own.
 */
#include "document/images/sharpenvalues.h"

#include "foundation/archive.h"
#include "platform/profile.h"

#include "document/people/archivetest.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using peopletest::bytesOf;
using testsupport::hex;

// Compares field by field, so that a failure names the field that differs.
void expectSame(const CSharpenValues& read, const CSharpenValues& expected)
{
    EXPECT_EQ(read.On, expected.On);
    EXPECT_EQ(read.Kernel, expected.Kernel);
    EXPECT_EQ(read.Strength, expected.Strength);
}

// ---- stream form -------------------------------------------------------------------------

struct FormCase {
    const char* name;
    CSharpenValues values;
    const char* bytes;
};

// Each case is checked in both directions: values to bytes and bytes to values. The bytes run
// marker, two schema bytes, the On byte, then kernel and strength as 16-bit numbers with the low
// byte first, so strength 0x1234 is written as 34 12.
class SharpenForm : public testing::TestWithParam<FormCase> {};

TEST_P(SharpenForm, WritesTheBytesAndReadsThemBack)
{
    const QByteArray bytes = hex(GetParam().bytes);
    EXPECT_EQ(bytesOf(GetParam().values), bytes);
    // These start values differ from the defaults (off, 3, 50) in all three fields, so the
    // Defaults case passes only if the reader assigns each of them.
    CSharpenValues read{true, 0, 0};
    peopletest::readFrom(bytes, read);
    expectSame(read, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharpenForm,
    testing::Values(FormCase{"Defaults", CSharpenValues(), "2A  00 01  00  03 00  32 00"},
                    FormCase{"OnKernelFive", CSharpenValues{true, 5, 0x1234}, "2A  00 01  01  05 00  34 12"},
                    FormCase{"KernelSevenFullStrength", CSharpenValues{true, 7, 0xFFFF}, "2A  00 01  01  07 00  FF FF"},
                    // The stream keeps what it was given; only the profile form mends kernels.
                    FormCase{"KernelAsStored", CSharpenValues{false, 4, 0}, "2A  00 01  00  04 00  00 00"}),
    testsupport::CaseNameFromField(&FormCase::name));

// A stored 80 is read as on but written back as 01: the reader brings the byte down to a plain
// flag and does not keep the original value.
TEST(SharpenForm, AnyNonZeroOnByteReadsAsOn)
{
    CSharpenValues read;
    peopletest::readFrom(hex("2A 00 01 80 05 00 10 00"), read);
    EXPECT_TRUE(read.On);
    EXPECT_EQ(bytesOf(read), hex("2A 00 01 01 05 00 10 00"));
}

// An accepted case must carry on, kernel 5 and strength 60 (3C 00) in its bytes, because the test
// compares with these fixed values.
struct SchemaCase {
    const char* name;
    const char* bytes;
    bool accepted;
};

// The first schema byte is the minor version and may be anything, the second is the major version
// and must be 1: 07 01 is read, while 01 00 is refused although it holds a 1.
class SharpenSchema : public testing::TestWithParam<SchemaCase> {};

TEST_P(SharpenSchema, OnlyTheStarMarkerAndMajorVersionOneRead)
{
    QByteArray bytes = hex(GetParam().bytes);
    ArchiveMemory ar(bytes.data(), bytes.size());
    CSharpenValues read;
    if (GetParam().accepted) {
        ar >> read;
        expectSame(read, CSharpenValues{true, 5, 60});
        return;
    }
    // A refusal has to be a BadSchema. Another exception type is not caught here and fails the
    // test.
    try {
        ar >> read;
        ADD_FAILURE() << "read without a failure";
    } catch (const Archive::BadSchema& e) {
        // The message must name the source file of the reader, so that a bad archive can be traced
        // to the class that refused it.
        EXPECT_NE(std::string(e.what()).find("sharpenvalues.cpp("), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharpenSchema,
                         testing::Values(SchemaCase{"VersionOne", "2A 00 01 01 05 00 3C 00", true},
                                         SchemaCase{"LaterMinorVersion", "2A 07 01 01 05 00 3C 00", true},
                                         SchemaCase{"VersionTwo", "2A 00 02 01 05 00 3C 00", false},
                                         SchemaCase{"VersionZero", "2A 00 00 01 05 00 3C 00", false},
                                         SchemaCase{"MinorOnly", "2A 01 00 01 05 00 3C 00", false},
                                         SchemaCase{"VersionFF", "2A 00 FF 01 05 00 3C 00", false},
                                         SchemaCase{"MarkerPlus", "2B 00 01 01 05 00 3C 00", false},
                                         SchemaCase{"MarkerZero", "00 00 01 01 05 00 3C 00", false},
                                         // The marker is judged before the schema is read.
                                         SchemaCase{"MarkerPlusAlone", "2B", false}),
                         testsupport::CaseNameFromField(&SchemaCase::name));

// The whole form has 8 bytes, so the cuts run from 0 to 7 bytes and end inside each field in turn.
// With 6 bytes the kernel 7 is complete and only the strength is lacking, yet the target must
// still hold its old kernel 5: the reader may assign nothing before it has read the lot.
TEST(SharpenForm, EveryCutEndsInEndOfFileNamingTheReader)
{
    const QByteArray whole = bytesOf(CSharpenValues{true, 7, 80});
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CSharpenValues read{true, 5, 99};
        try {
            ar >> read;
            ADD_FAILURE() << "cut at " << length << " read without a failure";
        } catch (const Archive::EndOfFile& e) {
            EXPECT_NE(std::string(e.what()).find("sharpenvalues.cpp("), std::string::npos)
                << "cut at " << length << ": " << e.what();
        }
        // A failed read leaves the values as they were.
        expectSame(read, CSharpenValues{true, 5, 99});
    }
}

// ---- profile form ------------------------------------------------------------------------

class SharpenProfile : public testing::Test {
protected:
    // Declared before the override, whose initialiser takes its path from it. Members are
    // destroyed in reverse order, so the override also ends before the directory is removed.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

// Load must assign the default for an entry it does not find: the start values on, 7 and 1 may not
// survive.
TEST_F(SharpenProfile, AnEmptySectionGivesTheDefaults)
{
    CSharpenValues values{true, 7, 1};
    values.Load(QStringLiteral("Sharpen\\Print"));
    expectSame(values, CSharpenValues{false, 3, 50});
}

TEST_F(SharpenProfile, SavingWritesTheThreeValuesAsIntegers)
{
    const QString section = QStringLiteral("Sharpen\\Print");
    CSharpenValues{true, 5, 65}.Save(section);
    EXPECT_EQ(GetProfileEntries(section), (QStringList{"Kernel", "On", "Strength"}));
    // The fallback -1 tells a missing entry from a stored 0, which matters for the off value
    // checked below.
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("On"), -1), 1);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Kernel"), -1), 5);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Strength"), -1), 65);
    // The second save goes over the first one, so On must be written as 0 and not just left out,
    // or the old 1 would remain.
    CSharpenValues{false, 3, 50}.Save(section);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("On"), -1), 0);
}

// The stored number is a full int while the loaded kernel has 16 bits; the case above 16 bits
// depends on this difference.
struct KernelCase {
    const char* name;
    int stored;
    WORD loaded;
};

class SharpenKernel : public SharpenProfile, public testing::WithParamInterface<KernelCase> {};

TEST_P(SharpenKernel, OnlyKernelsThreeFiveAndSevenLoad)
{
    const QString section = QStringLiteral("Sharpen\\ImportFromDisk");
    WriteProfileInt(section, QStringLiteral("Kernel"), GetParam().stored);
    // Starting from 7 shows that an unfit kernel gives 3 and does not leave the earlier value in
    // place.
    CSharpenValues values{false, 7, 50};
    values.Load(section);
    EXPECT_EQ(values.Kernel, GetParam().loaded);
}

// 0x10005 cut to 16 bits would be 5, a valid kernel. Expecting 3 demands that the check sees the
// whole number before it is narrowed.
INSTANTIATE_TEST_SUITE_P(Cases, SharpenKernel,
                         testing::Values(KernelCase{"Three", 3, 3}, KernelCase{"Four", 4, 3}, KernelCase{"Five", 5, 5},
                                         KernelCase{"Seven", 7, 7}, KernelCase{"Zero", 0, 3}, KernelCase{"MinusFive", -5, 3},
                                         KernelCase{"FiveAboveSixteenBits", 0x10005, 3}),
                         testsupport::CaseNameFromField(&KernelCase::name));

TEST_F(SharpenProfile, AnyNonZeroOnIsOn)
{
    const QString section = QStringLiteral("Sharpen\\Print");
    for (int stored : {1, 2, -1}) {
        WriteProfileInt(section, QStringLiteral("On"), stored);
        CSharpenValues values;
        values.Load(section);
        EXPECT_TRUE(values.On) << stored;
    }
}

// The name becomes the last part of the section path, so the two sets do not overwrite each other.
// The subsections are expected in alphabetical order, not in the order they were saved.
TEST_F(SharpenProfile, NamedValuesLiveInTheirOwnSharpenSection)
{
    SaveSharpenValues(QStringLiteral("ImportFromHot"), CSharpenValues{true, 7, 90});
    SaveSharpenValues(QStringLiteral("ImageExport"), CSharpenValues{false, 5, 20});
    EXPECT_EQ(GetProfileSubsections(QStringLiteral("Sharpen")), (QStringList{"ImageExport", "ImportFromHot"}));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Sharpen\\ImportFromHot"), QStringLiteral("Strength"), -1), 90);

    CSharpenValues hot;
    LoadSharpenValues(QStringLiteral("ImportFromHot"), hot);
    expectSame(hot, CSharpenValues{true, 7, 90});
    CSharpenValues exported;
    LoadSharpenValues(QStringLiteral("ImageExport"), exported);
    expectSame(exported, CSharpenValues{false, 5, 20});
}

} // namespace
