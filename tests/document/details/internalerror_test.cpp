#include "document/details/detailsvalues.h"
#include "document/details/internalerror.h"

#include "foundation/archive.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Shown {
    QString caption;
    QString message;
    QString details;
};

class InternalErrorReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_title = ApplicationTitle();
        SetApplicationTitle(QStringLiteral("Quillmar"));
        InternalErrorReportHooks hooks;
        hooks.desktopFolder = desktop.path();
        hooks.now = [this] { return now; };
        hooks.show = [this](const QString& caption, const QString& message, const QString& details) {
            shown.push_back({caption, message, details});
        };
        m_previous = SetInternalErrorReportHooks(hooks);
    }
    void TearDown() override
    {
        SetInternalErrorReportHooks(m_previous);
        SetApplicationTitle(m_title);
    }

    QByteArray ReportBytes() const
    {
        QFile file(desktop.filePath(QStringLiteral("Quillmar Internal Error.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir desktop;
    QDateTime now = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 1));
    std::vector<Shown> shown;

private:
    InternalErrorReportHooks m_previous;
    QString m_title;
};

const char kSavedMessage[] =
    "Sorry! An internal error occurred saving this file.\n\n"
    "The information below has been saved to `Quillmar Internal Error.txt' on your Desktop. "
    "Please email this to support@orvalline.com asap.\n\n"
    "You should do File - Save to try again as soon as possible.";

TEST_F(InternalErrorReport, AppendsOneEntryPerReportAndShowsEach)
{
    ReportInternalError("C:\\src\\document\\details\\detailsvalues.cpp", 88, QStringLiteral("count[3] >= size[3]"));
    now = now.addSecs(61);
    ReportInternalError("/work/src/detailsvalues.cpp", 92, QStringLiteral("count[2] != size[3]"));

    EXPECT_EQ(ReportBytes(),
              QByteArray("--- 2024/03/09 07:05:01 --- Internal Error ---\r\n"
                         "detailsvalues.cpp(88): count[3] >= size[3]\r\n"
                         "--- 2024/03/09 07:06:02 --- Internal Error ---\r\n"
                         "detailsvalues.cpp(92): count[2] != size[3]\r\n"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Quillmar"));
    EXPECT_EQ(shown[0].message, QString::fromLatin1(kSavedMessage));
    EXPECT_EQ(shown[0].details, QStringLiteral("detailsvalues.cpp(88): count[3] >= size[3]"));
    EXPECT_EQ(shown[1].details, QStringLiteral("detailsvalues.cpp(92): count[2] != size[3]"));
}

TEST_F(InternalErrorReport, SourcePathWithoutFolderIsKeptWhole)
{
    ReportInternalError("plain.cpp", 1, QStringLiteral("x"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].details, QStringLiteral("plain.cpp(1): x"));
}

void ExpectNotClaimedAsSaved(const std::vector<Shown>& shown)
{
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].details, QStringLiteral("b.cpp(5): broken"));
    EXPECT_FALSE(shown[0].message.contains(QStringLiteral("has been saved")));
    EXPECT_TRUE(shown[0].message.startsWith(QStringLiteral("Sorry! An internal error occurred saving this file.")));
    EXPECT_TRUE(shown[0].message.contains(QStringLiteral("could not be saved to `Quillmar Internal Error.txt'")));
}

TEST_F(InternalErrorReport, AReadOnlyReportIsNotClaimedAsSaved)
{
    const QString path = desktop.filePath(QStringLiteral("Quillmar Internal Error.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    if (QFile(path).open(QIODevice::Append))
        GTEST_SKIP() << "read-only files are writable here (running as root)";

    ReportInternalError("a/b.cpp", 5, QStringLiteral("broken"));
    EXPECT_EQ(ReportBytes(), QByteArray("old\r\n"));
    ExpectNotClaimedAsSaved(shown);
}

TEST_F(InternalErrorReport, AReportThatCannotBeOpenedIsNotClaimedAsSaved)
{
    ASSERT_TRUE(QDir(desktop.path()).mkdir(QStringLiteral("Quillmar Internal Error.txt")));
    ReportInternalError("a\\b.cpp", 5, QStringLiteral("broken"));
    ExpectNotClaimedAsSaved(shown);
}

TEST_F(InternalErrorReport, AFailedWriteIsNotClaimedAsSaved)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), desktop.filePath(QStringLiteral("Quillmar Internal Error.txt"))));
    ReportInternalError("a/b.cpp", 5, QStringLiteral("broken"));
    ExpectNotClaimedAsSaved(shown);
}

TEST_F(InternalErrorReport, AMissingDesktopFolderStillShowsTheDialog)
{
    InternalErrorReportHooks hooks = SetInternalErrorReportHooks(InternalErrorReportHooks());
    hooks.desktopFolder = desktop.filePath(QStringLiteral("no such folder"));
    SetInternalErrorReportHooks(hooks);
    ReportInternalError("x.cpp", 2, QStringLiteral("y"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, InternalErrorMessage(QStringLiteral("Quillmar Internal Error.txt"), false));
    EXPECT_FALSE(QFile::exists(hooks.desktopFolder));
}

TEST_F(InternalErrorReport, TheReportGoesToTheDesktopByDefault)
{
    EXPECT_EQ(InternalErrorReportFolder(), desktop.path());
    const InternalErrorReportHooks hooks = SetInternalErrorReportHooks(InternalErrorReportHooks());
    EXPECT_EQ(InternalErrorReportFolder(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    SetInternalErrorReportHooks(hooks);
    EXPECT_EQ(InternalErrorReportFileName(), QStringLiteral("Quillmar Internal Error.txt"));
}

TEST_F(InternalErrorReport, SavingAValuesMapReportsNothingWhenConsistent)
{
    CDetailsValues values;
    values.SetValue(CObjectID(u"1"), VariantFromI4(1));
    ArchiveMemory ar(16);
    ar << values;
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(ReportBytes().isEmpty());
}

} // namespace
