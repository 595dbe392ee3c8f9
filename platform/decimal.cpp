#include "platform/decimal.h"

#include "platform/hresult.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <string>

namespace {

using u128 = unsigned __int128;

constexpr u128 kMax96 = (u128(1) << 96) - 1;

u128 mantissa(const DECIMAL& d)
{
    return (u128(d.Hi32) << 64) | d.Lo64;
}

void setMantissa(DECIMAL& d, u128 m)
{
    d.Hi32 = ULONG(m >> 64);
    d.Lo64 = ULONGLONG(m);
}

u128 pow10(int n)
{
    u128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

std::string toDigits(u128 m)
{
    if (m == 0)
        return "0";
    std::string s;
    while (m) {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    }
    return s;
}

// Divides by 10^n, rounding half to even.
u128 divRoundEven(u128 m, int n)
{
    if (n <= 0)
        return m;
    if (n > 38)
        return 0;
    const u128 p = pow10(n);
    const u128 q = m / p;
    const u128 r = m % p;
    const u128 half = p / 2;
    if (r > half || (r == half && (q & 1)))
        return q + 1;
    return q;
}

// A number as written: digits (no leading zeros; empty for zero) times 10^exp10.
struct ParsedNumber {
    bool negative = false;
    std::string digits;
    long exp10 = 0;
};

bool scanNumber(const QString& text, ParsedNumber* out)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    ParsedNumber p;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        p.negative = t[i] == QLatin1Char('-');
        ++i;
    }
    std::string digits;
    long fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.push_back(char(c.unicode()));
            anyDigit = true;
            if (point)
                ++fractionDigits;
        } else if (c == QLatin1Char(',') && anyDigit && !point) {
            continue; // grouping between the digits before the point
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    long exponent = 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool negExp = false;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            negExp = t[i] == QLatin1Char('-');
            ++i;
        }
        bool expDigit = false;
        for (; i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
            expDigit = true;
            if (exponent < 100000000)
                exponent = exponent * 10 + (t[i].unicode() - '0');
        }
        if (!expDigit)
            return false;
        if (negExp)
            exponent = -exponent;
    }
    if (i != n)
        return false;
    const size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? std::string() : digits.substr(firstNonZero);
    p.digits = digits;
    p.exp10 = exponent - fractionDigits;
    *out = p;
    return true;
}

// Keeps the first `keep` digits (0 to the digit count) and rounds on the rest, half to even.
u128 roundDigits(const std::string& digits, long keep)
{
    u128 m = 0;
    for (long k = 0; k < keep; ++k)
        m = m * 10 + u128(digits[size_t(k)] - '0');
    if (keep >= long(digits.size()))
        return m;
    const char first = digits[size_t(keep)];
    bool beyondHalf = false;
    for (size_t k = size_t(keep) + 1; k < digits.size() && !beyondHalf; ++k)
        beyondHalf = digits[k] != '0';
    if (first > '5' || (first == '5' && (beyondHalf || (m & 1))))
        ++m;
    return m;
}

// Makes a decimal of digits x 10^exp10, rounding away fraction digits beyond what fits.
HRESULT decimalFromParsed(const ParsedNumber& p, DECIMAL* out)
{
    DECIMAL d;
    const std::string& digits = p.digits;
    const long length = long(digits.size());
    if (digits.empty()) {
        *out = d;
        return S_OK;
    }
    if (length + p.exp10 > 29) // digits before the point
        return DISP_E_OVERFLOW;
    u128 m = 0;
    long scale = 0;
    if (p.exp10 >= 0) {
        m = roundDigits(digits, length);
        for (long k = 0; k < p.exp10; ++k)
            m *= 10;
    } else {
        // At most 29 significant digits and a scale of at most 28; the rest is rounded.
        scale = -p.exp10;
        long keep = length;
        if (scale > DECIMAL_MAX_SCALE)
            keep -= scale - DECIMAL_MAX_SCALE;
        if (keep > 29)
            keep = 29;
        if (keep < 0) {
            scale = DECIMAL_MAX_SCALE; // below half a unit of the last place: zero
        } else {
            m = roundDigits(digits, keep);
            scale -= length - keep;
        }
        while (m > kMax96 && scale > 0) {
            m = divRoundEven(m, 1);
            --scale;
        }
    }
    if (m > kMax96)
        return DISP_E_OVERFLOW;
    if (m == 0)
        scale = 0;
    setMantissa(d, m);
    d.scale = BYTE(scale);
    d.sign = (p.negative && m != 0) ? DECIMAL_NEG : 0;
    *out = d;
    return S_OK;
}

} // namespace

bool operator==(const DECIMAL& a, const DECIMAL& b)
{
    return a.scale == b.scale && a.sign == b.sign && a.Hi32 == b.Hi32 && a.Lo64 == b.Lo64;
}

