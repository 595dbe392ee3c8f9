#pragma once

// Work run in order on one worker thread while the thread that hands it over goes on: rows
// of a file read ahead of the thread that stores them, statements sent to the server ahead
// of the thread that makes the next ones. At most `bound` pieces wait (handed over and not
// yet run, or run and their answer not yet taken), so whoever hands over more waits for the
// worker instead of heaping work up.
//
// The pieces come from Give, one at a time, or from a numbered piece run for 0 .. count-1,
// which the worker runs as the bound lets it without being handed anything.
//
// A piece that raises ends the work: the pieces after it are dropped and never run, and Give
// drops what it is handed until the failure is taken. With answers (Answer other than void)
// Take hands them out in order and raises the failure after the answers before it, as if
// the piece had run there; without answers TakeFailure takes it.
//
// When the object goes, the piece running is finished, the others are dropped and the worker
// is joined: also when an exception ends the loop that takes the answers.

#include "platform/noncopyable.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

template <class Answer = void>
class WorkAhead : private NonCopyable {
public:
    explicit WorkAhead(std::size_t bound) : m_bound(bound > 0 ? bound : 1)
    {
        m_worker = std::thread([this] { Work(); });
    }

    WorkAhead(std::size_t bound, int count, std::function<Answer(int)> numbered)
        : m_bound(bound > 0 ? bound : 1), m_numbered(std::move(numbered)), m_count(count > 0 ? count : 0)
    {
        m_worker = std::thread([this] { Work(); });
    }

    ~WorkAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    // Queued behind the pieces before it; waits while `bound` pieces wait.
    void Give(std::function<Answer()> piece)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return Waiting() < m_bound || m_failure; });
        if (m_failure)
            return;
        m_given.push_back(std::move(piece));
        lock.unlock();
        m_changed.notify_all();
    }

    // The answer of the oldest piece not taken, or its failure; raises std::logic_error
    // when nothing is left to run.
    template <class A = Answer, class = std::enable_if_t<!std::is_void_v<A>>>
    A Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_answers.empty() || m_failure || !HasWork(); });
        if (m_answers.empty()) {
            if (!m_failure)
                throw std::logic_error("WorkAhead: no work left to take an answer from");
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        }
        A answer = std::move(m_answers.front());
        m_answers.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return answer;
    }

    // Until every piece has run or was dropped after a failure. On the worker itself (a
    // piece that waits for the others) at once.
    void Wait()
    {
        if (OnWorker())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !HasWork(); });
    }

    bool HasFailure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return bool(m_failure);
    }

    // The failure of a piece, once; null without one.
    std::exception_ptr TakeFailure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_failure, nullptr);
    }

    bool OnWorker() const { return std::this_thread::get_id() == m_worker.get_id(); }

private:
    static constexpr bool kAnswers = !std::is_void_v<Answer>;
    using Kept = std::conditional_t<kAnswers, Answer, char>;

    std::size_t Waiting() const { return m_given.size() + m_answers.size(); }
    bool HasWork() const { return m_running || !m_given.empty() || m_next < m_count; }

    void Work()
    {
        for (;;) {
            std::function<Answer()> piece;
            bool handedOver = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Numbered pieces are not handed over, so their answers bound them here.
                m_changed.wait(lock, [this] {
                    return m_stop || !m_given.empty() || (m_next < m_count && m_answers.size() < m_bound);
                });
                if (m_stop)
                    return;
                if (!m_given.empty()) {
                    piece = std::move(m_given.front());
                    m_given.pop_front();
                    handedOver = true;
                } else {
                    piece = [this, index = m_next] { return m_numbered(index); };
                    ++m_next;
                }
                m_running = true;
            }
            // A place in the queue is free for whoever waits to hand over the next piece.
            if (handedOver)
                m_changed.notify_all();
            std::exception_ptr failure;
            std::optional<Kept> answer;
            try {
                if constexpr (kAnswers)
                    answer.emplace(piece());
                else
                    piece();
            } catch (...) {
                failure = std::current_exception();
            }
            bool wake = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = false;
                if (failure) {
                    // The pieces after it belong to the work the failure ends.
                    m_failure = failure;
                    m_given.clear();
                    m_next = m_count;
                } else if constexpr (kAnswers) {
                    m_answers.push_back(std::move(*answer));
                }
                // Whoever waits is woken when there is something for it: the end of the work,
                // a failure, or answers to take. Answers of numbered pieces wake the taker a
                // handful at a time, as each wake-up costs both threads a trip through the
                // system; the bound stops the worker no later than that.
                if (!failure && HasWork()) {
                    if constexpr (kAnswers)
                        wake = handedOver || m_answers.size() >= std::min(kWakeAfter, m_bound);
                    else
                        wake = false;
                }
            }
            if (wake)
                m_changed.notify_all();
        }
    }

    static constexpr std::size_t kWakeAfter = 32;

    const std::size_t m_bound;
    const std::function<Answer(int)> m_numbered;
    int m_count = 0;
    int m_next = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<Answer()>> m_given;
    std::deque<Kept> m_answers;
    bool m_running = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_worker;
};
