// ICC profiles made here and broken ones: LittleCMS opens the sound RGB ones from memory,
// refuses the rest with a reason, and the tag walk reads the descriptive texts or names
// what is wrong; neither reads outside the bytes.

#include "foundation/icc.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/profiledescription.h"
#include "imaging/icm/profilefolders.h"

#include <lcms2.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A version-2 display profile with the four texts as 'desc' and 'text' tags.
QByteArray MakeProfile(cmsProfileClassSignature deviceClass = cmsSigDisplayClass, bool rgb = true)
{
    cmsHPROFILE profile = nullptr;
    if (rgb) {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        const cmsCIExyY white = {0.3127, 0.329, 1};
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.3, 0.6, 1}, {0.15, 0.06, 1}};
        profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
    } else {
        profile = cmsCreateLab4Profile(nullptr);
    }
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, deviceClass);
    const std::pair<cmsTagSignature, const char*> texts[] = {{cmsSigProfileDescriptionTag, "Test Monitor"},
                                                             {cmsSigDeviceMfgDescTag, "Orvalline"},
                                                             {cmsSigDeviceModelDescTag, "Model 7"},
                                                             {cmsSigCopyrightTag, "No copyright"}};
    for (const auto& [tag, text] : texts) {
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", text);
        cmsWriteTag(profile, tag, mlu);
        cmsMLUfree(mlu);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

void PutBigEndian(QByteArray& bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (24 - 8 * i));
}

TEST(IccProfiles, AProfileMadeHereOpensAndShowsItsTexts)
{
    const QByteArray bytes = MakeProfile();
    QString error;
    const ColorSpacePtr space = ColorSpace::FromProfileBytes(bytes, &error);
    ASSERT_TRUE(space) << error.toStdString();
    EXPECT_EQ(space->StandardId(), 0);
    EXPECT_TRUE(space->Key().startsWith("icc:"));

    icc::MemorySource source(bytes.constData(), std::size_t(bytes.size()));
    ProfileDescription texts;
    bool described = false;
    EXPECT_EQ(ReadProfileDescription(source, RgbSourceFilter(), texts, &described), 1) << "stops at the fourth text";
    EXPECT_TRUE(described);
    EXPECT_EQ(texts.description, QStringLiteral("Test Monitor"));
    EXPECT_EQ(texts.manufacturer, QStringLiteral("Orvalline"));
    EXPECT_EQ(texts.model, QStringLiteral("Model 7"));
    EXPECT_EQ(texts.copyright, QStringLiteral("No copyright"));
}

TEST(IccProfiles, TheSourceFilterRejectsAPrinterProfileThatTheOpenWalkAccepts)
{
    const QByteArray bytes = MakeProfile(cmsSigOutputClass);
    icc::MemorySource source(bytes.constData(), std::size_t(bytes.size()));
    ProfileDescription texts;
    bool described = true;
    EXPECT_EQ(ReadProfileDescription(source, RgbSourceFilter(), texts, &described), 1);
    EXPECT_FALSE(described);
    ProfileFilter rgbOnly = RgbSourceFilter();
    rgbOnly.deviceClasses.clear();
    EXPECT_EQ(ReadProfileDescription(source, rgbOnly, texts, &described), 1);
    EXPECT_TRUE(described);
    EXPECT_EQ(texts.description, QStringLiteral("Test Monitor"));
}

