// Order statistics on real jobs: a job file counts its subjects' pre-orders by package,
// portrait pack and group item; an SQL job counts its orders' items by source, with paid
// copies, unidentified items and items for no folder.

#include "reports/orderreportcommands.h"
#include "reports/orderstatistics.h"
#include "reports/tablereports.h"

#include "orderjobs.h"
#include "reportpdf.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace reporttest;

// Looks at the finished table without printing it. ReportLines gives one string per line with the
// cells separated by "|"; a package heading is a single cell, and a total has an empty first cell.
TEST_F(JobFilePreOrders, CountsPackagesPortraitPacksAndGroupItemsPerFolderWithTheirValues)
{
    const auto report = reports::MakeOrderStatisticsReport(m_job->Document(), QString());
    std::vector<QString> headings;
    for (const ReportColumn& column : report->GetColumns())
        headings.push_back(column.heading);
    EXPECT_EQ(headings, (std::vector<QString>{"Package/Folder", "Ordered", "Paid", "Value", "Received"}));
    // A package line of 0 copies counts once; a portrait item of 0 copies not at all; "b"
    // is package B; Z is no package of the job, so it has no price.
    const QStringList expected = {
        "Basic",
        "Class 1|3|2|" + Money(15) + "|" + Money(10),
        "Class 2|1|1|" + Money(5) + "|" + Money(5),
        "|4|3|" + Money(20) + "|" + Money(15),
        "Class photo",
        "Class 1|1|0|" + Money(8) + "|" + Money(0),
        "|1|0|" + Money(8) + "|" + Money(0),
        "Package Z",
        "|1|0||",
        "|1|0||",
        "Portrait Pack W",
        "Class 1|3|3|" + Money(6) + "|" + Money(6),
        "|3|3|" + Money(6) + "|" + Money(6),
        "Composite Group",
        "Class 2|1|1|" + Money(10) + "|" + Money(10),
        "|1|1|" + Money(10) + "|" + Money(10),
        "|10|7|" + Money(44) + "|" + Money(31),
    };
    // Class 1 orders Ann's 2 and Bob's 1 copies of Basic: 3 x 5 = 15, with Ann's 10 received. Over
    // all packages 4 + 1 + 1 + 3 + 1 = 10 copies are worth 20 + 8 + 6 + 10 = 44; package Z adds a
    // copy but no value.
    EXPECT_EQ(ReportLines(*report), expected);
}

TEST_F(JobFilePreOrders, NamesFoldersByTheChosenFieldAndPrintsToPdf)
{
    CTheDocument& document = m_job->Document();
    const QList<CObjectID> folders = document.GetFolders();
    ASSERT_EQ(folders.size(), 2);
    // Reads the folder's values, changes one and writes the whole set back, so the other details
    // are kept.
    CDetailsValues values = document.GetFolderDetailValues(folders[0]);
    values.SetValue(m_job->TeacherField(), VariantFromQString(QStringLiteral("Ms Gray")));
    document.SetFolderDetailValues(folders[0], values);
    // Has to be set before the command runs, because the report takes its folder names from the
    // chosen field.
    GetReportSettings().FolderField[reports::KindOrdersPackage] = QStringLiteral("teacher");

    // Stands ready before the command prints, so that the job ends up in a PDF file whose text can
    // be read back.
    PdfReports pdf;
    CReportOrderDlg::SetPrinterList([] { return QStringList{QStringLiteral("Lab")}; });
    AcceptReportDialog accept;
    PrinterRecord record;
    record.name = QStringLiteral("Lab");
    // Landscape is stored on purpose: the report has to print upright all the same and leave this
    // setting untouched.
    record.orientation = PrinterRecord::Landscape;
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Lab"));
    GetReportSettings().Printer.SetDevMode(record);
    // The handlers have to be installed before OnCommand can find the one for this report.
    reports::InstallTableReportCommands();
    EXPECT_TRUE(document.OnCommand(34501, nullptr));
    // The printer list outlives the test, so it is put back before the first ASSERT, which could
    // leave the test early.
    CReportOrderDlg::SetPrinterList(nullptr);

    ASSERT_EQ(pdf.Jobs(), 1);
    EXPECT_FALSE(pdf.Landscape(0)) << "order statistics print upright";
    EXPECT_EQ(GetReportSettings().Printer.GetDevMode()->orientation, PrinterRecord::Landscape) << "the stored choice keeps its own";
    EXPECT_EQ(PdfReports::Pages(pdf.File(0)), 1);
    const QString text = PdfReports::Text(pdf.File(0), 1);
    for (const char* expected : {"job - Order Statistics Report", "Package/Folder", "Ordered", "Received", "Basic",
                                 "Ms Gray", "Portrait Pack W", "Composite Group"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Class 1"))) << "the teacher names the folder";
    PdfReports::SaveFirstPage(pdf.File(0), QStringLiteral("report-order-statistics-jobfile"));
}


TEST_F(SqlJobOrders, CountsPaperAndOnlineCopiesPerPackageAndFolder)
{
    const auto report = reports::MakeOrderStatisticsReport(m_job->Document(), QString());
    std::vector<int> weights;
    for (const ReportColumn& column : report->GetColumns())
        weights.push_back(column.weight);
    // Seven columns, since an SQL job splits the ordered copies into paper, online and total. The
    // layout test of the report generator works out positions for these same weights.
    EXPECT_EQ(weights, (std::vector<int>{6, 1, 1, 1, 1, 2, 2}));
    // Online copies are paid; the job's item counts under no folder; "[Unidentified]" sorts
    // before "Class" without letter case; O3 is not counted. No price: zero values.
    const QString zero = Money(0);
    const QStringList expected = {
        "A: Alpha",
        "Class 1|3||3|2|" + zero + "|" + zero,
        "Class 2||3|3|3|" + zero + "|" + zero,
        "|3|3|6|5|" + zero + "|" + zero,
        "B: Beta",
        "||2|2|2|" + zero + "|" + zero,
        "[Unidentified]||1|1|1|" + zero + "|" + zero,
        "Class 1||1|1|1|" + zero + "|" + zero,
        "Class 2|1||1|1|" + zero + "|" + zero,
        "|1|4|5|5|" + zero + "|" + zero,
        "|4|7|11|10|" + zero + "|" + zero,
    };
    // For Alpha, Class 1 has 2 + 1 copies on paper and Class 2 has 3 online, together 6 with 5
    // paid. Beta adds 1 on paper and 4 online. Of all 11 copies only Bob's one is unpaid, which
    // gives 10. A source without copies leaves its cell empty instead of showing 0.
    EXPECT_EQ(ReportLines(*report), expected);
}

TEST_F(SqlJobOrders, PrintsTheJobsOrdersToPdf)
{
    PdfReports pdf;
    const auto report = reports::MakeOrderStatisticsReport(m_job->Document(), QString());
    // Prints directly, without command or dialog; the report's own title also names the document.
    ASSERT_TRUE(report->Print(CPrinterInfo(QStringLiteral("Lab")), report->GetTitle()));
    EXPECT_EQ(PdfReports::Pages(pdf.File(0)), 1);
    const QString text = PdfReports::Text(pdf.File(0), 1);
    for (const char* expected : {"Order Statistics Report", "Paper", "Online", "A: Alpha", "B: Beta", "[Unidentified]"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    PdfReports::SaveFirstPage(pdf.File(0), QStringLiteral("report-order-statistics-sql"));
}
