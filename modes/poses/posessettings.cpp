#include "modes/poses/posessettings.h"

#include "foundation/profilefields.h"

namespace {

const QString kBarsSection = PosesSettings::FrameSection() + QStringLiteral("\\Bars");

// Every value under its entry with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    visit("State", s.Bars, std::nullopt);
}

} // namespace

void PosesSettings::Load()
{
    ForEachValue(*this, ProfileReader{kBarsSection});
}

void PosesSettings::Save() const
{
    ForEachValue(*this, ProfileWriter{kBarsSection});
}