struct BrokenCase {
    const char* name;
    QByteArray bytes;
    int walkResult; // what the tag walk answers
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<BrokenCase> BrokenProfiles()
{
    const QByteArray good = MakeProfile();
    QByteArray noAcsp = good;
    noAcsp.replace(36, 4, "xxxx");
    QByteArray hugeCount = good;
    PutBigEndian(hugeCount, 128, 0x7FFFFFF0);
    QByteArray overCount = good;
    PutBigEndian(overCount, 128, icc::kMaxTagCount + 1);
    QByteArray tagsPastEnd = good;
    const int count = int(quint8(good[131])); // few tags: the count's low byte is the count
    for (int i = 0; i < count; ++i)
        PutBigEndian(tagsPastEnd, 128 + 4 + 12 * i + 4, quint32(good.size()) + 16);
    QByteArray garbage(4096, '\xA5');
    return {
        {"empty", QByteArray(), icc::kNotAProfile},
        {"no 'acsp'", noAcsp, icc::kNotAProfile},
        {"huge tag count", hugeCount, icc::kDamaged},
        {"one tag over the most", overCount, icc::kDamaged},
        {"tags past the end", tagsPastEnd, icc::kDamaged},
        {"header cut short", good.left(100), icc::kNotAProfile},
        {"truncated in the tag table", good.left(140), icc::kOutOfRange},
        {"random bytes", garbage, icc::kNotAProfile},
    };
}

class BrokenProfile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenProfile, IsRefusedWithAReasonAndWalksToAnError)
{
    const BrokenCase& c = GetParam();
    QString error;
    EXPECT_FALSE(ColorSpace::FromProfileBytes(c.bytes, &error));
    EXPECT_FALSE(error.isEmpty());
    icc::MemorySource source(c.bytes.constData(), std::size_t(c.bytes.size()));
    ProfileDescription texts;
    EXPECT_EQ(ReadProfileDescription(source, {}, texts), c.walkResult);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenProfile, ::testing::ValuesIn(BrokenProfiles()));

TEST(IccProfiles, SoundProfilesThatCannotBeAnRgbSourceAreRefused)
{
    QString error;
    EXPECT_FALSE(ColorSpace::FromProfileBytes(MakeProfile(cmsSigAbstractClass, false), &error));
    EXPECT_EQ(error, QStringLiteral("The profile is not an RGB profile."));
}

TEST(IccProfiles, ProfileFilesAreCheckedAsTheDialogNeeds)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    ProfileDescription texts;
    EXPECT_EQ(ReadProfileFileDescription(write("mntr.icc", MakeProfile()), RgbSourceFilter(), texts),
              ProfileFileCheck::Usable);
    EXPECT_EQ(ReadProfileFileDescription(write("prtr.icc", MakeProfile(cmsSigOutputClass)), RgbSourceFilter(), texts),
              ProfileFileCheck::NotSuitable);
    EXPECT_EQ(ReadProfileFileDescription(write("text.icm", "not a profile at all, but long enough? no"),
                                         RgbSourceFilter(), texts),
              ProfileFileCheck::NotAProfile);
    EXPECT_EQ(ReadProfileFileDescription(dir.filePath(QStringLiteral("missing.icc")), RgbSourceFilter(), texts),
              ProfileFileCheck::Unreadable);
}

TEST(InstalledProfiles, ListsTheRgbSourceProfilesOfTheFoldersOnceEach)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath(QStringLiteral("a/vendor"));
    root.mkpath(QStringLiteral("b"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("a/vendor/Zeta.icc"), MakeProfile());
    write(QStringLiteral("a/alpha.ICM"), MakeProfile(cmsSigInputClass));
    write(QStringLiteral("a/printer.icc"), MakeProfile(cmsSigOutputClass));
    write(QStringLiteral("b/broken.icc"), "broken");
    write(QStringLiteral("b/notes.txt"), MakeProfile());
    const QStringList folders = {root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b")),
                                 root.filePath(QStringLiteral("a/vendor"))};
    const auto profiles = FindInstalledProfiles(RgbSourceFilter(), folders);
    QStringList names;
    for (const InstalledProfile& p : profiles)
        names << QFileInfo(p.path).fileName();
    EXPECT_EQ(names, QStringList({QStringLiteral("alpha.ICM"), QStringLiteral("Zeta.icc")}));
    EXPECT_EQ(profiles.back().texts.description, QStringLiteral("Test Monitor"));
}

TEST(InstalledProfiles, TheFoldersFollowTheXdgDataFolders)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("home/icc"));
    QDir(dir.path()).mkpath(QStringLiteral("sys/color/icc"));
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("sys"))));
    const QStringList folders = ColorProfileFolders();
    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders[0], dir.filePath(QStringLiteral("home/icc")));
    EXPECT_EQ(folders[1], dir.filePath(QStringLiteral("sys/color/icc")));
}

} // namespace
