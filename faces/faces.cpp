#include "faces/faces.h"

#include "foundation/myexception.h"

#include <QImage>

#include <utility>

namespace {

FacesServiceMaker& InstalledMaker()
{
    static FacesServiceMaker maker;
    return maker;
}

} // namespace

QList<QList<CImageFace>> Faces::analyseEach(const QList<QImage>& images, const MinFaceSize& minSize)
{
    QList<QList<CImageFace>> found;
    for (const QImage& image : images)
        found << analyseFaces(image, minSize);
    return found;
}

FacesServiceMaker SetFacesServiceMaker(FacesServiceMaker maker)
{
    return std::exchange(InstalledMaker(), std::move(maker));
}

FacesPtr AcquireFacesService(int)
{
    const FacesServiceMaker& maker = InstalledMaker();
    if (!maker)
        return FacesPtr();
    try {
        return maker();
    } catch (...) {
        // The callers go on without faces; the user learns why once, here.
        ReportCurrentException();
        return FacesPtr();
    }
}
