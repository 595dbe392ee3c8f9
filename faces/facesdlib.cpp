#include "faces/facesdlib.h"

#include "faces/faceanalysispool.h"
#include "faces/facedescriptornet.h"
#include "faces/landmarkmodel.h"
#include "foundation/myexception.h"
#include "platform/profile.h"

#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/image_transforms/interpolation.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

const char kLandmarkModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
const char kDescriptorManifest[] = "/model/face_recognition_model-weights_manifest.json";

// The detector's window is 80 pixels wide; pictures are scaled so that the smallest face
// asked for fills it, but never beyond this many pixels, which bounds the time a detection
// takes on large pictures.
constexpr double kDetectorWindow = 80.0;
constexpr double kMaxDetectionPixels = 1.6e6;
constexpr double kMaxDetectionScale = 2.0;

// Detections the detector scores below this are left out: what it finds of faces turned
// far away scores little more than patterns that are no face at all.
constexpr double kMinDetectionScore = 0.3;

// Aspect ratio of the eye's outline at which it counts as half open.
constexpr double kEyeHalfOpen = 0.2;
constexpr double kEyeSlope = 40.0;

// The distance that scores 0.9, the default of FaceTemplateSame. On the face-api photos one
// person taken again (turned, tilted, closer, smaller, lighter, darker, on another photo)
// lies within 0.48 and two people no closer than 0.55. The cut sits in that gap on the side of
// keeping people apart: a person split in two subjects is merged in a moment, two children
// made one subject put one child's pictures on the other's orders.
constexpr double kSamePersonDistance = 0.5;
constexpr double kScorePerSquaredDistance = 0.1 / (kSamePersonDistance * kSamePersonDistance);

std::atomic<int> g_analysisThreads{0};

class FacesError : public std::exception {
public:
    FacesError(const QString& step, const QString& detail)
        : m_text(QStringLiteral("Faces Error: %1\n\n%2").arg(step, detail).toLatin1())
    {
    }
    const char* what() const noexcept override { return m_text.constData(); }

private:
    QByteArray m_text;
};

// What the engine reads once per process.
struct Models {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
    std::shared_ptr<const FaceDescriptorNet> net;
};

std::shared_ptr<const Models> LoadModels()
{
    static std::mutex lock;
    static std::shared_ptr<const Models> loaded;
    static QString loadedFrom;
    const std::lock_guard<std::mutex> guard(lock);
    const QString manifest = FacesEngine::DescriptorManifestPath();
    if (loaded && loadedFrom == manifest)
        return loaded;
    const QString landmarks = FacesEngine::LandmarkModelPath();
    for (const QString& path : {landmarks, manifest}) {
        if (!QFileInfo(path).isFile())
            throw CMyException(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                               QStringLiteral("Face model file not found: %1").arg(path));
    }
    // dlib believes the counts of a damaged file and allocates for them before it refuses it.
    FacesEngine::CheckLandmarkModelFile(landmarks);
    auto models = std::make_shared<Models>();
    models->detector = dlib::get_frontal_face_detector();
    try {
        dlib::deserialize(landmarks.toStdString()) >> models->predictor;
    } catch (const std::exception& e) {
        throw CMyException(HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                           QStringLiteral("Face model file damaged: %1\n%2").arg(landmarks, QString::fromLocal8Bit(e.what())));
    }
    models->net = FaceDescriptorNet::Load(manifest);
    loaded = models;
    loadedFrom = manifest;
    return loaded;
}

double Dec(double value, double places)
{
    return std::round(value * places) / places;
}

// A detected face: the detector's rectangle in picture pixels, the 68 points and the 21
// points the face records use, in their order of the landmark table (eyebrows 0-5, eyes
// 6-11, ears 12 and 16, nose 13-15, mouth 17-19, chin 20).
struct Sample {
    QRect rect;
    double score = 0;
    dlib::full_object_detection shape;
    std::array<QPointF, 21> points;
};

QPointF P(const dlib::full_object_detection& shape, unsigned long i)
{
    return QPointF(shape.part(i).x(), shape.part(i).y());
}

QPointF Mean(const dlib::full_object_detection& shape, unsigned long first, unsigned long last)
{
    QPointF sum;
    for (unsigned long i = first; i <= last; ++i)
        sum += P(shape, i);
    return sum / double(last - first + 1);
}

