#include "faces/faces.h"

#include "document/store/framehooks.h"
#include "faces/faceanalysispool.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

const char kBusyQuestion[] = "Faces service is busy in another application.\n\nWhat would you like to do?";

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

// Analyses on the thread the pool gives it, with the service's own analysis.
class ServiceAnalyser : public Faces::Analyser {
public:
    explicit ServiceAnalyser(Faces& faces) : m_faces(faces) {}
    QList<CImageFace> analyse(const QImage& image, const Faces::MinFaceSize& minSize) override
    {
        return m_faces.analyseFaces(image, minSize);
    }

private:
    Faces& m_faces;
};

} // namespace

QList<QList<CImageFace>> Faces::analyseEach(const QList<QImage>& images, const MinFaceSize& minSize)
{
    QList<QList<CImageFace>> found;
    if (images.isEmpty())
        return found;
    FaceAnalysisPool pool(*this, minSize, images.size());
    for (const QImage& image : images) {
        pool.add(image);
        while (pool.nextReady())
            found << pool.takeNext();
    }
    while (found.size() < images.size())
        found << pool.takeNext();
    return found;
}

int Faces::analysisThreads()
{
    return 1;
}

std::unique_ptr<Faces::Analyser> Faces::createAnalyser()
{
    return std::make_unique<ServiceAnalyser>(*this);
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
        for (;;) {
            if (FacesPtr made = maker())
                return made;
            if (PromptMessageBox(QString::fromLatin1(kBusyQuestion), QStringLiteral("Faces"),
                                 MB_RETRYCANCEL | MB_ICONQUESTION) != IDRETRY)
                return FacesPtr();
        }
    } catch (...) {
        // The callers go on without faces; the user learns why once, here.
        ReportCurrentException();
        return FacesPtr();
    }
}
