#include "faces/imagefaces.h"

#include "document/images/imagecropscale.h"
#include "document/store/documentimpl.h"
#include "document/store/framehooks.h"
#include "faces/faceanalysispool.h"
#include "faces/facetemplates.h"
#include "faces/faces.h"
#include "foundation/options.h"

#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// How long, in milliseconds, this thread waits for the analysers before it lets the
// program's windows draw again and asks whether to go on.
constexpr int kDrawingTick = 50;

// Pictures are searched for faces of at least this many pixels.
const Faces::MinFaceSize kDetectionSize{0, 50.0};

// The analysis of a picture takes seconds: the windows go on drawing meanwhile. The user's
// input waits unless a busy window greys the main window, whose Cancel must be heard: the
// document is in the middle of the work and must not be changed under it.
void KeepDrawing()
{
    const QWidget* main = FindMainWindow();
    QCoreApplication::processEvents(main && main->isEnabled() ? QEventLoop::ExcludeUserInputEvents
                                                              : QEventLoop::AllEvents);
}

// A limit on a face's turn away from the camera, in turns; 0 or less takes no face out.
bool WithinLimit(double angle, double limit)
{
    return limit <= 0 || std::fabs(angle) < limit;
}

bool IsDefaultCrop(const CCropScale& crop)
{
    return crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1.0 && !crop.HasTrim;
}

