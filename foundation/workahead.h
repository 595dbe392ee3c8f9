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
// When the object goes, the pieces running are finished (one handed over, or a few numbered
// ones), the others are dropped and the worker is joined: also when an exception ends the
// loop that takes the answers.

#include "platform/noncopyable.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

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
            int first = 0; // the numbered pieces first .. first + count - 1
            int count = 0;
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
                    // Numbered pieces are run a few at a time, their answers kept together
                    // under one taking of the lock: a worker taking it for every piece keeps
                    // the thread woken to take the answers from it for milliseconds.
                    first = m_next;
                    count = int(std::min({kRunAtOnce, m_bound - m_answers.size(), std::size_t(m_count - m_next)}));
                    m_next += count;
                }
                m_running = true;
            }
            // A place in the queue is free for whoever waits to hand over the next piece.
            if (handedOver)
                m_changed.notify_all();
            std::exception_ptr failure;
            std::vector<Kept>& answers = m_ran;
            answers.clear();
            try {
                if (handedOver) {
                    if constexpr (kAnswers)
                        answers.push_back(piece());
                    else
                        piece();
                }
                for (int index = first; index < first + count; ++index) {
                    if constexpr (kAnswers)
                        answers.push_back(m_numbered(index));
                    else
                        m_numbered(index);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            bool wake = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = false;
                // The answers of the pieces that ran before any failure.
                if constexpr (kAnswers)
                    for (Kept& answer : answers)
                        m_answers.push_back(std::move(answer));
                if (failure) {
                    // The pieces after it belong to the work the failure ends.
                    m_failure = failure;
                    m_given.clear();
                    m_next = m_count;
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
    static constexpr std::size_t kRunAtOnce = 16;

    const std::size_t m_bound;
    const std::function<Answer(int)> m_numbered;
    int m_count = 0;
    int m_next = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<Answer()>> m_given;
    std::deque<Kept> m_answers;
    std::vector<Kept> m_ran; // the answers of the pieces running, the worker's own
    bool m_running = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_worker;
};
