/*
 * Holds one table that pairs a load and a save function for each group of settings, and runs
 * through it to load or save them all. The functions without arguments use the program's own
 * table, while the two that take a list work on whatever table they are given. Saving also ends
 * the use of the lookup tables, so it is more than a plain write and belongs after the work that
 * needs them.
 */
#include "app/settingslists.h"

#include "designer/design.h"
#include "document/core/workspaces.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/merge/mergesettings.h"
#include "document/resources/aspectratios.h"
#include "document/resources/backgroundsettings.h"
#include "document/resources/graphicsettings.h"
#include "document/resources/maskssettings.h"
#include "export/exportsettings.h"
#include "export/imageexportsettings.h"
#include "foundation/options.h"
#include "foundation/pathsettings.h"
#include "controls/windowplacement.h"
#include "import/imagesimportoptions.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/lut.h"
#include "modes/designer/designersettings.h"
#include "modes/groupnames/groupnamessettings.h"
#include "modes/poses/poses.h"
#include "render/printsettings.h"
#include "render/sheetdesigns.h"
#include "reports/reportsettings.h"
#include "sql/connection.h"
#include "sql/portalsettings.h"

namespace {

// Three stores share the single "Application options" entry: the options themselves, the SQL
// connection and the portal settings. A store added here needs its counterpart in SaveOptions, or
// its changes are lost between runs.
void LoadOptions()
{
    GetOptions().Load();
    sql::LoadConnectionSettings();
    sql::LoadPortalSettings();
}

// Writes the same three stores that LoadOptions reads, in the same order.
void SaveOptions()
{
    GetOptions().Save();
    sql::SaveConnectionSettings();
    sql::SavePortalSettings();
}

} // namespace

// The table is built on the first call and the same one is returned from then on, so the reference
// stays good for the rest of the run. Free and static functions are entered by address; settings
// reached through an accessor get a small lambda, which asks for the object only when the entry is
// run, not while the table is built.
const std::vector<SettingsListEntry>& SettingsList()
{
    // A subsystem with settings of its own adds its line here; they load and save in this order.
    static const std::vector<SettingsListEntry> list = {
        {"Main window state", &LoadWindowPlacement, &SaveWindowPlacement},
        {"Application options", &LoadOptions, &SaveOptions},
        {"Colour management", [] { GetColorManagementSettings().Load(); }, [] { GetColorManagementSettings().Save(); }},
        {"Import from disk", [] { GetImagesFromDiskSettings().Load(); }, [] { GetImagesFromDiskSettings().Save(); }},
        {"Hot-source import", [] { GetHotSourceSettings().Load(); }, [] { GetHotSourceSettings().Save(); }},
        {"Images import options", [] { GetImagesImportOptions().Load(); }, [] { GetImagesImportOptions().Save(); }},
        {"Image export", [] { GetImageExportSettings().Load(); }, [] { GetImageExportSettings().Save(); }},
        {"Job graphics defaults", &GraphicSettings::Load, &GraphicSettings::Save},
        {"Details text import", [] { LoadDetailsImportSettings(); }, [] { SaveDetailsImportSettings(); }},
        {"Details text export", &LoadDetailsExportSettings, &SaveDetailsExportSettings},
        {"Details from images", &LoadDetailsFromImagesSettings, &SaveDetailsFromImagesSettings},
        {"Populate field", &LoadPopulateSettings, &SavePopulateSettings},
        {"Change field case", &LoadChangeCaseSettings, &SaveChangeCaseSettings},
        {"Masks defaults", &MasksSettings::Load, &MasksSettings::Save},
        {"Backgrounds defaults", &BackgroundSettings::Load, &BackgroundSettings::Save},
        {"Print settings", [] { CPrintSettings::Get().Load(); }, [] { CPrintSettings::Get().Save(); }},
        {"Default folders of the file dialogs", &LoadPathSettings, &SavePathSettings},
        {"Design sizes", &LoadDesignSettings, &SaveDesignSettings},
        {"Designer settings", [] { GetDesignerSettings().Load(); }, [] { GetDesignerSettings().Save(); }},
        {"Sheet defaults", &LoadSheetDefaults, &SaveSheetDefaults},
        {"Report settings", [] { GetReportSettings().Load(); }, [] { GetReportSettings().Save(); }},
        {"Group names import", [] { GetGroupNamesImportSettings().Load(); }, [] { GetGroupNamesImportSettings().Save(); }},
        {"Group names export", [] { GetGroupNamesExportState().Load(); }, [] { GetGroupNamesExportState().Save(); }},
        {"Export wizard settings", [] { GetExportSettings().Load(); }, [] { GetExportSettings().Save(); }},
        {"Poses", [] { CPoses::Get().Load(); }, [] { CPoses::Get().Save(); }},
        {"Workspaces", [] { GetWorkspaces().Load(); }, [] { GetWorkspaces().Save(); }},
        {"Head guide", &HeadGuideSettings::Load, &HeadGuideSettings::Save},
        {"File merge", &LoadFileMergeSettings, &SaveFileMergeSettings},
    };
    return list;
}

void LoadAllSettings()
{
    LoadSettings(SettingsList());
}

void SaveAllSettings()
{
    SaveSettings(SettingsList());
}

// Runs the entries strictly in table order, so an entry that relies on settings of another must
// stand after it. Load is called without a check, so every entry has to supply one; an empty list
// does nothing.
void LoadSettings(const std::vector<SettingsListEntry>& list)
{
    for (const SettingsListEntry& entry : list)
        entry.Load();
}

// Saves in the same order as loading, not in reverse. The lookup tables are cleared at the end
// whatever list was passed, even an empty or partial one, so a caller that goes on working
// afterwards can't count on tables loaded before.
void SaveSettings(const std::vector<SettingsListEntry>& list)
{
    for (const SettingsListEntry& entry : list)
        entry.Save();
    // The tables are released only after every owner has saved the entries naming them.
    CLUTList::ClearAllLists();
}
