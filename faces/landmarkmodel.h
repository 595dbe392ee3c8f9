#pragma once

// The check of a 68-point landmark model file before dlib reads it. dlib believes every count
// in the file and allocates for it first: a few damaged bytes can make it spend seconds and
// hundreds of megabytes before it refuses them, and a model of another shape reads well and
// then indexes past its points while faces are measured. The check walks the file as dlib
// would read it, counts bounded by the bytes left, and asks for 68 points that the trees and
// their anchors all stay within.

#include <QString>

class QByteArray;

namespace FacesEngine {

// Why the bytes are no usable 68-point model; empty when they are one.
QString LandmarkModelFault(const QByteArray& bytes);

// Raises CMyException "Face model file damaged: <path>" with the fault, or "not found".
void CheckLandmarkModelFile(const QString& path);

} // namespace FacesEngine