// The 68-point model's outline: jaw 0-16, eyebrows 17-26, nose 27-35, eyes 36-47, lips 48-67.
std::array<QPointF, 21> TwentyOnePoints(const dlib::full_object_detection& s)
{
    return {{P(s, 17), P(s, 19), P(s, 21), P(s, 22), P(s, 24), P(s, 26), P(s, 36), Mean(s, 36, 41), P(s, 39),
             P(s, 42), Mean(s, 42, 47), P(s, 45), P(s, 0), P(s, 31), P(s, 30), P(s, 35), P(s, 16), P(s, 48),
             (P(s, 62) + P(s, 66)) / 2, P(s, 54), P(s, 8)}};
}

// The box of the eyes, ears and chin, by which two detections of one face are told.
QRect LandmarkBox(const Sample& sample)
{
    const auto& p = sample.points;
    const int left = int(p[12].x());
    const int top = std::min(int(p[7].y()), int(p[10].y()));
    const int right = int(p[16].x()) - 1;
    const int bottom = int(p[20].y()) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void RemoveOverlappingSamples(std::vector<Sample>& samples)
{
    QList<QRect> boxes;
    QList<double> scores;
    for (const Sample& sample : samples) {
        boxes << LandmarkBox(sample);
        scores << sample.score;
    }
    std::vector<Sample> kept;
    for (int index : FacesEngine::KeepDistinctDetections(boxes, scores))
        kept.push_back(std::move(samples[std::size_t(index)]));
    samples = std::move(kept);
}

// The picture as RGB rows and as grey, for the detector and the landmark model.
struct Picture {
    QImage rgb;
    cv::Mat colour;
    cv::Mat grey;

    explicit Picture(const QImage& image)
        : rgb(image.convertToFormat(QImage::Format_RGB888)),
          colour(rgb.height(), rgb.width(), CV_8UC3, rgb.bits(), std::size_t(rgb.bytesPerLine()))
    {
        cv::cvtColor(colour, grey, cv::COLOR_RGB2GRAY);
    }
};

// The detector changes as it scans a picture: each thread has a copy of its own.
std::vector<Sample> Capture(const Models& models, dlib::frontal_face_detector& detector, const Picture& picture,
                            int minimum)
{
    std::vector<Sample> samples;
    if (picture.grey.empty())
        return samples;
    const double pixels = double(picture.grey.cols) * picture.grey.rows;
    const double scale = std::min({kDetectorWindow / minimum, kMaxDetectionScale, std::sqrt(kMaxDetectionPixels / pixels)});
    cv::Mat scaled;
    cv::resize(picture.grey, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    std::vector<dlib::rect_detection> found;
    detector(dlib::cv_image<unsigned char>(scaled), found, kMinDetectionScore);
    const dlib::cv_image<unsigned char> grey(picture.grey);
    for (const dlib::rect_detection& detection : found) {
        const dlib::rectangle& r = detection.rect;
        const dlib::rectangle full(long(std::lround(r.left() / scale)), long(std::lround(r.top() / scale)),
                                   long(std::lround((r.right() + 1) / scale)) - 1,
                                   long(std::lround((r.bottom() + 1) / scale)) - 1);
        if (long(full.width()) < minimum || long(full.height()) < minimum)
            continue;
        Sample sample;
        sample.rect = QRect(int(full.left()), int(full.top()), int(full.width()), int(full.height()));
        sample.score = detection.detection_confidence;
        sample.shape = models.predictor(grey, full);
        sample.points = TwentyOnePoints(sample.shape);
        // The face's rectangle holds its landmarks too: the detector's box is tight and the
        // outline of the jaw may reach beyond it.
        for (unsigned long i = 0; i < sample.shape.num_parts(); ++i) {
            const dlib::point& p = sample.shape.part(i);
            sample.rect = sample.rect.united(QRect(int(p.x()), int(p.y()), 1, 1));
        }
        sample.rect = sample.rect.intersected(QRect(0, 0, picture.grey.cols, picture.grey.rows));
        samples.push_back(std::move(sample));
    }
    RemoveOverlappingSamples(samples);
    return samples;
}

// Head angles in degrees (pitch, yaw, roll) from six points on an average head, in
// millimetres from the nose tip with the picture's axes: x to the right, y down, z away from
// the camera. The camera looks straight at the face, so that a face off the picture's middle
// that looks into the lens has angles of 0.
std::array<double, 3> HeadAngles(const dlib::full_object_detection& s, const QRect& face, int width, int height)
{
    static const std::vector<cv::Point3d> model = {
        {0.0, 0.0, 0.0},      // nose tip
        {0.0, 68.0, 24.0},    // chin
        {-45.0, -45.0, 34.0}, // outer corner of the picture's left eye
        {45.0, -45.0, 34.0},  // outer corner of the picture's right eye
        {-26.0, 30.0, 22.0},  // mouth corners
        {26.0, 30.0, 22.0},
    };
    const auto at = [&](unsigned long i) { return cv::Point2d(double(s.part(i).x()), double(s.part(i).y())); };
    const std::vector<cv::Point2d> seen = {at(30), at(8), at(36), at(45), at(48), at(54)};
    const double focal = std::max(width, height);
    const QPointF centre = QRectF(face).center();
    const cv::Matx33d camera(focal, 0, centre.x(), 0, focal, centre.y(), 0, 0, 1);
    // Start from a head looking at the camera some way off, so that the solution does not
    // flip to the mirror pose behind the picture.
    cv::Mat rotation = (cv::Mat_<double>(3, 1) << 0, 0, 0);
    cv::Mat translation = (cv::Mat_<double>(3, 1) << 0, 0, focal * 150.0 / std::max(1, face.width()));
    cv::solvePnP(model, seen, camera, cv::noArray(), rotation, translation, true, cv::SOLVEPNP_ITERATIVE);
    cv::Matx33d r;
    cv::Rodrigues(rotation, r);
    constexpr double kDegrees = 180.0 / M_PI;
    const double pitch = std::atan2(r(2, 1), r(2, 2)) * kDegrees;
    const double yaw = std::asin(std::clamp(-r(2, 0), -1.0, 1.0)) * kDegrees;
    const double roll = std::atan2(r(1, 0), r(0, 0)) * kDegrees;
    return {-pitch, yaw, roll};
}

double Distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Openness from the outline of one eye (six points from the outer corner round).
CEyeEstimate EyeEstimate(const dlib::full_object_detection& s, unsigned long first)
{
    const double across = Distance(P(s, first), P(s, first + 3));
    CEyeEstimate eye;
    if (across <= 0)
        return CEyeEstimate{-1, -1};
    const double ratio =
        (Distance(P(s, first + 1), P(s, first + 5)) + Distance(P(s, first + 2), P(s, first + 4))) / (2 * across);
    const double open = 1.0 / (1.0 + std::exp(-(ratio - kEyeHalfOpen) * kEyeSlope));
    eye.State = open >= 0.5 ? 1 : 0;
    eye.Score = Dec(eye.State == 1 ? open : 1.0 - open, 10000);
    return eye;
}

QByteArray TemplateBytes(const FaceDescriptorNet::Descriptor& descriptor)
{
    QByteArray bytes(FacesEngine::kTemplateMagic, 4);
    for (float value : descriptor) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xff));
    }
    return bytes;
}

