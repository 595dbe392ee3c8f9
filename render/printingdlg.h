#pragma once

// "Printing": the modeless window the print loop shows while pages go to the printer: where
// they go, the title of the page being printed, a thumbnail of it, and "&Abort", which asks
// the loop to stop after the current page.

#include "imaging/objects/frames.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class CPage;
class QLabel;
class QProgressBar;
class QPushButton;

// The one print abort flag: cleared when a printing dialog opens, set by its Abort button,
// read by the print loop between pages.
bool PrintAbortRequested();
void SetPrintAbort(bool abort);

class CPrintingDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IdPrinter = 2460, IdFile = 2461, IdProgress = 2462, IdAbort = 2463, IdPage = 2464, IdPreview = 2465 };

    // Shows the cached thumbnail; nothing before the first one is drawn.
    class CImageCtl : public QWidget {
    public:
        explicit CImageCtl(QWidget* parent = nullptr);
        void SetThumbnail(const QImage& image);
        const QImage& Thumbnail() const { return m_thumbnail; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QImage m_thumbnail;
    };

    explicit CPrintingDlg(QWidget* parent = nullptr);

    // The page text reaches the screen with the printer text.
    void SetPageText(const QString& text);
    void SetPreview(CPage& page, const ovuImage::TOvuSize& paper);

    // The printer line as the print settings' output kind names it.
    static QString PrinterText();
    // The rectangle inside the preview's client rectangle the page is drawn into.
    static QRect PreviewInnerRect(const QRect& client);

    QPushButton* abortButton() const { return m_abort; }
    CImageCtl* preview() const { return m_preview; }
    QString printerText() const { return m_printerText; }
    QString pageText() const { return m_pageText; }

private:
    void OnAbort();

    QString m_printerText;
    QString m_pageText;
    QLabel* m_printerLabel = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_pageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_abort = nullptr;
    CImageCtl* m_preview = nullptr;
};