// The part of a width x height picture that the crop shows: the picture moved by the crop's
// offsets, grown or shrunk about its middle by the scale, and cut to the picture.
QRect CropRegion(int width, int height, const CCropScale& crop)
{
    int left = int(width * crop.CropX);
    int top = int(height * crop.CropY);
    int right = left + width;
    int bottom = top + height;
    const int growX = int(width * (1.0 - crop.Scale) / 2);
    const int growY = int(height * (1.0 - crop.Scale) / 2);
    left -= growX;
    right += growX;
    top -= growY;
    bottom += growY;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

double FourPlaces(double value)
{
    return std::round(value * 10000) / 10000;
}

// A face found in the region, in fractions of the region, as fractions of the whole picture.
CImageFace ToWholePicture(CImageFace face, const QRect& region, int width, int height)
{
    const double left = region.left();
    const double top = region.top();
    const double regionWidth = region.width();
    const double regionHeight = region.height();
    face.CaptureX = FourPlaces((left + face.CaptureX * regionWidth) / width);
    face.CaptureY = FourPlaces((top + face.CaptureY * regionHeight) / height);
    face.CaptureCX = FourPlaces(face.CaptureCX * regionWidth / width);
    face.CaptureCY = FourPlaces(face.CaptureCY * regionHeight / height);
    for (CFacePoint& point : face.Landmarks) {
        point.x = (left + point.x * regionWidth) / width;
        point.y = (top + point.y * regionHeight) / height;
    }
    return face;
}

// Two edges or sizes of faces are the same when they differ by no more than a millionth of
// a millionth of the smaller.
bool SameMeasure(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool SameCapture(const CImageFace& a, const CImageFace& b)
{
    return SameMeasure(a.CaptureX - a.CaptureCX / 2, b.CaptureX - b.CaptureCX / 2) &&
           SameMeasure(a.CaptureY - a.CaptureCY / 2, b.CaptureY - b.CaptureCY / 2) &&
           SameMeasure(a.CaptureCX, b.CaptureCX) && SameMeasure(a.CaptureCY, b.CaptureCY);
}

} // namespace

namespace ImageFaces {

QList<CImageFace> GetImageFaces(CTheDocumentImpl& store, const CObjectID& image)
{
    bool faceControl = false;
    QList<CImageFace> faces = store.GetImageFaceRecords(image, faceControl);
    for (CImageFace& face : faces)
        face.TemplateValue = FaceTemplateFromStored(face.TemplateValue);
    return faces;
}

bool HasDetectedFaces(CTheDocumentImpl& store, const CObjectID& image)
{
    bool faceControl = false;
    store.GetImageFaceRecords(image, faceControl);
    return !faceControl;
}

bool NeedsDetecting(CTheDocumentImpl& store, Faces& faces, const CObjectID& image)
{
    bool faceControl = false;
    const QList<CImageFace> stored = store.GetImageFaceRecords(image, faceControl);
    if (faceControl)
        return true;
    return std::any_of(stored.begin(), stored.end(), [&faces](const CImageFace& face) {
        return !face.TemplateValue.isEmpty() && face.TemplateType != faces.templateType();
    });
}

QList<CImageFace> GetImageFacesDetecting(CTheDocumentImpl& store, Faces& faces, const CObjectID& image,
                                         const CCropScale& crop)
{
    if (NeedsDetecting(store, faces, image) && !DetectFacesInImage(store, faces, image, crop))
        return QList<CImageFace>();
    return GetImageFaces(store, image);
}

QList<CImageFace> GetFacesInCrop(CTheDocumentImpl& store, Faces& faces, const CObjectID& image,
                                 const CCropScale& crop)
{
    const double growX = (1.0 - crop.Scale) / 2;
    const double growY = (1.0 - crop.Scale) / 2;
    const double left = std::max(0.0, crop.CropX - growX);
    const double right = std::min(1.0, crop.CropX + 1.0 + growX);
    const double top = std::max(0.0, crop.CropY - growY);
    const double bottom = std::min(1.0, crop.CropY + 1.0 + growY);
    QList<CImageFace> inside;
    for (const CImageFace& face : GetImageFacesDetecting(store, faces, image, crop)) {
        if (face.CaptureX >= left && face.CaptureX <= right && face.CaptureY >= top && face.CaptureY <= bottom)
            inside << face;
    }
    return inside;
}

bool DetectFacesInImages(CTheDocumentImpl& store, Faces& faces, const QList<CObjectID>& images,
                         const std::function<bool(int)>& step)
{
    QList<CObjectID> waiting;
    for (const CObjectID& image : images) {
        if (NeedsDetecting(store, faces, image))
            waiting << image;
    }
    if (waiting.isEmpty())
        return !step || step(0);
    // The store is read and written on this thread only: it reads one picture after another
    // for the analysers and, while they work, stores the faces found so far in the order of
    // the images. Its waits for them are short, so that the window draws and the step
    // learns of a cancel within a moment, not after the batch.
    FaceAnalysisPool pool(faces, kDetectionSize, int(waiting.size()));
    QList<CObjectID> analysing;
    int begun = 0;
    const auto storeReady = [&] {
        while (!analysing.isEmpty() && pool.nextReady())
            StoreDetectedFaces(store, analysing.takeFirst(), pool.takeNext());
    };
    // False once the step answers false; the faces found by then are stored, the pictures
    // not yet analysed are dropped with the pool.
    const auto waitFor = [&](const std::function<bool()>& ready) {
        while (!ready()) {
            KeepDrawing();
            storeReady();
            if (step && !step(begun)) {
                storeReady();
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < waiting.size(); ++i) {
        if (step && !step(begun)) {
            storeReady();
            return false;
        }
        storeReady();
        QImage picture = store.GetLargestCachedImage(waiting[i], true);
        if (picture.isNull())
            continue;
        if (!waitFor([&pool] { return pool.waitRoom(kDrawingTick); }))
            return false;
        pool.add(std::move(picture));
        analysing << waiting[i];
        begun = i + 1;
    }
    begun = int(waiting.size());
    while (!analysing.isEmpty()) {
        // The wait's own storing may take the last faces: then there is nothing to wait for.
        if (!waitFor([&] { return analysing.isEmpty() || pool.waitNext(kDrawingTick); }))
            return false;
        storeReady();
    }
    return !step || step(begun);
}

QList<CImageFace> AnalysePicture(Faces& faces, const QImage& picture)
{
    FaceAnalysisPool pool(faces, kDetectionSize, 1);
    pool.add(picture);
    while (!pool.waitNext(kDrawingTick))
        KeepDrawing();
    return pool.takeNext();
}

bool DetectFacesInImage(CTheDocumentImpl& store, Faces& faces, const CObjectID& image, const CCropScale& crop)
{
    if (store.GetOriginalImage(image, true).isNull())
        return false;
    const QImage picture = store.GetLargestCachedImage(image, true);
    if (picture.isNull())
        return false;
    DetectFacesInPicture(store, faces, image, picture, crop);
    return true;
}

void DetectFacesInPicture(CTheDocumentImpl& store, Faces& faces, const CObjectID& image, const QImage& picture,
                          const CCropScale& crop)
{
    const int width = picture.width();
    const int height = picture.height();
    const QRect region = CropRegion(width, height, crop);
    if (region.isEmpty()) {
        store.SetImageFaces(image, QList<CImageFace>());
        return;
    }
    if (IsDefaultCrop(crop)) {
        StoreDetectedFaces(store, image, AnalysePicture(faces, picture));
        return;
    }
    QList<CImageFace> found = AnalysePicture(faces, picture.copy(region));
    for (CImageFace& face : found)
        face = ToWholePicture(face, region, width, height);
    StoreDetectedFaces(store, image, found);
}

void StoreDetectedFaces(CTheDocumentImpl& store, const CObjectID& image, const QList<CImageFace>& faces)
{
    const COptions& options = GetOptions();
    const double maxPitch = options.FaceCaptureRemoveMaxPitch;
    const double maxYaw = options.FaceCaptureRemoveMaxYaw;
    const double maxRoll = options.FaceCaptureRemoveMaxRoll;
    QList<CImageFace> kept;
    for (const CImageFace& face : faces) {
        if (!WithinLimit(face.PitchAngle, maxPitch) || !WithinLimit(face.YawAngle, maxYaw) ||
            !WithinLimit(face.RollAngle, maxRoll))
            continue;
        CImageFace stored = face;
        stored.TemplateValue = FaceTemplateToStored(face.TemplateValue);
        kept.append(stored);
    }
    store.SetImageFaces(image, kept);
}

void RemoveImageFace(CTheDocumentImpl& store, const CObjectID& image, const CImageFace& face)
{
    if (!HasDetectedFaces(store, image))
        return;
    bool faceControl = false;
    QList<CImageFace> faces = store.GetImageFaceRecords(image, faceControl);
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [&face](const CImageFace& other) { return SameCapture(other, face); }),
                faces.end());
    store.SetImageFaces(image, faces);
}

} // namespace ImageFaces
