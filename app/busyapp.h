#pragma once

// The busy indicator of long operations. Instances nest: an operation that calls another
// long operation opens a second level. All levels share one progress window over the main
// window, which shows their texts one per line, oldest first; the window appears only once
// the first level has run for its seconds. While any level lives the main window and its
// menus are disabled. Loops take it as a CProgress.

#include "foundation/progress.h"

#include <functional>

class QString;
class QWidget;

class CBusyApp : public CProgress {
public:
    explicit CBusyApp(const QString& text, int seconds = 1);
    // Ends the level: the range and value it began with come back.
    ~CBusyApp() override;

    // Replaces the text of the newest level.
    void SetText(const QString& text) override;
    // Range 0 to 100, value percent.
    void SetPercent(int percent) override;
    // True once the user pressed Cancel; the window stays until the last level ends.
    bool IsCancelled() override;
    // Value, range unchanged.
    void SetValue(int value);
    // Range 0 to maximum.
    void SetMaximum(int maximum);
};

// The main window the indicator stands over and disables, and the frame's own greying of
// its menus and mode frames (called with true when the first level begins, false when the
// last one ends). Either may be null: then there is nothing to disable or grey.
void SetBusyFrame(QWidget* mainWindow, std::function<void(bool busy)> enableFrame);

// Lets the document's long operations show this indicator (document/store/busyindicator.h).
void InstallBusyIndicator();
