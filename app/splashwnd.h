#pragma once

// The splash window: the product picture with the product name and version and the legal
// line, shown at start-up and as the About box. One at a time. At start-up it stays until the
// main window exists, then closes by itself 3 seconds later or at the first click or key
// press; as the About box it stays until the first click or key press.

#include "controls/dialogunits.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class CVersionInfo;
class QEventLoop;

constexpr int kSplashCloseDelay = 3000;

// Where the texts go on a picture of that size, from the dialog base units: a bold title
// font 9 units high and a normal one 7.5 units, a margin of 6 units left and right and 6 below,
// the legal line above that bottom margin and the title above it, 0.8 units apart.
struct SplashLayout {
    int titleFontHeight = 0;
    int normalFontHeight = 0;
    QRect title;
    QRect legal;
};
SplashLayout SplashLayoutFor(QSize picture, DialogBaseUnits units);

// "<product> Version <version>", or for a private build "Private build · " followed by
// "\\<computer>\<user>" (or the "PrivateBuild" text when either is missing) and " · <date>";
// null info (no version block) gives the private-build prefix alone.
QString SplashTitle(const CVersionInfo* info);

// The product picture, drawn in code.
QImage SplashPicture();

class CSplashWnd : public QWidget {
public:
    // Shows the splash window unless one is up: at start-up without owner, as the About box
    // with the main window as owner (centred on it).
    static void Show(bool startup, QWidget* owner);
    // Start-up is over: the window closes `milliseconds` from now (or at input before).
    static void StartCloseTimer(int milliseconds = kSplashCloseDelay);
    // Waits in a local event loop until the window is gone; at once when none is up, and it
    // closes the window at once when its close timer has already run out.
    static void RunModal();
    static void Hide();
    static CSplashWnd* Current();
    // Closes the window on a mouse press or key press; true (the event is consumed) when it
    // closed it outside RunModal.
    static bool FilterInput(const QEvent* event);

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSplashWnd(QWidget* owner, const QImage& picture);
    void Close();
    void OnCloseTimer();

    QImage m_picture;
    QString m_title;
    QString m_legal;
    QTimer m_closeTimer;
    QEventLoop* m_loop = nullptr;
};
