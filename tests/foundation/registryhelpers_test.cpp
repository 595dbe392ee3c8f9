#include "foundation/registryhelpers.h"

#include "platform/hresult.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("p.ini"))};
    const QString app = QString::fromLatin1(kApplicationKeyPath);
};

TEST_F(RegistryTest, TheApplicationKeyShowsTheProfile)
{
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("Quillmar"));
    WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Count"), 12);
    CRegKeyHolder key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\Settings")), ERROR_SUCCESS);
    QString text;
    EXPECT_EQ(key.QueryString(QStringLiteral("Name"), text), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("Quillmar"));
    // Integers are kept as their digits.
    EXPECT_EQ(key.QueryString(QStringLiteral("Count"), text), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("12"));

    // Opening step by step reaches the same key.
    CRegKeyHolder software;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Orvalline")), ERROR_SUCCESS);
    CRegKeyHolder settings;
    ASSERT_EQ(settings.Open(software.Key(), QStringLiteral("Quillmar/Settings")), ERROR_SUCCESS);
    EXPECT_EQ(settings.QueryString(QStringLiteral("Name"), text), ERROR_SUCCESS);
}

TEST_F(RegistryTest, QueryStringFailuresLeaveTheText)
{
    WriteProfileBinary(QStringLiteral("S"), QStringLiteral("Bytes"), QByteArray("\x01\x02", 2));
    CRegKeyHolder key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\S")), ERROR_SUCCESS);
    QString text = QStringLiteral("kept");
    EXPECT_EQ(key.QueryString(QStringLiteral("Bytes"), text), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryString(QStringLiteral("Missing"), text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, QStringLiteral("kept"));
    CRegKeyHolder closed;
    EXPECT_EQ(closed.QueryString(QString(), text), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, AStoredTerminatingZeroIsDroppedAndTheDefaultValueHasNoName)
{
    WriteProfileString(QStringLiteral("S"), QStringLiteral("Zero"), QStringLiteral("abc") + QChar(0));
    WriteProfileString(QStringLiteral("S"), QStringLiteral("(Default)"), QStringLiteral("the default"));
    CRegKeyHolder key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\S")), ERROR_SUCCESS);
    QString text;
    EXPECT_EQ(key.QueryString(QStringLiteral("Zero"), text), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(key.QueryString(QString(), text), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("the default"));
}

TEST_F(RegistryTest, KeysOutsideTheApplicationAreMissing)
{
    CRegKeyHolder key;
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE})
        EXPECT_EQ(key.Open(root, QStringLiteral("CLSID")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Other")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\NoSuchSection")), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ReopeningClosesTheHeldKey)
{
    WriteProfileInt(QStringLiteral("A"), QStringLiteral("V"), 1);
    CRegKeyHolder key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\A")), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, app + QStringLiteral("\\B")), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesNestedSubkeysAndTheKey)
{
    WriteProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Count"), 2);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace3"), QStringLiteral("Enabled"), 1);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace3\\Paths\\Images"), QStringLiteral("Count"), 4);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace2"), QStringLiteral("Enabled"), 1);

    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, app + QStringLiteral("\\Workspaces\\Workspace3")), ERROR_SUCCESS);
    EXPECT_FALSE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace3")));
    EXPECT_FALSE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace3\\Paths\\Images")));
    EXPECT_TRUE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace2")));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Count"), 0), 2);

    // Gone now: the open error.
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, app + QStringLiteral("\\Workspaces\\Workspace3")),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, TheApplicationKeyItselfIsNeverDeleted)
{
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("V"), 1);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, app), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, QStringLiteral("Software")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("V"), 0), 1);
}

} // namespace
