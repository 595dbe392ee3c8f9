/*
 * Keeps the colour spaces made from one document's colour settings, so that repeated draws do not
 * build them again. ForDocument finds the cache through a property on the document, or makes it
 * and connects it to the document's signals. getDocumentSpace then answers from m_spaces or
 * m_refused before it asks the document. Both signals empty those two containers, so the next
 * request reads the settings afresh.
 */
#include "render/documenticmcache.h"

#include "document/core/document.h"
#include "document/ui/storedcolorprofile.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QTimer>
#include <QVariant>

namespace {

const char* const kCacheProperty = "DocumentIcmCache";
const QString kRefusedProfile = QStringLiteral(
    "The color profile stored in this job cannot be used:\n%1\n\nIts pictures are shown and printed without "
    "color management.");

std::function<void(const QString&)>& Reporter()
{
    static std::function<void(const QString&)> reporter = [](const QString& reason) {
        // A box opened inside a paint would paint again under it.
        QTimer::singleShot(0, [reason] { AfxMessageBox(kRefusedProfile.arg(reason), MB_OK | MB_ICONWARNING); });
    };
    return reporter;
}

} // namespace

Q_DECLARE_METATYPE(DocumentIcmCache*)

void SetRefusedProfileReporter(std::function<void(const QString& reason)> reporter)
{
    Reporter() = std::move(reporter);
}

DocumentIcmCache::DocumentIcmCache(CTheDocument& document) : QObject(&document), m_document(document) {}

DocumentIcmCache* DocumentIcmCache::ForDocument(CTheDocument& document)
{
    const QVariant held = document.property(kCacheProperty);
    // A property that was never set reads as an invalid variant, which fails this test and leads
    // to a new cache. The document is the cache's parent, so the stored pointer is good for as
    // long as the document can be asked.
    if (held.canConvert<DocumentIcmCache*>()) {
        if (DocumentIcmCache* cache = held.value<DocumentIcmCache*>())
            return cache;
    }
    auto* cache = new DocumentIcmCache(document);
    // Direct connections empty the cache during the emission itself, so no request made after it
    // can get a space from the old settings.
    connect(&document, &TheDocumentSignals::fileClosed, cache, &DocumentIcmCache::fileClosed, Qt::DirectConnection);
    connect(&document, &TheDocumentSignals::icmChanged, cache, &DocumentIcmCache::icmChanged, Qt::DirectConnection);
    document.setProperty(kCacheProperty, QVariant::fromValue(cache));
    return cache;
}

ColorSpacePtr DocumentIcmCache::getDocumentSpace(int imageType)
{
    const auto found = m_spaces.find(imageType);
    // An entry that holds null does not count as found, so the space is asked for again.
    if (found != m_spaces.end() && found->second)
        return found->second;
    if (m_refused.count(imageType))
        return nullptr;
    const int kind = m_document.GetColorProfileType(imageType);
    ColorSpacePtr space;
    switch (kind) {
    case 0:
        THROW_HR(E_UNEXPECTED);
    case -1:
        return nullptr;
    case -2: {
        QByteArray bytes;
        if (!ReadStoredColorProfile(m_document, imageType, bytes))
            THROW_HR(E_FAIL);
        QString reason;
        space = ColorSpace::FromProfileBytes(bytes, &reason);
        if (!space) {
            // Recorded before the reporter runs, so a request the reporter might cause returns
            // null at the check above and does not report again.
            m_refused.insert(imageType);
            Reporter()(reason);
            return nullptr;
        }
        break;
    }
    default:
        space = ColorSpace::FromStandard(kind);
        break;
    }
    m_spaces[imageType] = space;
    return space;
}

ColorSpacePtr DocumentIcmCache::sRgb()
{
    // Does not depend on the job's settings, so it outlives fileClosed and icmChanged.
    if (!m_srgb)
        m_srgb = ColorSpace::SRgb();
    return m_srgb;
}

void DocumentIcmCache::fileClosed()
{
    m_spaces.clear();
    m_refused.clear();
}

void DocumentIcmCache::icmChanged()
{
    m_spaces.clear();
    m_refused.clear();
}
