#pragma once

// The face service: the one door through which the program finds faces in pictures,
// measures them and compares their recognition templates. A caller acquires one service
// for a task (one command, one batch over many images) and uses it on the GUI thread; only
// its analysers work on other threads. Templates are opaque bytes that the callers keep in
// the faces of their images and hand back for verification and search.

#include "document/images/imageface.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

class QImage;

class Faces {
public:
    // The smallest face detection reports, in pixels: mode 0 takes the value, mode 1 the
    // value times the picture's width, each truncated and at least 20; any other mode 50.
    struct MinFaceSize {
        LONG mode = 0;
        double value = 0;
    };

    // A found template: its key, empty with score 0 when nothing was found.
    struct SearchResult {
        QString key;
        double score = 0;
    };

    // A searchable set of templates under the callers' keys, in the order they were added;
    // keys need not be unique. Only the service that made it may search it.
    class TemplateIndex {
    public:
        virtual ~TemplateIndex() = default;
        virtual void add(const QString& key, const QByteArray& templateBytes) = 0;
    };

    // Analyses pictures on one thread at a time (analyseFaces). A service whose analysis
    // may run on several threads at once gives each thread an analyser of its own, which
    // holds what the work changes; the service outlives its analysers.
    class Analyser {
    public:
        virtual ~Analyser() = default;
        virtual QList<CImageFace> analyse(const QImage& image, const MinFaceSize& minSize) = 0;
    };

    virtual ~Faces() = default;

    virtual QString name() = 0;
    // Written into the TemplateType of every face the service makes.
    virtual int templateType() = 0;
    // The detected face of the smallest area; a null rectangle when none is found.
    virtual QRect smallestFaceRect(const QImage& image, const MinFaceSize& minSize) = 0;
    // Every detected face, overlapping detections removed, in the detector's order.
    virtual QList<QRect> faceRects(const QImage& image, const MinFaceSize& minSize) = 0;
    // One face record per detected face that a template could be made for, the largest
    // first; nothing for a null picture.
    virtual QList<CImageFace> analyseFaces(const QImage& image, const MinFaceSize& minSize) = 0;
    // analyseFaces of each picture, in the given order, spread over the analysis threads.
    QList<QList<CImageFace>> analyseEach(const QList<QImage>& images, const MinFaceSize& minSize);
    // How many analysers may work at once, each on a thread of its own; 1 by default.
    virtual int analysisThreads();
    // By default an analyser that calls analyseFaces.
    virtual std::unique_ptr<Analyser> createAnalyser();
    // The match score of two templates: the larger, the more alike.
    virtual double verify(const QByteArray& a, const QByteArray& b) = 0;
    virtual QSharedPointer<TemplateIndex> createTemplateIndex() = 0;
    // The match at the rank (0 the best) among the best rank + 1 matches of the query.
    virtual SearchResult search(TemplateIndex* index, const QByteArray& query, unsigned rank) = 0;
};

using FacesPtr = QSharedPointer<Faces>;

// What makes a face service; empty while the engine is busy with another task.
using FacesServiceMaker = std::function<FacesPtr()>;

// Installs the maker the program's face engine offers; answers the previous one. Without
// one the program has no face service.
FacesServiceMaker SetFacesServiceMaker(FacesServiceMaker maker);

// A service for one task, or none. The argument is not used (callers pass -1). While the
// maker answers empty the user is asked whether to try again (Retry) or to go on without
// faces (Cancel). A maker that fails is reported through the standard handler chain and
// answers none. The main window is disabled meanwhile.
FacesPtr AcquireFacesService(int unused = -1);
