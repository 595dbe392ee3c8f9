#pragma once

// The settings objects of the program, each kept in the profile by its own subsystem, are
// loaded once at start-up (before the document and the main window exist) and saved once
// at exit (after the document is gone and the database closed), both in the one order of
// the list below. A subsystem's settings join by adding one entry at their place.

#include <vector>

struct SettingsListEntry {
    const char* Name;
    void (*Load)();
    void (*Save)();
};

// The program's settings objects in their load and save order.
const std::vector<SettingsListEntry>& SettingsList();

// Loads every entry of SettingsList() in order. A failure passes to the caller.
void LoadAllSettings();
// Saves every entry in the same order (not reversed), then releases every cached look-up
// table. A failure passes to the caller.
void SaveAllSettings();

// The two runs over a given list.
void LoadSettings(const std::vector<SettingsListEntry>& list);
void SaveSettings(const std::vector<SettingsListEntry>& list);
