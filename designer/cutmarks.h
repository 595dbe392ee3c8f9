#pragma once

// The cut marks of a design or page: two flags, the cut positions and the units they are
// measured in.

#include "platform/wintypes.h"

#include <QList>

class CCutMarks {
public:
    enum Units : int {
        Inches = 3,
        Millimetres = 4,
    };

    // Off, on, no positions, and the units of the "UseMetricUnits" option as it is now.
    CCutMarks();

    BYTE m_flag1;
    BYTE m_flag2;
    QList<double> m_positions;
    int m_units;
};
