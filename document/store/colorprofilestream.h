#pragma once

// The two one-method interfaces through which a job's embedded colour profile passes in
// and out of the stores, piece by piece.

#include "platform/wintypes.h"

// The largest piece handed over at once.
constexpr DWORD ColorProfilePieceSize = 0x40000;

class ColorProfileStreamIn {
public:
    virtual ~ColorProfileStreamIn() = default;
    // On entry count is the room in the buffer, on return the bytes delivered. True with a
    // count of 0 ends the profile; false means the source failed.
    virtual bool Read(BYTE* buffer, DWORD& count) = 0;
};

class ColorProfileStreamOut {
public:
    virtual ~ColorProfileStreamOut() = default;
    // Takes the next piece; false stops the transfer.
    virtual bool Write(const BYTE* data, DWORD count) = 0;
};
