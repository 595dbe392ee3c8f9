// The "Color Management" sheet on a job file: the Basics page and the settings, the Bitmaps
// list (built-in spaces, the job's stored profile, installed profiles, "Load..."), the
// status texts, the writes to the job on OK, and a picture of both pages.

#include "../core/documentwkz_testing.h"

#include "document/ui/colormanagementdlg.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/colorspace.h"
#include "platform/prompt.h"
#include "support/screenshot.h"

#include <lcms2.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace wkztest;

namespace {

// Names the individual images when the job is asked for its colour space. The same number has a
// second meaning in these tests: as a returned type or as bitmapSpace, -2 stands for a profile
// kept in a file or in the job, so the two must not be mixed up.
constexpr int kIndividual = -2;

// A version-2 RGB profile of the class, with a description and a copyright.
QByteArray MakeProfile(cmsProfileClassSignature deviceClass, const char* description, bool rgb = true)
{
    // The Lab variant gives a well-formed profile whose colour space is not RGB, which the refusal
    // case of LoadAProfile needs.
    cmsHPROFILE profile = rgb ? cmsCreate_sRGBProfile() : cmsCreateLab4Profile(nullptr);
    // lcms chooses the stored type of text tags by this version: below 4 the description is
    // written as a version-2 text description instead of a multi-localized string.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, deviceClass);
    for (const auto& [tag, text] : {std::pair<cmsTagSignature, const char*>{cmsSigProfileDescriptionTag, description},
                                    {cmsSigCopyrightTag, "Copyright Orvalline"}}) {
        // cmsWriteTag keeps its own copy of the text, so the MLU is freed in the same pass and
        // both tags can go through one loop.
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", text);
        cmsWriteTag(profile, tag, mlu);
        cmsMLUfree(mlu);
    }
    cmsUInt32Number size = 0;
    // With a null buffer the call just reports the bytes needed. The second call then fills an
    // array of exactly that size, and the profile can be closed because the array holds its own
    // data.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Fixture that puts the dialog in a known world: default settings, one display and one printer
// profile installed, a scripted file picker and a new job file. Settings, environment and picker
// are process-wide, so whatever SetUp replaces, TearDown has to put back.
class ColorManagementDialog : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        // The copy has to be taken before the next line resets the global settings, since TearDown
        // restores from it.
        m_settings = GetColorManagementSettings();
        GetColorManagementSettings() = CColorManagementSettings();
        // Only the test's profiles are installed.
        m_oldHome = qgetenv("XDG_DATA_HOME");
        m_oldDirs = qgetenv("XDG_DATA_DIRS");
        QDir(m_dir.path()).mkpath(QStringLiteral("data/icc"));
        // An existing but empty directory is used because the XDG rules read an unset or empty
        // XDG_DATA_DIRS as the system's default directories, which would let the machine's own
        // profiles into the list.
        QDir(m_dir.path()).mkpath(QStringLiteral("nothing"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("nothing"))));
        // The two files differ in device class so that the list's filter can be seen: the display
        // profile is offered and the output profile is not.
        m_installed = Write(QStringLiteral("data/icc/studio.icc"), MakeProfile(cmsSigDisplayClass, "Studio Monitor"));
        Write(QStringLiteral("data/icc/press.icc"), MakeProfile(cmsSigOutputClass, "Press Printer"));
        // Stands in for the file picker. It reads m_browse when it is called, so a test may set
        // the path after SetUp; an empty path acts as a cancelled picker.
        SetColorProfileBrowser([this](QString& chosen, QWidget*) {
            if (m_browse.isEmpty())
                return false;
            chosen = m_browse;
            return true;
        });
        const CStringW file = path(QStringLiteral("colour.wkz")).toStdU16String();
        ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    }
    void TearDown() override
    {
        // The picker lambda holds a pointer to this fixture, so it must be gone before the fixture
        // is destroyed.
        SetColorProfileBrowser({});
        // qgetenv gives an empty array for a variable that was not set, so such a variable comes
        // back as set but empty, which the XDG rules treat the same way.
        qputenv("XDG_DATA_HOME", m_oldHome);
        qputenv("XDG_DATA_DIRS", m_oldDirs);
        GetColorManagementSettings() = m_settings;
        JobFileTest::TearDown();
    }
    // Returns the full path for later comparison. The local QFile closes on return, so the bytes
    // are on disk by the time the caller uses the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Separator rows have no text and appear here as empty strings, which lets a test check their
    // position as well.
    QStringList ListTexts(CColorManagementDlg& dialog) const
    {
        QStringList texts;
        for (int i = 0; i < dialog.Bitmaps()->List()->count(); ++i)
            texts << dialog.Bitmaps()->List()->item(i)->text();
        return texts;
    }
    // The dialog's controls carry their numeric id as object name, so a control is looked up by
    // the id written as decimal text.
    static QString Status(CColorManagementDlg& dialog)
    {
        return dialog.findChild<QLabel*>(QString::number(CColorManagementBitmapsPpg::IDC_STATUS))->text();
    }

    CTheDocument m_document{CTheDocument::StoreJobFile};
    CColorManagementSettings m_settings;
    ScriptedPrompts m_prompts;
    QString m_installed;
    // Path the scripted picker hands out; empty means the user cancels.
    QString m_browse;
    QByteArray m_oldHome;
    QByteArray m_oldDirs;
};

