#pragma once

// Finds where a subject's body begins from the top and from the bottom of a picture, for
// the head and feet marks of the heights tool. BodyDetectorImpl reads the alpha channel of
// a keyed picture; the people detector finds an unkeyed person by the shape of its
// outline (OpenCV's HOG people detector).

#include <QImage>

#include <memory>

struct BodyDetectorResult {
    enum : unsigned { TopFound = 1, BottomFound = 2 };
    unsigned found = 0;
    int top = -1;
    int bottom = -1;
    int reserved1 = -1;
    int reserved2 = -1;
};

class BodyDetector {
public:
    enum : int { FindTop = 1, FindBottom = 2 };
    virtual ~BodyDetector() = default;
    // Rows counted from the picture's top. Throws std::invalid_argument when the detector
    // needs an alpha channel and the picture has none.
    virtual void Detect(BodyDetectorResult& result, const QImage& picture, int what, bool hasAlpha) = 0;
};

// Weighs the rows by their alpha: the top is where 0.75 % of the weight lies above, the
// bottom where 2 % lies below.
class BodyDetectorImpl : public BodyDetector {
public:
    void Detect(BodyDetectorResult& result, const QImage& picture, int what, bool hasAlpha) override;
};

// The person found with the most certainty; nothing found leaves both rows unset. Takes any
// picture, with or without alpha.
class PeopleBodyDetector : public BodyDetector {
public:
    void Detect(BodyDetectorResult& result, const QImage& picture, int what, bool hasAlpha) override;
};

std::unique_ptr<BodyDetector> CreateBodyDetector();
std::unique_ptr<BodyDetector> CreatePeopleBodyDetector();
