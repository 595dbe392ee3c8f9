#pragma once

// Work handed to the free threads of a pool of the pictures' own, which stay from one picture
// to the next (private to the imaging library).

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace ovuImage {

// The pool bands of pictures run on: twice as many threads as cores, so that the threads of
// one picture's bands, still on their way back to the pool, leave room for the next
// picture's. It stays to the end of the program.
inline QThreadPool* PicturePool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2 * std::max(1, QThread::idealThreadCount()));
        return made;
    }();
    return pool;
}

// Starts work(shared) on up to `count` free threads of the pool, stopping at the first it
// cannot start (the pool is busy with other work); answers how many started. Each is counted
// in shared->running (under shared->lock) until its work is done, then shared->changed is
// notified: the caller waits for running to be 0 before it lets go of what the work uses.
template <class Shared, class Work>
int StartOnFreeThreads(const std::shared_ptr<Shared>& shared, int count, Work work)
{
    QThreadPool* pool = PicturePool();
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

// Runs work(band) for each band of a plan: plan(threads) answers how many bands there are for
// this thread and the threads the pool has free (`most` threads at most in all), made before
// any of them starts, so that none waits for it; each takes the next band left until none is.
// Where the pool starts fewer (it got busy meanwhile), or a thread wakes late, those at work
// take the rest. Returns once every band is done, without waiting for a thread that found
// none left: such a thread touches nothing of the caller's. Where the pool may have to make
// its threads (the first work of a new process: each costs about a millisecond on a virtual
// machine, under the pool's lock), `startedInChain` has each thread start the next before it
// takes bands, so that this thread and each started one are at work while the next is made.
template <class Plan, class Work>
void BandsOnFreeThreads(int most, Plan&& plan, Work&& work, bool startedInChain = false)
{
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        int running = 0;
        int bands = 0;
        int done = 0;
        std::atomic<int> next{0};
        std::remove_reference_t<Work>* work = nullptr;

        void Take()
        {
            for (int band; (band = next.fetch_add(1)) < bands;) {
                (*work)(band);
                const std::lock_guard<std::mutex> guard(lock);
                if (++done == bands)
                    changed.notify_all();
            }
        }
    };
    const auto shared = std::make_shared<Shared>();
    QThreadPool* pool = PicturePool();
    const int threads = std::max(1, std::min(most, 1 + pool->maxThreadCount() - pool->activeThreadCount()));
    shared->bands = plan(threads);
    shared->work = &work;
    if (startedInChain && threads > 2) {
        struct Chain {
            std::weak_ptr<Shared> weak;
            int left; // threads still to start after this one
            void operator()(Shared& own) const
            {
                if (left > 0 && own.next < own.bands)
                    if (const std::shared_ptr<Shared> held = weak.lock())
                        StartOnFreeThreads(held, 1, Chain{weak, left - 1});
                own.Take();
            }
        };
        StartOnFreeThreads(shared, 1, Chain{shared, threads - 2});
    } else {
        StartOnFreeThreads(shared, threads - 1, [](Shared& own) { own.Take(); });
    }
    shared->Take();
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->changed.wait(guard, [&] { return shared->done == shared->bands; });
}

// Runs work(first, end) over equal bands of rows, one for this thread and for each free thread
// of the pool (a core each at most), as ParallelRows does on threads of its own; a small picture whole on this
// thread. The pixels of a new picture are best first written here, so that each core maps
// the pages of its own band.
template <class F>
void RowsOnFreeThreads(int height, qint64 pixels, F&& work)
{
    if (pixels < 65536 || height < 2) {
        work(0, height);
        return;
    }
    int step = height;
    BandsOnFreeThreads(
        int(std::max(1u, std::thread::hardware_concurrency())),
        [&](int threads) {
            const int bands = std::min(threads, height);
            step = (height + bands - 1) / bands;
            return (height + step - 1) / step;
        },
        [&](int band) { work(band * step, std::min(height, (band + 1) * step)); });
}

} // namespace ovuImage
