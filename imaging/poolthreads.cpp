#include "imaging/poolthreads.h"

#include <system_error>

namespace ovuImage {

PictureThreads::~PictureThreads()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_ending = true;
    m_handed.notify_all();
    m_idle.wait(guard, [&] { return m_threads == 0; });
}

bool PictureThreads::TryStart(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_busy >= m_most || m_ending)
            return false;
        ++m_busy;
        if (m_waiting > int(m_handedWork.size())) {
            m_handedWork.push_back(std::move(work));
            m_handed.notify_one();
            return true;
        }
        ++m_threads;
    }
    // Made outside the lock: making a thread is the dear part, and other callers may find
    // waiting threads meanwhile.
    try {
        std::thread(&PictureThreads::Serve, this, std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        // The system has no thread to give (a limit reached): the caller does the work itself.
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    --m_threads;
    if (--m_busy == 0)
        m_idle.notify_all();
    return false;
}

void PictureThreads::WaitUntilIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [&] { return m_busy == 0; });
}

void PictureThreads::Serve(std::function<void()> work)
{
    for (;;) {
        work();
        work = nullptr;
        std::unique_lock<std::mutex> guard(m_lock);
        if (--m_busy == 0)
            m_idle.notify_all();
        ++m_waiting;
        m_handed.wait(guard, [&] { return !m_handedWork.empty() || m_ending; });
        --m_waiting;
        if (m_handedWork.empty()) {
            --m_threads;
            m_idle.notify_all();
            return;
        }
        work = std::move(m_handedWork.front());
        m_handedWork.pop_front();
    }
}

} // namespace ovuImage
