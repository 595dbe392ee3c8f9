// The print road's dialogs: "Subjects to Include" (folder checks, ticks, labels and the
// description it builds), "Print sheet" (preview, status line, printing through its printer)
// and "Printing" (printer line, abort), the print command's three steps and the events it
// fires, and their screenshots.

#include "designbuilders.h"
#include "document/store/documentevents.h"
#include "document/store/printevents.h"
#include "imaging/objects/kinds.h"
#include "render/itemssetdlg.h"
#include "render/printingdlg.h"
#include "render/printloop.h"
#include "render/printwizard.h"
#include "render/reportsheetdlg.h"
#include "render/sheetdesignsdlg.h"
#include "render/sheetpageitems.h"
#include "sheetjob.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/dialogcontrols.h"
#include "support/documenteventlog.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace ovuImage;
using namespace sheettest;
using testsupport::Control;

namespace {

// A 4 by 6 design with one 3 by 4 image holder at its centre. Its size is also the paper size that
// the PDF tests expect.
ImageObjectPtr Plate()
{
    ImageObjectPtr plate = Composite(4, 6);
    ImageObjectPtr hole;
    CreateImageObject(KIND_IMAGE_HOLDER, &hole);
    Place(plate, hole, 2, 3, 3, 4);
    return plate;
}

SheetDesignChoice OnePerPage()
{
    SheetDesignChoice choice;
    // This has to be the identifier under which SetUp saves the design. With this choice each
    // subject takes one page, so the page counts in the tests equal the numbers of subjects.
    choice.PlateDesign = CObjectID(u"plate");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Landscape = false;
    return choice;
}

// Needs the pdfinfo tool on the search path. Returns -1 when its output has no "Pages:" line,
// which is also the result when the tool cannot be started or the file cannot be read.
int PdfPages(const QString& file)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {file});
    pdfinfo.waitForFinished(30000);
    const QString out = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    const int at = out.indexOf(QStringLiteral("Pages:"));
    // Skips the six characters of "Pages:" and takes the rest of that line, so "Pages:   5" gives
    // 5.
    return at < 0 ? -1 : out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

// OpenPdf has no parameter for a target path, so a test sets it here before it prints.
QString g_pdfFile;
// Opens a PDF file in place of the named printer: the name is ignored, while the copies, the
// orientation and the other settings of the record go to ConfigurePrinter.
std::unique_ptr<QPrinter> OpenPdf(const QString&, const PrinterRecord& record, int copies, bool landscape)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(g_pdfFile);
    // The record is const, so a copy is changed. The paper is fixed at 4 by 6 inches, 101.6 by
    // 152.4 mm, to match the plate whatever paper the record names.
    PrinterRecord paper = record;
    paper.paperId = QPageSize::Custom;
    paper.paperMm = QSizeF(4 * 25.4, 6 * 25.4);
    paper.resolution = 100;
    ConfigurePrinter(*printer, paper, copies, landscape);
    return printer;
}

// Accepts at once without showing a window, so OnProperties does not block the test in a modal
// dialog.
bool AcceptProperties(QPrinter&, QWidget*)
{
    return true;
}

// Answers the next modal dialog of the class once the event loop runs it.
void WhenModal(const char* className, std::function<void(QWidget*)> answer)
{
    // The function keeps a pointer to itself, so it can queue itself again after WhenModal has
    // returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [className, answer, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        // The class is matched by its Qt meta-object name, subclasses included. A modal window of
        // another class is left alone and the polling goes on.
        if (modal && modal->isVisible() && modal->inherits(className)) {
            // Runs inside the nested event loop of the dialog, and the polling ends after it: one
            // call of WhenModal answers one dialog.
            answer(modal);
            return;
        }
        // There is no time limit: it looks again every 10 ms for as long as an event loop runs.
        QTimer::singleShot(10, *poll);
    };
    // Nothing is looked at before an event loop runs, so WhenModal has to be called before the
    // call that opens the dialog and blocks.
    QTimer::singleShot(0, *poll);
}

class PrintEvents : public DocumentEventLog {
protected:
    // Names the two events that frame a print; any other event gets an empty text.
    QString Describe(Event& event) override
    {
        if (dynamic_cast<PrePrintEvent*>(&event))
            return QStringLiteral("pre");
        if (dynamic_cast<PostPrintEvent*>(&event))
            return QStringLiteral("post");
        return QString();
    }
};

