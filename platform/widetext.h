#pragma once

// CStringW and QString both hold UTF-16 code units, so either converts to the other as a
// plain copy, surrogates and unpaired ones included.

#include "platform/wintypes.h"

#include <QString>

inline QString AsQString(const CStringW& text) { return QString::fromStdU16String(text); }
inline CStringW AsCString(const QString& text) { return text.toStdU16String(); }
