#pragma once

// The check of a 68-point landmark model file before dlib reads it. dlib believes every count
// in the file and allocates for it first: a few damaged bytes can make it spend seconds and
// hundreds of megabytes before it refuses them, and a model of another shape reads well and
// then indexes past its points while faces are measured. The check reads the file exactly as
// dlib reads it, counts bounded by the bytes left, refuses what dlib would refuse or could not
// read without undefined behaviour, and asks for 68 points that the trees and their anchors
// all stay within, with numbers that can never place a point out of reach (not finite, or
// past what a point of a picture can be).

#include <QString>

class QByteArray;

namespace FacesEngine {

// Why the bytes are no usable 68-point model; empty when they are one.
QString LandmarkModelFault(const QByteArray& bytes);

// Raises CMyException "Face model file damaged: <path>" with the fault, or "not found".
void CheckLandmarkModelFile(const QString& path);

} // namespace FacesEngine
