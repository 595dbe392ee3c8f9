// The report options dialog: what it starts from, what OK stores for its report kind and
// printer, what Cancel and the disabled controls leave alone.

#include "reports/reportorderdlg.h"
#include "reports/reportsettings.h"

#include "reportjob.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"
#include "support/shown.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace reporttest;
using testsupport::Control;

namespace {

// Each test seeds the global settings returned by GetReportSettings(), builds the dialog over a
// file job, works its controls and then reads the settings back. The seeding has to come before
// the dialog is built, since its controls are checked against the stored values without any
// further load call. ReportJob resets those settings when it is built and when it is destroyed, so
// no choice leaks from one test to the next. Kind 7 is the slot used for the per-kind choices, and
// its neighbour 8 serves to show that other kinds stay untouched.
constexpr int kKind = 7;

PrinterRecord Record(const QString& printer, BYTE orientation)
{
    PrinterRecord record;
    record.name = printer;
    record.orientation = orientation;
    return record;
}

// Printers "Alpha" and "Beta" installed.
class ReportOrderDialog : public ::testing::Test {
protected:
    // The job comes first because its constructor clears the report settings that a test then
    // fills. The printer list is given out of order, Beta before Alpha, so that finding Alpha at
    // index 0 proves the dialog sorts. The list it replaces is kept for TearDown.
    void SetUp() override
    {
        m_job = std::make_unique<ReportJob>(kJobFile);
        m_previousList = CReportOrderDlg::SetPrinterList([] { return QStringList{"Beta", "Alpha"}; });
    }
    // The printer list is shared by the whole program, so the previous one is put back or later
    // tests would see Alpha and Beta too.
    void TearDown() override
    {
        CReportOrderDlg::SetPrinterList(m_previousList);
        m_job.reset();
    }

    // Flags 3 leaves both the extra text and the page break open to change, and 0 greys both. The
    // dialog has no parent, so the returned pointer is its only owner. It works on the job's
    // document and must be gone before TearDown resets m_job, which holds as long as tests keep it
    // in a local variable.
    std::unique_ptr<CReportOrderDlg> Dialog(unsigned flags = 3)
    {
        return std::make_unique<CReportOrderDlg>(m_job->Document(), kKind, flags, nullptr);
    }

    // Picks by visible text. An unknown name makes findText return -1, which clears the choice
    // instead of failing, so the spelling must match an installed printer.
    static void Choose(CReportOrderDlg& dialog, const QString& printer)
    {
        Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)
            ->setCurrentIndex(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->findText(printer));
    }

    std::unique_ptr<ReportJob> m_job;
    // Holds what SetPrinterList returned in SetUp.
    CReportOrderDlg::PrinterList m_previousList;
};

} // namespace

TEST_F(ReportOrderDialog, StartsFromTheStoredChoicesAndStoresTheEditedOnesForItsKind)
{
    m_job->AddFolder(QStringLiteral("Class 1"));
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Beta"));
    // Parts of the extra text are stored with tabs between them and edited as lines: "one\ttwo"
    // shows as two lines, and the edited "a\nb\nc" is stored as "a\tb\tc".
    GetReportSettings().ExtraText[kKind] = QStringLiteral("one\ttwo");
    GetReportSettings().PageBreak[kKind] = true;
    // Upper case on purpose: the job's field is "Teacher", and the dialog must still find it.
    GetReportSettings().FolderField[kKind] = QStringLiteral("TEACHER");
    auto dialog = Dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)->itemText(0), QStringLiteral("Alpha"))
        << "sorted";
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->itemText(0), QStringLiteral("[name]"));
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->currentText(), QStringLiteral("Teacher"))
        << "found without letter case";
    EXPECT_EQ(Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(Control<QCheckBox>(*dialog, CReportOrderDlg::IdPageBreak)->isChecked());

    Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)->setPlainText(QStringLiteral("a\nb\nc"));
    Control<QCheckBox>(*dialog, CReportOrderDlg::IdPageBreak)->setChecked(false);
    // Index 0 is "[name]", which is stored as an empty field name, not as its visible text.
    Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->setCurrentIndex(0);
    // click() does nothing on a disabled button, so this relies on the stored printer Beta being
    // installed.
    Control<QPushButton>(*dialog, IDOK)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(GetReportSettings().GetExtraText(kKind), QStringLiteral("a\tb\tc"));
    EXPECT_FALSE(GetReportSettings().GetPageBreak(kKind));
    EXPECT_EQ(GetReportSettings().GetFolderField(kKind), QString());
    EXPECT_EQ(GetReportSettings().GetExtraText(kKind + 1), QString()) << "other kinds keep theirs";
}

TEST_F(ReportOrderDialog, AStoredPrinterNoLongerInstalledLeavesOkGreyUntilOneIsChosen)
{
    // "Gone" is not among Alpha and Beta, so the box has no current entry, index -1, and no other
    // printer is put in its place.
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Gone"));
    auto dialog = Dialog();
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)->currentIndex(), -1);
    EXPECT_FALSE(Control<QPushButton>(*dialog, IDOK)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*dialog, CReportOrderDlg::IdProperties)->isEnabled());
    Choose(*dialog, QStringLiteral("Alpha"));
    EXPECT_TRUE(Control<QPushButton>(*dialog, IDOK)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(*dialog, CReportOrderDlg::IdProperties)->isEnabled());
}

