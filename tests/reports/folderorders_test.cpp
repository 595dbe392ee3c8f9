// Folder orders and checked & delivered: who ordered what, folder by folder, with the paid
// mark and the two boxes to tick, or the customer's contact; and the job file's list of
// subjects with pre-orders.

#include "document/store/printevents.h"
#include "reports/folderorders.h"
#include "reports/orderreportcommands.h"
#include "reports/tablereports.h"

#include "orderjobs.h"
#include "reportpdf.h"
#include "support/testsupport.h"
#include "support/dialogcontrols.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace reporttest;
using testsupport::Control;

// Builds the report straight from the document, with no dialog or printer, and checks it in two
// halves: the columns by their weights, the rows as text. An empty last argument groups by the
// folders themselves. ReportLines gives a heading as a line of its own and a row as its cells
// joined by "|".
TEST_F(SqlJobOrders, CheckedAndDeliveredListsItemsByFolderAndNameWithRepeatsMarked)
{
    const auto report = reports::MakeFolderOrdersReport(m_job->Document(), reports::KindCheckedDelivered, QString());
    std::vector<int> weights;
    for (const ReportColumn& column : report->GetColumns())
        weights.push_back(column.weight);
    // Nine weights for the nine cells of a row below: in "Able, Ann|A: Alpha|2||paper|O1|[x]|[ ]|[
    // ]" the empty fourth cell counts too and has the weight 3.
    EXPECT_EQ(weights, (std::vector<int>{5, 5, 1, 3, 1, 2, 1, 1, 1}));
    // Ann's second item is "..": the same subject again; online orders are never paid here;
    // the family follows the subjects of its folder; the job's item has no row; O3 none.
    const QStringList expected = {
        "Class 1",
        "Able, Ann|A: Alpha|2||paper|O1|[x]|[ ]|[ ]",
        "..|B: Beta|1||online|O2|[ ]|[ ]|[ ]",
        "Baker, Bob|A: Alpha|1||paper|O1|[ ]|[ ]|[ ]",
        "Class 2",
        "Cole, Cat|A: Alpha|3||online|O2|[ ]|[ ]|[ ]",
        "Smith|B: Beta|1||paper|O1|[x]|[ ]|[ ]",
        "[Unidentified]",
        "|B: Beta|1||online|O2|[ ]|[ ]|[ ]",
    };
    // Comparing the whole list also catches a row too many or a heading out of place, which
    // looking up single rows would miss.
    EXPECT_EQ(ReportLines(*report), expected);
}

TEST_F(SqlJobOrders, FolderOrdersShowTheCustomersContactInstead)
{
    const auto report = reports::MakeFolderOrdersReport(m_job->Document(), reports::KindFolderOrders, QString());
    std::vector<QString> headings;
    for (const ReportColumn& column : report->GetColumns())
        headings.push_back(column.heading);
    // Eight columns: there is no quantity here, so the options and what follows them sit one place
    // further left than in the checked & delivered rows.
    EXPECT_EQ(headings, (std::vector<QString>{"Name", "Package", "Options", "Source", "Order Key", "Customer Name",
                                              "Customer Phone", "Customer Email"}));
    const QStringList lines = ReportLines(*report);
    // Indexes 1 and 2 are read next, so a shorter list has to end the test here. Index 0 is the
    // folder's heading.
    ASSERT_GE(lines.size(), 3);
    // A customer with a last name alone shows it without a comma; no customer, no contact.
    EXPECT_EQ(lines[1], "Able, Ann|A: Alpha||paper|O1|Lee|555 0100|lee@example.org");
    // The missing contact leaves three empty cells, hence the three bars at the end: the row still
    // has its eight cells.
    EXPECT_EQ(lines[2], "..|B: Beta||online|O2|||");
}

TEST_F(SqlJobOrders, FoldersWithTheSameFieldValueFormOneGroup)
{
    CTheDocument& document = m_job->Document();
    for (const CObjectID& folder : document.GetFolders()) {
        // The values are read, changed in one field and written back as a set, so that the
        // folder's other details go back with them.
        CDetailsValues values = document.GetFolderDetailValues(folder);
        values.SetValue(m_job->TeacherField(), VariantFromQString(QStringLiteral("Ms Gray")));
        document.SetFolderDetailValues(folder, values);
    }
    // The field's identifier, passed as text, makes the field's value the group: both classes now
    // hold "Ms Gray", so one heading stands for "Class 1" and "Class 2".
    const auto report =
        reports::MakeFolderOrdersReport(document, reports::KindCheckedDelivered, m_job->TeacherField().toQString());
    const QStringList lines = ReportLines(*report);
    // One group for both classes, its subjects ordered across them, the family after them.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "Ms Gray");
    EXPECT_TRUE(lines[1].startsWith("Able, Ann|"));
    EXPECT_TRUE(lines[2].startsWith("..|"));
    EXPECT_TRUE(lines[3].startsWith("Baker, Bob|"));
    // Cat belongs to Class 2 yet follows Bob of Class 1 directly: the order runs through the
    // group, not folder by folder.
    EXPECT_TRUE(lines[4].startsWith("Cole, Cat|"));
    EXPECT_TRUE(lines[5].startsWith("Smith|"));
    EXPECT_EQ(lines[6], "[Unidentified]");
}

