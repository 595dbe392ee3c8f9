// A report command through a real print queue: the private CUPS server of the test script
// with its PDF queue. The dialog lists the system's printers, the command takes the
// queue's own settings and the queue writes the report as a PDF file.

#include "reports/orderreportcommands.h"
#include "reports/tablereports.h"

#include "orderjobs.h"
#include "reportpdf.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"

#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace reporttest;
using testsupport::Control;

TEST_F(JobFilePreOrders, ThroughACupsQueueTheListArrivesAsAPdfWithAPagePerFolder)
{
    const QString queue = qEnvironmentVariable("QUILLMAR_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("QUILLMAR_TEST_CUPS_OUT");
    if (queue.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "no private CUPS server: scripts/cups-private.sh did not start one";
    if (QPrinterInfo::printerInfo(queue).isNull())
        GTEST_SKIP() << "the private CUPS server does not list the queue " << queue.toStdString();
    for (const QString& old : QDir(out).entryList({QStringLiteral("*Checked*")}, QDir::Files))
        QFile::remove(QDir(out).filePath(old));

    reports::InstallTableReportCommands();
    GetReportSettings().Printer = CPrinterInfo(queue);
    GetReportSettings().PageBreak[reports::KindCheckedDelivered] = true;
    QString listed;
    {
        AcceptReportDialog accept([&](CReportOrderDlg& dialog) {
            listed = Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->currentText();
            return true;
        });
        EXPECT_TRUE(m_job->Document().OnCommand(34504, nullptr));
    }
    EXPECT_EQ(listed, queue) << "the stored queue is chosen among the system's printers";
    EXPECT_FALSE(GetReportSettings().Printer.GetDevMode()) << "the queue's defaults are not stored";

    QString written;
    QElapsedTimer waited;
    waited.start();
    while (written.isEmpty() && waited.elapsed() < 60000) {
        const QStringList found = QDir(out).entryList({QStringLiteral("*Checked*.pdf")}, QDir::Files);
        if (!found.isEmpty() && QFileInfo(QDir(out).filePath(found.first())).size() > 0)
            written = QDir(out).filePath(found.first());
        else
            QThread::msleep(200);
    }
    ASSERT_FALSE(written.isEmpty()) << "the queue wrote no PDF into " << out.toStdString();
    // The backend writes through a spool file and renames: once there, the file is whole.
    QThread::msleep(300);
    // The queue's backend rewrites the fonts without their text mapping: the pages count, the
    // texts are checked on the PDF files Qt writes itself.
    EXPECT_EQ(PdfReports::Pages(written), 3);
    PdfReports::SaveFirstPage(written, QStringLiteral("report-checked-delivered-cups"));
    QFile::remove(written);
}

// The properties of an installed printer, edited in the dialog (the driver's dialog scripted
// to turn the page): kept for that printer only, and stored only when it is the one chosen.
TEST(ReportOrderDialogProperties, EditedPropertiesReachTheSettingsOnlyWithTheirPrinter)
{
    const QString queue = qEnvironmentVariable("QUILLMAR_TEST_CUPS_QUEUE");
    if (queue.isEmpty() || QPrinterInfo::printerInfo(queue).isNull())
        GTEST_SKIP() << "no private CUPS server with its queue: scripts/cups-private.sh did not start one";
    ReportJob job(kJobFile);
    const auto previousList = CReportOrderDlg::SetPrinterList([queue] { return QStringList{queue, QStringLiteral("Zeta")}; });
    const auto previousProperties = CPrinterInfo::SetPropertiesDialog([](QPrinter& printer, QWidget*) {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    const auto choose = [](CReportOrderDlg& dialog, const QString& printer) {
        Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)
            ->setCurrentIndex(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->findText(printer));
    };
    {
        CReportOrderDlg dialog(job.Document(), 7, 3, nullptr);
        choose(dialog, queue);
        Control<QPushButton>(dialog, CReportOrderDlg::IdProperties)->click();
        choose(dialog, QStringLiteral("Zeta"));
        Control<QPushButton>(dialog, IDOK)->click();
        EXPECT_EQ(GetReportSettings().Printer.GetName(), QStringLiteral("Zeta"));
        EXPECT_FALSE(GetReportSettings().Printer.GetDevMode()) << "the queue's edited properties are dropped";
    }
    {
        CReportOrderDlg dialog(job.Document(), 7, 3, nullptr);
        choose(dialog, queue);
        Control<QPushButton>(dialog, CReportOrderDlg::IdProperties)->click();
        Control<QPushButton>(dialog, IDOK)->click();
        EXPECT_EQ(GetReportSettings().Printer.GetName(), queue);
        ASSERT_TRUE(GetReportSettings().Printer.GetDevMode());
        EXPECT_EQ(GetReportSettings().Printer.GetDevMode()->orientation, PrinterRecord::Landscape);
    }
    CPrinterInfo::SetPropertiesDialog(previousProperties);
    CReportOrderDlg::SetPrinterList(previousList);
}
