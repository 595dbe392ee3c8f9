#pragma once

// The face commands of the images view: the faces of an image in a box, the best score of
// the faces of two images, face detection over the selected images inside their crops, and
// the crop fitted to an image's one face as the face options ask.

#include "document/images/imageface.h"
#include "document/images/imagetypes.h"
#include "foundation/objectid.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

class CImagesView;
class CTheDocument;
class Faces;
struct COptions;

namespace ImageFaceTools {

// Faces ordered by the x of their capture centre.
QList<CImageFace> SortFacesLeftToRight(QList<CImageFace> faces);
// One line per face, "#1 x,y left=Open(0.98) right=... pitch=.. yaw=.. roll=..".
QString FaceInfoText(const QList<CImageFace>& faces);
void ShowFaceInfo(CTheDocument& document, const CObjectID& image);
// The templates of the faces the service finds on the image's original picture.
QList<QByteArray> GetFaceTemplates(CTheDocument& document, Faces& faces, const CObjectID& image);
// The best verification score of any template of a with any of b; 0 when either has none.
double BestScore(Faces& faces, const QList<QByteArray>& a, const QList<QByteArray>& b);
void CompareFaces(CTheDocument& document, const CObjectID& a, const CObjectID& b);

// 0 when any coordinate is not a number.
double PointDistance(double x1, double y1, double x2, double y2);
// Not a number in both coordinates when any input is not one.
QPointF PointMidpoint(double x1, double y1, double x2, double y2);

// The crop setters: values rounded to hundredths half away from zero and kept only inside
// the limits (offsets -1.5 to 1.5, scale 0.15 to 5); false, changing nothing, otherwise.
bool SetCropOffset(CCropScale& crop, double x, double y);
bool SetCropScale(CCropScale& crop, double scale);
// The crop that puts the face where the face options ask; none when a point it needs is
// not a number or a value falls outside the crop's limits.
std::optional<CCropScale> CropToFace(const CImageFace& face, const CCropScale& crop, const COptions& options);

// The commands over the view's selected images, behind a busy indicator; the caller shows
// the wait cursor.
void DetectFaces(CImagesView& view);
void AutoCropByFace(CImagesView& view);

} // namespace ImageFaceTools