// A job of three folders (the second a child of the first) and five subjects.
class PrintDialogs : public ::testing::Test {
protected:
    // Grade 5 itself holds Ann, its child Class 5B holds Bob and Cal, and Staff holds Dee and Eve.
    // The ticks and page counts expected in the tests follow from this layout.
    void SetUp() override
    {
        m_job = std::make_unique<SheetJob>(kJobFile);
        CTheDocument& document = m_job->Document();
        m_grade = document.AddFolder(CObjectID(), u"Grade 5", CDetailsValues());
        m_class = document.AddFolder(m_grade, u"Class 5B", CDetailsValues());
        m_staff = document.AddFolder(CObjectID(), u"Staff", CDetailsValues());
        m_ann = m_job->AddSubject(QStringLiteral("Ann"), QStringLiteral("A"), 1, m_grade);
        m_bob = m_job->AddSubject(QStringLiteral("Bob"), QStringLiteral("B"), 2, m_class);
        m_cal = m_job->AddSubject(QStringLiteral("Cal"), QStringLiteral("C"), 3, m_class);
        m_dee = m_job->AddSubject(QStringLiteral("Dee"), QStringLiteral("D"), 4, m_staff);
        m_eve = m_job->AddSubject(QStringLiteral("Eve"), QStringLiteral("E"), 5, m_staff);
        m_job->SaveDesign(QStringLiteral("plate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Plate"), Plate());
    }
    CTheDocument* Document() { return &m_job->Document(); }

    // Gives the names in row order, each cut at the first comma of the cell's text, so the tests
    // can use the first part alone.
    static QStringList Ticked(QTableWidget* grid)
    {
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->checkState() == Qt::Checked)
                names << grid->item(row, 0)->text().section(QLatin1Char(','), 0, 0);
        return names;
    }
    // Changes the item's check state directly, which makes the grid emit its change signal as a
    // click would. A name that is not in the grid changes nothing and reports nothing, so the
    // checks that follow have to notice it.
    static void Tick(QTableWidget* grid, const QString& name, bool on)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->text().section(QLatin1Char(','), 0, 0) == name)
                grid->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    std::unique_ptr<SheetJob> m_job;
    // Collects the texts of the prompts raised during a test; a test clears the list before a step
    // whose prompts it counts.
    testsupport::AnsweringPrompt m_prompts;
    CObjectID m_grade, m_class, m_staff;
    CObjectID m_ann, m_bob, m_cal, m_dee, m_eve;
};

} // namespace

// Subjects to Include

TEST_F(PrintDialogs, TheWizardSaysNextAndTheSheetDialogOk)
{
    // The two dialogs differ only in the last argument, which decides the caption of the IDOK
    // button.
    CItemsSetDlg wizardStep(Document(), QString(), CItemsSet(), true);
    EXPECT_EQ(Control<QPushButton>(wizardStep, IDOK)->text(), QStringLiteral("Next >"));
    CItemsSetDlg alone(Document(), QString(), CItemsSet(), false);
    EXPECT_EQ(Control<QPushButton>(alone, IDOK)->text(), QStringLiteral("OK"));
}

TEST_F(PrintDialogs, TheEmptyIdChecksTheRootAndTicksEverySubject)
{
    // CItemsSet(true) stands for everyone through the empty identifier, which is also that of the
    // tree's root. A plain CItemsSet() starts with no folder checked.
    CItemsSetDlg dialog(Document(), QString(), CItemsSet(true), true);
    EXPECT_EQ(Control<QTreeWidget>(dialog, CItemsSetDlg::IdTree)->topLevelItem(0)->text(0), QStringLiteral("All"));
    EXPECT_EQ(Control<QTreeWidget>(dialog, CItemsSetDlg::IdTree)->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Ticked(Control<QTableWidget>(dialog, CItemsSetDlg::IdCheckedGrid)),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cal"), QStringLiteral("Dee"),
                           QStringLiteral("Eve")}));
}

