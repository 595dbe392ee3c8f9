/*
 * Fits crops to detected faces, compares the faces of two images and reports face details as text.
 * The commands on the view walk its selection with one faces service, and AutoCropByFace passes
 * each lone face to CropToFace, which computes a new crop without touching the document. Missing
 * landmarks travel through the geometry as NaN until a check gives up the fit. Crop values are
 * rounded to hundredths and checked against their bounds before they are written.
 */
#include "modes/images/imagefacetools.h"

#include "document/core/document.h"
#include "document/store/busyindicator.h"
#include "document/store/documentimpl.h"
#include "faces/faces.h"
#include "faces/imagefaces.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/images/imagesview.h"
#include "platform/prompt.h"

#include <QImage>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ImageFaceTools {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The score has two significant digits, so state 1 with 0.876 reads "Open(0.88)". A state other
// than 0 or 1 reads "Unknown".
QString EyeText(const CEyeEstimate& eye)
{
    const char* state = eye.State == 1 ? "Open" : eye.State == 0 ? "Closed" : "Unknown";
    return QStringLiteral("%1(%2)").arg(QLatin1String(state), QString::number(eye.Score, 'g', 2));
}

// Hundredths, half away from zero; none for a value that is not a number or too large.
std::optional<double> Hundredths(double value)
{
    const double hundredfold = value * 100;
    if (std::isnan(hundredfold) || std::fabs(hundredfold) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    // Adding the half away from zero before truncating gives 0.13 for 0.125 and -0.13 for -0.125.
    return std::trunc(hundredfold > 0 ? hundredfold + 0.5 : hundredfold - 0.5) / 100;
}

QPointF Midpoint(const QPointF& a, const QPointF& b)
{
    return PointMidpoint(a.x(), a.y(), b.x(), b.y());
}

QPointF At(const CFacePoint& point)
{
    return QPointF(point.x, point.y);
}

} // namespace

// Sorts its own copy, so the caller's list keeps its order. Faces with equal CaptureX may come out
// in either order.
QList<CImageFace> SortFacesLeftToRight(QList<CImageFace> faces)
{
    std::sort(faces.begin(), faces.end(), [](const CImageFace& a, const CImageFace& b) { return a.CaptureX < b.CaptureX; });
    return faces;
}

// Numbers the faces from 1, left to right. Angles are held as fractions of a full turn and shown
// in whole degrees: 0.025 becomes 9. No faces give an empty text.
QString FaceInfoText(const QList<CImageFace>& faces)
{
    QStringList lines;
    int number = 0;
    for (const CImageFace& face : SortFacesLeftToRight(faces)) {
        lines << QStringLiteral("#%1 %2,%3 left=%4 right=%5 pitch=%6 yaw=%7 roll=%8")
                     .arg(++number)
                     .arg(QString::number(face.CaptureX, 'g', QLocale::FloatingPointShortest),
                          QString::number(face.CaptureY, 'g', QLocale::FloatingPointShortest),
                          EyeText(face.LeftEyeEstimate), EyeText(face.RightEyeEstimate))
                     .arg(std::lround(face.PitchAngle * 360))
                     .arg(std::lround(face.YawAngle * 360))
                     .arg(std::lround(face.RollAngle * 360));
    }
    return lines.join(QLatin1Char('\n'));
}

void ShowFaceInfo(CTheDocument& document, const CObjectID& image)
{
    AfxMessageBox(FaceInfoText(document.GetImageFaces(image)), MB_ICONWARNING);
}

// Analyses the original picture afresh instead of using the faces held in the document. Faces
// without a template are left out, and a picture that cannot be had gives an empty list.
QList<QByteArray> GetFaceTemplates(CTheDocument& document, Faces& faces, const CObjectID& image)
{
    const QImage picture = document.Impl().GetOriginalImage(image, true);
    if (picture.isNull())
        return {};
    QList<QByteArray> templates;
    for (const CImageFace& face : ImageFaces::AnalysePicture(faces, picture)) {
        if (!face.TemplateValue.isEmpty())
            templates << face.TemplateValue;
    }
    return templates;
}

// Tries every pair, so three faces against two take six verifications. The result is 0 when either
// list is empty, and never below 0.
double BestScore(Faces& faces, const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    double best = 0;
    for (const QByteArray& one : a)
        for (const QByteArray& other : b)
            best = std::max(best, faces.verify(one, other));
    return best;
}

void CompareFaces(CTheDocument& document, const CObjectID& a, const CObjectID& b)
{
    const FacesPtr faces = AcquireFacesService(-1);
    if (!faces)
        return;
    double best = 0;
    {
        // The inner block ends the busy indicator before the message box opens.
        const std::unique_ptr<CProgress> busy = BeginBusy(QString());
        best = BestScore(*faces, GetFaceTemplates(document, *faces, a), GetFaceTemplates(document, *faces, b));
    }
    AfxMessageBox(QStringLiteral("Score is %1").arg(QString::number(best, 'g', QLocale::FloatingPointShortest)),
                  MB_ICONWARNING);
}

double PointDistance(double x1, double y1, double x2, double y2)
{
    // A missing point counts as distance 0, which CropToFace takes as no measurable height.
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2))
        return 0;
    return std::hypot(x2 - x1, y2 - y1);
}

QPointF PointMidpoint(double x1, double y1, double x2, double y2)
{
    // One missing coordinate makes both results NaN, so testing x alone is enough for a midpoint.
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2))
        return QPointF(kNaN, kNaN);
    return QPointF(x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2);
}

