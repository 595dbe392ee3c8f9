/*
 * Carries one shared settings object between the profile and the main window. Load has to run
 * before ApplyTo, and StoreFrom before Save, for the values to travel the whole way.
 */
#include "controls/windowplacement.h"

#include "platform/profile.h"

#include <QWidget>

namespace {

const QString kSection = QStringLiteral("Window State");
const QString kPlacement = QStringLiteral("MainPlacement");
const QString kLastMode = QStringLiteral("LastMode");

} // namespace

void WindowPlacementSettings::Load()
{
    const std::optional<QByteArray> bytes = GetProfileBinary(kSection, kPlacement);
    // An empty record counts as none, so ApplyTo then returns false without asking Qt.
    HasPlacement = bytes && !bytes->isEmpty();
    Placement = HasPlacement ? *bytes : QByteArray();
    // The current value is passed as the default, so a missing entry leaves the mode unchanged.
    LastMode = GetProfileInt(kSection, kLastMode, LastMode);
}

void WindowPlacementSettings::Save() const
{
    WriteProfileBinary(kSection, kPlacement, Placement);
    // Mode 0 is not written, so a mode stored earlier stays in the profile.
    if (LastMode != 0)
        WriteProfileInt(kSection, kLastMode, LastMode);
}

bool WindowPlacementSettings::ApplyTo(QWidget* window) const
{
    return window && HasPlacement && window->restoreGeometry(Placement);
}

void WindowPlacementSettings::StoreFrom(const QWidget* window, int mode)
{
    if (window) {
        Placement = window->saveGeometry();
        HasPlacement = !Placement.isEmpty();
    }
    LastMode = mode;
}

WindowPlacementSettings& GetWindowPlacement()
{
    static WindowPlacementSettings settings;
    return settings;
}

void LoadWindowPlacement()
{
    GetWindowPlacement().Load();
}

void SaveWindowPlacement()
{
    GetWindowPlacement().Save();
}
