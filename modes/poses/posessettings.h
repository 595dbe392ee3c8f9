#pragma once

// What the Poses mode's frame keeps in the profile: the positions of its two splitters, each
// in a section of its own that the splitter reads and writes, and the state of its bars
// (section "Poses Frame\Bars"). The pose sets and the strip's view keep theirs beside their
// code.

#include <QByteArray>
#include <QString>

#include <optional>

struct PosesSettings {
    // The bars' state as the bars' window saved it; none when it never did.
    std::optional<QByteArray> Bars;

    void Load();
    void Save() const;

    // The frame's section, below which its splitters keep their positions.
    static QString FrameSection() { return QStringLiteral("Poses Frame"); }
};
