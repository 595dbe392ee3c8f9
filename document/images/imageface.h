#pragma once

// One face found in an image, as the image stores keep an image's faces (the position in
// the list is the face's index).

#include "platform/wintypes.h"

#include <QByteArray>

#include <array>
#include <limits>

// A point in landmark coordinates; NaN in either coordinate marks a point not known.
struct CFacePoint {
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
};

// The 21 landmark points in their fixed order: left eye, right eye, left eyebrow, right
// eyebrow (each middle, end, end), left ear, right ear, nose and mouth (each middle, end,
// end), chin.
using CFaceLandmarks = std::array<CFacePoint, 21>;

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
};
