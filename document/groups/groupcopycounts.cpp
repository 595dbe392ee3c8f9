/*
 * Adds up a page's copies over subjects and versions, then those without a subject; empty maps
 * give 0.
 */
#include "document/groups/groupcopycounts.h"

int CGroupCopyCounts::Total() const
{
    int total = 0;
    for (const auto& subject : perSubject)
        for (const auto& count : subject.second)
            total += count.second;
    for (const auto& count : unassigned)
        total += count.second;
    return total;
}