// Fixes the row numbers the other tests rely on: 0 is None, 1 to 9 are the built-in spaces, 10 is
// a separator, 11 is the installed profile, 12 is a separator and 13 is "Load...".
TEST_F(ColorManagementDialog, TheListOffersNoneTheBuiltInSpacesTheInstalledSourceProfilesAndLoad)
{
    CColorManagementDlg dialog(m_document);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color Management"));
    EXPECT_EQ(dialog.Tabs()->tabText(0), QStringLiteral("Basics"));
    EXPECT_EQ(dialog.Tabs()->tabText(1), QStringLiteral("Bitmaps"));
    const QStringList expected = {"None", "sRGB", "Adobe RGB (1998)", "Apple RGB", "CIE RGB", "ColorMatch RGB",
                                  "NTSC (1953)", "EBU (PAL/SECAM)", "SMPTE-C", "Wide Gamut RGB", "",
                                  "Studio Monitor", "", "Load..."};
    EXPECT_EQ(ListTexts(dialog), expected) << "the printer profile is left out";
    EXPECT_EQ(dialog.Bitmaps()->Selection(), 1) << "a new job takes the default, sRGB";
    EXPECT_EQ(dialog.findChild<QLabel*>(QString::number(CColorManagementBitmapsPpg::IDC_DESCRIPTION))->text(),
              QStringLiteral("This is a built-in color space. It does not require an ICC profile."));
    EXPECT_EQ(Status(dialog), QStringLiteral("This is the default color space that will be assigned to new files."));
}

TEST_F(ColorManagementDialog, BasicsFollowTheSettingsAndOkStoresThem)
{
    // Set before the dialog is built, because the page takes its starting values from the
    // settings.
    GetColorManagementSettings().intent = CColorManagementSettings::Saturation;
    CColorManagementDlg dialog(m_document);
    auto* enable = dialog.findChild<QCheckBox*>(QString::number(CColorManagementBasicsPpg::IDC_ENABLE));
    auto* intent = dialog.findChild<QComboBox*>(QString::number(CColorManagementBasicsPpg::IDC_INTENT));
    auto* faithful = dialog.findChild<QRadioButton*>(QString::number(CColorManagementBasicsPpg::IDC_FAITHFUL));
    auto* proof = dialog.findChild<QRadioButton*>(QString::number(CColorManagementBasicsPpg::IDC_PROOF));
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(intent->currentIndex(), 1) << "saturation is shown second";
    EXPECT_FALSE(intent->isEnabled());
    EXPECT_TRUE(faithful->isChecked());
    EXPECT_FALSE(proof->isEnabled());
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    enable->click();
    EXPECT_TRUE(intent->isEnabled());
    EXPECT_FALSE(proof->isEnabled()) << "soft proofing stays unavailable";
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    // The combo has an order of its own: row 1 is saturation and row 2 is relative colorimetric,
    // while ICC numbers them 2 and 1. The row must therefore be translated and not stored as the
    // intent.
    intent->setCurrentIndex(2);
    m_prompts.answer(IDOK);
    dialog.accept();
    EXPECT_TRUE(GetColorManagementSettings().enabled);
    EXPECT_EQ(GetColorManagementSettings().intent, CColorManagementSettings::RelativeColorimetric);
}

