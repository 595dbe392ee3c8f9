/*
 * Supplies the base units behind the fixed-size conversions, from the application's font or from
 * the innermost living override. Overrides form a stack linked through m_previous with g_override
 * at its top, so they must be destroyed in reverse order of creation.
 */
#include "controls/dialogunits.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <stdexcept>

namespace {

const DialogBaseUnitsOverride* g_override = nullptr;

} // namespace

DialogBaseUnits DialogBaseUnits::Of(const QFont& font)
{
    const QFontMetrics metrics(font);
    return {metrics.averageCharWidth(), metrics.height()};
}

DialogBaseUnits GetDialogBaseUnits()
{
    // Tested first, so an override also answers while no application exists and leaves the font
    // unmeasured.
    if (g_override)
        return g_override->m_units;
    // Qt has no fonts before the application exists.
    if (!QGuiApplication::instance())
        throw std::logic_error("Dialog base units asked for before the application exists");
    static const DialogBaseUnits application = DialogBaseUnits::Of(QGuiApplication::font());
    return application;
}

int DialogUnitsToPixelsX(double units)
{
    return GetDialogBaseUnits().ToPixelsX(units);
}

int DialogUnitsToPixelsY(double units)
{
    return GetDialogBaseUnits().ToPixelsY(units);
}

DialogBaseUnitsOverride::DialogBaseUnitsOverride(DialogBaseUnits units) : m_previous(g_override), m_units(units)
{
    g_override = this;
}

DialogBaseUnitsOverride::~DialogBaseUnitsOverride()
{
    g_override = m_previous;
}
