#include "controls/imagereduction.h"

#include <algorithm>
#include <cmath>

QImage ShrinkImageToByteBudget(const QImage& image, quint32 budget, Qt::TransformationMode mode)
{
    // 0 is a job's "no reduction"; it would scale to a picture of nothing.
    if (image.isNull() || budget == 0)
        return image;
    const int width = image.width();
    const int height = image.height();
    const double bytesPerPixel = image.depth() >= 24 ? 3.0 : 1.0;
    const double scale = std::sqrt(double(budget) / (bytesPerPixel * width * height));
    if (scale >= 1.0)
        return image; // no side would get smaller, and the sides might not fit an int
    int newWidth = int(width * scale);
    int newHeight = int(height * scale);
    if (newWidth == newHeight && width != height) {
        if (width > height)
            ++newWidth;
        else
            ++newHeight;
    }
    // A side truncated to nothing would scale to a null picture: it keeps one pixel.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    if (newWidth >= width || newHeight >= height)
        return image;
    return image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, mode);
}
