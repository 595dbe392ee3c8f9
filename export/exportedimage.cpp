#include "export/exportedimage.h"

#include "export/imageexportsettings.h"
#include "export/macpict.h"
#include "foundation/geometry.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "render/designrender.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ovuImage;

namespace {

// A mask or a key's matte over the whole picture, framed by the crop as the picture is; past
// the picture's edges it keeps everything, so the fill shows there.
QImage GreyOf(const QImage& mask, const QSize& pictureSize, const CCropScale& crop)
{
    if (mask.isNull())
        return QImage();
    QImage grey = mask.convertToFormat(QImage::Format_RGB32);
    if (grey.size() != pictureSize)
        grey = grey.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return CropScaleWithFill(grey, crop, qRgb(255, 255, 255)).convertToFormat(QImage::Format_Grayscale8);
}

// What both hide: the product of two alphas, either of which may be null (hiding nothing).
QImage BothHide(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() ? b : a;
    QImage both(a.size(), QImage::Format_Grayscale8);
    const int width = both.width(), height = both.height();
    for (int y = 0; y < height; ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        uchar* out = both.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar((p[x] * q[x] + 127) / 255);
    }
    return both;
}

QImage WithAlpha(QImage pixels, const QImage& alpha)
{
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), a[x]);
    }
    return pixels;
}

// Fills, then draws the picture over it, through the mask when one is given.
QImage Flattened(const QImage& pixels, const QImage& alpha, const QImage& under, QRgb fill)
{
    QImage result(pixels.size(), QImage::Format_RGB32);
    result.fill(fill);
    QPainter painter(&result);
    if (!under.isNull())
        painter.drawImage(result.rect(), under);
    painter.drawImage(0, 0, alpha.isNull() ? pixels : WithAlpha(pixels, alpha));
    painter.end();
    return result;
}

// TARGA: uncompressed true colour (type 2) or grey (type 3), rows from the bottom.
QByteArray TargaBytes(const QImage& image, bool grey)
{
    QByteArray bytes(18, '\0');
    bytes[2] = char(grey ? 3 : 2);
    bytes[12] = char(image.width() & 0xFF);
    bytes[13] = char(image.width() >> 8);
    bytes[14] = char(image.height() & 0xFF);
    bytes[15] = char(image.height() >> 8);
    bytes[16] = char(grey ? 8 : 24);
    bytes.reserve(18 + image.width() * image.height() * (grey ? 1 : 3));
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (grey) {
                bytes.append(char(qGray(row[x])));
            } else {
                bytes.append(char(qBlue(row[x])));
                bytes.append(char(qGreen(row[x])));
                bytes.append(char(qRed(row[x])));
            }
        }
    }
    return bytes;
}

void AppendRle(QByteArray& bytes, const QByteArray& line)
{
    int i = 0;
    while (i < line.size()) {
        int run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        const uchar value = uchar(line[i]);
        if (run > 1 || value >= 0xC0)
            bytes.append(char(0xC0 | run));
        bytes.append(char(value));
        i += run;
    }
}

void AppendLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

// PCX version 5, run-length encoded: three colour planes, or one grey plane with a grey
// palette behind the pixels.
QByteArray PcxBytes(const QImage& image, bool grey, int dpi)
{
    const int planes = grey ? 1 : 3;
    const int lineBytes = image.width() + (image.width() & 1);
    QByteArray bytes;
    bytes.append(char(0x0A));
    bytes.append(char(5));
    bytes.append(char(1));
    bytes.append(char(8));
    AppendLe16(bytes, 0);
    AppendLe16(bytes, 0);
    AppendLe16(bytes, image.width() - 1);
    AppendLe16(bytes, image.height() - 1);
    AppendLe16(bytes, dpi);
    AppendLe16(bytes, dpi);
    bytes.append(QByteArray(48, '\0'));
    bytes.append(char(0));
    bytes.append(char(planes));
    AppendLe16(bytes, lineBytes);
    AppendLe16(bytes, grey ? 2 : 1);
    bytes.append(QByteArray(58, '\0'));
    QByteArray line(lineBytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int plane = 0; plane < planes; ++plane) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = row[x];
                line[x] = char(grey ? qGray(c) : plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c));
            }
            AppendRle(bytes, line);
        }
    }
    if (grey) {
        bytes.append(char(0x0C));
        for (int i = 0; i < 256; ++i)
            bytes.append(QByteArray(3, char(i)));
    }
    return bytes;
}

