#include "modes/poses/posessettings.h"

#include "platform/profile.h"

namespace {

const QString kBarsSection = QStringLiteral("Poses Frame\\Bars");
const QString kBarsEntry = QStringLiteral("State");

} // namespace

void PosesSettings::Load()
{
    Bars = GetProfileBinary(kBarsSection, kBarsEntry);
}

void PosesSettings::Save() const
{
    if (Bars)
        WriteProfileBinary(kBarsSection, kBarsEntry, *Bars);
}

const QString& PosesSettings::OuterSplitSection()
{
    static const QString section = QStringLiteral("Poses Frame\\Split 1");
    return section;
}

const QString& PosesSettings::InnerSplitSection()
{
    static const QString section = QStringLiteral("Poses Frame\\Split 2");
    return section;
}
