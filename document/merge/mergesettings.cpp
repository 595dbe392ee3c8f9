/*
 * Keeps one program-wide set of merge settings in step with the application profile.
 * GetFileMergeSettings fills it at the first access, told by the loaded flag beside the value, and
 * then hands out the same object by reference, so a change made through it shows everywhere. Such
 * a change reaches the profile only when SaveFileMergeSettings writes the whole set.
 */
#include "document/merge/mergesettings.h"

#include "document/store/programwide.h"
#include "platform/profile.h"

const char* const FileMergeSection = "File Merge";

namespace {

const QString kSection = QString::fromLatin1(FileMergeSection);

// The default serves an absent entry, not a bad one. With "Different" (default 2, last 3) no entry
// gives 2, a stored 3 stays 3 and a stored 7 gives 0.
int ReadChoice(const char* entry, int defaultValue, int last)
{
    const int value = GetProfileInt(kSection, QString::fromLatin1(entry), defaultValue);
    return value >= 0 && value <= last ? value : 0;
}

bool ReadFlag(const char* entry)
{
    return GetProfileInt(kSection, QString::fromLatin1(entry), 0) != 0;
}

QString ReadText(const char* entry)
{
    return GetProfileString(kSection, QString::fromLatin1(entry), QString());
}

// A null text would delete the value; an empty one is stored as empty.
void WriteText(const char* entry, const QString& text)
{
    WriteProfileString(kSection, QString::fromLatin1(entry), text.isNull() ? QStringLiteral("") : text);
}

} // namespace

void FileMergeSettings::Load()
{
    different = ReadChoice("Different", 2, 3);
    primaryImage = ReadChoice("PrimaryImage", 0, 2);
    order = ReadChoice("Order", 0, 3);
    useOrderSet = ReadFlag("UseOrderSet");
    importOffer = ReadFlag("ImportOffer");
    importAspectRatios = ReadFlag("ImportAspectRatios");
    matchImageKeys = ReadFlag("MatchImageKeys");
    importOfferSeason = ReadText("ImportOfferSeason");
    importOfferWorkspace = ReadText("ImportOfferWorkspace");
    importOfferAccount = ReadText("ImportOfferAccount");
}

// The entry names must equal those in Load, or a saved value would not come back. Numbers go out
// unchecked; one out of range turns to 0 at the next Load.
void FileMergeSettings::Save() const
{
    WriteProfileInt(kSection, QStringLiteral("Different"), different);
    WriteProfileInt(kSection, QStringLiteral("PrimaryImage"), primaryImage);
    WriteProfileInt(kSection, QStringLiteral("Order"), order);
    WriteProfileInt(kSection, QStringLiteral("UseOrderSet"), useOrderSet ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("ImportOffer"), importOffer ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("ImportAspectRatios"), importAspectRatios ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("MatchImageKeys"), matchImageKeys ? 1 : 0);
    WriteText("ImportOfferSeason", importOfferSeason);
    WriteText("ImportOfferWorkspace", importOfferWorkspace);
    WriteText("ImportOfferAccount", importOfferAccount);
}

FileMergeSettings& GetFileMergeSettings()
{
    ProgramWide<FileMergeSettings>& program = ProgramWideOf<FileMergeSettings>();
    if (!program.loaded)
        LoadFileMergeSettings();
    return program.value;
}

void LoadFileMergeSettings()
{
    // Takes the value directly: GetFileMergeSettings calls this function while loaded is still
    // false, so going through it would recurse without end.
    ProgramWide<FileMergeSettings>& program = ProgramWideOf<FileMergeSettings>();
    const QString setName = program.value.orderSetName;
    program.value.Load();
    program.value.orderSetName = setName;
    program.loaded = true;
}

void SaveFileMergeSettings()
{
    // Going through the getter makes a save before any other use load first, so it writes back the
    // stored choices and not the member defaults.
    GetFileMergeSettings().Save();
}
