#include "faces/landmarkmodel.h"

#include "foundation/myexception.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kPoints = 68;
// Debian's model is 100 MB; a file ten times that is no landmark model.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// dlib's serialised shape predictor:
//   int version (1)
//   matrix initial shape: long -rows, long -columns (1), rows x columns floats
//   forests: count, each a count of trees, each tree
//            splits: count, each (unsigned long idx1, unsigned long idx2, float threshold)
//            leaves: count, each a matrix like the initial shape
//   anchors: count, each a count of unsigned long point numbers
//   deltas:  count, each a count of (float x, float y)
// An integer is a control byte (0x80: negative, low four bits: 1 to 8 bytes to follow, the
// other bits zero) and its bytes, least significant first; a count is an unsigned long; a
// float is an integer mantissa of up to 8 bytes and an integer exponent of up to 2.
class ModelReader {
public:
    explicit ModelReader(const QByteArray& bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData())), m_end(m_at + bytes.size())
    {
    }

    QString fault() const { return m_fault; }

    bool integer(int maxBytes, quint64& magnitude, bool& negative)
    {
        if (m_at == m_end)
            return fail(QStringLiteral("the file ends early"));
        const unsigned char control = *m_at++;
        const int size = control & 0x0f;
        if ((control & 0x70) != 0 || size == 0 || size > maxBytes)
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

    bool signedValue(int maxBytes, qint64& value)
    {
        quint64 magnitude = 0;
        bool negative = false;
        if (!integer(maxBytes, magnitude, negative))
            return false;
        value = negative ? -qint64(magnitude) : qint64(magnitude);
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

    bool real()
    {
        qint64 mantissa = 0;
        qint64 exponent = 0;
        return signedValue(8, mantissa) && signedValue(2, exponent);
    }

    // A column of floats; answers its rows.
    bool column(quint64& rows)
    {
        qint64 r = 0;
        qint64 c = 0;
        if (!signedValue(8, r) || !signedValue(8, c))
            return false;
        if (r < 0)
            r = -r;
        if (c < 0)
            c = -c;
        if (c != 1)
            return fail(QStringLiteral("a shape is not a column"));
        if (quint64(r) > quint64(m_end - m_at) / 4)
            return fail(QStringLiteral("a count is larger than the rest of the file"));
        rows = quint64(r);
        for (quint64 i = 0; i < rows; ++i)
            if (!real())
                return false;
        return true;
    }

    bool fail(const QString& why)
    {
        if (m_fault.isEmpty())
            m_fault = why;
        return false;
    }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
    QString m_fault;
};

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
    if (!in.column(rows))
        return in.fault();
    if (rows != 2 * kPoints)
        return fault(QStringLiteral("it does not place %1 points").arg(kPoints));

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
                if (!in.unsignedValue(first) || !in.unsignedValue(second) || !in.real())
                    return in.fault();
                const quint64 largest = std::min(std::max(first, second), std::numeric_limits<quint64>::max() - 1);
                pixelsRead[f] = std::max(pixelsRead[f], largest + 1);
            }
            quint64 leaves = 0;
            if (!in.count(6, leaves))
                return in.fault();
            if (leaves != splits + 1)
                return fault(QStringLiteral("a tree has not one leaf more than it has splits"));
            for (quint64 l = 0; l < leaves; ++l) {
                quint64 leafRows = 0;
                if (!in.column(leafRows))
                    return in.fault();
                if (leafRows != rows)
                    return fault(QStringLiteral("a tree moves other than %1 points").arg(kPoints));
            }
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
    for (quint64 f = 0; f < forests; ++f) {
        quint64 deltas = 0;
        if (!in.count(4, deltas))
            return in.fault();
        if (deltas != pixels[f])
            return fault(QStringLiteral("the offsets do not match the anchors"));
        for (quint64 d = 0; d < deltas; ++d)
            if (!in.real() || !in.real())
                return in.fault();
    }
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