TEST_F(ReportOrderDialog, PropertiesStayWithTheirPrinterAndOnlyTheChosenOneIsStored)
{
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Beta"));
    GetReportSettings().Printer.SetDevMode(Record(QStringLiteral("Beta"), PrinterRecord::Landscape));
    {
        // Another printer without its properties: stored without settings.
        auto dialog = Dialog();
        Choose(*dialog, QStringLiteral("Alpha"));
        Control<QPushButton>(*dialog, IDOK)->click();
        EXPECT_EQ(GetReportSettings().Printer.GetName(), QStringLiteral("Alpha"));
        EXPECT_FALSE(GetReportSettings().Printer.GetDevMode());
    }
    // The first block's OK stored Alpha without settings, so Beta and its landscape record are set
    // up again.
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Beta"));
    GetReportSettings().Printer.SetDevMode(Record(QStringLiteral("Beta"), PrinterRecord::Landscape));
    {
        // Going back to the stored printer keeps its stored settings.
        auto dialog = Dialog();
        Choose(*dialog, QStringLiteral("Alpha"));
        Choose(*dialog, QStringLiteral("Beta"));
        Control<QPushButton>(*dialog, IDOK)->click();
        // An assertion that stops the test, because the next line dereferences the settings.
        ASSERT_TRUE(GetReportSettings().Printer.GetDevMode());
        EXPECT_EQ(GetReportSettings().Printer.GetDevMode()->orientation, PrinterRecord::Landscape);
    }
}

TEST_F(ReportOrderDialog, CancelChangesNothing)
{
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Beta"));
    GetReportSettings().ExtraText[kKind] = QStringLiteral("kept");
    auto dialog = Dialog();
    Choose(*dialog, QStringLiteral("Alpha"));
    Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)->setPlainText(QStringLiteral("changed"));
    dialog->reject();
    EXPECT_EQ(GetReportSettings().Printer.GetName(), QStringLiteral("Beta"));
    EXPECT_EQ(GetReportSettings().GetExtraText(kKind), QStringLiteral("kept"));
}

TEST_F(ReportOrderDialog, WithoutFlagsTheTextAndBreakAreGreyAndLeftAsStored)
{
    // An installed printer keeps OK enabled. Otherwise the click would store nothing, and the
    // checks for kept values would pass without testing anything.
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Alpha"));
    GetReportSettings().ExtraText[kKind] = QStringLiteral("kept");
    GetReportSettings().PageBreak[kKind] = true;
    // Drops the "Teacher" field that ReportJob defines. This must precede the dialog, whose folder
    // field box is then grey.
    m_job->Document().SetFolderDetailFields(CDetailsFields());
    auto dialog = Dialog(0);
    EXPECT_FALSE(Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(*dialog, CReportOrderDlg::IdPageBreak)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->isEnabled())
        << "a job without folder fields shows only [name]";
    Control<QPushButton>(*dialog, IDOK)->click();
    EXPECT_EQ(GetReportSettings().GetExtraText(kKind), QStringLiteral("kept"));
    EXPECT_TRUE(GetReportSettings().GetPageBreak(kKind));
}

TEST_F(ReportOrderDialog, AFolderFieldNoLongerInTheJobShowsNameAndStoresNone)
{
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Alpha"));
    // The job defines only "Teacher", so "Room" has no match and the box falls back to its first
    // entry. OK then replaces the stale name with an empty one.
    GetReportSettings().FolderField[kKind] = QStringLiteral("Room");
    auto dialog = Dialog();
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->currentText(), QStringLiteral("[name]"));
    Control<QPushButton>(*dialog, IDOK)->click();
    EXPECT_EQ(GetReportSettings().GetFolderField(kKind), QString());
}

TEST_F(ReportOrderDialog, Screenshot)
{
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Beta"));
    GetReportSettings().ExtraText[kKind] = QStringLiteral("Hand out on Monday\tKeep a copy in the office");
    auto dialog = Dialog();
    // Shown before the checks below, which measure the laid-out controls.
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Report");
    testsupport::ExpectTextsFit(*dialog);
    testsupport::ExpectShownTexts(*dialog, {QStringLiteral("&Printer"), QStringLiteral("P&roperties"),
                                            QStringLiteral("&Folder field to use"), QStringLiteral("Page &break"),
                                            QStringLiteral("&Extra text to include on report"), QStringLiteral("OK"),
                                            QStringLiteral("Cancel")});
    // The stored printer chosen, the extra text a line a part, the controls open to change.
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)->currentText(), "Beta");
    EXPECT_EQ(Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)->toPlainText(),
              "Hand out on Monday\nKeep a copy in the office");
    EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)->currentText(), "[name]");
    EXPECT_TRUE(testsupport::ShownWhole(Control<QComboBox>(*dialog, CReportOrderDlg::IdFolderField)));
    // The casts give the list a single element type, without which the braces could not be looped
    // over.
    for (QWidget* control : {static_cast<QWidget*>(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)),
                             static_cast<QWidget*>(Control<QPushButton>(*dialog, CReportOrderDlg::IdProperties)),
                             static_cast<QWidget*>(Control<QCheckBox>(*dialog, CReportOrderDlg::IdPageBreak)),
                             static_cast<QWidget*>(Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra)),
                             static_cast<QWidget*>(Control<QPushButton>(*dialog, IDOK))}) {
        EXPECT_TRUE(testsupport::ShownWhole(control)) << control->metaObject()->className();
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    }
    // Both lines of the extra text fit its box's width.
    const QPlainTextEdit& extra = *Control<QPlainTextEdit>(*dialog, CReportOrderDlg::IdExtra);
    // Measured against the viewport, the area left for text inside the frame, so a line that is
    // too wide fails and is named in the message.
    for (const QString& line : extra.toPlainText().split(QLatin1Char('\n')))
        EXPECT_LE(extra.fontMetrics().horizontalAdvance(line), extra.viewport()->width()) << line.toStdString();
    testsupport::SaveScreenshot(*dialog, QStringLiteral("report-options"));
}
