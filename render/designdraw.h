#pragma once

// Drawing a design object colour-managed: through a render device from a source space, with
// the image type each object carries in its value "_Zelph_IcmTransform".

#include "imaging/objects/imageobject.h"

#include <QRect>

class IcmSourceSpace;
class QPainter;
class RenderDevice;

// Draws the object in `frame` (logical units of the mapping) placed by `placement`.
void DrawObjectIcm(QPainter* painter, RenderDevice& device, IcmSourceSpace& source,
                   const ovuImage::ImageObjectPtr& object, const ovuImage::TOvuMapping& mapping,
                   const ovuImage::OvuFrame& frame, const ovuImage::ObjectAttributes& placement, LONG flags);

// The rectangle of whole pixels the object's size takes when fitted into `target`, centred;
// empty for an object without size. A turned size raises IllegalMappingParameter.
QRect FittedDesignRect(const ovuImage::ImageObjectPtr& object, const QRect& target);

// Draws the object's whole size fitted into `target`; answers the rectangle it took.
QRect DrawDesignFitted(QPainter* painter, RenderDevice& device, IcmSourceSpace& source,
                       const ovuImage::ImageObjectPtr& object, const QRect& target, LONG flags);
