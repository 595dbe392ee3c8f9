#pragma once

// What the Details mode keeps in the profile: the positions of its frame's two splitters,
// each in a section of its own that the splitter reads and writes.

#include <QString>

struct DetailsSettings {
    static const QString& OuterSplitSection();
    static const QString& InnerSplitSection();
};
