#pragma once

// The user's graphic settings, section "Graphics" of the profile: where a graphic file was
// last picked and how a graphic picked from a file is kept.

#include <QString>

struct GraphicSettings {
    QString Path;          // the folder the "Open Graphic" dialog opens in
    // A picked file is kept as a reference: the job holds a reduced copy and the source,
    // and the full picture is read from the file when printing.
    bool Reference = true;
    // With Reference: the source is the file's full path; else only its name, and the file
    // is searched for when needed.
    bool KeepPath = true;

    // The settings the program runs with.
    static GraphicSettings& Current();
    // Read Current() from the profile, each missing value taking its default; write all
    // three values back (the flags as 1 or 0).
    static void Load();
    static void Save();
};
