/*
 * Finds the rows where a person's body begins and ends in a picture, in two ways behind one
 * interface. One detector weighs the alpha of each row and throws for a picture without alpha; the
 * other runs OpenCV's HOG people model on a grey copy and takes pictures of other formats too.
 * Both reset the result first, then look only for the edges whose flags are set in `what`, and
 * mark each one they set in `found`. Callers should test those flags before they use a row.
 */
#include "imaging/bodydetector.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

void BodyDetectorImpl::Detect(BodyDetectorResult& result, const QImage& picture, int what, bool hasAlpha)
{
    result = BodyDetectorResult();
    if (!hasAlpha)
        throw std::invalid_argument("BodyDetector only works with alpha channel");
    if (picture.format() != QImage::Format_ARGB32)
        throw std::invalid_argument("BodyDetector image does not have an alpha channel");
    // One sum of alpha per row, so that both searches below share a single pass over the pixels.
    std::vector<double> weights(size_t(picture.height()), 0.0);
    double total = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        double weight = 0;
        for (int x = 0; x < picture.width(); ++x)
            weight += qAlpha(row[x]);
        weights[size_t(y)] = weight;
        total += weight;
    }
    if (what & FindTop) {
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            sum += weights[size_t(y)];
            // The limit is a share of the whole alpha, so a few stray specks above the head do not
            // count as the top. With a total of 1,000,000 the top is the row where the running sum
            // reaches 7,500; the bottom, summed upwards, needs 20,000.
            if (sum >= total * 0.0075) {
                result.top = y;
                result.found |= BodyDetectorResult::TopFound;
                break;
            }
        }
    }
    if (what & FindBottom) {
        double sum = 0;
        for (int y = picture.height() - 1; y >= 0; --y) {
            sum += weights[size_t(y)];
            if (sum >= total * 0.02) {
                result.bottom = y;
                result.found |= BodyDetectorResult::BottomFound;
                break;
            }
        }
    }
}

namespace {

// The detector works on pictures about this tall; larger ones are reduced first.
constexpr int kWorkingHeight = 480;
// The default people model sees a person 96 rows tall in a 128-row window, 16 rows from its
// top: a found window is shrunk to the person inside it.
constexpr double kWindowHeadRow = 16.0 / 128.0;
constexpr double kWindowFeetRow = 112.0 / 128.0;

} // namespace

void PeopleBodyDetector::Detect(BodyDetectorResult& result, const QImage& picture, int what, bool)
{
    result = BodyDetectorResult();
    if (picture.isNull())
        return;
    const double scale = picture.height() > kWorkingHeight ? double(kWorkingHeight) / picture.height() : 1.0;
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    // Transparent parts count as white, as a keyed picture shows on paper.
    {
        QImage flat(grey.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < grey.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(grey.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                const int a = qAlpha(from[x]);
                // Alpha 255 keeps the colour and alpha 0 gives 255; black at alpha 128 becomes
                // 127.
                const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                to[x] = qRgb(mix(qRed(from[x])), mix(qGreen(from[x])), mix(qBlue(from[x])));
            }
        }
        grey = flat.convertToFormat(QImage::Format_Grayscale8);
    }
    if (scale < 1.0)
        grey = grey.scaledToHeight(std::max(1, int(picture.height() * scale)), Qt::SmoothTransformation);
    // The matrix borrows the pixels of `grey`, which must stay alive and unchanged until they are
    // copied into `padded`.
    const cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                       size_t(grey.bytesPerLine()));
    // The people model sees a person with margins around it: the picture gets them.
    const int padY = std::max(8, grey.height() / 8);
    const int padX = std::max(8, grey.width() / 8);
    cv::Mat padded;
    cv::copyMakeBorder(view, padded, padY, padY, padX, padX, cv::BORDER_REPLICATE);

    cv::HOGDescriptor hog;
    hog.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
    std::vector<cv::Rect> found;
    std::vector<double> weights;
    hog.detectMultiScale(padded, found, weights, 0, cv::Size(4, 4), cv::Size(32, 32), 1.05, 1.0);
    if (found.empty())
        return;
    size_t best = 0;
    // The window with the highest weight wins, the earlier one on a tie.
    for (size_t i = 1; i < found.size() && i < weights.size(); ++i) {
        if (weights[i] > weights[best])
            best = i;
    }
    const cv::Rect person = found[best];
    const auto toPicture = [&](double row) {
        // Undoes the border, then the reduction: for a picture 1920 rows tall the scale is 0.25
        // and the border 60, so padded row 132 becomes (132 - 60) / 0.25 = 288. A window may reach
        // into the border, hence the clamp.
        const int y = int(std::lround((row - padY) / scale));
        return std::clamp(y, 0, picture.height() - 1);
    };
    if (what & FindTop) {
        result.top = toPicture(person.y + person.height * kWindowHeadRow);
        result.found |= BodyDetectorResult::TopFound;
    }
    if (what & FindBottom) {
        result.bottom = toPicture(person.y + person.height * kWindowFeetRow);
        result.found |= BodyDetectorResult::BottomFound;
    }
}

std::unique_ptr<BodyDetector> CreateBodyDetector()
{
    return std::make_unique<BodyDetectorImpl>();
}

// The caller owns the detector.
std::unique_ptr<BodyDetector> CreatePeopleBodyDetector()
{
    return std::make_unique<PeopleBodyDetector>();
}
