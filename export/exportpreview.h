#pragma once

// The last picture of an export run as the run windows show it.

#include <QElapsedTimer>
#include <QPixmap>

class CTheDocument;
class QImage;
class QWidget;

// The picture fitted into the control less a fifteenth of its width and height on each
// side, converted for the control's screen from the job's colour space, or from sRGB for a
// picture made of one sRGB from its own profile (IsSrgbFromOwnProfile). A job whose colour
// settings cannot be read shows it unconverted.
QPixmap ExportPreviewPixmap(CTheDocument& document, const QImage& picture, bool srgbFromOwnProfile,
                            const QWidget& control);

// When a run window draws its preview: the first picture at once, then at most every fifth
// of a second. Drawing every picture held a run up longer than making the pictures did, and
// nobody follows more; the window draws the last one when the run ends.
class ExportPreviewPace {
public:
    // True when the preview is to be drawn now; it counts as drawn.
    bool Due();

private:
    static constexpr qint64 kIntervalMilliseconds = 200;
    QElapsedTimer m_sinceDrawn;
};
