/*
 * Reads the slide option from the profile; any nonzero number means on.
 */
#include "document/match/matchoptions.h"

#include "platform/profile.h"

#include <QString>

bool GetMatchTableSlideOption()
{
    return GetProfileInt(QStringLiteral("Settings"), QStringLiteral("MatchTableSlide"), 0) != 0;
}
