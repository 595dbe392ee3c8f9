/*
 * Measures the shooting time and colourfulness of picture files and uses them to tell a colour
 * picture from its mask. ReadMaskPairingValues turns a path into a reading, Add queues the reading
 * with a copy of the caller's key, and Next compares the readings at the front and hands the keys
 * out in queue order. Decisions depend only on the entries waiting, so files must be added in
 * their list order. At the end the caller passes moreFollow as false, or the last one or two
 * entries stay in the queue.
 */
#include "imaging/maskpairing.h"

#include "foundation/comerror.h"
#include "imaging/exiv2lock.h"
#include "imaging/picturereader.h"

#include <QImage>
#include <QImageReader>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTagDateTimeOriginal = 36867;

QDateTime ReadTaken(const QString& path)
{
    // A plain mutex, so a caller must not already hold it. It stays locked until the text has been
    // parsed.
    const std::lock_guard<std::mutex> guard(Exiv2ReadLock());
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        if (!image.get())
            return QDateTime();
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto found = exif.findKey(Exiv2::ExifKey(kTagDateTimeOriginal, "Photo"));
        if (found == exif.end())
            return QDateTime();
        // Text that does not fit the pattern gives a null time, the same as a missing tag.
        return QDateTime::fromString(QString::fromStdString(found->toString()).trimmed(),
                                     QStringLiteral("yyyy:MM:dd hh:mm:ss"));
    } catch (const std::exception&) {
        // A file without a readable EXIF header simply has no shooting time.
        return QDateTime();
    }
}

// Mean of the squared, scaled chroma over the pixels.
double Colourfulness(const QImage& picture)
{
    const qint64 area = qint64(picture.width()) * picture.height();
    if (area == 0)
        return -1.0;
    // The loop reads the scan lines as QRgb, which needs this 32-bit format whatever the file
    // held.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // The weights add up to 32, so a grey pixel has luma equal to its level and chroma 0.
            // Pure red (255, 0, 0) gives luma 2805 >> 5 = 87, c = (11 * 168 + 16 * 87 + 5 * 87) /
            // 32 = 114, and adds 114 * 114 / 65536, about 0.2.
            const int luma = (11 * r + 16 * g + 5 * b) >> 5;
            const int c = (11 * std::abs(r - luma) + 16 * std::abs(g - luma) + 5 * std::abs(b - luma)) / 32;
            sum += double(c) * c / 65536.0;
        }
    }
    return sum / double(area);
}

// b is far less colourful than a.
bool FarLess(double a, double b)
{
    return a * 0.5 > b;
}

qint64 Distance(const MaskPairingReading& a, const MaskPairingReading& b)
{
    // A missing time counts as no distance, so files without EXIF data can still pair by
    // colourfulness alone.
    if (a.taken.isNull() || b.taken.isNull())
        return 0;
    return std::llabs(a.taken.secsTo(b.taken));
}

} // namespace

MaskPairingReading ReadMaskPairingValues(const QString& path)
{
    MaskPairingReading reading;
    try {
        ovuImage::BoundedImageReader bounded(path);
        QImageReader& reader = bounded.reader();
        const QSize full = reader.size();
        // A quarter of each side is enough for a mean and saves decoding work: 4000 x 3000 is read
        // as 1000 x 750. When the size is not known beforehand, the picture is read in full.
        if (full.isValid())
            reader.setScaledSize(QSize(int(std::floor(full.width() * 0.25 + 0.5)), int(std::floor(full.height() * 0.25 + 0.5))));
        // A failed decode gives a null image, not an exception; the file then keeps its shooting
        // time and gets colourfulness -1.
        const QImage picture = reader.read();
        reading.taken = ReadTaken(path);
        reading.colourfulness = Colourfulness(picture);
    } catch (const std::exception&) {
        // An unreadable file pairs as a colourless one without a time.
        reading = MaskPairingReading();
    }
    return reading;
}

void CMaskPairingQueue::Add(const QString& path, const VARIANT& key)
{
    Add(ReadMaskPairingValues(path), key);
}

void CMaskPairingQueue::Add(const MaskPairingReading& reading, const VARIANT& key)
{
    Entry entry;
    entry.reading = reading;
    // The key is copied before the entry joins the queue, so a failed copy leaves the queue
    // unchanged.
    const HRESULT hr = VariantCopy(&entry.key, &key);
    if (FAILED(hr))
        throw _com_error(hr);
    m_entries.push_back(std::move(entry));
}

void CMaskPairingQueue::Next(WORD& answer, VARIANT& colour, VARIANT& mask, VARIANT& single, bool moreFollow)
{
    answer = 0;
    // Always takes the front entry, so the calls below must follow queue order: the mask is taken
    // first when it was fed first.
    const auto take = [this](VARIANT& out) {
        out = std::move(m_entries.front().key);
        m_entries.pop_front();
    };
    if (m_entries.size() >= 3) {
        auto it = m_entries.begin();
        // These references point into the queue, so the comparisons must be finished before take
        // removes an entry.
        const MaskPairingReading& e0 = (it++)->reading;
        const MaskPairingReading& e1 = (it++)->reading;
        const MaskPairingReading& e2 = it->reading;
        const qint64 d01 = Distance(e0, e1);
        const qint64 d12 = Distance(e1, e2);
        // The first two must be at most a second apart and no further apart than the second and
        // third. Times of 0, 1 and 1 seconds give 1 and 0, so the first is not paired.
        const bool close = d01 <= d12 && d01 <= 1;
        answer = Decided | MoreWanted;
        // Pairs the first two only when the third continues the alternation: colour, mask, colour
        // here, and mask, colour, mask below. Values 0.10, 0.02 and 0.08 pass, as 0.05 > 0.02 and
        // 0.04 > 0.02.
        if (FarLess(e0.colourfulness, e1.colourfulness) && !FarLess(e1.colourfulness, e2.colourfulness) &&
            FarLess(e2.colourfulness, e1.colourfulness) && close) {
            take(colour);
            take(mask);
        } else if (FarLess(e1.colourfulness, e0.colourfulness) && FarLess(e1.colourfulness, e2.colourfulness) && close) {
            take(mask);
            take(colour);
        } else {
            take(single);
        }
        return;
    }
    if (moreFollow) {
        answer = MoreWanted;
        return;
    }
    if (m_entries.empty())
        return;
    answer = Decided;
    if (m_entries.size() == 2) {
        const MaskPairingReading& e0 = m_entries.front().reading;
        const MaskPairingReading& e1 = m_entries.back().reading;
        const bool close = Distance(e0, e1) <= 1;
        if (FarLess(e0.colourfulness, e1.colourfulness) && close) {
            take(colour);
            take(mask);
            return;
        }
        if (FarLess(e1.colourfulness, e0.colourfulness) && close) {
            take(mask);
            take(colour);
            return;
        }
    }
    // With two unpaired entries only the first leaves, and the answer is still just Decided; the
    // other comes out on the next call.
    take(single);
}
