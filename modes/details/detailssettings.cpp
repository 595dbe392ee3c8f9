/*
 * Hands out the names of two profile sections below "Details Frame", each string made once and
 * then shared.
 */
#include "modes/details/detailssettings.h"

const QString& DetailsSettings::OuterSplitSection()
{
    static const QString section = QStringLiteral("Details Frame\\Split 1");
    return section;
}

const QString& DetailsSettings::InnerSplitSection()
{
    static const QString section = QStringLiteral("Details Frame\\Split 2");
    return section;
}