TEST_F(PrintDialogs, FolderChecksFollowTheTreeRules)
{
    CItemsSetDlg dialog(Document(), QString(), CItemsSet(), true);
    // Checking the root checks every folder.
    dialog.SetFolderChecked(CObjectID(), true);
    // The root is reported as the empty identifier next to the three real folders.
    EXPECT_EQ(dialog.CheckedFolders(), (std::set<CObjectID>{CObjectID(), m_grade, m_class, m_staff}));
    // Unchecking any folder while the root is checked unchecks the root too.
    dialog.SetFolderChecked(m_staff, false);
    // Two entries go at once: Staff, and the root that no longer covers everything. Grade 5 and
    // Class 5B keep their checks, which leaves Ann, Bob and Cal.
    EXPECT_EQ(dialog.CheckedFolders(), (std::set<CObjectID>{m_grade, m_class}));
    EXPECT_EQ(Ticked(Control<QTableWidget>(dialog, CItemsSetDlg::IdCheckedGrid)),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cal")}));
    // A checked parent stays checked when a child is unchecked; its subjects stay included.
    dialog.SetFolderChecked(m_class, false);
    EXPECT_EQ(dialog.CheckedFolders(), (std::set<CObjectID>{m_grade}));
    EXPECT_EQ(dialog.TreeItemOf(m_grade)->checkState(0), Qt::Checked);
    EXPECT_EQ(Ticked(Control<QTableWidget>(dialog, CItemsSetDlg::IdCheckedGrid)), QStringList{QStringLiteral("Ann")})
        << "the subjects of Class 5B are not in Grade 5 itself";
    // Checking a folder checks its descendants.
    dialog.SetFolderChecked(m_grade, false);
    // Class 5B is unchecked at this point. Grade 5 is switched off first so that checking it is a
    // real change, which then has to reach the child.
    dialog.SetFolderChecked(m_grade, true);
    EXPECT_EQ(dialog.TreeItemOf(m_class)->checkState(0), Qt::Checked);
}

TEST_F(PrintDialogs, TicksByHandAreKeptInTheIncludedAndExcludedLists)
{
    CItemsSet items;
    // Staff starts checked, so Dee and Eve are both ticked when the dialog opens.
    items.Included = {m_staff};
    CItemsSetDlg dialog(Document(), QString(), items, true);
    Tick(Control<QTableWidget>(dialog, CItemsSetDlg::IdCheckedGrid), QStringLiteral("Dee"), false);
    // Switching the folder off and on fills the grid again, which shows whether Dee's missing tick
    // is remembered apart from the grid.
    dialog.SetFolderChecked(m_staff, false);
    dialog.SetFolderChecked(m_staff, true);
    EXPECT_EQ(Ticked(Control<QTableWidget>(dialog, CItemsSetDlg::IdCheckedGrid)), QStringList{QStringLiteral("Eve")})
        << "Dee stays unticked";
    // Without a checked folder, a subject ticked in the selected folder's grid.
    Control<QTreeWidget>(dialog, CItemsSetDlg::IdTree)->setCurrentItem(dialog.TreeItemOf(m_class));
    // Class 5B is not checked, so Cal comes in as a single subject and not through a folder.
    Tick(Control<QTableWidget>(dialog, CItemsSetDlg::IdSelectedGrid), QStringLiteral("Cal"), true);
    dialog.accept();
    const CItemsSet& result = dialog.Items();
    // By what lands in them, Included holds the checked folders, ThirdList the subjects ticked on
    // their own and WithCopies the subjects unticked by hand.
    EXPECT_EQ(result.Included, QList<CObjectID>{m_staff});
    EXPECT_EQ(result.ThirdList, QList<CObjectID>{m_cal});
    EXPECT_EQ(result.WithCopies, QList<CObjectID>{m_dee});
    EXPECT_TRUE(result.GetsCopy.isEmpty());
    EXPECT_FALSE(result.CopiesFromOrders);

    // The sheet takes exactly those subjects.
    CSheetPageItems sheet(Document(), dialog.Description(), result, OnePerPage(), SheetSettings());
    // Staff gives Dee and Eve; Dee is taken out and Cal is added, which makes two.
    EXPECT_EQ(sheet.Subjects().size(), 2);
    EXPECT_TRUE(sheet.Subjects().contains(m_eve));
    EXPECT_TRUE(sheet.Subjects().contains(m_cal));
}

TEST_F(PrintDialogs, TheDescriptionIsWrittenOnceFromTheFirstCheck)
{
    CItemsSetDlg dialog(Document(), QString(), CItemsSet(), true);
    dialog.SetFolderChecked(m_staff, true);
    EXPECT_EQ(Control<QLineEdit>(dialog, CItemsSetDlg::IdDescription)->text(), QStringLiteral("Staff"));
    // The description is no longer empty, so a second check leaves it as it is.
    dialog.SetFolderChecked(m_class, true);
    EXPECT_EQ(Control<QLineEdit>(dialog, CItemsSetDlg::IdDescription)->text(), QStringLiteral("Staff"));

    CItemsSetDlg typed(Document(), QString(), CItemsSet(), true);
    // Text entered before the first check counts as the user's own and must not be replaced.
    Control<QLineEdit>(typed, CItemsSetDlg::IdDescription)->setText(QStringLiteral("Retakes"));
    typed.SetFolderChecked(m_staff, true);
    EXPECT_EQ(Control<QLineEdit>(typed, CItemsSetDlg::IdDescription)->text(), QStringLiteral("Retakes"));

    // A description the dialog built itself follows the first change of the checks; a parent
    // whose children are all checked stands for them.
    CItemsSet two;
    // Class 5B is the only child of Grade 5, so the dialog would describe this set as "Grade 5,
    // Staff". The text passed below equals that, which marks it as built by the dialog, and
    // without Staff it shrinks to "Grade 5".
    two.Included = {m_class, m_staff};
    CItemsSetDlg built(Document(), QStringLiteral("Grade 5, Staff"), two, true);
    built.SetFolderChecked(m_staff, false);
    EXPECT_EQ(Control<QLineEdit>(built, CItemsSetDlg::IdDescription)->text(), QStringLiteral("Grade 5"));
}

TEST_F(PrintDialogs, TheLabelProposalJoinsRelationshipsAndTheSubjectsLabel)
{
    CTheDocument& document = *Document();
    // Dee is filed in Staff and is now related to two more folders as well, each with its own
    // text. Both are included below, so both texts go into the proposal.
    document.AddItemRelationship(m_dee, m_grade);
    document.SetItemRelationship(m_dee, m_grade, u"Teacher");
    document.AddItemRelationship(m_dee, m_class);
    document.SetItemRelationship(m_dee, m_class, u"Coach");
    document.SetItemLabel(m_dee, u"teacher");
    CItemsSet items;
    items.Included = {m_grade, m_class};
    CItemsSetDlg dialog(Document(), QString(), items, true);
    const QString proposal = dialog.ProposedLabel(m_dee);
    // The parts are joined by the character 0xFFB7, so the proposal is split at it to compare them
    // one by one.
    EXPECT_EQ(proposal.split(QChar(0xFFB7)), (QStringList{QStringLiteral("Teacher"), QStringLiteral("Coach")}))
        << "the subject's own label is the first text again, without regard to case";
    // "Art" matches neither relationship, so it is added as a third part after them.
    document.SetItemLabel(m_dee, u"Art");
    EXPECT_EQ(dialog.ProposedLabel(m_dee).split(QChar(0xFFB7)),
              (QStringList{QStringLiteral("Teacher"), QStringLiteral("Coach"), QStringLiteral("Art")}));

    // A typed label goes into the set.
    Control<QTreeWidget>(dialog, CItemsSetDlg::IdTree)->setCurrentItem(dialog.TreeItemOf(m_staff));
    QTableWidget* labels = Control<QTableWidget>(dialog, CItemsSetDlg::IdLabelsGrid);
    // The grid lists the subjects of the selected folder: Staff has Dee and Eve, with Dee in row
    // 0.
    ASSERT_EQ(labels->rowCount(), 2);
    // Italic marks a text that is only proposed; it turns upright once the user has typed a label.
    EXPECT_TRUE(labels->item(0, 1)->font().italic());
    labels->item(0, 1)->setText(QStringLiteral("Principal"));
    // Lets work queued by the edit run before the font is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(labels->item(0, 1)->font().italic());
    dialog.accept();
    // The label is stored under the subject's identifier, which also confirms that row 0 was Dee.
    EXPECT_EQ(dialog.Items().GetText(m_dee), QStringLiteral("Principal"));
}

// Printing

TEST(PrintingDialog, ThePrinterLineFollowsTheOutputKind)
{
    // The settings are shared by the whole process. The three values changed here are kept and put
    // back at the end, so later tests find them as they were.
    CPrintSettings& settings = CPrintSettings::Get();
    const int kind = settings.ToScript;
    const CPrinterInfo printer = settings.Printer;
    const BitmapDumpComponent dump = settings.BmpDump;
    settings.Printer = CPrinterInfo(QStringLiteral("Lab 1"));
    // With the class name empty, the line for kind 3 has to show the program identifier set below.
    settings.BmpDump.className.clear();
    settings.BmpDump.progId = QStringLiteral("Dump.Writer.1");
    // Kind 0 shows the printer's name and kind 3 the dump component; kinds 1, 2 and 4 have fixed
    // texts that do not depend on the settings.
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("Lab 1")}, {1, QStringLiteral("Orvalline Print Job file")},
        {2, QStringLiteral("Bitmap file")}, {3, QStringLiteral("Dump.Writer.1")}, {4, QStringLiteral("PDF file")},
    };
    for (const auto& c : cases) {
        settings.ToScript = c.first;
        CPrintingDlg dialog;
        EXPECT_EQ(dialog.printerText(), c.second) << c.first;
        dialog.SetPageText(QStringLiteral("Ann"));
        // Looked up by object name to see that setting the page text has not overwritten the
        // printer line.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("2460"))->text(), c.second) << c.first;
    }
    settings.ToScript = kind;
    settings.Printer = printer;
    settings.BmpDump = dump;
}

