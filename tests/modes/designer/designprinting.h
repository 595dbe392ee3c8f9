#pragma once

// A design printed through the program's print loop to a PDF file and read back by poppler,
// and the canvas's picture of it, so that the two can be compared pixel by pixel.

#include "render/page.h"
#include "render/printloop.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

namespace designtest {

// One page showing a design's root object, on paper of the design's size.
class DesignPage : public CPage {
public:
    explicit DesignPage(ovuImage::ImageObjectPtr root) : CPage(nullptr), m_root(std::move(root)) {}
    ovuImage::TOvuSize GetPageFrame() override
    {
        ovuImage::TOvuSize size;
        EXPECT_EQ(m_root->GetFrame(&size), S_OK);
        return size;
    }
    bool IsOwnPaper() override { return true; }
    ovuImage::ImageObjectPtr GetPageObject(int) override { return m_root; }

private:
    ovuImage::ImageObjectPtr m_root;
};

// Prints the root to the PDF file; the run's error, empty when one page was printed.
inline QString PrintToPdf(const ovuImage::ImageObjectPtr& root, const QString& file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    DesignPage page(root);
    const PrintRunResult result = PrintPages(printer, page, nullptr, true);
    if (!result.error.isEmpty())
        return result.error;
    return result.pagesPrinted == 1 ? QString() : QStringLiteral("pages printed: %1").arg(result.pagesPrinted);
}

// The PDF's first page rasterised by poppler to exactly the size given.
inline QImage PdfPageImage(const QString& file, const QSize& size)
{
    const QString prefix = file + QStringLiteral("-page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-scale-to-x"), QString::number(size.width()), QStringLiteral("-scale-to-y"),
                   QString::number(size.height()), QStringLiteral("-singlefile"), QStringLiteral("-png"), file, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// How far two pictures of one size differ: the share of pixels whose colour differs by more
// than `threshold` in some channel. Edges drawn by two rasterisers disagree by a pixel, so a
// small share is expected.
inline double DifferingShare(const QImage& a, const QImage& b, int threshold = 48)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > threshold || std::abs(qGreen(p) - qGreen(q)) > threshold ||
                std::abs(qBlue(p) - qBlue(q)) > threshold)
                ++differing;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace designtest
