/*
 * Hands out one shared settings object, made at the first call.
 */
#include "document/resources/maskssettings.h"

MasksSettings& MasksSettings::Current()
{
    static MasksSettings settings;
    return settings;
}
