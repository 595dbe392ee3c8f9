// The picture part of a cell of the images view: the picture as it will be cropped over a
// hatched backdrop, with its background and mask, and the overlays of the tool and the
// options: face frames, the crop tool's aspect-ratio and head guides, the file-name strip
// and the corners of the retouch filter.
//
// A cell is drawn into an image of its own first, since the mask, the head guide's shade
// and the file-name strip change pixels already drawn; the image then goes to the list.

#include "modes/images/imagesview.h"

#include "controls/dialogunits.h"
#include "controls/muldiv.h"
#include "controls/textbackdrop.h"
#include "document/core/document.h"
#include "document/images/imagepurge.h"
#include "document/resources/aspectratios.h"
#include "foundation/options.h"
#include "imaging/bitmapsources.h"
#include "modes/common/colorref.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/heightstool.h"
#include "modes/images/thumbnailcache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QPolygon>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kFilterRetouch = 9;

// [a][c] = a * c / 255: how much of one picture a mask byte lets through.
const std::array<quint8, 65536>& AlphaTable()
{
    // Built on the first call, then shared by later ones. The division rounds down: [255][c] is c,
    // [0][c] is 0 and [128][100] is 12800 / 255 = 50.
    static const std::array<quint8, 65536> table = [] {
        std::array<quint8, 65536> t{};
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                t[size_t(a * 256 + c)] = quint8(a * c / 255);
        return t;
    }();
    return table;
}

// Windows rectangles end one past their last pixel.
int Right(const QRect& r)
{
    // QRect::right() gives the last column inside, one less than this: left 10 and width 5 make
    // right() 14 and Right() 15. Mixing the two shifts an edge by a pixel.
    return r.left() + r.width();
}
int Bottom(const QRect& r)
{
    return r.top() + r.height();
}

// Turns the ratio x to y so that its long side lies along the long side of like: 5 x 7 for a 600 x
// 400 picture becomes 7 x 5. A square picture counts as upright and gets 5 x 7.
QSize Oriented(LONG x, LONG y, const QSize& like)
{
    const int longSide = int(std::max(x, y));
    const int shortSide = int(std::min(x, y));
    return like.width() > like.height() ? QSize(longSide, shortSide) : QSize(shortSide, longSide);
}

// A missing bitmap becomes a null image, which callers test for. RGB32 has no alpha, so a mask or
// background converted here draws opaque.
QImage ToRgb(const ovuImage::ImagePtr& bitmap)
{
    if (!bitmap)
        return QImage();
    return BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
}

void FillHatch(QPainter& p, const QRect& rect)
{
    // The pattern brush paints only its lines and leaves the gaps untouched, so the white must go
    // down first.
    p.fillRect(rect, Qt::white);
    p.fillRect(rect, QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));
}

