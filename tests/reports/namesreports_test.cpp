// The names check and link commands from a job of either store to PDF files read back with
// poppler, and their dialogs: the folder tree's boxes, the buttons, the printer kept on
// Cancel, the rows and positions; screenshots of both dialogs and of each sheet's first page.

#include "reportpdf.h"
#include "reportsjob.h"

#include "reports/namesreportcommands.h"
#include "reports/namesreportdlg.h"
#include "reports/reportsettings.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>

using namespace reportstest;
using reporttest::PdfReports;
using reports::CReportGroupNamesDlg;

namespace {

// The report settings as a test finds them, put back afterwards.
class SettingsScope {
public:
    // Takes a full copy, so that later changes through GetReportSettings() do not reach the saved
    // values.
    SettingsScope() : m_saved(GetReportSettings()) {}
    ~SettingsScope() { GetReportSettings() = m_saved; }

private:
    CReportSettings m_saved;
};

// A printer of the system to pick in the dialogs; empty when none is installed.
QString SomePrinter()
{
    // first() must not be called on an empty list, so the case without printers gets an empty
    // name, which the fixture turns into a skip.
    const QStringList printers = ListPrinters();
    return printers.isEmpty() ? QString() : printers.first();
}

// Each test starts from the same job: Class 1 and class 2 with a group page, Staff without one.
// The commands run through the document, a dialog runner set by the test answers in place of a
// user, and m_pdf holds the printed files to read back.
class NamesReports : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base's SetUp only leaves that function, so it has to be asked for here
        // before the job is used.
        if (IsSkipped())
            return;
        m_printer = SomePrinter();
        if (m_printer.isEmpty())
            GTEST_SKIP() << "no printer is installed (scripts/cups-private.sh starts one)";
        // The stored choice is landscape: the sheets print in portrait whatever it says.
        CPrinterInfo choice(m_printer);
        PrinterRecord record;
        record.name = m_printer;
        record.paperId = QPageSize::A4;
        record.paperMm = QSizeF(210, 297);
        record.orientation = PrinterRecord::Landscape;
        choice.SetDevMode(record);
        GetReportSettings().Printer = choice;
        reports::InstallNamesReportCommands();

        // Added before Class 1 and written in lower case on purpose: the sheets must come as Class
        // 1, class 2, Staff. Creation order would put class 2 first, and a comparison by case
        // would put Staff before it.
        m_class2 = Job().AddFolder(QStringLiteral("class 2"));
        m_class1 = Job().AddFolder(QStringLiteral("Class 1"));
        m_plain = Job().AddFolder(QStringLiteral("Staff"));
        m_john = Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith"), m_class1);
        Job().AddSubject(QStringLiteral("Jane"), QStringLiteral("Sutton"), m_class1);
        Job().AddSubject(QStringLiteral("Paul"), QStringLiteral("Brown"), m_class2);
        CGroupNames names;
        names.AppendRow(u"Back row", 0);
        names.AppendName(0, SubjectPlace(m_john));
        names.AppendName(0, TextPlace(QStringLiteral("Mrs Teacher")));
        Job().AddGroupPage(m_class1, names);
        CGroupNames second;
        // A row without any names: it still has to reach the check sheet of class 2.
        second.AppendRow(u"Front row", 0);
        Job().AddGroupPage(m_class2, second);
    }
    void TearDown() override
    {
        // The runner and the command handlers are static and outlive the fixture. The runner's
        // function may hold a pointer to this test, so it must be gone before the test object is
        // destroyed.
        reports::SetNamesReportDialogRunner(nullptr);
        CTheDocument::SetCommandHandler(33813, nullptr);
        CTheDocument::SetCommandHandler(33814, nullptr);
        ReportsTest::TearDown();
    }

    // The dialog answered: every folder ticked through "All", the extra text typed, OK.
    void AnswerWithAllFolders(const QString& extra, const QString& screenshot = QString())
    {
        // The texts are captured by value because the function runs later, inside OnCommand, when
        // the parameters of this call no longer exist.
        reports::SetNamesReportDialogRunner([this, extra, screenshot](CReportGroupNamesDlg& dialog) {
            dialog.RootItem()->setCheckState(0, Qt::Checked);
            dialog.ExtraEdit().setPlainText(extra);
            if (!screenshot.isEmpty()) {
                // The dialog is shown only for a screenshot; otherwise it is answered without
                // appearing.
                dialog.show();
                testsupport::SaveScreenshot(dialog, screenshot);
            }
            ++m_dialogs;
            dialog.accept();
            // accept() can refuse and leave the dialog open when an entry is not valid, so the
            // dialog's own result is returned instead of a fixed Accepted.
            return dialog.result();
        });
    }

    // As a member it saves the settings when the fixture is constructed, before SetUp changes the
    // printer, and restores them after TearDown, even when a test is skipped or stops at a failed
    // ASSERT.
    SettingsScope m_settings;
    PdfReports m_pdf;
    QString m_printer;
    CObjectID m_class1, m_class2, m_plain, m_john;
    int m_dialogs = 0;
};

