// A report command through a real print queue: the private CUPS server of the test script
// with its PDF queue. The dialog lists the system's printers, the command takes the
// queue's own settings and the queue writes the report as a PDF file.

#include "reports/tablereports.h"

#include "orderjobs.h"
#include "reportpdf.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace reporttest;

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
            listed = dialog.printerBox()->currentText();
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
