#include "export/exportpreview.h"

#include "document/images/imagetypes.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QImage>
#include <QWidget>

QPixmap ExportPreviewPixmap(CTheDocument& document, const QImage& picture, bool srgbFromOwnProfile,
                            const QWidget& control)
{
    if (picture.isNull())
        return QPixmap();
    // Scaled first: only what is shown is converted.
    QImage shown = picture.scaled(control.size() * 13 / 15, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    try {
        DisplayDevice device(control.screen());
        DocSourceSpace source(document);
        ZelphIcmTransform(device, source).Apply(shown, srgbFromOwnProfile ? kOwnProfileIcmType : ImageTypeIndividual);
    } catch (...) {
        // Colour settings that cannot be read leave the picture as it is stored.
    }
    return QPixmap::fromImage(shown);
}

bool ExportPreviewPace::Due()
{
    if (m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < kIntervalMilliseconds)
        return false;
    m_sinceDrawn.start();
    return true;
}
