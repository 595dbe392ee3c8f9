#include "faces/faces.h"

#include "document/store/framehooks.h"
#include "foundation/myexception.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

FacesServiceMaker& InstalledMaker()
{
    static FacesServiceMaker maker;
    return maker;
}

// Keeps the main window disabled for the scope: loading the models takes a while and the
// user must not start another command meanwhile. A window disabled before stays so.
class MainWindowDisabled {
public:
    MainWindowDisabled() : m_window(FindMainWindow())
    {
        m_wasDisabled = m_window && !m_window->isEnabled();
        if (m_window)
            m_window->setEnabled(false);
    }
    ~MainWindowDisabled()
    {
        if (m_window && !m_wasDisabled)
            m_window->setEnabled(true);
    }
    MainWindowDisabled(const MainWindowDisabled&) = delete;
    MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasDisabled = false;
};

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
    const MainWindowDisabled disabled;
    try {
        return maker();
    } catch (...) {
        // The callers go on without faces; the user learns why once, here.
        ReportCurrentException();
        return FacesPtr();
    }
}
