#include "modes/orders/orderssettings.h"

#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Orders Frame");
const QString kViewEntry = QStringLiteral("View");

} // namespace

void OrdersSettings::Load()
{
    View = GetProfileInt(kSection, kViewEntry, View);
}

void OrdersSettings::Save() const
{
    WriteProfileInt(kSection, kViewEntry, View);
}
