#pragma once

// Work handed to the free threads of a pool of the pictures' own, which stay from one picture
// to the next (private to the imaging library).

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace ovuImage {

// Threads of the pictures' own: plain threads, each made once and kept to the end of the
// program. A new process waits on them for its first picture, and a thread of Qt's own pool
// costs several times a plain one to start (its thread data and event dispatcher, under the
// pool's lock), so the decoders' bands would wait for threads still being made.
class PictureThreads {
public:
    explicit PictureThreads(int most) : m_most(std::max(1, most)) {}
    // Waits for the work running, then for each thread to end.
    ~PictureThreads();
    PictureThreads(const PictureThreads&) = delete;
    PictureThreads& operator=(const PictureThreads&) = delete;

    // Threads the pool may have at work at once.
    int MaxThreads() const { return m_most; }
    // Work started and not yet done.
    int Busy() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_busy;
    }
    // Runs work on a waiting thread, or on a new one; false, and work not run, where as many
    // are at work as the pool may have (or no thread could be made).
    bool TryStart(std::function<void()> work);
    // Returns once no work is left running.
    void WaitUntilIdle();

private:
    void Serve(std::function<void()> work);

    const int m_most;
    mutable std::mutex m_lock;
    std::condition_variable m_handed; // work was handed to the waiting threads
    std::condition_variable m_idle;   // no work is left running, or a thread ended
    std::deque<std::function<void()>> m_handedWork;
    int m_busy = 0;
    int m_threads = 0;
    int m_waiting = 0; // threads waiting for work
    bool m_ending = false;
};

// The pool bands of pictures run on: twice as many threads as cores, so that the threads of
// one picture's bands, still on their way back to the pool, leave room for the next
// picture's. It stays to the end of the program, its threads with it.
inline PictureThreads& PicturePool()
{
    static PictureThreads* const pool =
        new PictureThreads(2 * int(std::max(1u, std::thread::hardware_concurrency())));
    return *pool;
}

// Starts work(shared) on up to `count` free threads of the pool, stopping at the first it
// cannot start (the pool is busy with other work); answers how many started. Each is counted
// in shared->running (under shared->lock) until its work is done, then shared->changed is
// notified: the caller waits for running to be 0 before it lets go of what the work uses.
template <class Shared, class Work>
int StartOnFreeThreads(const std::shared_ptr<Shared>& shared, int count, Work work)
{
    PictureThreads& pool = PicturePool();
    int started = 0;
    for (; started < count; ++started) {
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            ++shared->running;
        }
        const bool running = pool.TryStart([shared, work] {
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
// none left: such a thread touches nothing of the caller's.
template <class Plan, class Work>
void BandsOnFreeThreads(int most, Plan&& plan, Work&& work)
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
    const PictureThreads& pool = PicturePool();
    const int threads = std::max(1, std::min(most, 1 + pool.MaxThreads() - pool.Busy()));
    shared->bands = plan(threads);
    shared->work = &work;
    // No thread for a plan of fewer bands: it would wake, or be made, to find none left.
    StartOnFreeThreads(shared, std::min(threads, shared->bands) - 1, [](Shared& own) { own.Take(); });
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