QPen DottedPen(const QColor& colour)
{
    QPen pen(colour, 1);
    // Dash lengths count in pen widths: one pixel on, one off. The flat cap matters, since a
    // square cap would lengthen each dash by half a pixel at both ends and close the gaps.
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

bool FuzzyEqual(double a, double b)
{
    // A relative tolerance of one part in 10^12, measured against the smaller value. Zero
    // therefore equals only exact zero: for 0 and 1e-20 the left side is 1e-8 and the right side
    // 0.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool EyeClosed(const CEyeEstimate& eye, double threshold)
{
    // Both conditions must hold: an eye in state 0 whose score lies below the threshold does not
    // count as closed.
    return eye.State == 0 && eye.Score >= threshold;
}

} // namespace

// One cell's picture part, drawn onto an image of the cell's size.
class CImagesView::CCellPainter {
public:
    // Works out the cell's geometry once, for Draw and Faces alike. The order matters: the image
    // rectangle is derived from the visible rectangle and the crop. The picture must not be empty,
    // as its size gives the shape to fit; the callers return early for a null one.
    CCellPainter(CImagesView& view, const QRect& cell, const CObjectID& image, const QImage& picture)
        : m_view(view), m_doc(view.m_document), m_cell(cell), m_image(image), m_picture(picture),
          m_units(GetDialogBaseUnits())
    {
        m_visible = ScaleToFit(view.GetInteriorRect(cell), view.GetDisplaySize(picture.size()).width(),
                               view.GetDisplaySize(picture.size()).height());
        m_crop = m_doc.GetImageCropScale(image, view.m_cropView);
        m_imageRect = view.GetImageRect(m_visible, picture.size(), m_crop);
    }

    // The steps paint over one another, so their order is the stacking order: picture, faces, then
    // the overlay of the tool, then the file name and the retouch corners. Call it once per
    // painter object, since it starts the canvas afresh.
    QImage Draw()
    {
        m_canvas = QImage(m_cell.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Transparent ones let whatever is already drawn in
        // the list show around the picture.
        m_canvas.fill(Qt::transparent);
        QPainter p(&m_canvas);
        // Lets the drawing methods use the cell's own coordinates in the list. Code that writes to
        // m_canvas directly is not helped by this and must subtract the cell's corner itself, as
        // ShadeOutside and DrawFileNameStrip do.
        p.translate(-m_cell.topLeft());
        DrawPicture(p);
        DrawFaces(p);
        if (m_view.m_tool == CImagesView::ToolNone)
            DrawSunkenFrame(p);
        else if (m_view.m_tool == CImagesView::ToolCrop)
            DrawCropOverlay(p);
        if (GetOptions().ViewImageTags)
            DrawFileNameStrip(p);
        if (GetOptions().ImagesFilter == kFilterRetouch)
            DrawRetouchCorners(p);
        // The painter ends before the canvas is returned, because copying a QImage that is still
        // being painted makes a full copy of its pixels.
        p.end();
        return m_canvas;
    }

    // Turns the capture rectangles, held as a centre and a size in fractions of the picture, into
    // cell coordinates. GetCellFaces answers from here too, so a face found in a cell lies where
    // its frame is drawn.
    QList<QPair<CImageFace, QRect>> Faces()
    {
        QList<QPair<CImageFace, QRect>> faces;
        const int w = m_imageRect.width();
        const int h = m_imageRect.height();
        bool faceControl = false;
        for (const CImageFace& face : m_doc.GetImageFaceRecords(m_image, faceControl)) {
            // With the picture at 10 and 400 wide, a centre of 0.5 and a width of 0.25 give (0.5 -
            // 0.125) * 400 = 150, so the left edge is 160.
            const int left = m_imageRect.left() + int((face.CaptureX - face.CaptureCX / 2) * w);
            const int top = m_imageRect.top() + int((face.CaptureY - face.CaptureCY / 2) * h);
            // QRect's two-point constructor takes the last pixel inside, hence the -1: 160 to 259
            // for a width of 100.
            const QRect screen(QPoint(left, top), QPoint(left + int(w * face.CaptureCX) - 1, top + int(h * face.CaptureCY) - 1));
            faces << qMakePair(face, screen);
        }
        return faces;
    }

private:
    // Hatch, background, picture and mask; pixels in the visible rectangle only.
    void DrawPicture(QPainter& p)
    {
        p.save();
        // The background is scaled to fill and the picture may be enlarged or moved by its crop,
        // so both can reach past the visible rectangle. Without the clip they would paint over the
        // cell's margins and caption band.
        p.setClipRect(m_visible);
        FillHatch(p, m_visible);
        QImage background = ToRgb(m_doc.GetImageBackgroundBitmap(m_image));
        if (background.isNull() || background.width() == 0 || background.height() == 0)
            background = QImage();
        const QImage mask = ToRgb(m_doc.GetImageMaskBitmap(m_image, false));
        // The two flags say that no bitmap came back, not why.
        m_view.TellLeftOutPictures(m_image, mask.isNull(), background.isNull());
        if (mask.isNull()) {
            DrawBackgroundAndPicture(p, background, QPoint());
        } else if (mask.width() > 0 && mask.height() > 0) {
            DrawMasked(p, background, mask);
        }
        p.restore();
    }

    // The origin is subtracted from both rectangles, so the same geometry serves the canvas
    // (origin 0, 0) and a layer whose first pixel is the visible rectangle's corner. The
    // background shows where the picture is transparent or does not reach.
    void DrawBackgroundAndPicture(QPainter& p, const QImage& background, QPoint origin)
    {
        if (!background.isNull())
            p.drawImage(ScaleToFill(m_visible, background.width(), background.height()).translated(-origin), background);
        p.drawImage(m_imageRect.translated(-origin), m_picture);
    }

    // White in the mask shows the hatch, black the picture.
    void DrawMasked(QPainter& p, const QImage& background, const QImage& mask)
    {
        const QSize size = m_visible.size();
        // Three layers of the same size and four-byte format, so that the blend can step through
        // them byte by byte. QImage reports a failed allocation as a null image, and the hatch
        // that DrawPicture has already laid down then stays.
        QImage screen(size, QImage::Format_RGB32);
        QImage picture(size, QImage::Format_RGB32);
        QImage maskLayer(size, QImage::Format_RGB32);
        if (screen.isNull() || picture.isNull() || maskLayer.isNull())
            return; // the hatch alone
        const QPoint origin = m_visible.topLeft();
        {
            // The braces end the three painters before the loop below reads and writes the pixels
            // directly.
            QPainter s(&screen);
            FillHatch(s, QRect(QPoint(), size));
            QPainter c(&picture);
            c.fillRect(QRect(QPoint(), size), Qt::white);
            DrawBackgroundAndPicture(c, background, origin);
            QPainter m(&maskLayer);
            // Parts that the mask picture does not reach stay white and so show the hatch, not the
            // picture.
            m.fillRect(QRect(QPoint(), size), Qt::white);
            QRect target = m_imageRect;
            const CImageTrim& trim = m_doc.GetAspectRatios(ImageTypeIndividual).ImageTrim;
            if (trim.IsOn && trim.X > 0 && trim.Y > 0) {
                // The mask covers the trimmed shape, not the whole picture: a trim of 8 x 10 in a
                // visible rectangle of 300 x 200 is laid as 10 x 8 and fitted into the image
                // rectangle. The mask is stretched to that target, whatever its own proportions.
                const QSize oriented = Oriented(trim.X, trim.Y, size);
                target = ScaleToFit(m_imageRect, oriented.width(), oriented.height());
            }
            m.drawImage(target.translated(-origin), mask);
        }
        const auto& alpha = AlphaTable();
        // Blends byte by byte: mask value m takes m / 255 of the hatch and (255 - m) / 255 of the
        // picture. The two weights add up to 255, so the sum cannot overflow a byte. Both parts
        // round down, which may cost one level: m = 128 with 100 in both layers gives 50 + 49 =
        // 99.
        for (int y = 0; y < size.height(); ++y) {
            auto* s = screen.scanLine(y);
            const auto* c = picture.constScanLine(y);
            const auto* m = maskLayer.constScanLine(y);
            for (int x = 0; x < size.width() * 4; ++x)
                s[x] = quint8(alpha[size_t(m[x] * 256 + s[x])] + alpha[size_t((255 - m[x]) * 256 + c[x])]);
        }
        p.drawImage(origin, screen);
    }

    void DrawFaces(QPainter& p)
    {
        if (!GetOptions().FaceLinesOn)
            return;
        const double threshold = GetOptions().FaceEyesClosed;
        for (const auto& [face, screen] : Faces()) {
            // m_units.x / 4 and m_units.y / 8 are one dialog unit across and down, so this and the
            // other sizes here grow with the dialog font.
            const QRect frame = screen.adjusted(-m_units.x / 4, -m_units.y / 8, m_units.x / 4, m_units.y / 8);
            const bool closed = EyeClosed(face.LeftEyeEstimate, threshold) || EyeClosed(face.RightEyeEstimate, threshold);
            // One closed eye is enough for the warning colour. The values are COLORREFs, with red
            // in the lowest byte: 0x4040FF is a light red and 0xBEBE20 a blue-green.
            const QColor colour = ColorFromColorRef(closed ? 0x4040FF : 0xBEBE20);
            if (IsCurrentFace(face)) {
                // The current face gets solid corner squares, the others thin brackets. With base
                // units of 8 x 16 the side is min(8, 8) = 8 pixels.
                const int side = std::min(m_units.x * 4 / 4, m_units.y * 4 / 8);
                p.fillRect(QRect(frame.topLeft(), QSize(side, side)), colour);
                p.fillRect(QRect(QPoint(Right(frame) - side, frame.top()), QSize(side, side)), colour);
                p.fillRect(QRect(QPoint(frame.left(), Bottom(frame) - side), QSize(side, side)), colour);
                p.fillRect(QRect(QPoint(Right(frame) - side, Bottom(frame) - side), QSize(side, side)), colour);
            } else {
                const int leg = std::min(m_units.y * 3 / 8, m_units.x * 3 / 4);
                p.setPen(QPen(colour, 1));
                DrawBrackets(p, frame, leg);
                // A second set one pixel further in makes the brackets two pixels thick; the leg
                // is one shorter so that both sets end on the same pixel at the top corners.
                DrawBrackets(p, frame.adjusted(1, 1, -1, -1), leg - 1);
            }
            if (GetOptions().FaceDetailsOn)
                DrawFaceDetails(p, face, frame);
        }
    }

    int FaceCount()
    {
        bool faceControl = false;
        return int(m_doc.GetImageFaceRecords(m_image, faceControl).size());
    }

    // A face is recognised by its rectangle, since the view keeps no other key for it than the
    // image. The record holds a centre and the view a corner: a centre of 0.5 and a width of 0.25
    // compare as a left edge of 0.375.
    bool IsCurrentFace(const CImageFace& face) const
    {
        if (m_view.m_faceImage.IsEmpty() || m_view.m_faceImage != m_image)
            return false;
        const QRectF& current = m_view.m_faceRect;
        return FuzzyEqual(face.CaptureX - face.CaptureCX / 2, current.x()) &&
               FuzzyEqual(face.CaptureY - face.CaptureCY / 2, current.y()) &&
               FuzzyEqual(face.CaptureCX, current.width()) && FuzzyEqual(face.CaptureCY, current.height());
    }

    static void DrawBrackets(QPainter& p, const QRect& frame, int leg)
    {
        // With a very small font the leg, or the inner leg of one less, can come to nothing.
        // drawLine includes both end points, so it would still leave stray pixels.
        if (leg <= 0)
            return;
        const int l = frame.left(), t = frame.top(), r = Right(frame) - 1, b = Bottom(frame) - 1;
        p.drawLine(l, t, l, t + leg - 1);
        p.drawLine(l, t, l + leg - 1, t);
        p.drawLine(r, t, r, t + leg - 1);
        p.drawLine(r, t, r - leg + 1, t);
        p.drawLine(l, b - 1, l, b - leg);
        p.drawLine(l, b, l + leg - 1, b);
        p.drawLine(r, b - 1, r, b - leg);
        p.drawLine(r, b, r - leg + 1, b);
    }

    void DrawFaceDetails(QPainter& p, const CImageFace& face, const QRect& frame)
    {
        p.save();
        p.setPen(QPen(ColorFromColorRef(0xFFFFBE), 1));
        for (const CFacePoint& point : face.Landmarks) {
            // A landmark without a position is NaN, and converting NaN to int is undefined.
            if (std::isnan(point.x) || std::isnan(point.y))
                continue;
            // Landmarks are offsets from the centre of the capture rectangle, in fractions of the
            // picture: 0.5 - 0.125 on a width of 400 puts the mark 150 pixels from the picture's
            // left edge.
            const int x = m_imageRect.left() + int(m_imageRect.width() * (point.x + face.CaptureX));
            const int y = m_imageRect.top() + int(m_imageRect.height() * (point.y + face.CaptureY));
            p.drawLine(x - 2, y - 2, x + 3, y + 3);
            p.drawLine(x + 2, y - 2, x - 3, y + 3);
        }
        QFont font = m_view.m_fileNameFont;
        p.setFont(font);
        // The text starts below the face's frame and runs to the picture's right edge. For a frame
        // past that edge the width is negative, which is why the eliding below takes at least 0.
        QRect label(QPoint(frame.left(), Bottom(frame) + m_units.x * 2 / 4),
                    QPoint(Right(m_imageRect) - 1, Bottom(m_imageRect) - 1));
        const std::pair<const char*, double> angles[] = {
            {"pitch", face.PitchAngle}, {"yaw", face.YawAngle}, {"roll", face.RollAngle}};
        const QFontMetrics metrics(font);
        for (const auto& [name, angle] : angles) {
            // Angles are held as fractions of a full turn: 0.25 prints as 90. The cast cuts
            // towards zero, so -3.6 degrees prints as -3.
            const QString text = QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(int(angle * 360));
            const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, label.width()));
            // The dark text goes first and the white lies over it one pixel up and to the left,
            // which keeps it readable on light and dark pictures.
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
            p.setPen(Qt::white);
            p.drawText(label.translated(-1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
            // setTop moves only the upper edge, so the next line starts lower while the right and
            // bottom limits stay.
            label.setTop(label.top() + metrics.height());
        }
        p.restore();
    }

    void DrawSunkenFrame(QPainter& p)
    {
        // The lines run just outside the visible rectangle and cover none of its pixels: one
        // before it at the left and top, and at Right and Bottom, which are already one past the
        // end. Dark above and white below make the picture look sunken.
        const QRect frame = m_visible.adjusted(-1, -1, 0, 0);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(frame.left(), frame.top(), Right(frame), frame.top());
        p.drawLine(frame.left(), frame.top(), frame.left(), Bottom(frame));
        p.setPen(Qt::white);
        p.drawLine(frame.left(), Bottom(frame), Right(frame), Bottom(frame));
        p.drawLine(Right(frame), frame.top(), Right(frame), Bottom(frame));
    }

    void DrawCropOverlay(QPainter& p)
    {
        QRect frame = m_visible;
        // Where the image has a trim, the guides are fitted into the trimmed shape, since only
        // that part of the picture counts.
        if (m_crop.HasTrim && m_crop.TrimX > 0 && m_crop.TrimY > 0) {
            const QSize oriented = Oriented(m_crop.TrimX, m_crop.TrimY, m_picture.size());
            frame = ScaleToFit(m_visible, oriented.width(), oriented.height());
        }
        const CAspectRatioList& ratios = m_doc.GetAspectRatios(ImageTypeIndividual);
        // The guide describes a single head, so it is left out when the image has two or more
        // faces.
        if (ratios.HeadGuide.IsOn && FaceCount() < 2)
            DrawHeadGuide(p, frame, ratios.HeadGuide);
        // The same ten dialog units that GetInteriorRect leaves around the picture, so guide lines
        // grown by this margin still end within the cell.
        const int margin = m_units.y * 10 / 8;
        const QSize display = m_view.GetDisplaySize(m_picture.size());
        // Runs backwards so that the first ratio in the list is drawn last and lies on top where
        // guides coincide.
        for (int i = int(ratios.Ratios.size()) - 1; i >= 0; --i) {
            const CAspectRatio& ratio = ratios.Ratios.at(i);
            if (!ratio.IsOn || ratio.X <= 0 || ratio.Y <= 0)
                continue;
            const QSize oriented = Oriented(ratio.X, ratio.Y, m_picture.size());
            const QRect guide = oriented == display ? frame : ScaleToFit(frame, oriented.width(), oriented.height());
            const QRect grown = guide.adjusted(-margin, -margin, margin, margin);
            const QColor colour = ColorFromColorRef(ratio.Color);
            // Each line follows one edge of the guide but runs on by the margin at both ends, so
            // the lines cross at the corners and can be seen outside the picture too.
            const auto lines = [&](const QPen& pen) {
                p.setPen(pen);
                p.drawLine(grown.left(), guide.top(), Right(grown) - 1, guide.top());
                p.drawLine(grown.left(), Bottom(guide) - 1, Right(grown) - 1, Bottom(guide) - 1);
                p.drawLine(guide.left(), grown.top(), guide.left(), Bottom(grown) - 1);
                p.drawLine(Right(guide) - 1, grown.top(), Right(guide) - 1, Bottom(grown) - 1);
            };
            if (GetOptions().SolidARLines) {
                lines(QPen(colour, 1));
            } else {
                // The dots of the second pass leave every other black pixel showing, so the line
                // stands out on a picture of its own colour.
                lines(QPen(Qt::black, 1));
                lines(DottedPen(colour));
            }
            DrawOutsideArrows(p, guide, grown, colour);
        }
    }

    void DrawHeadGuide(QPainter& p, const QRect& frame, const CHeadGuide& guide)
    {
        const HeadGuideSettings& settings = HeadGuideSettings::Current();
        const int height = frame.height();
        // Top, Bottom and Center are fractions of the frame, and X to Y is the oval's shape. In a
        // frame 400 high, 0.125 to 0.625 gives an oval 200 high starting 50 down; at 3 to 4 it is
        // 150 wide.
        const int ovalHeight = int((guide.Bottom - guide.Top) * height);
        const int ovalWidth = guide.Y > 0 ? int(double(ovalHeight) * guide.X / guide.Y) : 0;
        const int top = frame.top() + int(guide.Top * height);
        const int centre = frame.left() + int(guide.Center * frame.width());
        const QRect oval(centre - ovalWidth / 2, top, ovalWidth, ovalHeight);
        // Shading comes before the outline, which would otherwise be lightened with the pixels
        // around it. The amount is a percentage: 50 becomes 127 of 255, and anything above 100 is
        // held at 255.
        if (settings.FadeOn)
            ShadeOutside(oval, std::min(int(settings.FadeAmount / 100.0 * 255), 255));
        if (settings.LineType == HeadGuideSettings::LineDotted) {
            p.setPen(QPen(Qt::black, 1));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
            // rectangle is shrunk to keep the line inside the oval's bounds.
            p.drawEllipse(oval.adjusted(0, 0, -1, -1));
            p.setPen(DottedPen(ColorFromColorRef(settings.LineColor)));
            p.drawEllipse(oval.adjusted(0, 0, -1, -1));
        } else if (settings.LineType == HeadGuideSettings::LineSolid) {
            p.setPen(QPen(ColorFromColorRef(settings.LineColor), 1));
            p.drawEllipse(oval.adjusted(0, 0, -1, -1));
        }
    }

    // Lightens the visible rectangle towards white outside the oval.
    void ShadeOutside(const QRect& oval, int n)
    {
        if (n <= 0)
            return;
        const double cx = oval.left() + oval.width() / 2.0;
        const double cy = oval.top() + oval.height() / 2.0;
        const double rx = oval.width() / 2.0;
        const double ry = oval.height() / 2.0;
        // The canvas covers just the cell, so the cut to the cell keeps the scan lines and columns
        // below within the image's memory.
        const QRect area = m_visible.intersected(m_cell);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_canvas.scanLine(y - m_cell.top()));
            for (int x = area.left(); x <= area.right(); ++x) {
                // An oval without width or height contains no pixel, so the whole area is shaded;
                // the test also avoids a division by zero.
                if (rx > 0 && ry > 0) {
                    // Measures from the pixel's middle in units of the oval's radii; a squared
                    // distance of up to 1 is inside and stays as it is.
                    const double dx = (x + 0.5 - cx) / rx;
                    const double dy = (y + 0.5 - cy) / ry;
                    if (dx * dx + dy * dy <= 1.0)
                        continue;
                }
                QRgb& pixel = line[x - m_cell.left()];
                // Moves v towards white by n / 255 of the way: with n = 127, 0 becomes 127 and 255
                // becomes 128 + 127 = 255, so no result passes 255.
                const auto lift = [n](int v) { return MulDiv(v, 255 - n, 255) + n; };
                // The canvas is premultiplied, where a colour may not exceed its alpha. That holds
                // here because the opaque hatch has been painted under the whole visible
                // rectangle.
                pixel = qRgba(lift(qRed(pixel)), lift(qGreen(pixel)), lift(qBlue(pixel)), qAlpha(pixel));
            }
        }
    }

    // A triangle pointing out of each side where the ratio's frame reaches past the picture.
    void DrawOutsideArrows(QPainter& p, const QRect& guide, const QRect& grown, const QColor& colour)
    {
        const QPoint centre(guide.left() + guide.width() / 2, guide.top() + guide.height() / 2);
        const auto arrow = [&](const QPolygon& points) {
            QPainterPath path;
            path.addPolygon(QPolygonF(points));
            path.closeSubpath();
            p.fillPath(path, Qt::white);
            p.setPen(QPen(colour, 1));
            p.drawPolygon(points);
        };
        // The picture is drawn turned about its centre by its fine rotation (tenths of a
        // degree): the guide's corners, turned back into the picture's own frame, show the
        // sides it leaves; the turned picture also stays within its upright rectangle.
        bool left = guide.left() < m_imageRect.left(), right = Right(guide) > Right(m_imageRect);
        bool top = guide.top() < m_imageRect.top(), bottom = Bottom(guide) > Bottom(m_imageRect);
        const int rotation = m_doc.GetImageRotation(m_image);
        if (rotation != 0) {
            const QPointF middle(m_imageRect.left() + m_imageRect.width() / 2.0,
                                 m_imageRect.top() + m_imageRect.height() / 2.0);
            QTransform back;
            // QTransform applies the last call first: a corner is moved so that the picture's
            // middle is at zero, turned, then moved back. A rotation of 25 turns it back by 2.5
            // degrees.
            back.translate(middle.x(), middle.y());
            back.rotate(-rotation / 10.0);
            back.translate(-middle.x(), -middle.y());
            const QPointF corners[] = {QPointF(guide.left(), guide.top()), QPointF(Right(guide), guide.top()),
                                       QPointF(guide.left(), Bottom(guide)), QPointF(Right(guide), Bottom(guide))};
            // Half a pixel of slack for the rounding of the guide to whole pixels.
            for (const QPointF& corner : corners) {
                // A side found to be passed by the upright test stays marked; the turned corners
                // can only add sides.
                const QPointF at = back.map(corner);
                left = left || at.x() < m_imageRect.left() - 0.5;
                right = right || at.x() > Right(m_imageRect) + 0.5;
                top = top || at.y() < m_imageRect.top() - 0.5;
                bottom = bottom || at.y() > Bottom(m_imageRect) + 0.5;
            }
        }
        // The tip lies one pixel inside the grown rectangle and the base ten pixels nearer the
        // picture, so the arrow stays in the margin. The right and bottom arrows use -2 because
        // Right and Bottom are one past the last pixel.
        if (left) {
            const int tip = grown.left() + 1;
            arrow(QPolygon({QPoint(tip, centre.y()), QPoint(tip + 10, centre.y() - 5), QPoint(tip + 10, centre.y() + 5)}));
        }
        if (right) {
            const int tip = Right(grown) - 2;
            arrow(QPolygon({QPoint(tip, centre.y()), QPoint(tip - 10, centre.y() - 5), QPoint(tip - 10, centre.y() + 5)}));
        }
        if (top) {
            const int tip = grown.top() + 1;
            arrow(QPolygon({QPoint(centre.x(), tip), QPoint(centre.x() - 5, tip + 10), QPoint(centre.x() + 5, tip + 10)}));
        }
        if (bottom) {
            const int tip = Bottom(grown) - 2;
            arrow(QPolygon({QPoint(centre.x(), tip), QPoint(centre.x() - 5, tip - 10), QPoint(centre.x() + 5, tip - 10)}));
        }
    }

    void DrawFileNameStrip(QPainter& p)
    {
        const QString text = QString::fromStdU16String(m_doc.GetImageFileName(m_image, GetOptions().ViewImageTagExt));
        const QFontMetrics metrics(m_view.m_fileNameFont);
        // As wide as the name plus three dialog units, but at least two units narrower than the
        // visible rectangle. In a very small cell nothing is left and the strip is skipped.
        const int width = std::min(m_visible.width() - m_units.x * 2 / 4, metrics.horizontalAdvance(text) + m_units.x * 3 / 4);
        const int height = metrics.height() + m_units.y / 8;
        if (width <= 0 || height <= 0)
            return;
        const int bottom = Bottom(m_visible) - int(m_units.y * 2.5 / 8);
        const QRect strip = QRect(m_visible.left() + (m_visible.width() - width) / 2, bottom - height, width, height)
                                .intersected(m_cell);
        // Changes the canvas pixels directly, past the painter's translation, so the strip is
        // given in canvas coordinates. It must come before the border and the text, which would be
        // lightened too.
        LightenForText(m_canvas, strip.translated(-m_cell.topLeft()));
        p.save();
        p.setPen(QColor(0xC4, 0xC4, 0xC4));
        p.drawRect(strip.adjusted(0, 0, -1, -1));
        p.setFont(m_view.m_fileNameFont);
        p.setPen(Qt::black);
        p.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, strip.width()));
        p.restore();
    }

    void DrawRetouchCorners(QPainter& p)
    {
        const int cornerX = int(m_units.x * 8.5 / 4);
        const int cornerY = int(m_units.y * 8.5 / 8);
        const int right = Right(m_visible);
        const int bottom = Bottom(m_visible);
        const auto triangle = [&](const QPolygon& points, const QColor& fill, const QColor& edge, QLine longSide) {
            QPainterPath path;
            path.addPolygon(QPolygonF(points));
            path.closeSubpath();
            p.fillPath(path, fill);
            p.setPen(QPen(edge, 1));
            p.drawLine(longSide);
        };
        if (m_doc.HasImageMatchEntry(m_image)) {
            const CObjectID entry = m_doc.GetImageMatchEntry(m_image);
            const QList<CObjectID> entries = images::GetMatchedObjectEntries(m_doc.Impl(), entry);
            // The bottom right corner is marked only when the list holds more than this image's
            // own entry, as there is otherwise no choice of a primary to show.
            if (entries.size() > 1) {
                CObjectID primary;
                // Several entries may be marked primary. The document's setting decides whether
                // the first or the last of them counts, and so which image gets the dark corner.
                if (m_doc.IsPrimaryImageFirst()) {
                    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                                    [&](const CObjectID& e) { return m_doc.IsMatchPrimary(e); });
                    if (found != entries.cend())
                        primary = *found;
                } else {
                    const auto found = std::find_if(entries.crbegin(), entries.crend(),
                                                    [&](const CObjectID& e) { return m_doc.IsMatchPrimary(e); });
                    if (found != entries.crend())
                        primary = *found;
                }
                // Red when no entry is primary, nearly black when this image's entry is the
                // primary one, light grey when another is.
                const QColor fill = primary.IsEmpty() ? ColorFromColorRef(0x6060FF)
                                    : primary == entry ? QColor(0x20, 0x20, 0x20)
                                                       : QColor(0xC4, 0xC4, 0xC4);
                const QPoint a(right - 1, bottom - 1), b(right - cornerX - 1, bottom - 1), c(right - 1, bottom - cornerY - 1);
                triangle(QPolygon({a, b, c}), fill, Qt::white, QLine(b, c));
            }
        }
        if (m_doc.IsImageRetouched(m_image)) {
            // The opposite corner, so both marks can show at once. As a COLORREF 0xC04040 is blue.
            const QPoint a(m_visible.left(), m_visible.top()), b(m_visible.left() + cornerX, m_visible.top()),
                c(m_visible.left(), m_visible.top() + cornerY);
            triangle(QPolygon({a, b, c}), ColorFromColorRef(0xC04040), Qt::black, QLine(b, c));
        }
    }

    CImagesView& m_view;
    CTheDocument& m_doc;
    QRect m_cell;
    CObjectID m_image;
    QImage m_picture;
    DialogBaseUnits m_units;
    // In the cell's coordinates in the list, like m_imageRect, not in those of the canvas.
    QRect m_visible;
    CCropScale m_crop;
    // Where the whole picture lies after its crop; it may reach past m_visible or fall short of
    // it.
    QRect m_imageRect;
    QImage m_canvas;
};

