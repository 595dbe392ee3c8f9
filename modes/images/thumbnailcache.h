#pragma once

// The thumbnails of the images view: pictures scaled down for the cells, made on a pool of
// worker threads and kept within a memory budget, least recently used out first. The view
// draws a cell at once from what is here and asks for the rest; Ready tells it, on the GUI
// thread, when a picture has arrived.

#include "foundation/objectid.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>

#include <functional>
#include <list>
#include <memory>

class IcmTransform;

// Every thumbnail is converted to the screen's colours before it is kept; no transform
// leaves it as decoded.
QImage ThumbnailColour(const QImage& thumbnail, const IcmTransform* transform);

// A loader's picture labelled with the space its colours are in: sRGB's colour space for one
// whose pixels are sRGB converted from its file's own profile, none for one in the job's
// colour space.
QImage LabelledThumbnail(QImage picture, bool srgbFromOwnProfile);
bool IsLabelledSrgb(const QImage& picture);

class CThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 DefaultBudget = qint64(48) << 20;

    // What a worker runs to get the picture, labelled as LabelledThumbnail does; a null image
    // is a picture that cannot be had.
    using Loader = std::function<QImage()>;

    explicit CThumbnailCache(qint64 budget = DefaultBudget, QObject* parent = nullptr);
    ~CThumbnailCache() override;

    // The thumbnail when it is here, marked as just used; a null image otherwise.
    QImage Find(const CObjectID& image);
    bool IsPending(const CObjectID& image) const { return m_pending.contains(image.toQString()); }
    // Whether the thumbnail here was made for at least that size.
    bool Covers(const CObjectID& image, const QSize& size) const;
    // Runs the loader on the pool unless the image is here for at least that size or on its
    // way; the picture is scaled to fit the size and coloured there too. A smaller one stays
    // until the larger arrives.
    void Request(const CObjectID& image, const QSize& size, Loader loader);
    // The colour transforms of the pictures asked for from now on: from the job's colour
    // space, and from sRGB for pictures labelled sRGB (converted from their own profile, so
    // not converted again as the job's). Different ones drop the thumbnails made with the old.
    void SetColourTransforms(std::shared_ptr<const IcmTransform> job, std::shared_ptr<const IcmTransform> srgb);
    // Forgets the image's thumbnail; one on its way is dropped when it arrives.
    void Remove(const CObjectID& image);
    void Clear();

    qint64 GetMemoryUsed() const { return m_used; }
    qint64 GetBudget() const { return m_budget; }
    int GetCount() const { return int(m_entries.size()); }
    // Waits until the pool has no work and the finished pictures are taken in.
    void WaitForIdle();

signals:
    void Ready(const QString& image);

private:
    struct Entry {
        QString id;
        QImage picture;
        QSize asked;
    };

    void Accept(const QString& id, quint64 generation, const QImage& picture, const QSize& asked);
    void Trim();

    qint64 m_budget;
    qint64 m_used = 0;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    QSet<QString> m_pending;
    // Bumped by Remove and Clear, so that pictures asked for before are not kept.
    QHash<QString, quint64> m_generation;
    quint64 m_clearCount = 0;
    std::shared_ptr<const IcmTransform> m_transform;
    std::shared_ptr<const IcmTransform> m_srgbTransform;
    std::shared_ptr<QThreadPool> m_pool;
};
