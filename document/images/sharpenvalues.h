#pragma once

// Sharpening of a picture as the import, export and print setups choose it, with its
// profile form (the values "On", "Kernel" and "Strength" of a section) and its stream form
// (kept inside other records).

#include "platform/wintypes.h"

class Archive;
class QString;

struct CSharpenValues {
    bool On = false;
    WORD Kernel = 3; // 3, 5 or 7
    WORD Strength = 50;

    // Reads the three values of the section; each missing one takes the default above, any
    // non-zero "On" is on, and a kernel other than 3, 5 or 7 becomes 3.
    void Load(const QString& section);
    // Writes the three values as integers (on as 0 or 1).
    void Save(const QString& section) const;
};

// The record in the section "Sharpen\<name>", where name is the user of the values (for
// example "ImportFromHot").
void LoadSharpenValues(const QString& name, CSharpenValues& values);
void SaveSharpenValues(const QString& name, const CSharpenValues& values);

// The stream form: u8 0x2A | schema 0x0100 | u8 on | u16 kernel | u16 strength. The reader
// raises BadSchema for another marker or major version and EndOfFile for bytes running
// short, both naming this reader; it takes the kernel as stored.
Archive& operator>>(Archive& ar, CSharpenValues& values);
Archive& operator<<(Archive& ar, const CSharpenValues& values);