QRect CImagesView::GetInteriorRect(const QRect& cell) const
{
    // The band below is wider than the margin to leave room for the caption. With a base height of
    // 16 the margin is 20 and the band 24, so a 200 x 200 cell leaves 160 x 156.
    const DialogBaseUnits units = GetDialogBaseUnits();
    const int margin = units.y * 10 / 8;
    const int band = units.y * 12 / 8;
    return QRect(QPoint(cell.left() + margin, cell.top() + margin),
                 QPoint(cell.right() - margin, cell.bottom() - band));
}

QSize CImagesView::GetDisplaySize(const QSize& picture) const
{
    // These tools work on the whole picture, so no ratio cuts it; the crop tool draws the ratios
    // as guides over it instead.
    if (m_tool == ToolCrop || m_tool == ToolChromaKey || m_tool == ToolHeights)
        return picture;
    const CAspectRatioList& ratios = m_document.GetAspectRatios(ImageTypeIndividual);
    const bool anyOn = std::any_of(ratios.Ratios.cbegin(), ratios.Ratios.cend(),
                                   [](const CAspectRatio& r) { return r.IsOn && r.X > 0 && r.Y > 0; });
    return anyOn ? ratios.GetWidestRatio(picture, true) : picture;
}

QRect CImagesView::GetVisibleRect(const QRect& cell, const QSize& picture) const
{
    // The same computation as CCellPainter's constructor makes for its visible rectangle; a change
    // to one belongs in both.
    const QSize display = GetDisplaySize(picture);
    return ScaleToFit(GetInteriorRect(cell), display.width(), display.height());
}

