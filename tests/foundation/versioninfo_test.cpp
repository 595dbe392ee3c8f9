/*
 * Checks that CVersionInfo answers from a version block only once Load has succeeded, and that
 * missing values come back empty. One test reads the program's own block and compares it with the
 * build script; the others install a block, or none, for the length of the test.
 */
#include "foundation/versioninfo.h"

#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The project version as the top-level CMakeLists.txt states it.
QString ProjectVersion()
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The name, VERSION and the number must follow one another with single spaces, as in
    // "project(Name VERSION 1.2.3". Without a match the capture is empty, which the caller's
    // ASSERT_FALSE reports.
    const auto match = QRegularExpression(QStringLiteral("project\\(\\w+ VERSION ([0-9.]+)"))
                           .match(QString::fromUtf8(file.readAll()));
    return match.captured(1);
}

TEST(VersionInfoTest, TheProgramsBlockCarriesTheProductAndTheProjectVersion)
{
    CVersionInfo info;
    ASSERT_TRUE(info.Load());
    EXPECT_EQ(info.GetValue(QStringLiteral("ProductName")), QStringLiteral("Quillmar"));
    const QString version = ProjectVersion();
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(info.GetValue(QStringLiteral("ProductVersion")), version);
    EXPECT_FALSE(info.GetValue(QStringLiteral("LegalCopyright")).isEmpty());
    // A private build names its builder; a release build names nobody.
    const bool isPrivate = info.FileFlags() & VS_FF_PRIVATEBUILD;
    // The flag and the values are tied both ways: a user or computer name must be present exactly
    // when the private flag is set, and so must the date.
    EXPECT_EQ(!info.GetValue(QStringLiteral("BuildUser")).isEmpty() ||
                  !info.GetValue(QStringLiteral("BuildComputer")).isEmpty(),
              isPrivate);
    EXPECT_EQ(info.GetValue(QStringLiteral("BuildDate")).isEmpty(), !isPrivate);
}

TEST(VersionInfoTest, AnswersAnInstalledBlockAndEmptyForWhatItLacks)
{
    VersionBlock block;
    block.values.insert(QStringLiteral("ProductName"), QStringLiteral("Quillmar"));
    block.fileFlags = VS_FF_PRIVATEBUILD;
    VersionBlockOverride installed(block);
    CVersionInfo info;
    EXPECT_EQ(info.GetValue(QStringLiteral("ProductName")), QString()) << "nothing before a load";
    // The installed block has a flag set, so 0 here shows that it is not consulted before Load.
    EXPECT_EQ(info.FileFlags(), 0u);
    ASSERT_TRUE(info.Load());
    EXPECT_EQ(info.GetValue(QStringLiteral("ProductName")), QStringLiteral("Quillmar"));
    EXPECT_EQ(info.GetValue(QStringLiteral("BuildDate")), QString());
    EXPECT_EQ(info.FileFlags(), VS_FF_PRIVATEBUILD);
}

TEST(VersionInfoTest, LoadFailsWithoutABlock)
{
    VersionBlockOverride none(std::nullopt);
    CVersionInfo info;
    EXPECT_FALSE(info.Load());
    EXPECT_EQ(info.GetValue(QStringLiteral("ProductName")), QString());
}

} // namespace
