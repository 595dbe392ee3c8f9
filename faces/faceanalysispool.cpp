/*
 * Runs face analysis on several threads and hands the results back in the order the pictures came.
 * add() queues a picture and appends an empty slot for its result under one lock; a worker takes
 * the picture, analyses it unlocked and fills the slot, and takeNext() removes the front slot. One
 * mutex guards both queues and their counters, with separate conditions for work, room and
 * results.
 */
#include "faces/faceanalysispool.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

std::atomic<int> FaceAnalysisPool::s_working{0};

bool FaceAnalysisPool::anyWorking()
{
    return s_working.load() > 0;
}

FaceAnalysisPool::FaceAnalysisPool(Faces& faces, const Faces::MinFaceSize& minSize, int pictures)
    : m_minSize(minSize)
{
    // With 8 analysis threads and 3 pictures this gives 3; with 0 pictures still 1, as add() would
    // wait forever if there were no workers.
    const int threads = std::max(1, std::min(faces.analysisThreads(), pictures));
    // The analysers are made here, on the service's own thread.
    for (int i = 0; i < threads; ++i)
        m_analysers.push_back(faces.createAnalyser());
    ++s_working;
    try {
        // The lambda refers to the vector's element, so m_analysers must not change while workers
        // run.
        for (const std::unique_ptr<Faces::Analyser>& analyser : m_analysers)
            m_workers.emplace_back([this, &analyser] { work(*analyser); });
    } catch (...) {
        // The destructor does not run when a constructor throws, so the threads already started
        // are joined here.
        stop();
        --s_working;
        throw;
    }
}

FaceAnalysisPool::~FaceAnalysisPool()
{
    stop();
    --s_working;
}

void FaceAnalysisPool::stop()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_waiting.clear();
    }
    m_picturesWaiting.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void FaceAnalysisPool::add(QImage picture)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_roomToWait.wait(lock, [this] { return m_waiting.size() < m_workers.size(); });
    m_waiting.push_back(Waiting{m_added++, std::move(picture)});
    m_slots.emplace_back();
    lock.unlock();
    m_picturesWaiting.notify_one();
}

bool FaceAnalysisPool::waitNext(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_pictureDone.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return !m_slots.empty() && m_slots.front().done; });
}

bool FaceAnalysisPool::waitRoom(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_roomToWait.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return m_waiting.size() < m_workers.size(); });
}

bool FaceAnalysisPool::nextReady()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return !m_slots.empty() && m_slots.front().done;
}

QList<CImageFace> FaceAnalysisPool::takeNext()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_slots.empty())
        throw std::logic_error("no picture to take the faces of");
    m_pictureDone.wait(lock, [this] { return m_slots.front().done; });
    Slot slot = std::move(m_slots.front());
    m_slots.pop_front();
    // Counted before a failure is raised, so the next call goes on to the following picture.
    ++m_taken;
    lock.unlock();
    if (slot.failure)
        std::rethrow_exception(slot.failure);
    return slot.faces;
}

void FaceAnalysisPool::work(Faces::Analyser& analyser)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_picturesWaiting.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        m_roomToWait.notify_one();

        Slot done;
        done.done = true;
        try {
            done.faces = analyser.analyse(next.picture, m_minSize);
        } catch (...) {
            done.failure = std::current_exception();
        }
        // Releases this thread's hold on the picture before it waits for the lock.
        next.picture = QImage();

        // Slots shift as results are taken: with 3 taken, picture 5 belongs in slot 2.
        lock.lock();
        // The slot is still there: it is taken only once done.
        m_slots[std::size_t(next.number - m_taken)] = std::move(done);
        lock.unlock();
        m_pictureDone.notify_all();
    }
}
