#include "designer/cutmarks.h"

#include "platform/profile.h"

namespace {

bool UseMetricUnits()
{
    return GetProfileInt(QStringLiteral("Settings"), QStringLiteral("UseMetricUnits"), 0) != 0;
}

} // namespace

CCutMarks::CCutMarks() : m_flag1(0), m_flag2(1), m_units(UseMetricUnits() ? Millimetres : Inches) {}