TEST_F(ColorManagementDialog, TurningColourManagementOnWritesTheDefaultIntoAJobWithoutASpace)
{
    // A job from before colour spaces: no setting for its individual images.
    DropFromJobFile(m_document, QStringLiteral("colour.wkz"), QStringLiteral("@Images-Individual"),
                    QStringLiteral("@ICM"));
    // Type 0 means the job has no setting. The dialog shows that as no selection, -1, and not as
    // the None row.
    ASSERT_EQ(m_document.GetColorProfileType(kIndividual), 0);
    // Differs from the sRGB default, so the 3 read from the job at the end can come from nowhere
    // but this setting. Row 3 is Apple RGB.
    GetColorManagementSettings().bitmapSpace = 3;
    {
        CColorManagementDlg dialog(m_document);
        EXPECT_EQ(dialog.Bitmaps()->Selection(), -1);
        EXPECT_EQ(Status(dialog), QStringLiteral("A color space has not been set for this file."));
        dialog.findChild<QCheckBox*>(QString::number(CColorManagementBasicsPpg::IDC_ENABLE))->click();
        // The answer is queued first because the message box appears inside accept().
        m_prompts.answer(IDOK);
        dialog.accept();
    }
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("Default color space has been set in job."));
    EXPECT_EQ(m_document.GetColorProfileType(kIndividual), 3);
    // With a space in the job, OK writes nothing.
    CColorManagementDlg again(m_document);
    EXPECT_EQ(again.Bitmaps()->Selection(), 3);
    EXPECT_EQ(Status(again), QStringLiteral("This is the default color space that will be assigned to new files."));
    // No answer is queued here, and the count of prompts staying at 1 shows that the second OK
    // left the job alone.
    again.accept();
    EXPECT_EQ(m_prompts.asked().size(), 1u);
}

TEST_F(ColorManagementDialog, AChosenSpaceIsWrittenToTheJobAndCanBecomeTheDefault)
{
    CColorManagementDlg dialog(m_document);
    QListWidget* list = dialog.Bitmaps()->List();
    list->setCurrentRow(11);
    EXPECT_EQ(dialog.findChild<QLabel*>(QString::number(CColorManagementBitmapsPpg::IDC_DESCRIPTION))->text(),
              QStringLiteral("Copyright Orvalline"));
    EXPECT_EQ(Status(dialog), QStringLiteral("Click here to make this the default color space for new files."));
    auto* setDefault = dialog.findChild<QPushButton*>(QString::number(CColorManagementBitmapsPpg::IDC_SET_DEFAULT));
    ASSERT_TRUE(setDefault->isEnabled());
    setDefault->click();
    // The button writes to the settings at once, before OK. A profile as default takes two fields:
    // -2 in bitmapSpace and the path in iccFile.
    EXPECT_EQ(GetColorManagementSettings().bitmapSpace, -2);
    EXPECT_EQ(QString::fromStdU16String(GetColorManagementSettings().iccFile), m_installed);
    EXPECT_FALSE(setDefault->isEnabled());
    dialog.accept();
    EXPECT_TRUE(m_prompts.asked().empty());
    EXPECT_EQ(m_document.GetColorProfileType(kIndividual), -2) << "the profile is stored in the job";

    CColorManagementDlg again(m_document);
    // Row 11 was the installed file before and is the job's copy now. Both carry the same name, so
    // the status text is what tells them apart.
    EXPECT_EQ(again.Bitmaps()->Selection(), 11) << "the job's own profile, after the built-in spaces";
    EXPECT_EQ(again.Bitmaps()->List()->item(11)->text(), QStringLiteral("Studio Monitor"));
    EXPECT_EQ(Status(again), QStringLiteral("This profile is stored in the job file."));
}

TEST_F(ColorManagementDialog, TheKeyboardStepsOverTheSeparator)
{
    ASSERT_TRUE(m_document.SetColorProfileID(9, kIndividual));
    CColorManagementDlg dialog(m_document);
    dialog.show();
    QListWidget* list = dialog.Bitmaps()->List();
    list->setFocus();
    ASSERT_EQ(list->currentRow(), 9);
    // Row 10 is the separator below Wide Gamut RGB, so Down goes from 9 to 11 and Up goes from 11
    // back to 9.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 11);
    EXPECT_EQ(dialog.Bitmaps()->Selection(), 11);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(dialog.Bitmaps()->Selection(), 9);
}

