#include "imaging/pictureorientation.h"

#include "imaging/exiv2lock.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace {

constexpr int kFirstValue = 1;
constexpr int kLastValue = 8;

int OrientationOf(Exiv2::Image* image)
{
    if (!image)
        return 0;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found == exif.end() || found->count() < 1)
        return 0;
    const long value = found->toLong();
    return value >= kFirstValue && value <= kLastValue ? int(value) : 0;
}

} // namespace

std::mutex& Exiv2ReadLock()
{
    static std::mutex lock;
    return lock;
}

PictureOrientation OrientationOfExifValue(int value)
{
    // The tag names the turn after the mirror ("mirror, then turn 90 degrees clockwise" for
    // 7); a mirror ahead of a turn is the same mirror behind the turn the other way.
    switch (value) {
    case 2: return {0, true, false};
    case 3: return {2, false, false};
    case 4: return {0, false, true};
    case 5: return {3, true, false};
    case 6: return {3, false, false};
    case 7: return {1, true, false};
    case 8: return {1, false, false};
    default: return {};
    }
}

int ReadExifOrientation(const QString& path)
{
    const std::lock_guard<std::mutex> guard(Exiv2ReadLock());
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        return OrientationOf(image.get());
    } catch (const std::exception&) {
        // Not a file Exiv2 reads, or damaged metadata: the picture shows as it is stored.
        return 0;
    }
}

int ReadExifOrientation(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return 0;
    const std::lock_guard<std::mutex> guard(Exiv2ReadLock());
    try {
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        return OrientationOf(image.get());
    } catch (const std::exception&) {
        // As for a file: bytes without readable metadata show as they are.
        return 0;
    }
}
