#include "platform/clock.h"

#include <chrono>

namespace {

SteadyTickClock steadyClock;
std::atomic<TickClock*> current{&steadyClock};

} // namespace

qint64 SteadyTickClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TickClock& CurrentTickClock()
{
    return *current.load();
}

TickClock* ExchangeTickClock(TickClock* clock)
{
    return current.exchange(clock);
}
