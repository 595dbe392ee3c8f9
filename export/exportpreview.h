#pragma once

// The last picture of an export run as the run windows show it.

#include <QPixmap>

class CTheDocument;
class QImage;
class QWidget;

// The picture fitted into the control less a fifteenth of its width and height on each
// side, converted from the job's colour space for the control's screen as the images view
// shows pictures. A job whose colour settings cannot be read shows it unconverted.
QPixmap ExportPreviewPixmap(CTheDocument& document, const QImage& picture, const QWidget& control);