TEST_F(SqlJobOrders, TheCommandsPrintLandscapeUnderTheJobsNameWithThePageBreakChosen)
{
    PdfReports pdf;
    // The printer list is static and outlives the test, so it is reset with nullptr below. "Lab"
    // need not be an installed printer.
    CReportOrderDlg::SetPrinterList([] { return QStringList{QStringLiteral("Lab")}; });
    reports::InstallTableReportCommands();
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Lab"));
    // The job file's test stores the same default record and its list prints upright, so the
    // landscape expected below comes from the report and not from the stored printer.
    GetReportSettings().Printer.SetDevMode(PrinterRecord());
    {
        // The function fills in the dialog the command opens, and its return value answers it:
        // true for OK, false for Cancel. The block ends this answer before the next command gets
        // its own.
        AcceptReportDialog accept([](CReportOrderDlg& dialog) {
            Control<QCheckBox>(dialog, CReportOrderDlg::IdPageBreak)->setChecked(true);
            Control<QPlainTextEdit>(dialog, CReportOrderDlg::IdExtra)
                ->setPlainText(QStringLiteral("Hand out on Monday\nKeep in the office"));
            testsupport::SaveScreenshot(dialog, QStringLiteral("report-options-dialog"));
            return true;
        });
        EXPECT_TRUE(m_job->Document().OnCommand(34504, nullptr));
        EXPECT_EQ(accept.shown, 1);
    }
    {
        AcceptReportDialog accept;
        // Without a function the dialog is accepted as it stands. The page break is kept per kind
        // of report, so the box ticked above does not carry over and this job stays on one page.
        EXPECT_TRUE(m_job->Document().OnCommand(34502, nullptr));
    }
    CReportOrderDlg::SetPrinterList(nullptr);
    // Both files are opened by index below, so fewer jobs must stop the test here.
    ASSERT_EQ(pdf.Jobs(), 2);
    EXPECT_TRUE(pdf.Landscape(0));
    EXPECT_TRUE(pdf.Landscape(1));
    // The two typed lines are stored as one string, with a tab in place of the line break.
    EXPECT_EQ(GetReportSettings().GetExtraText(reports::KindCheckedDelivered),
              QStringLiteral("Hand out on Monday\tKeep in the office"));
    // A page per folder: Class 1, Class 2 and the unidentified items.
    EXPECT_EQ(PdfReports::Pages(pdf.File(0)), 3);
    const QString first = PdfReports::Text(pdf.File(0), 1);
    for (const char* text : {"Job - Checked & Delivered Report", "Hand out on Monday", "Keep in the office", "Checked",
                             "Delivered", "Class 1", "Able, Ann", "Baker, Bob"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.toStdString();
    // Files count from 0 but pages from 1, so this is the last of the three pages.
    EXPECT_TRUE(PdfReports::Text(pdf.File(0), 3).contains(QStringLiteral("[Unidentified]")));
    EXPECT_EQ(PdfReports::Title(pdf.File(0)), QStringLiteral("Job - Checked & Delivered Report"));
    EXPECT_EQ(PdfReports::Title(pdf.File(1)), QStringLiteral("Job - Folder Orders Report"));
    EXPECT_EQ(PdfReports::Pages(pdf.File(1)), 1) << "no page break chosen for folder orders";
    const QString orders = PdfReports::Text(pdf.File(1), 1);
    for (const char* text : {"Job - Folder Orders Report", "Customer Name", "lee@example.org", "Cole, Cat"})
        EXPECT_TRUE(orders.contains(QString::fromUtf8(text))) << text << "\n" << orders.toStdString();
    PdfReports::SaveFirstPage(pdf.File(0), QStringLiteral("report-checked-delivered-sql"));
    PdfReports::SaveFirstPage(pdf.File(1), QStringLiteral("report-folder-orders-sql"));
}

TEST_F(JobFilePreOrders, CheckedAndDeliveredListsSubjectsWithPreOrdersFolderByFolder)
{
    CTheDocument& document = m_job->Document();
    const auto report = reports::MakeFolderOrdersReport(document, reports::KindCheckedDelivered, QString());
    std::vector<QString> headings;
    for (const ReportColumn& column : report->GetColumns())
        headings.push_back(column.heading);
    EXPECT_EQ(headings, (std::vector<QString>{"Name", "Ordered", "Paid", "Checked", "Delivered"}));
    // Takes the expected text of the "Ordered" cell from the document itself, so the test checks
    // that the report passes it on without fixing its wording. An unknown last name gives an empty
    // string.
    const auto ordered = [&](const QString& last) {
        for (const CObjectID& subject : document.GetItems()) {
            if (QString::fromStdU16String(document.GetItemLastName(subject)) == last)
                return QString::fromStdU16String(
                    document.GetOrdersDescription(COrderObject(COrderObject::Subject, subject), CStringW()));
        }
        return QString();
    };
    // Subjects without a folder come first, under an empty heading.
    const QStringList expected = {
        "",
        "Dunn, Dan|" + ordered("Dunn") + "|[ ]|[ ]|[ ]",
        "Class 1",
        "Able, Ann|" + ordered("Able") + "|[x]|[ ]|[ ]",
        "Baker, Bob|" + ordered("Baker") + "|[ ]|[ ]|[ ]",
        "Class 2",
        "Cole, Cat|" + ordered("Cole") + "|[x]|[ ]|[ ]",
    };
    // Without this, an empty description or a name not found would match an empty cell and the
    // comparison below would prove nothing.
    EXPECT_FALSE(ordered("Able").isEmpty());
    EXPECT_EQ(ReportLines(*report), expected);
}

TEST_F(JobFilePreOrders, CheckedAndDeliveredPrintsAPagePerFolderUnlessTurnedOffAndFolderOrdersStayGrey)
{
    CTheDocument& document = m_job->Document();
    // The answer is optional: value_or(true) makes a missing answer fail the test just as an
    // enabled command does.
    EXPECT_FALSE(document.UpdateCommand(34502).value_or(true)) << "folder orders need an SQL job";
    // Views commit their edits before the report gathers the job.
    struct PrePrintCount : EventSink {
        long OnEvent(EventSource*, Event& event) override
        {
            count += IsEvent<PrePrintEvent>(event) ? 1 : 0;
            return 0;
        }
        int count = 0;
    } prePrints;
    // The sink is a local object while the document belongs to the fixture, so it is unsubscribed
    // again before the test ends.
    document.Subscribe(&prePrints);
    PdfReports pdf;
    CReportOrderDlg::SetPrinterList([] { return QStringList{QStringLiteral("Lab")}; });
    reports::InstallTableReportCommands();
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Lab"));
    GetReportSettings().Printer.SetDevMode(PrinterRecord());
    // Set in the settings rather than in the dialog: the first command accepts the dialog
    // untouched and must take the page break from here.
    GetReportSettings().PageBreak[reports::KindCheckedDelivered] = true;
    {
        AcceptReportDialog accept;
        EXPECT_TRUE(document.OnCommand(34504, nullptr));
    }
    {
        AcceptReportDialog accept([](CReportOrderDlg& dialog) {
            Control<QCheckBox>(dialog, CReportOrderDlg::IdPageBreak)->setChecked(false);
            return true;
        });
        EXPECT_TRUE(document.OnCommand(34504, nullptr));
    }
    {
        AcceptReportDialog cancel([](CReportOrderDlg&) { return false; });
        EXPECT_TRUE(document.OnCommand(34504, nullptr));
    }
    CReportOrderDlg::SetPrinterList(nullptr);
    document.Unsubscribe(&prePrints);
    // One event for each of the three commands, the cancelled one included: the commit does not
    // depend on the dialog's answer.
    EXPECT_EQ(prePrints.count, 3);
    ASSERT_EQ(pdf.Jobs(), 2) << "a cancelled dialog prints nothing";
    EXPECT_FALSE(pdf.Landscape(0)) << "a job file's list is upright";
    // Three pages for the subjects without a folder, Class 1 and Class 2. The second job, with the
    // box cleared, puts the same groups on one page.
    EXPECT_EQ(PdfReports::Pages(pdf.File(0)), 3);
    EXPECT_EQ(PdfReports::Pages(pdf.File(1)), 1);
    const QString text = PdfReports::Text(pdf.File(1), 1);
    for (const char* expected : {"job - Checked & Delivered Report", "Dunn, Dan", "Class 1", "Able, Ann", "Class 2", "Cole, Cat"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    PdfReports::SaveFirstPage(pdf.File(1), QStringLiteral("report-checked-delivered-jobfile"));
}
