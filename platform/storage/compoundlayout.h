#pragma once

// Where the fields of a compound file's header and of its directory entries lie, for the
// code that reads and writes them. Internal to platform/storage.

namespace cfb::layout {

// Header fields (offsets in the first 512 bytes).
constexpr int HdrMinorVersion = 24;
constexpr int HdrMajorVersion = 26;
constexpr int HdrByteOrder = 28;
constexpr int HdrSectorShift = 30;
constexpr int HdrMiniSectorShift = 32;
constexpr int HdrDirSectorCount = 40;
constexpr int HdrFatSectorCount = 44;
constexpr int HdrFirstDirSector = 48;
constexpr int HdrMiniStreamCutoff = 56;
constexpr int HdrFirstMiniFatSector = 60;
constexpr int HdrMiniFatSectorCount = 64;
constexpr int HdrFirstDifatSector = 68;
constexpr int HdrDifatSectorCount = 72;
constexpr int HdrDifat = 76;
constexpr int HeaderDifatEntries = 109;

// Directory entry fields (offsets in its 128 bytes).
constexpr int DeName = 0;
constexpr int DeNameLength = 64;
constexpr int DeType = 66;
constexpr int DeColor = 67;
constexpr int DeLeft = 68;
constexpr int DeRight = 72;
constexpr int DeChild = 76;
constexpr int DeClsid = 80;
constexpr int DeStateBits = 96;
constexpr int DeCreated = 100;
constexpr int DeModified = 108;
constexpr int DeStart = 116;
constexpr int DeSize = 120;

} // namespace cfb::layout
