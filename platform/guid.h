#pragma once

// GUIDs between their forms: QUuid, the 16 bytes as Windows keeps them in memory and on
// disk (Data1 to Data3 little-endian, then Data4), and the braced text
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/wintypes.h"

#include <QByteArray>

class QString;
class QUuid;

QUuid GuidToQUuid(const GUID& guid);
GUID GuidFromQUuid(const QUuid& uuid);

QByteArray GuidToBytes(const GUID& guid);
// False (and the GUID untouched) unless there are exactly 16 bytes.
bool GuidFromBytes(const QByteArray& bytes, GUID* guid);
GUID GuidFromBytes(const BYTE bytes[16]);

// Upper-case hex in braces, as Windows writes it.
QString GuidToString(const GUID& guid);
// Reads the braced form (either case); false when the text is not one.
bool GuidFromString(const QString& text, GUID* guid);

// A fresh random GUID (version 4) from the system's cryptographic random source.
GUID NewGuid();
HRESULT CoCreateGuid(GUID* guid);
