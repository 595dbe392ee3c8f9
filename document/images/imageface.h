#pragma once

// One face found in an image, as the image stores keep an image's faces (the position in
// the list is the face's index).

#include "platform/wintypes.h"

#include <QByteArray>
#include <QVector>

#include <array>
#include <cstddef>
#include <limits>

class QJsonObject;
class QJsonValue;

// A point in landmark coordinates; NaN in either coordinate marks a point not known.
struct CFacePoint {
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
};

// The 21 landmark points in their fixed order: left eye, right eye, left eyebrow, right
// eyebrow (each middle, end, end), left ear, right ear, nose and mouth (each middle, end,
// end), chin. Points are offsets from the face's capture centre.
struct CFaceLandmarks : std::array<CFacePoint, 21> {
    static constexpr std::size_t Count = 21;

    // The JSON object of nine members: the groups "le", "re", "leb", "reb", "n", "m" (each
    // "p", "p1", "p2") and the points "lel", "rel", "c" (each "x", "y"). A value that is not
    // an object gives unknown points; a point's missing or non-number coordinate reads as 0.
    static CFaceLandmarks FromJson(const QJsonValue& value);
    static QJsonObject ToJson(const CFaceLandmarks& landmarks);

    // Positions 0 to 20 from the front of the list; those the list does not reach stay unknown.
    static CFaceLandmarks FromPointList(const QVector<CFacePoint>& points);
    static QVector<CFacePoint> ToPointList(const CFaceLandmarks& landmarks);

    static CFacePoint ChinPoint(const CFaceLandmarks& landmarks);
    static CFacePoint EyesMidpoint(const CFaceLandmarks& landmarks);
    // Twice the chin-to-eyes distance above the chin, lengthened for a head tilted by the
    // angle (in turns); unknown when the head is turned a quarter.
    static CFacePoint HeadTopPoint(const CFaceLandmarks& landmarks, double angle);
};

// A box by its centre and size, in fractions of the image.
struct CFaceBox {
    double CenterX = 0;
    double CenterY = 0;
    double Width = 0;
    double Height = 0;
};

struct CEyeEstimate {
    LONG State = -1; // 1 open, 0 closed, -1 not estimated
    double Score = 0;
};

struct CImageFace {
    LONG TemplateType = 0;
    QByteArray TemplateValue;
    double CaptureX = 0;
    double CaptureY = 0;
    double CaptureCX = 0;
    double CaptureCY = 0;
    CFaceLandmarks Landmarks;
    double PitchAngle = 0; // in turns
    double YawAngle = 0;
    double RollAngle = 0;
    CEyeEstimate LeftEyeEstimate;
    CEyeEstimate RightEyeEstimate;

    // The whole head, ear to ear and chin to crown, from the landmarks and the pose.
    static CFaceBox HeadBox(const CImageFace& face);
};
