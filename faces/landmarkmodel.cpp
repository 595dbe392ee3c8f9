#include "faces/landmarkmodel.h"

#include "foundation/myexception.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kPoints = 68;
// Debian's model is 100 MB; a file ten times that is no landmark model.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
// How far from its face, in face sizes, a model may place a point or a pixel it reads, at
// the very worst its numbers allow. Debian's model reaches a few; beyond this a point
// measured on a large picture no longer fits the numbers the program keeps points in.
constexpr double kMaxReach = 4096;

// dlib's serialised shape predictor:
//   int version (1)
//   matrix initial shape: long -rows, long -columns (1), rows x columns floats
//   forests: count, each a count of trees, each tree
//            splits: count, each (unsigned long idx1, unsigned long idx2, float threshold)
//            leaves: count, each a matrix like the initial shape
//   anchors: count, each a count of unsigned long point numbers
//   deltas:  count, each a count of (float x, float y)
// A number is a control byte and up to 8 bytes, least significant first. The control byte's
// low four bits count the bytes; its top bit makes a signed number negative and a count
// unreadable; its other three bits are not looked at, but a float's first control byte must
// have them clear (else dlib takes the float for text). A float is a signed mantissa of up to
// 8 bytes and a signed exponent of up to 2: ldexp(mantissa, exponent), or infinite or not a
// number for exponents from 32000 on. The numbers are read here exactly as dlib reads them,
// which wraps a magnitude too large for its type and negates it after.
class ModelReader {
public:
    explicit ModelReader(const QByteArray& bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData())), m_end(m_at + bytes.size())
    {
    }

    QString fault() const { return m_fault; }

    // The bytes of a number of at most `maxBytes` bytes, as a magnitude and a sign.
    bool integer(int maxBytes, quint64& magnitude, bool& negative)
    {
        if (m_at == m_end)
            return fail(QStringLiteral("the file ends early"));
        const unsigned char control = *m_at++;
        const int size = control & 0x0f;
        if (size == 0 || size > maxBytes)
            return fail(QStringLiteral("a number is not stored as the model's numbers are"));
        if (m_end - m_at < size)
            return fail(QStringLiteral("the file ends early"));
        magnitude = 0;
        for (int i = size - 1; i >= 0; --i)
            magnitude = (magnitude << 8) | m_at[i];
        m_at += size;
        negative = (control & 0x80) != 0;
        return true;
    }

    // A signed number of `bytes` bytes as dlib reads it: the magnitude wrapped to the type,
    // then negated. dlib cannot negate the type's least value.
    bool signedValue(int bytes, qint64& value)
    {
        quint64 magnitude = 0;
        bool negative = false;
        if (!integer(bytes, magnitude, negative))
            return false;
        const int unused = 64 - 8 * bytes;
        value = qint64(magnitude << unused) >> unused;
        if (negative && bytes > 2 && value == std::numeric_limits<qint64>::min() >> unused)
            return fail(QStringLiteral("a number is larger than the model's numbers can be"));
        // A two-byte number is negated in a wider type and wraps back.
        if (negative)
            value = qint64((quint64(0) - quint64(value)) << unused) >> unused;
        return true;
    }

    bool unsignedValue(quint64& value)
    {
        bool negative = false;
        if (!integer(8, value, negative))
            return false;
        return !negative || fail(QStringLiteral("a count is negative"));
    }

    // A count of items of at least `leastBytes` bytes each, which the rest of the file holds.
    bool count(qint64 leastBytes, quint64& value)
    {
        if (!unsignedValue(value))
            return false;
        return value <= quint64(m_end - m_at) / quint64(leastBytes) ||
               fail(QStringLiteral("a count is larger than the rest of the file"));
    }

    // A float as dlib reads it; only finite ones are taken.
    bool real(float& value)
    {
        if (m_at != m_end && (*m_at & 0x70) != 0)
            return fail(QStringLiteral("a number is not stored as the model's numbers are"));
        qint64 mantissa = 0;
        qint64 exponent = 0;
        if (!signedValue(8, mantissa) || !signedValue(2, exponent))
            return false;
        if (exponent >= kNotFinite)
            return fail(QStringLiteral("a number is not finite"));
        value = std::ldexp(float(mantissa), int(exponent));
        return std::isfinite(value) || fail(QStringLiteral("a number is not finite"));
    }

    // A column of floats: its rows, and the largest magnitude in it.
    bool column(quint64& rows, std::vector<float>* values, double& largest)
    {
        qint64 r = 0;
        qint64 c = 0;
        if (!signedValue(8, r) || !signedValue(8, c))
            return false;
        // dlib turns both round when either is negative (the form it writes).
        if (r < 0 || c < 0) {
            if (r == std::numeric_limits<qint64>::min() || c == std::numeric_limits<qint64>::min())
                return fail(QStringLiteral("a number is larger than the model's numbers can be"));
            r = -r;
            c = -c;
        }
        if (c != 1 || r < 0)
            return fail(QStringLiteral("a shape is not a column"));
        if (quint64(r) > quint64(m_end - m_at) / 4)
            return fail(QStringLiteral("a count is larger than the rest of the file"));
        rows = quint64(r);
        largest = 0;
        for (quint64 i = 0; i < rows; ++i) {
            float value = 0;
            if (!real(value))
                return false;
            largest = std::max(largest, double(std::fabs(value)));
            if (values)
                values->push_back(value);
        }
        return true;
    }

    bool fail(const QString& why)
    {
        if (m_fault.isEmpty())
            m_fault = why;
        return false;
    }

