/*
 * Translates the one settings object to and from its profile section, whose numbers differ from
 * the object's own. Load and Save mirror each other: intents pass through a pair of mapping
 * functions, and the single bitmapSpace field is split over a stored kind and the number of a
 * built-in space. A change to one direction needs the same change in the other, or settings shift
 * at each restart.
 */
#include "imaging/colormanagementsettings.h"

#include "platform/profile.h"

#include <QString>

namespace {

const QString kSection = QStringLiteral("Color Management");
const char* const kObsoleteValues[] = {"BitmapSpaceStdCustom", "BitmapSpaceIccLink", "BitmapSpaceIcmBlob"};

// "BitmapSpace" as stored: -1 none, 1 the ICC file, 0 a built-in space in "BitmapSpaceStd".
constexpr int kStoredNone = -1;
constexpr int kStoredFile = 1;
constexpr int kStoredStandard = 0;
constexpr int kFirstStandard = 1;
constexpr int kLastStandard = 9;

// The stored "Intent" is the position in the dialog's list, which shows saturation second:
// positions and indexes swap 1 and 2.
int IntentFromStored(int stored)
{
    // Position 0, a missing value (read as -1) and unknown numbers all end as Perceptual.
    switch (stored) {
    case 1:
        return CColorManagementSettings::Saturation;
    case 2:
        return CColorManagementSettings::RelativeColorimetric;
    case 3:
        return CColorManagementSettings::AbsoluteColorimetric;
    default:
        return CColorManagementSettings::Perceptual;
    }
}

int IntentToStored(int intent)
{
    // An intent outside the enum is stored as -1, which IntentFromStored turns back into
    // Perceptual.
    switch (intent) {
    case CColorManagementSettings::Perceptual:
        return 0;
    case CColorManagementSettings::RelativeColorimetric:
        return 2;
    case CColorManagementSettings::Saturation:
        return 1;
    case CColorManagementSettings::AbsoluteColorimetric:
        return 3;
    default:
        return -1;
    }
}

bool IsStandardSpace(int space)
{
    return space >= kFirstStandard && space <= kLastStandard;
}

} // namespace

void CColorManagementSettings::Load()
{
    enabled = GetProfileInt(kSection, QStringLiteral("Enabled"), enabled ? 1 : 0) != 0;
    softProofing = false;
    intent = IntentFromStored(GetProfileInt(kSection, QStringLiteral("Intent"), -1));
    // A missing kind counts as a built-in space, so "BitmapSpaceStd" is still consulted.
    const int stored = GetProfileInt(kSection, QStringLiteral("BitmapSpace"), kStoredStandard);
    if (stored == kStoredNone) {
        bitmapSpace = SpaceNone;
    } else if (stored == kStoredFile) {
        bitmapSpace = SpaceIccFile;
    } else if (stored == kStoredStandard) {
        const int standard = GetProfileInt(kSection, QStringLiteral("BitmapSpaceStd"), 0);
        // The first standard space is sRGB itself, so the strict lower bound loses nothing: 5
        // stays 5, while 0, 1 and 12 all give SpaceSrgb.
        bitmapSpace = standard > kFirstStandard && standard <= kLastStandard ? standard : SpaceSrgb;
    } else {
        bitmapSpace = SpaceSrgb;
    }
    iccFile = GetProfileString(kSection, QStringLiteral("BitmapSpaceIccFile"), QString::fromStdU16String(iccFile))
                  .toStdU16String();
}

void CColorManagementSettings::Save() const
{
    WriteProfileInt(kSection, QStringLiteral("Enabled"), enabled ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("Intent"), IntentToStored(intent));
    const int stored = bitmapSpace == SpaceIccFile ? kStoredFile : bitmapSpace == SpaceNone ? kStoredNone : kStoredStandard;
    WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), stored);
    // For the ICC file, no space or a number out of range, 0 is written, which Load reads as sRGB
    // if the kind is built-in.
    WriteProfileInt(kSection, QStringLiteral("BitmapSpaceStd"), IsStandardSpace(bitmapSpace) ? bitmapSpace : 0);
    WriteProfileString(kSection, QStringLiteral("BitmapSpaceIccFile"), QString::fromStdU16String(iccFile));
    for (const char* obsolete : kObsoleteValues)
        DeleteProfileEntry(kSection, QLatin1String(obsolete));
}

CColorManagementSettings& GetColorManagementSettings()
{
    static CColorManagementSettings settings;
    return settings;
}
