#pragma once

// Rows read on a worker thread ahead of the thread that stores them, so that reading the
// next rows (cells converted, the values of new objects made) overlaps with the server
// writing the rows before them. The read function must touch nothing that the storing
// thread changes meanwhile: the file's table, the plan's columns and fields, no job.
//
// Rows come out in file order. A failure reading a row is raised when that row is taken,
// as if it had been read there, and no later row is read. At most `ahead` rows wait; the
// worker stops and is joined when the reader goes, also when an exception ends the loop
// that takes the rows (a rerun of the work makes a reader of its own).

#include "platform/noncopyable.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

template <class Row>
class RowsReadAhead : private NonCopyable {
public:
    RowsReadAhead(int count, int ahead, std::function<Row(int)> read)
        : m_count(count), m_ahead(ahead > 0 ? ahead : 1), m_read(std::move(read))
    {
        if (m_count > 0)
            m_worker = std::thread([this] { Work(); });
    }

    ~RowsReadAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    // The next row in order; raises what reading it raised. Not past the last row.
    Row Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_rows.empty(); });
        Slot slot = std::move(m_rows.front());
        m_rows.pop_front();
        lock.unlock();
        m_changed.notify_all();
        if (slot.failure)
            std::rethrow_exception(slot.failure);
        return std::move(*slot.row);
    }

private:
    struct Slot {
        std::optional<Row> row;
        std::exception_ptr failure;
    };

    void Work()
    {
        for (int row = 0; row < m_count; ++row) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || int(m_rows.size()) < m_ahead; });
                if (m_stop)
                    return;
            }
            Slot slot;
            try {
                slot.row.emplace(m_read(row));
            } catch (...) {
                slot.failure = std::current_exception();
            }
            const bool failed = bool(slot.failure);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_rows.push_back(std::move(slot));
            }
            m_changed.notify_all();
            if (failed)
                return;
        }
    }

    const int m_count;
    const int m_ahead;
    std::function<Row(int)> m_read;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot> m_rows;
    bool m_stop = false;
    std::thread m_worker;
};
