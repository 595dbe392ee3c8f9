#include "imaging/keyedrows.h"

#include "imaging/keying.h"
#include "imaging/poolthreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ovuImage {

namespace {

// Rows keyed together: few enough that the threads start on a picture's first rows soon after
// they are made, enough that they are woken seldom.
constexpr int kBandRows = 32;
// Smaller pictures are keyed on the reader's thread once they are read: waking other threads
// would cost more than their keying.
constexpr qint64 kSharedPixels = 65536;

} // namespace

struct RowsKeyedAsMade::Shared {
    Shared(const ProfileRowKeyer& rowKeyer, QImage& pixels, QImage* matte)
        : keyer(rowKeyer),
          bits(pixels.bits()),
          stride(pixels.bytesPerLine()),
          width(pixels.width()),
          height(pixels.height()),
          matteBits(matte ? matte->bits() : nullptr),
          matteStride(matte ? matte->bytesPerLine() : 0),
          held(pixels)
    {
    }

    // Keys bands of rows in their order, each once it is made, until none is left or the
    // rest is left unkeyed.
    void Work()
    {
        std::vector<QRgb> row(static_cast<std::size_t>(width));
        std::vector<uchar> ownMatte(matteBits ? 0 : static_cast<std::size_t>(width));
        for (;;) {
            const int first = nextBand.fetch_add(1) * kBandRows;
            if (first >= height)
                return;
            const int end = std::min(height, first + kBandRows);
            {
                std::unique_lock<std::mutex> guard(lock);
                if (made < end && !left) {
                    ++waiting;
                    changed.wait(guard, [&] { return made >= end || left; });
                    --waiting;
                }
                if (left)
                    return;
            }
            for (int y = first; y < end; ++y) {
                auto* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
                // The keyer reads a row apart from the one it writes.
                std::copy_n(line, width, row.data());
                keyer.KeyRow(row.data(), line, matteBits ? matteBits + qsizetype(y) * matteStride : ownMatte.data(),
                             width);
            }
        }
    }

    const ProfileRowKeyer& keyer;
    uchar* const bits;
    const qsizetype stride;
    const int width;
    const int height;
    uchar* const matteBits;
    const qsizetype matteStride;
    QImage held; // the pixels' memory, while a thread may write it
    std::atomic<int> nextBand{0};
    std::mutex lock;
    std::condition_variable changed;
    int made = 0;
    bool left = false;
    int waiting = 0; // threads waiting for rows
    int running = 0; // threads of the pool at work
};

RowsKeyedAsMade::RowsKeyedAsMade(const ProfileRowKeyer& keyer, QImage& pixels, QImage* matte)
    : m_shared(std::make_shared<Shared>(keyer, pixels, matte))
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (qint64(shared->width) * shared->height < kSharedPixels)
        return;
    const int threads = std::min(int(std::max(1u, std::thread::hardware_concurrency())) - 1,
                                 (shared->height + kBandRows - 1) / kBandRows);
    // Where the pool is busy with other work, the rest is keyed by the threads it gave.
    StartOnFreeThreads(shared, threads, [](Shared& work) { work.Work(); });
}

RowsKeyedAsMade::~RowsKeyedAsMade()
{
    if (!m_shared)
        return;
    std::unique_lock<std::mutex> guard(m_shared->lock);
    m_shared->left = true;
    m_shared->changed.notify_all();
    m_shared->changed.wait(guard, [&] { return m_shared->running == 0; });
}

void RowsKeyedAsMade::Made(int end)
{
    Shared& shared = *m_shared;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> guard(shared.lock);
        const int before = shared.made;
        shared.made = std::min(end, shared.height);
        // Threads wait for whole bands (the last may be short).
        wake = shared.waiting > 0 &&
               (shared.made / kBandRows != before / kBandRows || shared.made == shared.height);
    }
    if (wake)
        shared.changed.notify_all();
}

void RowsKeyedAsMade::Finish()
{
    Made(m_shared->height);
    m_shared->Work();
    {
        std::unique_lock<std::mutex> guard(m_shared->lock);
        m_shared->changed.wait(guard, [&] { return m_shared->running == 0; });
    }
    m_shared->held = QImage();
    m_shared.reset();
}

} // namespace ovuImage