QRect CImagesView::GetImageRect(const QRect& visible, const QSize& picture, const CCropScale& crop) const
{
    // The picture first fills the visible rectangle, then is moved, then grown about its middle.
    // At 200 x 200, a CropX of 0.125 moves it 25 to the right and a Scale of 1.5 adds 50 on each
    // side, making 300. A Scale below 1 gives negative growth and shrinks it. The shift is
    // measured on the size before scaling.
    QRect rect = ScaleToFill(visible, picture.width(), picture.height());
    const int w = rect.width();
    const int h = rect.height();
    rect.translate(int(crop.CropX * w), int(crop.CropY * h));
    const int growX = int((crop.Scale - 1) / 2 * w);
    const int growY = int((crop.Scale - 1) / 2 * h);
    return rect.adjusted(-growX, -growY, growX, growY);
}

QList<QPair<CImageFace, QRect>> CImagesView::GetCellFaces(const QRect& cell, const CObjectID& image)
{
    QImage picture = m_thumbnails->Find(image);
    // Nothing is painted here and only the picture's size counts, so a draft serves when no
    // thumbnail is cached.
    if (picture.isNull())
        picture = ToRgb(m_document.GetDraftBitmap(image, 4));
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return {};
    return CCellPainter(*this, cell, image, picture).Faces();
}