private:
    // dlib's exponents of infinity, minus infinity and not a number, and beyond.
    static constexpr qint64 kNotFinite = 32000;

    const unsigned char* m_at;
    const unsigned char* m_end;
    QString m_fault;
};

// The spread of the shape's points about their mean, as dlib measures it when it fits one
// shape to another.
double Spread(const std::vector<float>& shape)
{
    const std::size_t points = shape.size() / 2;
    double meanX = 0, meanY = 0;
    for (std::size_t i = 0; i < points; ++i) {
        meanX += shape[2 * i];
        meanY += shape[2 * i + 1];
    }
    meanX /= double(points);
    meanY /= double(points);
    double spread = 0;
    for (std::size_t i = 0; i < points; ++i) {
        const double dx = shape[2 * i] - meanX, dy = shape[2 * i + 1] - meanY;
        spread += dx * dx + dy * dy;
    }
    return spread / double(points);
}

// The farthest, in face sizes, a point or a pixel read can lie, at worst. A coordinate is the
// initial shape's plus one leaf of each tree: at most `shift`. A pixel read is an offset
// turned and scaled by the fit of the initial shape to the current one, whose scale is at
// most 2 shift / sqrt(spread) (1 where the initial points coincide), added to a point.
double WorstReach(double shift, double spread, double offset)
{
    const double scale = spread > 0 ? 2 * shift / std::sqrt(spread) : 1;
    return std::sqrt(2.0) * (scale * offset + shift);
}