FaceDescriptorNet::Descriptor DescriptorOf(const QByteArray& bytes)
{
    if (bytes.size() != 4 + 4 * FaceDescriptorNet::kDescriptorSize ||
        std::memcmp(bytes.constData(), FacesEngine::kTemplateMagic, 4) != 0)
        throw std::runtime_error("not a face template of this engine");
    FaceDescriptorNet::Descriptor descriptor{};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4;
    for (int i = 0; i < FaceDescriptorNet::kDescriptorSize; ++i) {
        const std::uint32_t bits = std::uint32_t(data[4 * i]) | std::uint32_t(data[4 * i + 1]) << 8 |
                                   std::uint32_t(data[4 * i + 2]) << 16 | std::uint32_t(data[4 * i + 3]) << 24;
        std::memcpy(&descriptor[std::size_t(i)], &bits, 4);
    }
    return descriptor;
}

double Score(const FaceDescriptorNet::Descriptor& a, const FaceDescriptorNet::Descriptor& b)
{
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        squared += double(a[i] - b[i]) * double(a[i] - b[i]);
    return std::max(0.0, 1.0 - squared * kScorePerSquaredDistance);
}

CImageFace Measure(const Models& models, const Picture& picture, const Sample& sample)
{
    const double width = picture.rgb.width();
    const double height = picture.rgb.height();
    dlib::matrix<dlib::rgb_pixel> chip;
    dlib::extract_image_chip(dlib::cv_image<dlib::rgb_pixel>(picture.colour),
                             dlib::get_face_chip_details(sample.shape, FaceDescriptorNet::kChipSize, 0.25), chip);
    const auto* rgb = reinterpret_cast<const unsigned char*>(&chip(0, 0));
    static_assert(sizeof(dlib::rgb_pixel) == 3, "chips are read as packed RGB");

    CImageFace face;
    face.TemplateType = FacesEngine::kTemplateType;
    face.TemplateValue = TemplateBytes(models.net->Compute(rgb));
    const QRect& r = sample.rect;
    face.CaptureX = Dec((r.x() + r.width() * 0.5) / width, 10000);
    face.CaptureY = Dec((r.y() + r.height() * 0.5) / height, 10000);
    face.CaptureCX = Dec(r.width() / width, 10000);
    face.CaptureCY = Dec(r.height() / height, 10000);
    const int cx = r.x() + r.width() / 2;
    const int cy = r.y() + r.height() / 2;
    // Record order of the 21 points, as positions in the table of TwentyOnePoints.
    static const int kRecordOrder[21] = {7, 6, 8, 10, 9, 11, 1, 0, 2, 4, 3, 5, 12, 16, 14, 13, 15, 18, 17, 19, 20};
    for (int i = 0; i < 21; ++i) {
        const QPointF& p = sample.points[std::size_t(kRecordOrder[i])];
        face.Landmarks[std::size_t(i)].x = Dec(float(p.x() - cx) / width, 10000);
        face.Landmarks[std::size_t(i)].y = Dec(float(p.y() - cy) / height, 10000);
    }
    const std::array<double, 3> angles = HeadAngles(sample.shape, sample.rect, int(width), int(height));
    face.PitchAngle = Dec(angles[0] / 360, 1000);
    face.YawAngle = Dec(angles[1] / 360, 1000);
    face.RollAngle = Dec(angles[2] / 360, 1000);
    face.LeftEyeEstimate = EyeEstimate(sample.shape, 36);
    face.RightEyeEstimate = EyeEstimate(sample.shape, 42);
    return face;
}