TEST_P(NamesReports, TheLinkCommandPrintsASheetPerFolderInNameOrder)
{
    AnswerWithAllFolders(QStringLiteral("Photographer:\nDate:"),
                         QStringLiteral("NamesLinkDialog") + GetParam().name);
    ASSERT_TRUE(Document().OnCommand(33813, nullptr));
    EXPECT_EQ(m_dialogs, 1);
    ASSERT_EQ(m_pdf.Jobs(), 1);
    // The sheet is upright although SetUp stored a landscape record, and the stored record must
    // still say landscape afterwards: the command changes the orientation for its job only.
    EXPECT_FALSE(m_pdf.Landscape(0));
    EXPECT_TRUE(GetReportSettings().Printer.GetDevMode()->orientation == PrinterRecord::Landscape)
        << "the stored choice keeps its own orientation";
    const QString file = m_pdf.File(0);
    // One page for each of the three folders; the link sheet does not need a group page, so Staff
    // is included.
    EXPECT_EQ(PdfReports::Pages(file), 3);
    const QString job = QString::fromStdU16String(Document().GetJobName());
    const QString first = PdfReports::Text(file, 1);
    EXPECT_TRUE(first.contains(job + ": Class 1")) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("PROOF PHOTO")));
    EXPECT_TRUE(first.contains(QStringLiteral("Insert each person's code in the appropriate row/position.")));
    EXPECT_TRUE(first.contains(QStringLiteral("Smith, John - JS1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Sutton, Jane - JS2")));
    EXPECT_TRUE(first.contains(QStringLiteral("Photographer:")));
    EXPECT_TRUE(first.contains(QStringLiteral("Completed by: ....")));
    EXPECT_TRUE(PdfReports::Text(file, 2).contains(job + ": class 2"));
    // Nobody else in class 2 has these initials, so the code has no number.
    EXPECT_TRUE(PdfReports::Text(file, 2).contains(QStringLiteral("Brown, Paul - PB")));
    EXPECT_TRUE(PdfReports::Text(file, 3).contains(job + ": Staff"));
    // The typed line break is stored as a tab, under the link sheet's own index 5.
    EXPECT_EQ(GetReportSettings().GetExtraText(5), QStringLiteral("Photographer:\tDate:"));
    PdfReports::SaveFirstPage(file, QStringLiteral("NamesLinkSheet") + GetParam().name);
}

