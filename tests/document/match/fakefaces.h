#pragma once

// A face service for tests: the face engine cannot run here. Two templates score
// `sameScore` when their bytes are equal and `otherScore` otherwise; every comparison is
// recorded as "a=b".

#include "faces/faces.h"

#include <QImage>
#include <QStringList>

namespace matchtest {

class FakeFaces : public Faces {
public:
    QString name() override { return QStringLiteral("fake"); }
    int templateType() override { return 1; }
    QRect smallestFaceRect(const QImage&, const MinFaceSize&) override { return QRect(); }
    QList<QRect> faceRects(const QImage&, const MinFaceSize&) override { return {}; }
    QList<CImageFace> analyseFaces(const QImage&, const MinFaceSize&) override { return {}; }
    double verify(const QByteArray& a, const QByteArray& b) override
    {
        compared << QString::fromLatin1(a + '=' + b);
        return a == b ? sameScore : otherScore;
    }
    QSharedPointer<TemplateIndex> createTemplateIndex() override { return {}; }
    SearchResult search(TemplateIndex*, const QByteArray&, unsigned) override { return {}; }

    double sameScore = 0.9;
    double otherScore = 0.89;
    QStringList compared;
};

// Installs a maker for the life of the object, and puts the previous one back.
class FacesMakerScope {
public:
    explicit FacesMakerScope(FacesServiceMaker maker) : m_previous(SetFacesServiceMaker(std::move(maker))) {}
    ~FacesMakerScope() { SetFacesServiceMaker(std::move(m_previous)); }
    FacesMakerScope(const FacesMakerScope&) = delete;
    FacesMakerScope& operator=(const FacesMakerScope&) = delete;

private:
    FacesServiceMaker m_previous;
};

} // namespace matchtest