// Both offsets are rounded and checked before either is written, so a refusal leaves the crop as
// it was.
bool SetCropOffset(CCropScale& crop, double x, double y)
{
    const std::optional<double> rx = Hundredths(x);
    const std::optional<double> ry = Hundredths(y);
    if (!rx || !ry || !CropOffsetsInBounds(*rx, *ry))
        return false;
    crop.CropX = *rx;
    crop.CropY = *ry;
    return true;
}

bool SetCropScale(CCropScale& crop, double scale)
{
    const std::optional<double> rounded = Hundredths(scale);
    if (!rounded || !CropScaleInBounds(*rounded))
        return false;
    crop.Scale = *rounded;
    return true;
}

// Works on a copy of the crop and returns nothing when a needed landmark is missing or a value
// falls out of bounds. Landmarks are offsets from the face's capture point, so that point is added
// to get a position. Alignment comes first, because the size step corrects the offsets it set.
std::optional<CCropScale> CropToFace(const CImageFace& face, const CCropScale& crop, const COptions& options)
{
    const CFaceLandmarks& l = face.Landmarks;
    const QPointF chin = At(l[20]);
    const QPointF eyes = Midpoint(At(l[0]), At(l[3]));
    const double c = std::cos(2 * M_PI * face.PitchAngle);
    // The top of the head is estimated at twice the way from chin to eyes, stretched by the cosine
    // of the pitch. With the chin at 0.2, the eyes at -0.05 and no pitch, it lies at -0.3.
    const QPointF top = c == 0 ? QPointF(kNaN, kNaN) : chin - (chin - eyes) * 2 / c;

    CCropScale w = crop;
    double ux = face.CaptureX;
    double uy = face.CaptureY;
    if (options.FaceDetectAlignOnX) {
        const QPointF reference = Midpoint(At(l[12]), At(l[13]));
        if (std::isnan(reference.x()))
            return std::nullopt;
        ux = face.CaptureX + reference.x();
        // The offset is replaced, not added to. A target of 50 and a face at 0.6 give 0.5 - 0.6 =
        // -0.10.
        if (!SetCropOffset(w, options.FaceDetectAlignDX / 100.0 - ux, w.CropY))
            return std::nullopt;
    }
    if (options.FaceDetectAlignOnY) {
        const int at = options.FaceDetectAlignAtY;
        const QPointF reference = at == FaceAlignHead        ? top
                                  : at == FaceAlignForehead ? Midpoint(top, eyes)
                                                            : Midpoint(eyes, At(l[14]));
        if (std::isnan(reference.x()) || std::isnan(reference.y()))
            return std::nullopt;
        uy = face.CaptureY + reference.y();
        // An unknown setting falls back to the face for the offset too, matching the reference
        // point chosen above.
        const int point = at == FaceAlignHead || at == FaceAlignForehead ? at : FaceAlignFace;
        if (!SetCropOffset(w, w.CropX, options.FaceDetectAlignDY[std::size_t(point)] / 100.0 - uy))
            return std::nullopt;
    }
    if (options.FaceDetectSizeOn) {
        const double d = PointDistance(chin.x(), chin.y(), top.x(), top.y());
        // The scale makes the chin-to-top height fill the wanted share: 60 percent over a height
        // of 0.3 gives 2. Without a height the current scale stays.
        const double n = d != 0 ? options.FaceDetectSizeCY / 100.0 / d : w.Scale;
        // Scaling about the centre moves the aligned point, and this is by how much. At 0.6 with
        // scale 2 it moves by 0.1, so an offset of -0.10 becomes -0.20 and the point lands on 0.5
        // again. An axis that is not aligned keeps its offset.
        const double ex = (ux - 0.5) * n - (ux - 0.5);
        const double ey = (uy - 0.5) * n - (uy - 0.5);
        const double x = options.FaceDetectAlignOnX ? w.CropX - ex : w.CropX;
        const double y = options.FaceDetectAlignOnY ? w.CropY - ey : w.CropY;
        if (!SetCropOffset(w, x, y) || !SetCropScale(w, n))
            return std::nullopt;
    }
    return w;
}

// Detection runs on each selected image within its crop for the view's current crop view. Without
// a faces service the walk leaves the images alone.
void DetectFaces(CImagesView& view)
{
    if (!view.HasSelection())
        return;
    CTheDocument& document = view.GetDocument();
    const FacesPtr faces = AcquireFacesService(-1);
    view.WalkSelectedBusy(QStringLiteral("Detecting faces"), [&](const CObjectID& image) {
        if (!faces)
            return;
        const CCropScale crop = document.GetImageCropScale(image, view.GetCropView());
        ImageFaces::DetectFacesInImage(document.Impl(), *faces, image, crop);
    });
}

void AutoCropByFace(CImagesView& view)
{
    if (!view.HasSelection())
        return;
    CTheDocument& document = view.GetDocument();
    const FacesPtr faces = AcquireFacesService(-1);
    if (!faces)
        return;
    view.WalkSelectedBusy(QStringLiteral("Detecting faces and cropping"), [&](const CObjectID& image) {
        const CCropScale crop = document.GetImageCropScale(image, view.GetCropView());
        const QList<CImageFace> found = ImageFaces::GetFacesInCrop(document.Impl(), *faces, image, crop);
        // With no face or several there is no single one to fit to, so the image keeps its crop.
        if (found.size() != 1)
            return;
        const std::optional<CCropScale> fitted = CropToFace(found.first(), crop, GetOptions());
        if (!fitted)
            return;
        // The document is written just when a value differs, but the image is redrawn either way.
        if (fitted->CropX != crop.CropX || fitted->CropY != crop.CropY || fitted->Scale != crop.Scale)
            document.SetImageCropScale(image, *fitted, view.GetCropView());
        view.InvalidateImage(image);
    });
}

} // namespace ImageFaceTools
