#pragma once

// Work handed to the free threads of Qt's global pool, which stay from one picture to the next
// (private to the imaging library).

#include <QThreadPool>

#include <memory>
#include <mutex>

namespace ovuImage {

// Starts work(shared) on up to `count` free threads of the pool, stopping at the first it
// cannot start (the pool is busy with other work); answers how many started. Each is counted
// in shared->running (under shared->lock) until its work is done, then shared->changed is
// notified: the caller waits for running to be 0 before it lets go of what the work uses.
template <class Shared, class Work>
int StartOnFreeThreads(const std::shared_ptr<Shared>& shared, int count, Work work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    int started = 0;
    for (; started < count; ++started) {
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            ++shared->running;
        }
        const bool running = pool->tryStart([shared, work] {
            work(*shared);
            const std::lock_guard<std::mutex> guard(shared->lock);
            --shared->running;
            shared->changed.notify_all();
        });
        if (!running) {
            const std::lock_guard<std::mutex> guard(shared->lock);
            --shared->running;
            break;
        }
    }
    return started;
}

} // namespace ovuImage
