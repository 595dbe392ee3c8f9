/*
 * Converts a face's landmark points between JSON, a flat list and the fixed array, and derives the
 * eye midpoint, the head top and the head box from them. One table, kMembers, drives both JSON
 * directions, with a running index that pairs its entries with array positions. The geometry does
 * not test for unknown points: their NaN passes through the arithmetic into the result.
 */
#include "document/images/imageface.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTurn = 2 * M_PI;

// The JSON members in the order of the 21 points; a group holds "p", "p1" and "p2".
struct Member {
    const char* name;
    bool group;
};
// A group fills three positions and a single point one: le 0-2, re 3-5, leb 6-8, reb 9-11, lel 12,
// rel 13, n 14-16, m 17-19, c 20. The position constants below depend on this order, so moving a
// row means changing them too.
constexpr Member kMembers[] = {
    {"le", true}, {"re", true}, {"leb", true}, {"reb", true}, {"lel", false},
    {"rel", false}, {"n", true}, {"m", true}, {"c", false},
};
constexpr const char* kGroupPoints[] = {"p", "p1", "p2"};

constexpr std::size_t kLeftEye = 0;
constexpr std::size_t kRightEye = 3;
constexpr std::size_t kLeftEar = 12;
constexpr std::size_t kRightEar = 13;
constexpr std::size_t kChin = 20;

CFacePoint ReadPoint(const QJsonValue& value)
{
    // A missing member arrives here as a value that is not an object, so the point stays NaN in
    // both coordinates.
    if (!value.isObject())
        return CFacePoint();
    const QJsonObject object = value.toObject();
    // A point that is there but lacks a coordinate is taken as lying on the axis.
    return {object.value(QLatin1String("x")).toDouble(0), object.value(QLatin1String("y")).toDouble(0)};
}

QJsonObject WritePoint(const CFacePoint& point)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), point.x);
    object.insert(QStringLiteral("y"), point.y);
    return object;
}

} // namespace

CFaceLandmarks CFaceLandmarks::FromJson(const QJsonValue& value)
{
    CFaceLandmarks landmarks;
    if (!value.isObject())
        return landmarks;
    const QJsonObject members = value.toObject();
    std::size_t at = 0;
    for (const Member& member : kMembers) {
        const QJsonValue found = members.value(QLatin1String(member.name));
        if (!member.group) {
            landmarks[at++] = ReadPoint(found);
            continue;
        }
        if (!found.isObject()) {
            // An absent group still uses up its three positions, or the members after it would
            // shift: without "n", "m" must still start at 17.
            at += std::size(kGroupPoints);
            continue;
        }
        const QJsonObject group = found.toObject();
        for (const char* name : kGroupPoints)
            landmarks[at++] = ReadPoint(group.value(QLatin1String(name)));
    }
    return landmarks;
}

QJsonObject CFaceLandmarks::ToJson(const CFaceLandmarks& landmarks)
{
    QJsonObject members;
    std::size_t at = 0;
    for (const Member& member : kMembers) {
        if (!member.group) {
            members.insert(QLatin1String(member.name), WritePoint(landmarks[at++]));
            continue;
        }
        QJsonObject group;
        for (const char* name : kGroupPoints)
            group.insert(QLatin1String(name), WritePoint(landmarks[at++]));
        members.insert(QLatin1String(member.name), group);
    }
    return members;
}

CFaceLandmarks CFaceLandmarks::FromPointList(const QVector<CFacePoint>& points)
{
    CFaceLandmarks landmarks;
    // Points past the twenty-first are ignored.
    const std::size_t count = std::min(Count, std::size_t(points.size()));
    for (std::size_t i = 0; i < count; ++i)
        landmarks[i] = points[int(i)];
    return landmarks;
}

QVector<CFacePoint> CFaceLandmarks::ToPointList(const CFaceLandmarks& landmarks)
{
    return QVector<CFacePoint>(landmarks.begin(), landmarks.end());
}

CFacePoint CFaceLandmarks::ChinPoint(const CFaceLandmarks& landmarks)
{
    return landmarks[kChin];
}

CFacePoint CFaceLandmarks::EyesMidpoint(const CFaceLandmarks& landmarks)
{
    const CFacePoint& le = landmarks[kLeftEye];
    const CFacePoint& re = landmarks[kRightEye];
    return {le.x + (re.x - le.x) * 0.5, (le.y + re.y) * 0.5};
}

CFacePoint CFaceLandmarks::HeadTopPoint(const CFaceLandmarks& landmarks, double angle)
{
    const double k = std::cos(angle * kTurn);
    if (k == 0)
        return CFacePoint();
    const CFacePoint e = EyesMidpoint(landmarks);
    const CFacePoint c = ChinPoint(landmarks);
    // The point lies on the line from the chin through the eyes. With k = 1, chin y 0.06 and eyes
    // y -0.04 give 0.06 - 0.1 * 2 = -0.14; smaller y is higher.
    return {c.x - (c.x - e.x) * 2 / k, c.y - (c.y - e.y) * 2 / k};
}

CFaceBox CImageFace::HeadBox(const CImageFace& face)
{
    const CFaceLandmarks& l = face.Landmarks;
    const CFacePoint& c = l[kChin];
    const double k = std::cos(face.PitchAngle * kTurn);
    // The crown is taken at 1.3 chin-to-eyes distances above the chin, less than in HeadTopPoint.
    // At zero pitch, chin 0.06 and eyes -0.04 give a top of -0.07.
    const double top = k == 0 ? kNaN : c.y - (c.y - (l[kLeftEye].y + l[kRightEye].y) * 0.5) * 1.3 / k;
    const double ears = l[kRightEar].x - l[kLeftEar].x;
    CFaceBox box;
    // Landmarks are offsets from the capture centre, so the centre is added back to place the box
    // in the image.
    box.CenterX = face.CaptureX + l[kLeftEar].x + ears * 0.5;
    box.CenterY = face.CaptureY + top + (c.y - top) * 0.5;
    // The factor is 1.3 facing forward, where the cosine is 1, and about 1.1 at a quarter turn:
    // ears 0.1 apart give a width of 0.13 at zero yaw.
    box.Width = (std::cos(face.YawAngle * kTurn) * 0.2 + 1.1) * ears;
    box.Height = (c.y - top) * 1.2;
    return box;
}
