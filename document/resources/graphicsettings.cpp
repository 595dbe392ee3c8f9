/*
 * Keeps one shared settings object, built on the first Current call.
 */
#include "document/resources/graphicsettings.h"

GraphicSettings& GraphicSettings::Current()
{
    static GraphicSettings settings;
    return settings;
}
