#include "modes/poses/posessettings.h"

#include "platform/profile.h"

namespace {

const QString kBarsSection = PosesSettings::FrameSection() + QStringLiteral("\\Bars");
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