QString Walk(ModelReader& in)
{
    const auto fault = [&in](const QString& why) {
        in.fail(why);
        return in.fault();
    };
    qint64 version = 0;
    if (!in.signedValue(4, version))
        return in.fault();
    if (version != 1)
        return fault(QStringLiteral("it is no landmark model of a known version"));
    quint64 rows = 0;
    std::vector<float> initial;
    double shift = 0;
    if (!in.column(rows, &initial, shift))
        return in.fault();
    if (rows != 2 * kPoints)
        return fault(QStringLiteral("it does not place %1 points").arg(kPoints));
    const QString beyondReach = QStringLiteral("its numbers place points beyond all reach");
    if (shift > kMaxReach)
        return fault(beyondReach);

    // The least bytes an item takes: a forest its three lists, a tree its two, a split 4,
    // a leaf 6, an anchor 2, an offset 4. What is kept per forest is a few bytes for each of
    // those read, never what a count promises.
    quint64 forests = 0;
    if (!in.count(6, forests))
        return in.fault();
    // Per forest, how many of the pixels placed by the anchors its splits read.
    std::vector<quint64> pixelsRead;
    for (quint64 f = 0; f < forests; ++f) {
        pixelsRead.push_back(0);
        quint64 trees = 0;
        if (!in.count(4, trees))
            return in.fault();
        for (quint64 t = 0; t < trees; ++t) {
            quint64 splits = 0;
            if (!in.count(8, splits))
                return in.fault();
            for (quint64 s = 0; s < splits; ++s) {
                quint64 first = 0;
                quint64 second = 0;
                float threshold = 0;
                if (!in.unsignedValue(first) || !in.unsignedValue(second) || !in.real(threshold))
                    return in.fault();
                const quint64 largest = std::min(std::max(first, second), std::numeric_limits<quint64>::max() - 1);
                pixelsRead[f] = std::max(pixelsRead[f], largest + 1);
            }
            quint64 leaves = 0;
            if (!in.count(6, leaves))
                return in.fault();
            if (leaves != splits + 1)
                return fault(QStringLiteral("a tree has not one leaf more than it has splits"));
            // A face goes down one leaf of each tree: the largest moves the farthest.
            double farthest = 0;
            for (quint64 l = 0; l < leaves; ++l) {
                quint64 leafRows = 0;
                double largest = 0;
                if (!in.column(leafRows, nullptr, largest))
                    return in.fault();
                if (leafRows != rows)
                    return fault(QStringLiteral("a tree moves other than %1 points").arg(kPoints));
                farthest = std::max(farthest, largest);
            }
            shift += farthest;
            if (shift > kMaxReach)
                return fault(beyondReach);
        }
    }

    quint64 anchorLists = 0;
    if (!in.count(1, anchorLists))
        return in.fault();
    if (anchorLists != forests)
        return fault(QStringLiteral("the anchors do not match the trees"));
    std::vector<quint64> pixels;
    for (quint64 f = 0; f < forests; ++f) {
        pixels.push_back(0);
        if (!in.count(2, pixels[f]))
            return in.fault();
        for (quint64 p = 0; p < pixels[f]; ++p) {
            quint64 point = 0;
            if (!in.unsignedValue(point))
                return in.fault();
            if (point >= quint64(kPoints))
                return fault(QStringLiteral("an anchor is no point of the model"));
        }
        if (pixelsRead[f] > pixels[f])
            return fault(QStringLiteral("a split reads a pixel the model does not place"));
    }

    quint64 deltaLists = 0;
    if (!in.count(1, deltaLists))
        return in.fault();
    if (deltaLists != forests)
        return fault(QStringLiteral("the offsets do not match the trees"));
    double offset = 0;
    for (quint64 f = 0; f < forests; ++f) {
        quint64 deltas = 0;
        if (!in.count(4, deltas))
            return in.fault();
        if (deltas != pixels[f])
            return fault(QStringLiteral("the offsets do not match the anchors"));
        for (quint64 d = 0; d < deltas; ++d) {
            float x = 0, y = 0;
            if (!in.real(x) || !in.real(y))
                return in.fault();
            offset = std::max({offset, double(std::fabs(x)), double(std::fabs(y))});
        }
    }
    if (WorstReach(shift, Spread(initial), offset) > kMaxReach)
        return fault(beyondReach);
    return QString();
}

[[noreturn]] void Refuse(HRESULT code, const QString& what, const QString& path, const QString& why = QString())
{
    QString text = QStringLiteral("%1: %2").arg(what, path);
    if (!why.isEmpty())
        text += QStringLiteral("\n%1").arg(why);
    throw CMyException(code, text);
}

} // namespace

namespace FacesEngine {

QString LandmarkModelFault(const QByteArray& bytes)
{
    ModelReader in(bytes);
    return Walk(in);
}

void CheckLandmarkModelFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), QStringLiteral("Face model file not found"), path);
    const qint64 size = file.size();
    if (size > kMaxFileBytes)
        Refuse(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), QStringLiteral("Face model file damaged"), path,
               QStringLiteral("The file is too large for a landmark model."));
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(size))
                                    : file.readAll();
    const QString fault = LandmarkModelFault(bytes);
    if (!fault.isEmpty()) {
        QString why = fault;
        why[0] = why[0].toUpper();
        Refuse(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), QStringLiteral("Face model file damaged"), path,
               why + QLatin1Char('.'));
    }
}

} // namespace FacesEngine