struct LoadCase {
    const char* name;
    const char* file;
    // A null array means that no file is written, which is how the unreadable path is made.
    QByteArray bytes;
    QString message; // empty: the file is taken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase; without it a case would be printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadAProfile : public ColorManagementDialog, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadAProfile, TakesAnRgbProfileOfAnyClassAndRefusesTheRestWithTheirMessage)
{
    const LoadCase& c = GetParam();
    m_browse = c.bytes.isNull() ? path(QLatin1String(c.file)) : Write(QLatin1String(c.file), c.bytes);
    // Adobe RGB, row 2, is not the default row 1, so a refused file that fell back to the default
    // would be noticed.
    ASSERT_TRUE(m_document.SetColorProfileID(2, kIndividual));
    CColorManagementDlg dialog(m_document);
    QListWidget* list = dialog.Bitmaps()->List();
    const int count = list->count();
    if (!c.message.isEmpty())
        m_prompts.answer(IDOK);
    // Making the row current starts the load, and it has finished when the call returns, so the
    // results can be checked directly.
    list->setCurrentRow(count - 1); // "Load..."
    if (c.message.isEmpty()) {
        EXPECT_TRUE(m_prompts.asked().empty());
        EXPECT_EQ(list->count(), count + 1);
        EXPECT_EQ(dialog.Bitmaps()->Choices()[std::size_t(dialog.Bitmaps()->Selection())].path, m_browse);
        // With 14 rows before, the loaded profile lands in row 12, right after Studio Monitor in
        // row 11, and pushes the separator to 13 and "Load..." to 14.
        EXPECT_EQ(list->item(count - 2)->text(), list->currentItem()->text()) << "after the installed profiles";
    } else {
        ASSERT_EQ(m_prompts.asked().size(), 1u);
        EXPECT_EQ(m_prompts.asked()[0].text, c.message);
        // The style also holds button flags, so the mask leaves just the icon bits to compare.
        EXPECT_EQ(m_prompts.asked()[0].style & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(dialog.Bitmaps()->Selection(), 2) << "the old selection comes back";
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_EQ(list->count(), count);
    }
}

// The cases are built while tests are registered, before any SetUp, so they may use MakeProfile
// but nothing of the fixture. The printer case shows that a class hidden from the installed list
// can still be loaded by hand. The text case has 300 bytes, more than the 128-byte ICC header, so
// it is not refused for lacking room for one.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadAProfile,
    ::testing::Values(
        LoadCase{"a printer profile", "printer.icm", MakeProfile(cmsSigOutputClass, "Lab Printer"), QString()},
        LoadCase{"a Lab profile", "lab.icc", MakeProfile(cmsSigAbstractClass, "Lab", false),
                 QStringLiteral("Sorry, that doesn't look like a valid profile for use as an RGB source color space.")},
        LoadCase{"no profile", "text.icc", QByteArray(300, 'x'),
                 QStringLiteral("Sorry, that is not a valid ICC color profile.")},
        LoadCase{"a missing file", "missing.icc", QByteArray(),
                 QStringLiteral("Sorry, a problem occured accessing that file.")}));

TEST_F(ColorManagementDialog, AStoredProfileThatCannotBeReadShowsTheWarningAndSelectsNothing)
{
    QByteArray broken = MakeProfile(cmsSigDisplayClass, "Broken");
    // Bytes 36 to 39 of an ICC header hold the signature "acsp". Overwriting them in place keeps
    // the length and the other bytes, yet makes the data no valid profile.
    broken.replace(36, 4, "xxxx");
    // The job accepts the broken file without complaint; the error comes up when the dialog reads
    // it back.
    ASSERT_TRUE(m_document.SetColorProfile(Write(QStringLiteral("broken.icc"), broken).toStdU16String(), kIndividual));
    CColorManagementDlg dialog(m_document);
    EXPECT_TRUE(dialog.Bitmaps()->HasReadError());
    EXPECT_EQ(dialog.Bitmaps()->Selection(), -1);
    EXPECT_EQ(Status(dialog),
              QStringLiteral("There was an error loading the color space information from this file."));
    // isHidden() is asked because the dialog is not shown here, and isVisible() would be false for
    // its children in any case.
    EXPECT_FALSE(dialog.findChild<QLabel*>(QString::number(CColorManagementBitmapsPpg::IDC_ICON))->isHidden());
}

TEST_F(ColorManagementDialog, Screenshot)
{
    ASSERT_TRUE(m_document.SetColorProfileID(2, kIndividual));
    GetColorManagementSettings().enabled = true;
    CColorManagementDlg dialog(m_document);
    dialog.show();
    // Waits until the window system has really shown the window, so that the picture is not taken
    // too early.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog, QStringLiteral("colormanagement-basics"));
    dialog.Tabs()->setCurrentIndex(1);
    testsupport::SaveScreenshot(dialog, QStringLiteral("colormanagement-bitmaps"));
}

} // namespace