QList<CImageFace> Analyse(const Models& models, dlib::frontal_face_detector& detector, const QImage& image,
                          const Faces::MinFaceSize& minSize)
{
    if (image.isNull())
        return {};
    const Picture picture(image);
    std::vector<Sample> samples;
    try {
        samples = Capture(models, detector, picture, FacesEngine::MinimumFacePixels(image.width(), minSize));
    } catch (const std::exception& e) {
        throw FacesError(QStringLiteral("Failed to capture"), QString::fromLocal8Bit(e.what()));
    }
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return qint64(a.rect.width()) * a.rect.height() > qint64(b.rect.width()) * b.rect.height();
    });
    QList<CImageFace> faces;
    for (const Sample& sample : samples) {
        try {
            faces << Measure(models, picture, sample);
        } catch (const std::exception&) {
            // A face that cannot be measured is left out; the others still count.
        }
    }
    return faces;
}

class TemplateIndexImpl : public Faces::TemplateIndex {
public:
    void add(const QString& key, const QByteArray& templateBytes) override
    {
        const FaceDescriptorNet::Descriptor descriptor = DescriptorOf(templateBytes);
        keys << key;
        descriptors.push_back(descriptor);
    }

    QStringList keys;
    std::vector<FaceDescriptorNet::Descriptor> descriptors;
};

// The models shared read-only, and a detector of its own.
class DlibAnalyser : public Faces::Analyser {
public:
    explicit DlibAnalyser(std::shared_ptr<const Models> models)
        : m_models(std::move(models)), m_detector(m_models->detector)
    {
    }
    QList<CImageFace> analyse(const QImage& image, const Faces::MinFaceSize& minSize) override
    {
        return Analyse(*m_models, m_detector, image, minSize);
    }

private:
    std::shared_ptr<const Models> m_models;
    dlib::frontal_face_detector m_detector;
};

class FacesDlibImpl : public Faces {
public:
    explicit FacesDlibImpl(std::shared_ptr<const Models> models)
        : m_models(std::move(models)), m_detector(m_models->detector)
    {
    }

    QString name() override { return QStringLiteral("dlib"); }
    int templateType() override { return FacesEngine::kTemplateType; }

