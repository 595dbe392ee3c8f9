/*
 * Shrinks a picture by one factor for both sides, derived from how far its estimated byte size
 * exceeds the budget.
 */
#include "imaging/draftsize.h"

#include <algorithm>
#include <cmath>

QImage ReduceImageToDraftSize(const QImage& image, unsigned budget, Qt::TransformationMode mode)
{
    if (image.isNull() || budget == 0)
        return image.copy();
    const int width = image.width();
    const int height = image.height();
    const double bytesPerPixel = image.depth() >= 24 ? 3.0 : 1.0;
    const double bytes = bytesPerPixel * double(width) * double(height);
    if (bytes <= double(budget))
        return image.copy();

    // Bytes grow with the square of a side, hence the root: 4000 x 3000 at 3 bytes against
    // 9,000,000 gives 0.5, so 2000 x 1500.
    const double factor = std::sqrt(double(budget) / bytes);
    int newWidth = int(width * factor);
    int newHeight = int(height * factor);
    if (newWidth == newHeight && width != height) {
        if (width > height)
            ++newWidth;
        else
            ++newHeight;
    }
    // A side truncated to nothing would scale to a null picture: the draft keeps one pixel.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    // A picture one pixel high stays as it is, since its height cannot drop below 1.
    if (newWidth < width && newHeight < height)
        return image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, mode);
    return image.copy();
}