TEST(PrintingDialog, AbortIsPressedOnceAndANewDialogStartsCleared)
{
    {
        CPrintingDlg dialog;
        EXPECT_FALSE(PrintAbortRequested());
        QTest::mouseClick(dialog.abortButton(), Qt::LeftButton);
        // The request is read through a free function and not through the dialog, so the printing
        // code can ask for it without knowing the window.
        EXPECT_TRUE(PrintAbortRequested());
        EXPECT_FALSE(dialog.abortButton()->isEnabled());
    }
    // The abort was requested in the block above and its dialog is gone; a new one must not begin
    // with that request still standing.
    CPrintingDlg next;
    EXPECT_FALSE(PrintAbortRequested());
    // The margins are 10 at the left and right and 5 at the top and bottom: 150 - 20 = 130 and 75
    // - 10 = 65.
    EXPECT_EQ(CPrintingDlg::PreviewInnerRect(QRect(0, 0, 150, 75)), QRect(10, 5, 130, 65));
}

TEST_F(PrintDialogs, ThePreviewNamesThePageItShowsAndPrintsThroughThePrinter)
{
    QTemporaryDir out;
    g_pdfFile = QDir(out.path()).filePath(QStringLiteral("sheet.pdf"));
    // Both setters return what was installed before. These hooks apply beyond this dialog, so the
    // old ones are put back at the end of the test.
    const auto previousOpener = CReportSheetDlg::SetPrinterOpener(&OpenPdf);
    const auto previousDialog = CPrinterInfo::SetPropertiesDialog(&AcceptProperties);
    CReportSheetDlg dialog(Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
    // Everyone is included and each subject has a page of its own, so five subjects give five
    // pages.
    ASSERT_EQ(dialog.Pages()->GetPageCount(), 5);
    EXPECT_EQ(Control<QLineEdit>(dialog, CReportSheetDlg::IdCopies)->text(),
              QString::number(dialog.Pages()->GetCopies()));
    // Pages count from zero here and from one in the status line, so 2 appears as "Page3".
    dialog.preview()->SetFirstVisible(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Gives the event loop time to draw the preview before the status line is read.
    QTest::qWait(50);
    EXPECT_EQ(Control<QLabel>(dialog, CReportSheetDlg::IdStatus)->text(),
              QStringLiteral("Page3: ") + QString::fromStdU16String(dialog.Pages()->GetPageTitle()));

    // A printer the list does not hold is taken by its name as typed.
    Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->setEditText(QStringLiteral("Typed Printer"));
    EXPECT_EQ(dialog.PrinterChoiceOfMoment().GetName(), QStringLiteral("Typed Printer"));
    // No settings are known for a name that was only typed, so the choice carries the name alone.
    EXPECT_FALSE(dialog.PrinterChoiceOfMoment().GetDevMode());
    // Not installed: nothing is printed, the user is told why and the dialog stays.
    m_prompts.texts.clear();
    // OpenPdf would create the file for any name, so the file's absence shows that the refusal
    // comes before the opener is called.
    dialog.OnPrintAll();
    EXPECT_FALSE(QFile::exists(g_pdfFile));
    ASSERT_EQ(m_prompts.texts.size(), 1);
    EXPECT_TRUE(m_prompts.texts.first().contains(QStringLiteral("\"Typed Printer\""))) << m_prompts.texts.first().toStdString();
    EXPECT_TRUE(dialog.isVisible());

    // This part runs only on a machine with at least one printer; elsewhere the test ends with the
    // refusal above.
    if (!ListPrinters().isEmpty()) {
        Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->setCurrentIndex(0);
        dialog.OnProperties();
        // Accepting the properties stores a choice under the printer's name, which is what the
        // dialog looks up later.
        EXPECT_EQ(dialog.PrinterChoices().count(Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->currentText()),
                  1u);
        dialog.OnPrintAll();
        // The installed printer's name passes the check, but the pages go to the PDF because
        // OpenPdf is still in place.
        EXPECT_EQ(PdfPages(g_pdfFile), 5);
    }
    CReportSheetDlg::SetPrinterOpener(previousOpener);
    CPrinterInfo::SetPropertiesDialog(previousDialog);
}

// The size of the PDF's pages in points, as pdfinfo reads it.
QSizeF PdfPageSize(const QString& file)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {file});
    pdfinfo.waitForFinished(30000);
    // A line such as "Page size:  288 x 432 pts" gives 288 and 432, which is 4 by 6 inches at 72
    // points to the inch.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                                             .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    // Without a match the size is Qt's invalid one, -1 by -1, so the comparisons in the test fail
    // instead of passing by chance.
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
}