TEST_P(NamesReports, TheCheckCommandPrintsTheFoldersWithAGroupPage)
{
    AnswerWithAllFolders(QStringLiteral("Location\n\n@folder"),
                         QStringLiteral("NamesCheckDialog") + GetParam().name);
    ASSERT_TRUE(Document().OnCommand(33814, nullptr));
    ASSERT_EQ(m_pdf.Jobs(), 1);
    const QString file = m_pdf.File(0);
    EXPECT_EQ(PdfReports::Pages(file), 2) << "Staff has no group page";
    const QString job = QString::fromStdU16String(Document().GetJobName());
    const QString first = PdfReports::Text(file, 1);
    EXPECT_TRUE(first.contains(job + ": Class 1")) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Back row")));
    // The names of a row are printed as one text joined by commas, the subject and the free text
    // alike.
    EXPECT_TRUE(first.contains(QStringLiteral("John Smith, Mrs Teacher")));
    EXPECT_TRUE(first.contains(QStringLiteral("Location")));
    EXPECT_TRUE(first.contains(QStringLiteral("folder")));
    EXPECT_TRUE(first.contains(QStringLiteral("Checked by: ....")));
    EXPECT_TRUE(PdfReports::Text(file, 2).contains(QStringLiteral("Front row")));
    PdfReports::SaveFirstPage(file, QStringLiteral("NamesCheckSheet") + GetParam().name);
}

TEST_P(NamesReports, CancelPrintsNothingButKeepsThePrinterPicked)
{
    // Cleared first, so that the printer found in the settings afterwards can only come from the
    // choice made in the dialog.
    GetReportSettings().Printer = CPrinterInfo();
    GetReportSettings().ExtraText[5] = QStringLiteral("kept");
    reports::SetNamesReportDialogRunner([this](CReportGroupNamesDlg& dialog) {
        dialog.PrinterList().setCurrentIndex(dialog.PrinterList().findText(m_printer));
        dialog.ExtraEdit().setPlainText(QStringLiteral("typed"));
        // Differs from the stored 4, so the check below would notice if the cancelled entry were
        // kept.
        dialog.RowsEdit()->setText(QStringLiteral("7"));
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(Document().OnCommand(33813, nullptr));
    EXPECT_EQ(m_pdf.Jobs(), 0);
    EXPECT_EQ(GetReportSettings().Printer.GetName(), m_printer);
    EXPECT_EQ(GetReportSettings().GetExtraText(5), QStringLiteral("kept"));
    EXPECT_EQ(GetReportSettings().NamesLinkRows, 4);
}

TEST_P(NamesReports, ZeroRowsPrintTheLinkSheetWithoutGridOrExtraLines)
{
    reports::SetNamesReportDialogRunner([this](CReportGroupNamesDlg& dialog) {
        // Only one folder is ticked, by its own box, so the job holds the sheet of Class 1 alone.
        dialog.FolderItem(m_class1)->setCheckState(0, Qt::Checked);
        dialog.RowsEdit()->setText(QStringLiteral("0"));
        dialog.ExtraEdit().setPlainText(QStringLiteral("Photographer:"));
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(Document().OnCommand(33813, nullptr));
    ASSERT_EQ(m_pdf.Jobs(), 1);
    // Zero is a valid entry and is stored like any other number. It drops the grid and the extra
    // lines with it, but the list of names and codes is still printed.
    EXPECT_EQ(GetReportSettings().NamesLinkRows, 0);
    const QString text = PdfReports::Text(m_pdf.File(0), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("position in row")));
    EXPECT_FALSE(text.contains(QStringLiteral("Photographer:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Smith, John - JS1")));
}

TEST_P(NamesReports, TheTreeTicksFoldersAsTheBoxesAreClicked)
{
    // Added before the dialog is constructed, so that the tree already contains it below Class 1.
    const CObjectID inner = Job().AddFolder(QStringLiteral("Inner"), m_class1);
    reports::CReportGroupNamesCheckDlg dialog(Document(), reports::NamesReportChoices{CPrinterInfo(m_printer)});
    EXPECT_FALSE(dialog.OkButton().isEnabled()) << "no folder ticked";
    EXPECT_TRUE(dialog.PropertiesButton().isEnabled());
    // The check dialog gives a folder with a group page a different image from one without. The
    // link dialog at the end shows Class 1 with the same image as a plain folder.
    EXPECT_EQ(dialog.FolderItem(m_class1)->data(0, CReportGroupNamesDlg::ImageRole).toInt(), 3);
    EXPECT_EQ(dialog.FolderItem(m_plain)->data(0, CReportGroupNamesDlg::ImageRole).toInt(), 2);

    dialog.FolderItem(inner)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dialog.FolderItem(m_class1)->checkState(0), Qt::Unchecked) << "a parent is not ticked";
    EXPECT_EQ(dialog.GetCheckedFolders(), std::set<CObjectID>({inner}));
    EXPECT_TRUE(dialog.OkButton().isEnabled());

    // Ticking "All" reaches nested folders too: the three of SetUp and the inner one.
    dialog.RootItem()->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dialog.GetCheckedFolders(), std::set<CObjectID>({m_class1, m_class2, m_plain, inner}));
    dialog.FolderItem(m_class1)->setCheckState(0, Qt::Unchecked);
    // The box of "All" cannot stay ticked once a folder is left out, but clearing it this way must
    // not clear the other folders.
    EXPECT_EQ(dialog.RootItem()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.FolderItem(inner)->checkState(0), Qt::Checked) << "its subfolders stay ticked";
    EXPECT_EQ(dialog.GetCheckedFolders(), std::set<CObjectID>({m_class2, m_plain, inner}));

    // Ticked again first, since the step before left "All" unticked and Class 1 out; the four
    // folders must then survive the unticking.
    dialog.RootItem()->setCheckState(0, Qt::Checked);
    dialog.RootItem()->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.GetCheckedFolders().size(), 4u) << "unticking All clears only its own box";

    reports::CReportGroupNamesLinkDlg link(Document(), reports::NamesReportChoices{CPrinterInfo(m_printer)});
    EXPECT_EQ(link.FolderItem(m_class1)->data(0, CReportGroupNamesDlg::ImageRole).toInt(), 2);
}

