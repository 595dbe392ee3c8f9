#pragma once

// Reports printed to PDF files and read back with poppler's tools: the report surface
// opener is replaced so that every report goes to the next file named, as a QPrinter makes
// it for a real printer with the choice's orientation; pdftotext, pdfinfo and pdftoppm read
// the result.

#include "reports/reportorderdlg.h"
#include "reports/reportsurface.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include "support/poppler.h"

#include <gtest/gtest.h>

namespace reporttest {

using testsupport::RunPoppler;

// While it lives, reports print into PDF files in a temporary folder, one per print job.
class PdfReports {
public:
    PdfReports()
    {
        m_previous = SetReportSurfaceOpener([this](const CPrinterInfo& choice) -> std::unique_ptr<CReportSurface> {
            m_printers << choice.GetName();
            m_landscape.push_back(choice.GetDevMode() && choice.GetDevMode()->orientation == PrinterRecord::Landscape);
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setPageSize(QPageSize(QPageSize::A4));
            printer->setPageOrientation(m_landscape.back() ? QPageLayout::Landscape : QPageLayout::Portrait);
            printer->setOutputFileName(NextFile());
            return MakePrinterReportSurface(std::move(printer));
        });
    }
    ~PdfReports() { SetReportSurfaceOpener(m_previous); }

    // The file of the n-th print job, from 0.
    QString File(int n) const { return m_dir.filePath(QStringLiteral("report%1.pdf").arg(n)); }
    int Jobs() const { return m_jobs; }
    const QStringList& Printers() const { return m_printers; }
    bool Landscape(int n) const { return m_landscape.at(size_t(n)); }

    static int Pages(const QString& file)
    {
        const QString info = RunPoppler(QStringLiteral("pdfinfo"), {file});
        for (const QString& line : info.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        }
        return 0;
    }

    // The document's title, which the print job's name becomes.
    static QString Title(const QString& file)
    {
        const QString info = RunPoppler(QStringLiteral("pdfinfo"), {file});
        for (const QString& line : info.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Title:")))
                return line.mid(6).trimmed();
        }
        return QString();
    }

    // The page's text as pdftotext lays it out.
    static QString Text(const QString& file, int page)
    {
        return RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                        QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    }

    // The first page as a PNG among the screenshots, when they are wanted.
    static void SaveFirstPage(const QString& file, const QString& name)
    {
        const QString folder = testsupport::ScreenshotFolder();
        if (folder.isEmpty())
            return;
        RunPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("1"), QStringLiteral("-singlefile"), file,
                                                QDir(folder).filePath(name)});
    }

private:
    QString NextFile() { return File(m_jobs++); }

    QTemporaryDir m_dir;
    ReportSurfaceOpener m_previous;
    QStringList m_printers;
    std::vector<bool> m_landscape;
    int m_jobs = 0;
};

// While it lives, the report options dialog is answered as soon as it shows: the hook sees
// it first (to change its controls or take its picture); OK unless the hook answers false.
class AcceptReportDialog {
public:
    explicit AcceptReportDialog(std::function<bool(CReportOrderDlg&)> hook = {}) : m_hook(std::move(hook))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CReportOrderDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++shown;
            if (!m_hook || m_hook(*dialog))
                dialog->accept();
            else
                dialog->reject();
        });
        m_timer.start(10);
    }

    int shown = 0;

private:
    std::function<bool(CReportOrderDlg&)> m_hook;
    QTimer m_timer;
};

} // namespace reporttest
