#pragma once

// The program's version values, the counterpart of a Windows program's version block: the
// string values "ProductName", "ProductVersion", "LegalCopyright" and, in a private build,
// "PrivateBuild", "BuildComputer", "BuildUser" and "BuildDate", with the fixed file flags.
//
// They are written into the build by CMake (foundation/CMakeLists.txt): the product version is
// the project version of the top-level CMakeLists.txt. A build is private when it is
// configured with -DQUILLMAR_PRIVATE_BUILD=ON, for one person's own use: then the flags carry
// VS_FF_PRIVATEBUILD, "BuildComputer" is the host name, "BuildUser" the user ($USER, else
// $LOGNAME, else the login name), "BuildDate" the configure day (yyyy-mm-dd) and
// "PrivateBuild" "<user> on <computer>". Release builds leave the option off and have none of
// the four values.

#include "platform/noncopyable.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// The private-build bit of the fixed file flags.
constexpr uint32_t VS_FF_PRIVATEBUILD = 0x00000008;

struct VersionBlock {
    QMap<QString, QString> values;
    uint32_t fileFlags = 0;
};

// The block built into the program.
VersionBlock ProgramVersionBlock();

// Stands in for the program's block while it lives (tests; the innermost one answers); an
// empty optional stands for a program without a block.
class VersionBlockOverride : private NonCopyable {
public:
    explicit VersionBlockOverride(std::optional<VersionBlock> block);
    ~VersionBlockOverride();

private:
    const VersionBlockOverride* m_previous;
    std::optional<VersionBlock> m_block;

    friend class CVersionInfo;
};

class CVersionInfo {
public:
    // Reads the program's block; false when it has none. There is one set of values, so no
    // translation is chosen.
    bool Load();
    // The value of that name; empty when absent or before a successful load.
    QString GetValue(const QString& name) const;
    // The fixed file flags; 0 before a successful load.
    uint32_t FileFlags() const { return m_block ? m_block->fileFlags : 0; }

private:
    std::optional<VersionBlock> m_block;
};
