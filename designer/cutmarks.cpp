#include "designer/cutmarks.h"

#include "foundation/options.h"

CCutMarks::CCutMarks() : m_flag1(0), m_flag2(1), m_units(GetOptions().UseMetricUnits ? Millimetres : Inches) {}
