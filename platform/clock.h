#pragma once

// The tick clock that timed behaviour reads (deferred writes, caches, time-outs): monotonic
// milliseconds from an arbitrary start. The program uses the system's steady clock; tests
// install a ManualTickClock and move it by hand, so nothing waits on real time.

#include "platform/scopedinstall.h"

#include <QtGlobal>

#include <atomic>

class TickClock {
public:
    virtual ~TickClock() = default;
    virtual qint64 NowMs() const = 0;
};

class SteadyTickClock final : public TickClock {
public:
    qint64 NowMs() const override;
};

class ManualTickClock final : public TickClock {
public:
    explicit ManualTickClock(qint64 startMs = 0) : m_now(startMs) {}
    qint64 NowMs() const override { return m_now.load(); }
    void Set(qint64 ms) { m_now.store(ms); }
    void Advance(qint64 ms) { m_now.fetch_add(ms); }

private:
    std::atomic<qint64> m_now;
};

// The clock in use; the steady clock unless a test installed another.
TickClock& CurrentTickClock();
inline qint64 TickCountMs() { return CurrentTickClock().NowMs(); }

// Makes the clock the one in use and answers the one it replaces.
TickClock* ExchangeTickClock(TickClock* clock);

// Installs a clock for the life of the object (the clock is not owned), then restores the
// previous one.
class ScopedTickClock : public ScopedInstall<TickClock*, ExchangeTickClock> {
public:
    explicit ScopedTickClock(TickClock& clock) : ScopedInstall(&clock) {}
};
