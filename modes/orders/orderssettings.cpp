#include "modes/orders/orderssettings.h"

#include "foundation/profilefields.h"

namespace {

const QString kSection = QStringLiteral("Orders Frame");

// Every value under its entry with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    visit("View", s.View, OrdersSettings().View);
}

} // namespace

void OrdersSettings::Load()
{
    ForEachValue(*this, ProfileReader{kSection});
}

void OrdersSettings::Save() const
{
    ForEachValue(*this, ProfileWriter{kSection});
}
