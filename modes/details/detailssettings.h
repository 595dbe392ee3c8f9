#pragma once

// What the Details mode keeps in the profile: the positions of its frame's two splitters,
// each in a section of its own below the frame's, which the splitter reads and writes.

#include <QString>

struct DetailsSettings {
    static QString FrameSection() { return QStringLiteral("Details Frame"); }
};
