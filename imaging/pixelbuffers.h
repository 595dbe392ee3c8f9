#pragma once

// Pixel buffers as pictures keep them: their form, their memory and their scaling.

#include <QImage>

#include <algorithm>
#include <thread>
#include <vector>

namespace ovuImage {

// Larger pictures are refused before decoding: 1 GiB of 32-bit pixels.
inline constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

// Pixels as a picture keeps them: Format_RGB32, Format_ARGB32 or Format_Grayscale8, at
// 96 dpi, without texts or colour space, so that equal pixels are equal pictures. An image
// handed over alone (moved in) is changed in place: its pixels are not copied.
QImage CanonicalPixels(QImage image);

// The image scaled to the size (proportions not kept). A smooth shrink of a picture's own
// format averages the area each new pixel covers (AreaScaled); anything else is QImage::scaled's,
// a small picture without waking more than one thread.
QImage ScaledImage(const QImage& image, QSize size, Qt::TransformationMode mode);

// A new image of the size and format whose every pixel is about to be written. One of 1 MiB
// or more lies on huge pages where the system lends them (far fewer page faults to fill it);
// one of 256 KiB or more below that has its pages mapped in one call before it is written.
// Their memory goes with the last image that shares it, and is kept for the next such picture
// of its length, as the allocator keeps the memory of smaller ones. Null when memory runs out.
QImage NewPixels(QSize size, QImage::Format format);

// Writes a row of a matte into the alpha bytes of a row of 32-bit pixels.
void MatteIntoAlphaRow(QRgb* line, const uchar* matte, int width);

// Runs work(first, end) over bands of rows on all cores, the first band on this thread; a
// small picture whole on this thread. The pixels of a new picture are best first written
// here, so that each core maps the pages of its own band.
template <class F>
void ParallelRows(int height, qint64 pixels, F&& work)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = pixels < 65536 ? 1 : std::min(cores, height);
    if (bands <= 1) {
        work(0, height);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(bands - 1));
    const int step = (height + bands - 1) / bands;
    for (int first = step; first < height; first += step)
        threads.emplace_back([&work, first, step, height] { work(first, std::min(height, first + step)); });
    work(0, std::min(height, step));
    for (std::thread& t : threads)
        t.join();
}

} // namespace ovuImage
