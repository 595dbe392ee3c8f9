#include "controls/importsettingsholder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's names, with the user's settings folder moved to a temporary one.
class ImportSettingsHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Orvalline"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillmar"));
    }

    void TearDown() override
    {
        QCoreApplication::setOrganizationName(m_organization);
        QCoreApplication::setApplicationName(m_application);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QString SettingsFile() const { return m_dir.filePath(QStringLiteral("Orvalline/Quillmar.conf")); }

    QTemporaryDir m_dir;
    const QString m_organization = QCoreApplication::organizationName();
    const QString m_application = QCoreApplication::applicationName();
};

TEST_F(ImportSettingsHolderTest, MakesTheSettingsOnFirstUseWithTheNamesOfThatMoment)
{
    QCoreApplication::setApplicationName(QStringLiteral("NotYetNamed"));
    ImportSettingsHolder holder;
    // names set after the holder was built count: nothing is made before the first call
    QCoreApplication::setApplicationName(QStringLiteral("Quillmar"));
    QSettings& settings = holder.GetSettings();
    EXPECT_EQ(&holder.GetSettings(), &settings);
    EXPECT_EQ(&holder.GetSettings(), &settings);
    EXPECT_EQ(settings.organizationName(), QStringLiteral("Orvalline"));
    EXPECT_EQ(settings.applicationName(), QStringLiteral("Quillmar"));
    EXPECT_EQ(settings.scope(), QSettings::UserScope);
    EXPECT_EQ(QFileInfo(settings.fileName()).absoluteFilePath(), QFileInfo(SettingsFile()).absoluteFilePath());
    EXPECT_EQ(settings.parent(), nullptr);
}

TEST_F(ImportSettingsHolderTest, WhatItWritesIsWhatTheApplicationsSettingsRead)
{
    {
        auto holder = std::make_unique<ImportSettingsHolder>();
        holder->GetSettings().setValue(QStringLiteral("TextImport/LastFile"), QStringLiteral("pupils.csv"));
        holder->GetSettings().setValue(QStringLiteral("TextImport/SkipRows"), 2);
        // no sync: the holder hands its settings back when it goes, and they are written then
        holder.reset();
    }
    ASSERT_TRUE(QFileInfo::exists(SettingsFile()));
    const QSettings fresh(QStringLiteral("Orvalline"), QStringLiteral("Quillmar"));
    EXPECT_EQ(fresh.value(QStringLiteral("TextImport/LastFile")).toString(), QStringLiteral("pupils.csv"));
    EXPECT_EQ(fresh.value(QStringLiteral("TextImport/SkipRows")).toInt(), 2);

    ImportSettingsHolder again;
    EXPECT_EQ(again.GetSettings().value(QStringLiteral("TextImport/LastFile")).toString(),
              QStringLiteral("pupils.csv"));
}

} // namespace
