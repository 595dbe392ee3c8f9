#pragma once

// The OLE automation decimal: a 96-bit unsigned integer, a power-of-ten scale (0 to 28)
// and a sign, laid out in 16 bytes as Windows keeps it, and the "C"-locale text form of
// numbers that the variant conversions read.

#include "platform/wintypes.h"

class QString;

constexpr BYTE DECIMAL_NEG = 0x80;
constexpr BYTE DECIMAL_MAX_SCALE = 28;

struct DECIMAL {
    USHORT wReserved = 0;
    BYTE scale = 0;
    BYTE sign = 0; // DECIMAL_NEG when negative
    ULONG Hi32 = 0;
    ULONGLONG Lo64 = 0;
};
static_assert(sizeof(DECIMAL) == 16, "DECIMAL keeps its 16-byte layout");

bool operator==(const DECIMAL& a, const DECIMAL& b);
inline bool operator!=(const DECIMAL& a, const DECIMAL& b) { return !(a == b); }

// Exact decimal text: "-" for a negative value, the digits, and "." with exactly `scale`
// fraction digits when the scale is not 0 ("12.50", "-0.001", "0").
QString DecimalToString(const DECIMAL& value);

// value x 10^-scale; scale 0 to 28.
DECIMAL DecimalFromInt64(LONGLONG value, int scale = 0);
DECIMAL DecimalFromUInt64(ULONGLONG value);
// The value times 10^scale rounded half to even to a whole number; false when it does not fit.
bool DecimalRoundToInt64(const DECIMAL& value, int scale, LONGLONG* out);
bool DecimalRoundToUInt64(const DECIMAL& value, ULONGLONG* out);

// Numbers read from text in the "C" locale: blanks around, an optional sign, digits
// (with optional "," between the digits before the point), an optional "." and fraction,
// an optional exponent ("e" or "E", a sign, digits). DISP_E_TYPEMISMATCH when the text
// is not such a number, DISP_E_OVERFLOW when the value does not fit.
HRESULT VarDecFromStr(const QString& text, DECIMAL* out);
HRESULT VarR8FromStr(const QString& text, double* out);

// A double becomes the decimal of its 15 significant digits (0.1 gives 0.1, not the
// binary fraction); trailing fraction zeros are dropped. NaN, infinities and magnitudes
// beyond the 96-bit range give DISP_E_OVERFLOW.
HRESULT VarDecFromR8(double value, DECIMAL* out);
// The nearest double of the exact value.
HRESULT VarR8FromDec(const DECIMAL* value, double* out);
// Rounded half to even; DISP_E_OVERFLOW outside the 32-bit range.
HRESULT VarI4FromDec(const DECIMAL* value, LONG* out);