TEST_P(NamesReports, RowsThatAreNoNumberKeepTheDialogOpen)
{
    // Collects the message that the refused entry raises, so the test can read it without anyone
    // answering.
    testsupport::AnsweringPrompt prompt;
    reports::CReportGroupNamesLinkDlg dialog(Document(), reports::NamesReportChoices{CPrinterInfo(m_printer)});
    // Only the printer is given in the choices, so 4 and 12 are the defaults of the remaining
    // members.
    EXPECT_EQ(dialog.RowsEdit()->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.PositionsEdit()->text(), QStringLiteral("12"));
    dialog.RootItem()->setCheckState(0, Qt::Checked);
    dialog.RowsEdit()->setText(QStringLiteral("many"));
    dialog.accept();
    // The result is still 0, as before accept(): the entry was refused and the same dialog can be
    // corrected and accepted below.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(prompt.texts, QStringList({QStringLiteral("\"many\" in \"rows\" is not a whole number. Type a whole "
                                                        "number such as 12.")}));
    dialog.RowsEdit()->setText(QStringLiteral("6"));
    dialog.PositionsEdit()->setText(QStringLiteral("20"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Choices().rows, 6);
    EXPECT_EQ(dialog.Choices().positions, 20);
}

TEST_P(NamesReports, PropertiesEditedInTheDialogGoWithThePrinterPicked)
{
    const auto previous = CPrinterInfo::SetPropertiesDialog([](QPrinter& printer, QWidget*) {
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setCopyCount(3);
        return true;
    });
    reports::CReportGroupNamesLinkDlg dialog(Document(), reports::NamesReportChoices{CPrinterInfo(m_printer)});
    dialog.OnProperties();
    // Put back before the first ASSERT, which would otherwise leave the scripted function in place
    // for later tests.
    CPrinterInfo::SetPropertiesDialog(previous);
    const std::optional<CPrinterInfo> chosen = dialog.ChosenPrinter();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->GetName(), m_printer);
    // The record is optional, so it is checked before its copies are read; the dialog has not been
    // accepted at this point.
    ASSERT_TRUE(chosen->GetDevMode().has_value());
    EXPECT_EQ(chosen->GetDevMode()->copies, 3);
}

// Runs each test once per store. The store's name becomes the end of the test's name, and the
// tests also use it to keep the screenshots of the two runs apart.
INSTANTIATE_TEST_SUITE_P(Stores, NamesReports, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
