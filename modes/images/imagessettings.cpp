#include "modes/images/imagessettings.h"

#include "foundation/profilefields.h"

namespace {

// Every value under its entry with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    visit("ColorVoid", s.ColorVoid, 0xE0E0E0);
    visit("ColorSelected", s.ColorSelected, 0x909090);
    visit("ColorBackground", s.ColorBackground, 0xD0D0D0);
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