// Answers the PDF file dialog with the name given, or cancels it for an empty name; keeps
// the dialog's title.
void AnswerPdfFileDialog(const QString& name, QString* title)
{
    // The name is copied, but the title is written through the pointer when the dialog appears, so
    // the caller's string has to live until the print call returns.
    WhenModal("QFileDialog", [name, title](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        *title = dialog->windowTitle();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as a user would: the dialog's own suggestion may arrive while its folder loads.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // ASSERT_TRUE leaves the enclosing function with a plain return, which is allowed here
        // because the lambda returns nothing. The object name belongs to Qt's own file dialog, so
        // a native one would not be found this way.
        ASSERT_TRUE(edit);
        edit->setText(name);
        // Called by name through the meta-object because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// On a machine without a printer the sheets go to a PDF file named as they print, on pages
// of the sheet's size; no printer is opened and no driver's properties are offered.
TEST_F(PrintDialogs, PrintToFileWritesTheSheetsToTheNamedPdfAtTheSheetsSize)
{
    QTemporaryDir out;
    // This file would appear only if OpenPdf were called; the last check of the test expects that
    // it does not exist.
    g_pdfFile = QDir(out.path()).filePath(QStringLiteral("opened-a-printer.pdf"));
    const auto previousOpener = CReportSheetDlg::SetPrinterOpener(&OpenPdf);
    CReportSheetDlg dialog(Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QComboBox* printers = Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters);
    ASSERT_EQ(printers->itemText(printers->count() - 1), QStringLiteral("Print to File (PDF)")) << "after the printers";
    auto* properties = dialog.findChild<QPushButton*>(QString::number(CReportSheetDlg::IdProperties));
    ASSERT_TRUE(properties);
    // The PDF entry is the last one however many printers the machine has, so it is selected by
    // count and not by a fixed index.
    printers->setCurrentIndex(printers->count() - 1);
    EXPECT_FALSE(properties->isEnabled());
    QTest::qWait(300);
    testsupport::SaveScreenshot(dialog, QStringLiteral("print-sheet-pdf"));

    // The order matters: the first two runs leave one file each, and the cancelled third run is
    // checked by finding still just those two.
    const struct {
        const char* file;
        bool all;
        int pages;
    } runs[] = {{"all.pdf", true, 5}, {"current.pdf", false, 1}, {"", true, 0}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const QString name = *run.file ? QDir(out.path()).filePath(QString::fromLatin1(run.file)) : QString();
        QString title;
        m_prompts.texts.clear();
        // Has to be queued before printing starts, because the print call blocks in the file
        // dialog until it is answered.
        AnswerPdfFileDialog(name, &title);
        if (run.all)
            dialog.OnPrintAll();
        else
            dialog.OnPrintCurrent();
        // The title is checked for the cancelled run too, since the dialog opens in all three.
        EXPECT_EQ(title, PrintDocumentName(QString::fromStdU16String(Document()->GetJobName())));
        EXPECT_TRUE(m_prompts.texts.isEmpty()) << m_prompts.texts.join(QLatin1Char('\n')).toStdString();
        if (name.isEmpty()) {
            EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.pdf")}).size(), 2) << "cancelled: no file";
            continue;
        }
        EXPECT_EQ(PdfPages(name), run.pages);
        const QSizeF size = PdfPageSize(name);
        // A point is 1/72 inch, so the page has to measure 288 by 432 points, give or take one for
        // rounding.
        EXPECT_NEAR(size.width(), 4 * 72, 1);
        EXPECT_NEAR(size.height(), 6 * 72, 1);
    }
    EXPECT_FALSE(QFile::exists(g_pdfFile));
    CReportSheetDlg::SetPrinterOpener(previousOpener);
}

// The source set in the test reads this each time it is called, so the printer can be changed
// between one dialog and the next.
CPrinterInfo g_reportPrinter;

// The dialog starts from the reports' printer, not from the print settings' own: its settings
// are the choice under its name, and when the system lists it, it is the one selected.
TEST_F(PrintDialogs, TheSheetDialogStartsFromTheReportsPrinter)
{
    const auto previousSource = SetReportPrinterSource([] { return g_reportPrinter; });
    CPrintSettings& settings = CPrintSettings::Get();
    const CPrinterInfo printSettingsPrinter = settings.Printer;
    const QStringList installed = ListPrinters();
    // A different name from the reports' printer, so a dialog that started from the print settings
    // would show itself by a choice called "Print Room".
    settings.Printer = CPrinterInfo(QStringLiteral("Print Room"));

    // Landscape and three copies serve as a recognisable mark: the comparisons below show that the
    // whole record arrives, not just the name.
    PrinterRecord landscape;
    landscape.orientation = PrinterRecord::Landscape;
    landscape.copies = 3;
    g_reportPrinter = CPrinterInfo(QStringLiteral("Lab 2"));
    g_reportPrinter.SetDevMode(landscape);
    {
        CReportSheetDlg dialog(Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
        ASSERT_EQ(dialog.PrinterChoices().count(QStringLiteral("Lab 2")), 1u) << "seeded though not installed";
        ASSERT_TRUE(dialog.PrinterChoices().at(QStringLiteral("Lab 2")).GetDevMode());
        EXPECT_TRUE(*dialog.PrinterChoices().at(QStringLiteral("Lab 2")).GetDevMode() == landscape);
        EXPECT_EQ(dialog.PrinterChoices().count(settings.Printer.GetName()), 0u);
        // The list shows what the system has installed, so a printer that is missing there is kept
        // as a choice but not selected.
        EXPECT_NE(Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->currentText(), QStringLiteral("Lab 2"));
        Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->setEditText(QStringLiteral("Lab 2"));
        // Typing the name finds the stored choice together with its settings, whereas an unknown
        // name would come without any.
        EXPECT_TRUE(*dialog.PrinterChoiceOfMoment().GetDevMode() == landscape);
    }
    // An installed one is selected (the private print server's queue where it runs).
    if (!installed.isEmpty()) {
        // The last printer is used so that, with several installed, a list that merely opens on
        // its first entry does not pass.
        g_reportPrinter = CPrinterInfo(installed.back());
        CReportSheetDlg dialog(Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
        EXPECT_EQ(Control<QComboBox>(dialog, CReportSheetDlg::IdPrinters)->currentText(), installed.back());
    }
    // An empty printer has no name to store a choice under.
    g_reportPrinter = CPrinterInfo();
    {
        CReportSheetDlg dialog(Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
        EXPECT_TRUE(dialog.PrinterChoices().empty()) << "no reports' printer, no choice";
    }
    settings.Printer = printSettingsPrinter;
    SetReportPrinterSource(previousSource);
}

TEST_F(PrintDialogs, CancelInTheFirstStepAnnouncesThePrintButNotItsEnd)
{
    PrintEvents events;
    events.Attach(*Document());
    // Queued first, because OnPrintCommand returns only after its dialogs are closed.
    WhenModal("CItemsSetDlg", [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    OnPrintCommand(*Document(), nullptr);
    // The closing event belongs to a print that got as far as the sheet; the next test shows it
    // after the sheet is closed.
    EXPECT_EQ(events.Take(), QStringList{QStringLiteral("pre")});
}

TEST_F(PrintDialogs, BackReopensTheSubjectsAndClosingTheSheetEndsThePrint)
{
    PrintEvents events;
    events.Attach(*Document());
    // The template step starts from the default design.
    const SheetDesignChoice defaults = DefaultSheetDesign();
    DefaultSheetDesign() = OnePerPage();
    QStringList seen;
    CItemsSet chosen;
    chosen.Included = {m_staff};
    // Step 1: Staff; step 2: Back; step 1 again shows Staff checked; step 2: OK; the sheet: Done.
    WhenModal("CItemsSetDlg", [&](QWidget* first) {
        auto* subjects = qobject_cast<CItemsSetDlg*>(first);
        seen << QStringLiteral("subjects");
        subjects->SetFolderChecked(m_staff, true);
        subjects->accept();
        // Each answer closes its own dialog first and then queues the next one, so the polling
        // waits for a dialog that is still to come. The captures by reference hold because
        // OnPrintCommand does not return before the last dialog is closed.
        WhenModal("CSheetDesignsDlg", [&](QWidget* second) {
            seen << QStringLiteral("designs");
            // Back is a result code of its own, different from accept and reject, and leads to the
            // first step again instead of ending the command.
            static_cast<QDialog*>(second)->done(CSheetDesignsDlg::IdBack);
            WhenModal("CItemsSetDlg", [&](QWidget* third) {
                auto* again = qobject_cast<CItemsSetDlg*>(third);
                // The folders are compared as a whole set: Staff alone has to be checked, with no
                // other folder added or lost on the way back.
                seen << (again && again->CheckedFolders() == std::set<CObjectID>{m_staff} ? QStringLiteral("kept")
                                                                                           : QStringLiteral("lost"));
                again->accept();
                WhenModal("CSheetDesignsDlg", [&](QWidget* fourth) {
                    seen << QStringLiteral("designs");
                    static_cast<QDialog*>(fourth)->accept();
                    WhenModal("CReportSheetDlg", [&](QWidget* fifth) {
                        auto* sheet = qobject_cast<CReportSheetDlg*>(fifth);
                        // The page count goes into the log as well: Staff has two subjects with a
                        // page each, hence "sheet 2".
                        seen << (sheet ? QStringLiteral("sheet %1").arg(sheet->Pages()->GetPageCount())
                                       : QStringLiteral("?"));
                        static_cast<QDialog*>(fifth)->reject();
                    });
                });
            });
        });
    });
    OnPrintCommand(*Document(), nullptr);
    DefaultSheetDesign() = defaults;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("subjects"), QStringLiteral("designs"), QStringLiteral("kept"),
                                 QStringLiteral("designs"), QStringLiteral("sheet 2")}));
    // The print counts as ended even though the sheet was closed without printing, and each event
    // comes once despite the step back.
    EXPECT_EQ(events.Take(), (QStringList{QStringLiteral("pre"), QStringLiteral("post")}));
}

TEST_F(PrintDialogs, Screenshot)
{
    CItemsSet items;
    items.Included = {m_grade, m_class};
    CItemsSetDlg subjects(Document(), QStringLiteral("Grade 5"), items, true);
    // Selecting Class 5B fills the grids that depend on the selected folder, so the picture shows
    // them with Bob and Cal.
    Control<QTreeWidget>(subjects, CItemsSetDlg::IdTree)->setCurrentItem(subjects.TreeItemOf(m_class));
    subjects.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&subjects));
    testsupport::SaveScreenshot(subjects, QStringLiteral("items-set"));

    CReportSheetDlg sheet(Document(), QStringLiteral("Grade 5"), CItemsSet(true), OnePerPage(), SheetSettings());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Leaves time for the preview to be drawn before the picture is taken.
    QTest::qWait(300);
    testsupport::SaveScreenshot(sheet, QStringLiteral("print-sheet"));

    CPrintingDlg printing;
    printing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&printing));
    // Selects the second page and prepares it before its title and picture are handed to the
    // printing dialog, so that both belong to the same page.
    sheet.Pages()->SetCurrentPage(1);
    sheet.Pages()->PrepareAll();
    printing.SetPageText(QString::fromStdU16String(sheet.Pages()->GetPageTitle()));
    printing.SetPreview(*sheet.Pages(), TOvuSize{UNITS_RELATIVE, 1.0, 1.0, 0});
    QTest::qWait(50);
    testsupport::SaveScreenshot(printing, QStringLiteral("printing"));
}