// One row's sums over the kernel's width, three channels side by side, the edge pixels
// repeated outwards.
void RowSums(const QRgb* row, int width, int radius, int* sums)
{
    int r = 0, g = 0, b = 0;
    const auto at = [&](int x) { return row[std::clamp(x, 0, width - 1)]; };
    for (int x = -radius; x <= radius; ++x) {
        r += qRed(at(x));
        g += qGreen(at(x));
        b += qBlue(at(x));
    }
    for (int x = 0; x < width; ++x) {
        sums[3 * x] = r;
        sums[3 * x + 1] = g;
        sums[3 * x + 2] = b;
        const QRgb in = at(x + radius + 1);
        const QRgb out = at(x - radius);
        r += qRed(in) - qRed(out);
        g += qGreen(in) - qGreen(out);
        b += qBlue(in) - qBlue(out);
    }
}

} // namespace

void SharpenExportPixels(QImage& pixels, int kernel, int strength)
{
    if (strength == 0 || pixels.isNull() || (kernel != 3 && kernel != 5 && kernel != 7))
        return;
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32)
        pixels = pixels.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width(), height = pixels.height(), radius = kernel / 2;
    // The row sums of the rows in the kernel's window and of the next one, in a ring; the
    // column sums over the window run down the picture, so each pixel costs a few additions
    // and every row is read where it lies.
    const int slotCount = kernel + 1;
    std::vector<std::vector<int>> ring(size_t(slotCount), std::vector<int>(size_t(width) * 3));
    const auto slotOf = [&](int j) -> std::vector<int>& { return ring[size_t(((j + radius) % slotCount + slotCount) % slotCount)]; };
    const auto rowOf = [&](int j) { return reinterpret_cast<const QRgb*>(pixels.constScanLine(std::clamp(j, 0, height - 1))); };
    std::vector<int> window(size_t(width) * 3, 0);
    for (int j = -radius; j <= radius; ++j) {
        std::vector<int>& sums = slotOf(j);
        RowSums(rowOf(j), width, radius, sums.data());
        for (size_t i = 0; i < window.size(); ++i)
            window[i] += sums[i];
    }
    const qint64 area = qint64(kernel) * kernel;
    const qint64 denominator = 100 * area;
    const auto sharpened = [&](int value, int sum) {
        // value + strength / 100 x (value - sum / area), rounded to the nearest.
        const qint64 scaled = qint64(strength) * (qint64(value) * area - sum);
        const qint64 shift = (scaled >= 0 ? scaled + denominator / 2 : scaled - denominator / 2) / denominator;
        return int(std::clamp<qint64>(value + shift, 0, 255));
    };
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            // The window moves down: the row below it comes in, the top one goes.
            std::vector<int>& incoming = slotOf(y + radius);
            RowSums(rowOf(y + radius), width, radius, incoming.data());
            const std::vector<int>& outgoing = slotOf(y - radius - 1);
            for (size_t i = 0; i < window.size(); ++i)
                window[i] += incoming[i] - outgoing[i];
        }
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(sharpened(qRed(p), window[size_t(3 * x)]), sharpened(qGreen(p), window[size_t(3 * x + 1)]),
                           sharpened(qBlue(p), window[size_t(3 * x + 2)]), qAlpha(p));
        }
    }
}