bool CImagesView::DrawImageCell(QPainter& dc, const QRect& cell, const CObjectID& image, bool quick)
{
    // False tells the caller that the picture part has not been drawn: for a blank image, or in a
    // quick pass while the picture is still to come.
    if (m_document.IsBlankImage(image))
        return false;
    if (m_tool == ToolChromaKey)
        return m_chromaTool->DrawChromaKeyCell(dc, cell, image, quick);
    const QImage picture = m_thumbnails->Find(image);
    if (picture.isNull()) {
        // A quick pass queues the request and returns at once. An image whose picture failed
        // before is not queued again but falls through to the empty backdrop, or it would be asked
        // for at each paint.
        if (quick && !m_pictureFailures.count(image)) {
            WantPicture(image);
            return false;
        }
        if (!m_pictureFailures.count(image) && !RequestPictureOnce(image))
            m_wantTimer->start(); // which reports the failure
        // Until the picture arrives the cell shows its empty backdrop.
        FillHatch(dc, GetInteriorRect(cell));
        return true;
    }
    // A cell grown past its thumbnail (one cell across) shows the small one until the
    // picture for its size arrives.
    if (!m_pictureFailures.count(image) && !m_thumbnails->Covers(image, PictureSize()))
        WantPicture(image);
    if (m_tool == ToolHeights)
        return m_heights->DrawHeightsCell(dc, cell, image);
    // The canvas has the size of the cell, so it goes to the cell's corner unscaled.
    dc.drawImage(cell.topLeft(), CCellPainter(*this, cell, image, picture).Draw());
    return true;
}
