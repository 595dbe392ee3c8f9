#pragma once

// The program's face engine: dlib's HOG face detector and 68-point landmark model, pose
// angles from OpenCV's solvePnP on a generic head, eye openness from the eyes' aspect
// ratio, and templates made by the face-recognition ResNet of the face-api model files.
// A template is kTemplateMagic and then 128 little-endian floats; two templates score
// 1 - 0.4 * d * d (at least 0) for the distance d of their descriptors, so that 0.5, which
// parts one person from two (facesdlib.cpp), scores 0.9 (the option FaceTemplateSame).
//
// The models are read once per process and shared read-only; analysers run on several
// threads at once, each with a detector of its own, everything else of a service belongs
// to one thread.

#include "faces/faces.h"

#include <QList>
#include <QRect>
#include <QString>

class FacesDlib;

namespace FacesEngine {

// Written into TemplateType of the faces this engine makes.
constexpr int kTemplateType = 128150;
constexpr char kTemplateMagic[4] = {'Q', 'F', 'D', '1'};

// The folder holding "model/" and "demo/" of the face-api package: the profile's "Settings"
// entry "FaceModelsFolder", else the folder the build was made with.
QString ModelsFolder();
QString DescriptorManifestPath();
QString LandmarkModelPath();

// A service on the models; raises CMyException with the missing or damaged file's path.
// Empty (busy) while a face analysis pool of another task works.
FacesPtr Create();
// Makes Create the program's face service maker.
void Install();

// The smallest face detection reports, in pixels, for a picture of the width.
int MinimumFacePixels(int imageWidth, const Faces::MinFaceSize& minSize);
// Of the detections, given by the boxes of their eyes, ears and chin and their scores, the
// positions of those kept, in order: of two whose boxes share a pixel the one with the lower
// score goes, with equal scores the earlier; the pass goes on from the one that stays.
QList<int> KeepDistinctDetections(const QList<QRect>& boxes, const QList<double>& scores);

// Analysers that work at once (analysisThreads); 0 (the default) takes one per core.
void SetAnalysisThreads(int threads);

} // namespace FacesEngine
