/*
 * Shows how a print run is going and passes on the user's wish to stop it. The window and the
 * print loop share one atomic flag: the constructor clears it, OnAbort sets it, and the loop asks
 * for it and ends the document itself. For each page the loop hands over a text and then the page,
 * which SetPreview draws once into an image; paintEvent only copies that image, so a repaint does
 * not go back to the page. The window runs no event loop of its own, so a click on Abort is
 * noticed only when the loop lets events through.
 */
#include "render/printingdlg.h"

#include "controls/namedcontrol.h"
#include "render/page.h"
#include "render/pageprint.h"
#include "render/printsettings.h"
#include "render/renderdevice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> g_printAbort{false};

} // namespace

bool PrintAbortRequested()
{
    return g_printAbort.load();
}

void SetPrintAbort(bool abort)
{
    g_printAbort.store(abort);
}

CPrintingDlg::CImageCtl::CImageCtl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(IdPreview));
}

// update() merely queues a paint, so the new picture appears when events run or when the caller
// repaints the window at once, as the print loop does.
void CPrintingDlg::CImageCtl::SetThumbnail(const QImage& image)
{
    m_thumbnail = image;
    update();
}

// The button colour goes down first and stays alone until there is a thumbnail. The image is drawn
// unscaled from the top left corner, which fits because SetPreview makes it as large as this
// control.
void CPrintingDlg::CImageCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_thumbnail.isNull())
        painter.drawImage(rect().topLeft(), m_thumbnail);
}

CPrintingDlg::CPrintingDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Printing"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* to = new QGroupBox(QStringLiteral("To"), this);
    auto* toLayout = new QGridLayout(to);
    m_printerLabel = Named(new QLabel(to), IdPrinter);
    m_fileLabel = Named(new QLabel(to), IdFile);
    toLayout->addWidget(new QLabel(QStringLiteral("Printer:"), to), 0, 0);
    toLayout->addWidget(m_printerLabel, 0, 1);
    toLayout->addWidget(new QLabel(QStringLiteral("File:"), to), 1, 0);
    toLayout->addWidget(m_fileLabel, 1, 1);
    toLayout->setColumnStretch(1, 1);
    m_abort = Named(new QPushButton(QStringLiteral("&Abort"), this), IdAbort);
    m_progress = Named(new QProgressBar(this), IdProgress);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_pageLabel = Named(new QLabel(this), IdPage);
    m_preview = new CImageCtl(this);
    m_preview->setFixedSize(150, 150);

    layout->addWidget(to, 0, 0, 1, 2);
    layout->addWidget(m_abort, 0, 2, Qt::AlignTop);
    layout->addWidget(m_progress, 1, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Page:"), this), 2, 0);
    layout->addWidget(m_pageLabel, 2, 1, 1, 2);
    layout->addWidget(m_preview, 3, 0, 1, 3, Qt::AlignHCenter);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(320);

    connect(m_abort, &QPushButton::clicked, this, &CPrintingDlg::OnAbort);

    // Reaches the screen with the first page text.
    m_printerText = PrinterText();
    // The size must be settled first, because rect() supplies half of the sum. With the parent's
    // centre at (800, 500) and a dialog of 320 by 300, whose own centre is (159, 149), the window
    // moves to (641, 351).
    if (parent) {
        adjustSize();
        move(parent->window()->geometry().center() - rect().center());
    }
    // A request left over from an earlier run would end the next one before its first page.
    SetPrintAbort(false);
}

QString CPrintingDlg::PrinterText()
{
    const CPrintSettings& settings = CPrintSettings::Get();
    switch (settings.ToScript) {
    case 1:
        return QStringLiteral("Orvalline Print Job file");
    case 2:
        return QStringLiteral("Bitmap file");
    case 3:
        return settings.BmpDump.className.isEmpty() ? settings.BmpDump.progId : settings.BmpDump.className;
    case 4:
        return QStringLiteral("PDF file");
    default:
        return settings.Printer.GetName();
    }
}

// A fifteenth of each side is kept free, in whole pixels: a 150 by 150 control gives a margin of
// 10 and a rectangle of 130 by 130 at (10, 10). Below 15 pixels the margin is 0.
QRect CPrintingDlg::PreviewInnerRect(const QRect& client)
{
    const int dx = client.width() / 15;
    const int dy = client.height() / 15;
    return client.adjusted(dx, dy, -dx, -dy);
}

// The printer text was taken when the dialog was built, so a later change of the settings does not
// show in a run under way.
void CPrintingDlg::SetPageText(const QString& text)
{
    m_pageText = text;
    m_pageLabel->setText(m_pageText);
    m_printerLabel->setText(m_printerText);
}

void CPrintingDlg::SetPreview(CPage& page, const ovuImage::TOvuSize& paper)
{
    const QRect client = m_preview->rect();
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(m_preview->palette().color(QPalette::Button));
    try {
        // The painter lives inside the try block, so it has let go of the image before
        // SetThumbnail shares it.
        QPainter painter(&image);
        DisplayDevice device(m_preview->screen());
        DrawPagePreview(&painter, device, PreviewInnerRect(client), page, paper, 0, 3, 0);
        // The 3-D frame around the whole control.
        const QPalette& palette = m_preview->palette();
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(client.topLeft(), client.topRight());
        painter.drawLine(client.topLeft(), client.bottomLeft());
        painter.setPen(palette.color(QPalette::Dark));
        // The right and bottom of a QRect lie inside it, so these lines stay within the image.
        // Drawn after the light ones, the dark lines win the two corners they share.
        painter.drawLine(client.bottomLeft(), client.bottomRight());
        painter.drawLine(client.topRight(), client.bottomRight());
    } catch (const std::exception&) {
        return; // a thumbnail that does not draw leaves the last one; printing goes on
    } catch (...) {
        return;
    }
    m_preview->SetThumbnail(image);
}

// Stops nothing by itself: the page in hand is still finished. The button stays disabled from here
// on, so a dialog serves one run.
void CPrintingDlg::OnAbort()
{
    SetPrintAbort(true);
    m_abort->setEnabled(false);
}
