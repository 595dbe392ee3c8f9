/*
 * Keeps finished thumbnails in a list ordered by last use, with a hash from image id to list
 * position. Request starts a pool task that loads, shrinks and colours a picture, then queues
 * Accept to the cache's own thread, so the worker leaves the list, hash and counters alone. A
 * generation number taken in Request and compared in Accept lets Remove and Clear disown work
 * already running.
 */
#include "modes/images/thumbnailcache.h"

#include "imaging/icm/icmtransform.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QEvent>

QImage ThumbnailColour(const QImage& thumbnail, const IcmTransform* transform)
{
    if (!transform || thumbnail.isNull())
        return thumbnail;
    QImage converted = thumbnail;
    transform->Apply(converted);
    return converted;
}

// Any colour space the picture brought along is cleared for the job's case; otherwise
// IsLabelledSrgb could take job colours for sRGB and the wrong transform would be used.
QImage LabelledThumbnail(QImage picture, bool srgbFromOwnProfile)
{
    if (picture.isNull())
        return picture;
    if (srgbFromOwnProfile)
        picture.setColorSpace(QColorSpace::SRgb);
    else if (picture.colorSpace().isValid())
        picture.setColorSpace(QColorSpace());
    return picture;
}

bool IsLabelledSrgb(const QImage& picture)
{
    return picture.colorSpace() == QColorSpace(QColorSpace::SRgb);
}

namespace {

qint64 BytesOf(const QImage& picture)
{
    return qint64(picture.sizeInBytes()) + 64;
}

// Shrinks but does not enlarge: 400x300 asked for at 100x100 becomes 100x75, while 80x60 stays as
// it is.
QImage Reduced(const QImage& picture, const QSize& size)
{
    if (picture.isNull() || !size.isValid() || size.isEmpty())
        return picture;
    if (picture.width() <= size.width() && picture.height() <= size.height())
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

CThumbnailCache::CThumbnailCache(qint64 budget, QObject* parent)
    : QObject(parent), m_budget(budget), m_pool(std::make_shared<QThreadPool>())
{
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

CThumbnailCache::~CThumbnailCache()
{
    // The tasks hold this, so they must end before the members go.
    m_pool->waitForDone();
}

QImage CThumbnailCache::Find(const CObjectID& image)
{
    const auto found = m_index.find(image.toQString());
    if (found == m_index.end())
        return QImage();
    // splice moves the node without invalidating iterators, so m_index needs no change.
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return m_entries.front().picture;
}

bool CThumbnailCache::Covers(const CObjectID& image, const QSize& size) const
{
    const auto found = m_index.find(image.toQString());
    if (found == m_index.end())
        return false;
    // The size asked for is compared, not the picture's: a 50x50 original asked for at 200x200
    // covers 200x200 and is not loaded again.
    const QSize asked = found.value()->asked;
    return asked.width() >= size.width() && asked.height() >= size.height();
}

void CThumbnailCache::Request(const CObjectID& image, const QSize& size, Loader loader)
{
    const QString id = image.toQString();
    if (Covers(image, size) || m_pending.contains(id) || !loader)
        return;
    m_pending.insert(id);
    // The upper half counts clears and the lower half this image's removals: two clears and then
    // one removal give (2 << 32) + 1. Clear empties m_generation, so its own count is what marks
    // older work.
    const quint64 generation = (m_clearCount << 32) + m_generation.value(id);
    m_pool->start([this, id, generation, size, loader = std::move(loader), transform = m_transform,
                   srgbTransform = m_srgbTransform] {
        QImage picture;
        try {
            const QImage loaded = loader();
            const IcmTransform* from = IsLabelledSrgb(loaded) ? srgbTransform.get() : transform.get();
            picture = ThumbnailColour(Reduced(loaded, size), from);
        } catch (...) {
            // A picture that cannot be read draws as a blank cell; the view reports nothing
            // for it, as for a missing draft.
            picture = QImage();
        }
        QMetaObject::invokeMethod(
            this, [this, id, generation, picture, size] { Accept(id, generation, picture, size); },
            Qt::QueuedConnection);
    });
}

void CThumbnailCache::Accept(const QString& id, quint64 generation, const QImage& picture, const QSize& asked)
{
    m_pending.remove(id);
    if (generation != (m_clearCount << 32) + m_generation.value(id))
        return;
    // A failed load keeps an earlier thumbnail, and Ready is still sent.
    if (!picture.isNull()) {
        if (const auto smaller = m_index.find(id); smaller != m_index.end()) {
            m_used -= BytesOf(smaller.value()->picture);
            m_entries.erase(smaller.value());
            m_index.erase(smaller);
        }
        m_entries.push_front({id, picture, asked});
        m_index.insert(id, m_entries.begin());
        m_used += BytesOf(picture);
        Trim();
    }
    emit Ready(id);
}

void CThumbnailCache::SetColourTransforms(std::shared_ptr<const IcmTransform> job,
                                          std::shared_ptr<const IcmTransform> srgb)
{
    if (job == m_transform && srgb == m_srgbTransform)
        return;
    m_transform = std::move(job);
    m_srgbTransform = std::move(srgb);
    Clear();
}

void CThumbnailCache::Trim()
{
    // The newest stays however large it is.
    while (m_used > m_budget && m_entries.size() > 1) {
        // This refers into the list, so its bytes and id are used before pop_back destroys it.
        const Entry& last = m_entries.back();
        m_used -= BytesOf(last.picture);
        m_index.remove(last.id);
        m_entries.pop_back();
    }
}

void CThumbnailCache::Remove(const CObjectID& image)
{
    const QString id = image.toQString();
    // Raised even when nothing is kept, since a picture may be on its way.
    ++m_generation[id];
    m_pending.remove(id);
    const auto found = m_index.find(id);
    if (found == m_index.end())
        return;
    m_used -= BytesOf(found.value()->picture);
    m_entries.erase(found.value());
    m_index.erase(found);
}

void CThumbnailCache::Clear()
{
    ++m_clearCount;
    m_generation.clear();
    m_pending.clear();
    m_entries.clear();
    m_index.clear();
    m_used = 0;
}

void CThumbnailCache::WaitForIdle()
{
    // Finished tasks have merely queued their Accept calls; sendPostedEvents runs them now, so
    // call this on the cache's thread.
    m_pool->waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
