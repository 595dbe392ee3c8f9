#pragma once

// The faces found on images, over the store's image operations. The job keeps face
// templates in their stored form (facetemplates.h); these functions hand out and take plain
// ones. A crop limits the detection to the part of the picture it shows.

#include "document/images/imageface.h"
#include "foundation/objectid.h"

#include <QList>

#include <functional>

class CTheDocumentImpl;
class Faces;
class QImage;
struct CCropScale;

namespace ImageFaces {

QList<CImageFace> GetImageFaces(CTheDocumentImpl& store, const CObjectID& image);
// Whether a detection has examined the image.
bool HasDetectedFaces(CTheDocumentImpl& store, const CObjectID& image);
// Whether the image's faces are to be detected (again): it has not been examined, or a face
// carries a template of another engine than the service's, which is never compared.
bool NeedsDetecting(CTheDocumentImpl& store, Faces& faces, const CObjectID& image);
// The faces, detected first when NeedsDetecting; none when it has no picture.
QList<CImageFace> GetImageFacesDetecting(CTheDocumentImpl& store, Faces& faces, const CObjectID& image,
                                         const CCropScale& crop);
// The faces whose capture centre lies in the part of the picture the crop shows, detected
// there first when NeedsDetecting.
QList<CImageFace> GetFacesInCrop(CTheDocumentImpl& store, Faces& faces, const CObjectID& image,
                                 const CCropScale& crop);
// Detects and stores the faces of the images that NeedsDetecting, whole pictures, on the
// service's analysis threads while this one reads the next pictures; the faces are stored
// from this thread in the order of the images. While it waits for the analysers the program's
// windows draw, and the step is told, a few times a second and before each picture, how many
// pictures are begun, and all at the end; when it answers false the detection stores the
// faces found by then, lets the pictures under way finish without storing them, drops the
// rest and answers false.
bool DetectFacesInImages(CTheDocumentImpl& store, Faces& faces, const QList<CObjectID>& images,
                         const std::function<bool(int)>& step);
// The faces of the picture, analysed on an analysis thread while the windows draw.
QList<CImageFace> AnalysePicture(Faces& faces, const QImage& picture);
// Detects and stores the faces on the image's largest picture, the windows drawing
// meanwhile; false when it has none.
bool DetectFacesInImage(CTheDocumentImpl& store, Faces& faces, const CObjectID& image, const CCropScale& crop);
// Detects the faces on the part of the picture the crop shows and stores them, placed on
// the whole picture; a crop that shows nothing stores an empty list.
void DetectFacesInPicture(CTheDocumentImpl& store, Faces& faces, const CObjectID& image, const QImage& picture,
                          const CCropScale& crop);
// Stores the faces that look at the camera within the face options' angle limits.
void StoreDetectedFaces(CTheDocumentImpl& store, const CObjectID& image, const QList<CImageFace>& faces);
// Drops the image's faces with the same capture rectangle as the face.
void RemoveImageFace(CTheDocumentImpl& store, const CObjectID& image, const CImageFace& face);

} // namespace ImageFaces
