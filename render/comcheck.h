#pragma once

// What the render code shares about the imaging objects' answers.

#include "foundation/comerror.h"

#include <QByteArray>
#include <QtGlobal>

// A failed answer of an imaging object raises its COM error.
inline void CheckCom(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr);
}

// Four bytes, least significant first, as the content keys digest numbers.
inline QByteArray LittleEndian32(quint32 value)
{
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    return QByteArray(bytes, 4);
}
