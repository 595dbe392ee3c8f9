#pragma once

// A picture of the imaging engine drawn into a preview as the engine draws it on a page: its
// own alpha, a transparency colour or a mask picture leave what lies under it showing.

#include "imaging/ovuimage.h"

class QPainter;
class QRect;

// Raises a COM error (the IImage interface id) when the engine cannot draw the picture.
void DrawBitmap(QPainter& painter, const ovuImage::ImagePtr& bitmap, const QRect& target);
