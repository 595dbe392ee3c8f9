#pragma once

// a × b / c in 64 bits, rounded to the nearest integer with halves away from zero, as the
// window system's MulDiv; -1 when c is 0 or the answer leaves the int range.

#include <QtGlobal>

#include <limits>

inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const qint64 magnitude = (qAbs(product) + qAbs(qint64(c)) / 2) / qAbs(qint64(c));
    const qint64 result = negative ? -magnitude : magnitude;
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        return -1;
    return int(result);
}
