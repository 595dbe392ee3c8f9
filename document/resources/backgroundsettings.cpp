/*
 * Creates the shared settings on first use and returns that same object afterwards.
 */
#include "document/resources/backgroundsettings.h"

BackgroundSettings& BackgroundSettings::Current()
{
    static BackgroundSettings settings;
    return settings;
}