    QRect smallestFaceRect(const QImage& image, const MinFaceSize& minSize) override
    {
        QList<QRect> rects = faceRects(image, minSize);
        std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
            return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
        });
        return rects.isEmpty() ? QRect() : rects.first();
    }

    QList<QRect> faceRects(const QImage& image, const MinFaceSize& minSize) override
    {
        QList<QRect> rects;
        try {
            for (const Sample& sample :
                 Capture(*m_models, m_detector, Picture(image), FacesEngine::MinimumFacePixels(image.width(), minSize)))
                rects << sample.rect;
        } catch (const std::exception& e) {
            throw FacesError(QStringLiteral("Failed to capture"), QString::fromLocal8Bit(e.what()));
        }
        return rects;
    }

    QList<CImageFace> analyseFaces(const QImage& image, const MinFaceSize& minSize) override
    {
        return Analyse(*m_models, m_detector, image, minSize);
    }

    int analysisThreads() override
    {
        const int threads = g_analysisThreads.load();
        return threads > 0 ? threads : QThread::idealThreadCount();
    }

    std::unique_ptr<Analyser> createAnalyser() override { return std::make_unique<DlibAnalyser>(m_models); }

    double verify(const QByteArray& a, const QByteArray& b) override
    {
        try {
            return Score(DescriptorOf(a), DescriptorOf(b));
        } catch (const std::exception& e) {
            throw FacesError(QStringLiteral("Failed to verify"), QString::fromLocal8Bit(e.what()));
        }
    }

    QSharedPointer<TemplateIndex> createTemplateIndex() override { return QSharedPointer<TemplateIndexImpl>::create(); }

    SearchResult search(TemplateIndex* index, const QByteArray& query, unsigned rank) override
    {
        auto* own = static_cast<TemplateIndexImpl*>(index);
        if (rank >= unsigned(own->keys.size()))
            return {};
        try {
            const FaceDescriptorNet::Descriptor wanted = DescriptorOf(query);
            std::vector<std::pair<double, int>> scored;
            scored.reserve(own->descriptors.size());
            for (std::size_t i = 0; i < own->descriptors.size(); ++i)
                scored.emplace_back(Score(wanted, own->descriptors[i]), int(i));
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            const auto& hit = scored[rank];
            return SearchResult{own->keys[hit.second], hit.first};
        } catch (const std::exception& e) {
            throw FacesError(QStringLiteral("Failed to search"), QString::fromLocal8Bit(e.what()));
        }
    }

private:
    std::shared_ptr<const Models> m_models;
    dlib::frontal_face_detector m_detector;
};

} // namespace

namespace FacesEngine {

QString ModelsFolder()
{
    const QString folder = GetProfileString(QStringLiteral("Settings"), QStringLiteral("FaceModelsFolder"), QString());
    return folder.isEmpty() ? QStringLiteral(QUILLMAR_FACE_MODELS_DIR) : folder;
}

QString DescriptorManifestPath()
{
    return ModelsFolder() + QLatin1String(kDescriptorManifest);
}

QString LandmarkModelPath()
{
    return QString::fromLatin1(kLandmarkModel);
}

FacesPtr Create()
{
    // The analysis threads belong to the task whose pool holds them; a task that starts
    // meanwhile (from the event loop the other one keeps running) waits for them to end.
    if (FaceAnalysisPool::anyWorking())
        return FacesPtr();
    try {
        return FacesPtr(new FacesDlibImpl(LoadModels()));
    } catch (const CMyException& e) {
        // The cause goes with the message, so that a missing file is named.
        throw CMyException(e.code, QStringLiteral("Failed to create face detector/recognizer service.\n\n%1")
                                       .arg(QString::fromLocal8Bit(e.what())));
    }
}

void Install()
{
    SetFacesServiceMaker(&Create);
}

int MinimumFacePixels(int imageWidth, const Faces::MinFaceSize& minSize)
{
    switch (minSize.mode) {
    case 0: return std::max(20, int(minSize.value));
    case 1: return std::max(20, int(imageWidth * minSize.value));
    default: return 50;
    }
}

QList<int> KeepDistinctDetections(const QList<QRect>& boxes, const QList<double>& scores)
{
    QList<int> kept;
    for (int i = 0; i < boxes.size(); ++i)
        kept << i;
    int d = 0;
    while (d < kept.size()) {
        const QRect& box = boxes[kept[d]];
        int hit = -1;
        for (int i = d + 1; i < kept.size(); ++i) {
            if (box.intersects(boxes[kept[i]])) {
                hit = i;
                break;
            }
        }
        if (hit < 0) {
            ++d;
            continue;
        }
        kept.removeAt(scores[kept[d]] > scores[kept[hit]] ? hit : d);
    }
    return kept;
}

void SetAnalysisThreads(int threads)
{
    g_analysisThreads = threads;
}

} // namespace FacesEngine
