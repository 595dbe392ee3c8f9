#pragma once

// What the settings of picked resource files (graphics, backgrounds, masks) have in common:
// the folder a file was last picked from, whether a picked file is kept as a reference, and
// whether its full path is kept. Each kind keeps them in a profile section of its own.

#include <QString>

struct PickedFileSettings {
    QString Path; // the folder the kind's file dialog opens in
    // A picked file is kept as a reference: the job holds a reduced copy and the source,
    // and the full picture is read from the file when printing.
    bool Reference = true;
    // With Reference: the source is the file's full path; else only its name, and the file
    // is searched for when needed.
    bool KeepPath = true;

protected:
    // Each missing value takes its default; the flags are written as 1 or 0.
    void LoadPicked(const QString& section);
    void SavePicked(const QString& section) const;
};

// The kinds that also remember which detail field last named their files.
struct PickedFromFieldSettings : PickedFileSettings {
    QString FromField;

protected:
    void LoadPicked(const QString& section);
    void SavePicked(const QString& section) const;
};

// A kind's settings, one instance the program runs with, kept in the profile section the
// kind names with its static Section().
template <class Kind, class Picked>
struct PickedKindSettings : Picked {
    static Kind& Current()
    {
        static Kind settings;
        return settings;
    }
    static void Load() { Current().LoadPicked(Kind::Section()); }
    static void Save() { Current().SavePicked(Kind::Section()); }
};
