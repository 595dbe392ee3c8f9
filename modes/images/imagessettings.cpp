#include "modes/images/imagessettings.h"

#include "foundation/profilefields.h"

namespace {

// Every value under its entry with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    const ImagesSettings defaults;
    visit("ColorVoid", s.ColorVoid, defaults.ColorVoid);
    visit("ColorSelected", s.ColorSelected, defaults.ColorSelected);
    visit("ColorBackground", s.ColorBackground, defaults.ColorBackground);
}

} // namespace

void ImagesSettings::Load()
{
    ForEachValue(*this, ProfileReader{Section()});
}

void ImagesSettings::Save() const
{
    ForEachValue(*this, ProfileWriter{Section()});
}
