#pragma once

// The colour spaces of one job's pictures, per image type (-2 individual, -1 group images),
// made from the job's colour settings on first request and dropped when the job closes or its
// colour settings change. One cache per document, owned by it.

#include "imaging/icm/colorspace.h"

#include <QObject>

#include <functional>
#include <map>
#include <set>

class CTheDocument;

class DocumentIcmCache : public QObject {
    Q_OBJECT

public:
    // The document's cache, made and connected on first request.
    static DocumentIcmCache* ForDocument(CTheDocument& document);

    // The space of the image type: null when the job says no colour management for it (not
    // kept: the job is asked again next time) or when its stored profile is refused. A type
    // without a setting raises E_UNEXPECTED; a stored profile that does not read, E_FAIL.
    ColorSpacePtr getDocumentSpace(int imageType);
    // The built-in sRGB, for pictures that carry no image type.
    ColorSpacePtr sRgb();

public slots:
    void fileClosed();
    void icmChanged();

private:
    explicit DocumentIcmCache(CTheDocument& document);

    CTheDocument& m_document;
    std::map<int, ColorSpacePtr> m_spaces;
    // Types whose stored profile LittleCMS refused: reported once, drawn unconverted.
    std::set<int> m_refused;
    ColorSpacePtr m_srgb;
};

// Tells the user that the job's stored profile cannot be used (the reason given). The
// program's default shows a warning through the prompt service once the current paint is
// over; tests install their own.
void SetRefusedProfileReporter(std::function<void(const QString& reason)> reporter);