QString DecimalToString(const DECIMAL& value)
{
    std::string digits = toDigits(mantissa(value));
    const size_t scale = value.scale;
    if (scale > 0) {
        if (digits.size() <= scale)
            digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    if ((value.sign & DECIMAL_NEG) && mantissa(value) != 0)
        digits.insert(0, 1, '-');
    return QString::fromLatin1(digits.data(), int(digits.size()));
}

DECIMAL DecimalFromInt64(LONGLONG value, int scale)
{
    DECIMAL d;
    const ULONGLONG magnitude = value < 0 ? ULONGLONG(0) - ULONGLONG(value) : ULONGLONG(value);
    setMantissa(d, magnitude);
    d.sign = value < 0 ? DECIMAL_NEG : 0;
    d.scale = BYTE(scale < 0 ? 0 : (scale > DECIMAL_MAX_SCALE ? DECIMAL_MAX_SCALE : scale));
    return d;
}

DECIMAL DecimalFromUInt64(ULONGLONG value)
{
    DECIMAL d;
    setMantissa(d, value);
    return d;
}

namespace {

// The magnitude of value x 10^scale rounded half to even; false when beyond 128 bits.
bool roundedMagnitude(const DECIMAL& value, int scale, u128* out)
{
    u128 m = mantissa(value);
    const int shift = scale - int(value.scale);
    if (shift >= 0) {
        for (int k = 0; k < shift; ++k) {
            if (m > (~u128(0)) / 10)
                return false;
            m *= 10;
        }
    } else {
        m = divRoundEven(m, -shift);
    }
    *out = m;
    return true;
}

} // namespace

bool DecimalRoundToInt64(const DECIMAL& value, int scale, LONGLONG* out)
{
    u128 m;
    if (!roundedMagnitude(value, scale, &m))
        return false;
    const bool negative = (value.sign & DECIMAL_NEG) != 0;
    if (negative) {
        if (m > (u128(1) << 63))
            return false;
        *out = m == (u128(1) << 63) ? LONGLONG(INT64_MIN) : -LONGLONG(m);
    } else {
        if (m > u128(INT64_MAX))
            return false;
        *out = LONGLONG(m);
    }
    return true;
}

bool DecimalRoundToUInt64(const DECIMAL& value, ULONGLONG* out)
{
    u128 m;
    if (!roundedMagnitude(value, 0, &m))
        return false;
    if ((value.sign & DECIMAL_NEG) && m != 0)
        return false;
    if (m > u128(UINT64_MAX))
        return false;
    *out = ULONGLONG(m);
    return true;
}

HRESULT VarDecFromStr(const QString& text, DECIMAL* out)
{
    ParsedNumber p;
    if (!scanNumber(text, &p))
        return DISP_E_TYPEMISMATCH;
    return decimalFromParsed(p, out);
}

HRESULT VarR8FromStr(const QString& text, double* out)
{
    ParsedNumber p;
    if (!scanNumber(text, &p))
        return DISP_E_TYPEMISMATCH;
    if (p.digits.empty()) {
        *out = p.negative ? -0.0 : 0.0;
        return S_OK;
    }
    QByteArray normal;
    normal.reserve(int(p.digits.size()) + 16);
    if (p.negative)
        normal.append('-');
    normal.append(p.digits.data(), int(p.digits.size()));
    normal.append('e');
    normal.append(QByteArray::number(qlonglong(p.exp10)));
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (std::isinf(v))
        return DISP_E_OVERFLOW;
    if (!ok && v != 0.0)
        return DISP_E_TYPEMISMATCH;
    *out = v; // underflow gives 0
    return S_OK;
}

HRESULT VarDecFromR8(double value, DECIMAL* out)
{
    if (!std::isfinite(value) || std::fabs(value) >= 7.9228162514264337593543950335e28)
        return DISP_E_OVERFLOW;
    ParsedNumber p;
    if (!scanNumber(QString::fromLatin1(QByteArray::number(value, 'e', 14)), &p))
        return DISP_E_TYPEMISMATCH;
    while (!p.digits.empty() && p.digits.back() == '0') {
        p.digits.pop_back();
        ++p.exp10;
    }
    if (p.exp10 > 0 && p.digits.empty())
        p.exp10 = 0;
    return decimalFromParsed(p, out);
}

HRESULT VarR8FromDec(const DECIMAL* value, double* out)
{
    if (!value || !out)
        return E_INVALIDARG;
    bool ok = false;
    const double v = DecimalToString(*value).toDouble(&ok);
    if (!ok)
        return DISP_E_OVERFLOW;
    *out = v;
    return S_OK;
}

HRESULT VarI4FromDec(const DECIMAL* value, LONG* out)
{
    if (!value || !out)
        return E_INVALIDARG;
    LONGLONG v;
    if (!DecimalRoundToInt64(*value, 0, &v) || v < INT32_MIN || v > INT32_MAX)
        return DISP_E_OVERFLOW;
    *out = LONG(v);
    return S_OK;
}
