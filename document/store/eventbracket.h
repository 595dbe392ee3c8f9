#pragma once

// A store's work between the begin and the end event of a bracket (the multiple-change and
// the order-processing brackets): the end event follows also when the work fails, and the
// failure goes on, so listeners that held back at the begin always catch up.

template <class Context, class Begin, class End, class Work>
void FireAround(Context& context, Begin&& begin, End&& end, Work&& work)
{
    context.FireEvent(begin);
    try {
        work();
    } catch (...) {
        context.FireEvent(end);
        throw;
    }
    context.FireEvent(end);
}