QRgb ColorRefToRgb(DWORD color)
{
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QImage CropScaleWithFill(const QImage& picture, const CCropScale& crop, QRgb fill)
{
    if (picture.isNull())
        return QImage();
    if (crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1.0 && !crop.HasTrim)
        return picture;
    if (!(crop.Scale > 0))
        return QImage();
    const double w = picture.width();
    const double h = picture.height();
    // The visible area in the picture's pixels: moved by the crop, then grown about its centre
    // (scale above 1) or shrunk (below 1). The frame shows it at the picture's size, so the
    // whole picture lies in the frame at 1 / scale.
    const double left = w * crop.CropX + w * (1 - crop.Scale) / 2;
    const double top = h * crop.CropY + h * (1 - crop.Scale) / 2;
    QRectF placement(-left / crop.Scale, -top / crop.Scale, w / crop.Scale, h / crop.Scale);
    QRect frame(0, 0, picture.width(), picture.height());
    if (crop.HasTrim && crop.TrimX > 0 && crop.TrimY > 0) {
        const QSize aspect = OrientedAspect(crop, picture.width() > picture.height());
        frame = ScaleToFit(frame, aspect.width(), aspect.height());
    }
    if (frame.isEmpty())
        return QImage();
    placement.translate(-frame.topLeft());
    QImage framed(frame.size(), QImage::Format_RGB32);
    framed.fill(fill);
    if (!placement.intersects(QRectF(framed.rect())))
        return framed;
    QImage drawn = picture;
    if (placement.width() < w * 0.99) {
        // Drawn smaller: averaged first, as the painter's sampling alone would skip pixels.
        drawn = picture.scaled(placement.size().toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement, drawn);
    painter.end();
    return framed;
}

QRect CentredAspectRect(const QSize& size, int width, int height)
{
    return ScaleToFit(QRect(QPoint(0, 0), size), width, height);
}

QSize ExportDecodeBox(const QSize& shown, const CCropScale& crop, const QSize& output)
{
    if (shown.isEmpty() || output.isEmpty() || !(crop.Scale > 0))
        return QSize();
    // Framed as CropScaleWithFill frames it, on a large copy of the shape so that rounding
    // a small draft's frame does not shrink the box.
    const QSize shape = shown.scaled(QSize(1 << 16, 1 << 16), Qt::KeepAspectRatio);
    QRect frame(QPoint(0, 0), shape);
    if (crop.HasTrim && crop.TrimX > 0 && crop.TrimY > 0) {
        const QSize aspect = OrientedAspect(crop, shape.width() > shape.height());
        frame = ScaleToFit(frame, aspect.width(), aspect.height());
    }
    const QRect used = CentredAspectRect(frame.size(), output.width(), output.height());
    if (used.isEmpty())
        return QSize();
    // A frame pixel shows crop.Scale of the picture's pixels.
    const double factor = std::max(output.width() / (used.width() * crop.Scale),
                                   output.height() / (used.height() * crop.Scale));
    // Up to the pixel, less what the shape's own rounding may add (a twentieth of a pixel),
    // so that a decoder's exact half or quarter still covers it.
    const auto side = [factor](double length) { return std::max(1, int(std::ceil(length * factor - 0.05))); };
    // The side along which the output spans the picture decides; the other is given room,
    // so that a draft whose shape is a pixel off the picture's never makes the decode too
    // small (the box is fitted to the picture's own shape).
    const double across = double(shape.width()) / used.width();
    const double down = double(shape.height()) / used.height();
    const double roomAcross = across > down * 1.01 ? 1.25 : 1.0;
    const double roomDown = down > across * 1.01 ? 1.25 : 1.0;
    return QSize(side(shape.width() * roomAcross), side(shape.height() * roomDown));
}

ComposedExportImage ComposeExportImage(const ImagePtr& source, const ImagePtr& mask, const ImagePtr& background,
                                       const CCropScale& crop, const ExportComposeOptions& options)
{
    ComposedExportImage result;
    result.dpi = options.dpi;
    if (!source)
        return result;
    // The engine hands out a copy of the pixels, so no later step changes the source.
    const QImage whole = BitmapToQImage(source);
    QImage pixels = CropScaleWithFill(whole, crop, options.fill);
    if (pixels.isNull())
        return result;

    // A keyed picture is drawn through its matte: what the key takes out shows what lies
    // under the picture (the background, the transparency colour or the fill colour).
    const QImage matte = GreyOf(BitmapMatte(source), whole.size(), crop);
    if (background || mask || options.transparencyUse || !matte.isNull()) {
        const QImage alpha = mask ? GreyOf(BitmapToQImage(mask), whole.size(), crop) : QImage();
        if (background) {
            pixels = Flattened(pixels, BothHide(alpha, matte), BitmapToQImage(background), qRgb(255, 255, 255));
            result.alpha = alpha;
        } else if (options.transparencyUse) {
            pixels = Flattened(pixels, BothHide(alpha, matte), QImage(), options.transparencyColor);
        } else {
            pixels = Flattened(pixels, matte, QImage(), options.fill);
            result.alpha = alpha;
        }
    }
    if (options.lut) {
        ImagePtr adjusted;
        if (FAILED(CreateImageFromPixels(pixels, &adjusted)))
            return result;
        options.lut->ApplyToImage(adjusted);
        pixels = BitmapToQImage(adjusted);
    }
    if (options.sharpen.On)
        SharpenExportPixels(pixels, options.sharpen.Kernel, options.sharpen.Strength);
    if (!options.sameSize && options.width > 0 && options.height > 0) {
        const QRect rect = CentredAspectRect(pixels.size(), options.width, options.height);
        if (rect.isEmpty())
            return result;
        const QSize target(options.width, options.height);
        if (pixels.depth() != 32)
            pixels = pixels.convertToFormat(QImage::Format_RGB32);
        if (rect.size() == target) {
            pixels = pixels.copy(rect);
        } else {
            // The centred part read where it lies, without copying it first; scaling to another
            // size makes new pixels (to the same size it would hand back these very ones).
            const QImage part(pixels.constScanLine(rect.top()) + rect.left() * 4, rect.width(), rect.height(),
                              pixels.bytesPerLine(), pixels.format());
            pixels = part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (!result.alpha.isNull())
            result.alpha = result.alpha.copy(rect).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    result.pixels = pixels.convertToFormat(QImage::Format_RGB32);
    return result;
}

bool EncodeExportImage(QIODevice& device, const ComposedExportImage& image, int type, int bits)
{
    if (image.IsNull())
        return false;
    const bool grey = bits == 8;
    QImage pixels = image.pixels;
    const bool keepsAlpha = !image.alpha.isNull() && !grey && (type == ExportTypePng || type == ExportTypeTiff);
    if (keepsAlpha)
        pixels = WithAlpha(pixels, image.alpha);
    else if (grey)
        pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
    const int dotsPerMeter = int(std::lround(image.dpi / 0.0254));
    pixels.setDotsPerMeterX(dotsPerMeter);
    pixels.setDotsPerMeterY(dotsPerMeter);

    switch (type) {
    case ExportTypeJpeg:
    case ExportTypePng:
    case ExportTypeTiff:
    case ExportTypeBmp: {
        const char* format = type == ExportTypeJpeg ? "jpeg" : type == ExportTypePng ? "png"
                             : type == ExportTypeTiff ? "tiff" : "bmp";
        QImageWriter writer(&device, format);
        if (type == ExportTypeJpeg)
            writer.setQuality(90);
        if (type == ExportTypeTiff)
            writer.setCompression(1); // LZW
        return writer.write(pixels);
    }
    case ExportTypeTga: {
        const QByteArray bytes = TargaBytes(pixels.convertToFormat(QImage::Format_RGB32), grey);
        return device.write(bytes) == bytes.size();
    }
    case ExportTypePcx: {
        const QByteArray bytes = PcxBytes(pixels.convertToFormat(QImage::Format_RGB32), grey, image.dpi);
        return device.write(bytes) == bytes.size();
    }
    case ExportTypePict: {
        const QByteArray bytes = MacPictBytes(pixels, image.dpi);
        return device.write(bytes) == bytes.size();
    }
    default:
        return false;
    }
}

bool SaveExportImage(const QString& path, const ComposedExportImage& image, int type, int bits,
                     const std::function<void(int)>& progress)
{
    if (progress)
        progress(0);
    if (image.IsNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!EncodeExportImage(file, image, type, bits)) {
        file.cancelWriting();
        return false;
    }
    const bool committed = file.commit();
    if (progress)
        progress(100);
    return committed;
}
