#pragma once

// The last picture of an export run as the run windows show it.

#include <QElapsedTimer>
#include <QPixmap>

class CTheDocument;
class QImage;
class QWidget;

// The picture fitted into the control less a fifteenth of its width and height on each
// side, converted from the job's colour space for the control's screen as the images view
// shows pictures. A job whose colour settings cannot be read shows it unconverted.
QPixmap ExportPreviewPixmap(CTheDocument& document, const QImage& picture, const QWidget& control);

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
