#pragma once

// What the Images mode keeps in the profile section "Settings\ImageList": the colours of the
// images view's cells, each a COLORREF. The cells' arrangement is kept in the same section by
// the cell layout.

#include <QString>

struct ImagesSettings {
    int ColorVoid = 0xE0E0E0;
    int ColorSelected = 0x909090;
    int ColorBackground = 0xD0D0D0;

    // Reads the entries, the values above for those the profile lacks.
    void Load();
    void Save() const;

    static QString Section() { return QStringLiteral("Settings\\ImageList"); }
};
