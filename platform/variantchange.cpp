// Changing a variant's type: numbers, currency, and dates read from and written as text.

#include "platform/variant.h"

#include "platform/hresult.h"
#include "platform/oledatetime.h"

#include <QRegularExpression>
#include <QString>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// ---- Numbers ------------------------------------------------------------------------

namespace {

double roundHalfEven(double x)
{
    // Works from the floor, so negative numbers take the same path: 2.5 has floor 2 and stays 2,
    // 3.5 has floor 3 and goes to 4, and -2.5 has floor -3, which is odd, so it goes to -2.
    // Infinities and NaN come back as they are, because their difference compares false; callers
    // must test the range themselves.
    double whole = std::floor(x);
    const double diff = x - whole;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole;
}

// v / divisor rounded half to even (divisor > 0).
LONGLONG divRoundHalfEven(LONGLONG v, LONGLONG divisor)
{
    // Integer division truncates toward zero, so q and r both take the sign of v. With divisor
    // 10000, -25000 gives q = -2 and r = -5000, a tie on an even q that stays -2; -35000 gives q =
    // -3 and becomes -4.
    LONGLONG q = v / divisor;
    const LONGLONG r = v % divisor;
    const LONGLONG absR = r < 0 ? -r : r;
    // This is the exact midpoint only for an even divisor; the callers here pass 10000.
    const LONGLONG half = divisor / 2;
    // The step follows the sign of v, not of q, because q may be 0: -6000 / 10000 has q = 0 and
    // must become -1.
    if (absR > half || (absR == half && (q % 2 != 0)))
        q += v < 0 ? -1 : 1;
    return q;
}

constexpr double kMinDateLimit = -657435.0;   // the day before 1 January 100
constexpr double kMaxDateLimit = 2958466.0;   // the day after 31 December 9999
// 2^63 is exact as a double, while INT64_MAX is not, so upper range checks are written as "less
// than kTwo63".
constexpr double kTwo63 = 9223372036854775808.0;

// A number taken from a source value before it is fitted into the target type. An
// unsigned 64-bit value is held as a decimal, which holds it exactly.
struct Number {
    // The kind tells which field counts: i for Int and Currency, r for Real, dec for Decimal. A
    // Currency i is already scaled, so 12500 means 1.25.
    enum Kind { Int, Real, Currency, Decimal } kind = Int;
    LONGLONG i = 0;
    double r = 0;
    DECIMAL dec;

    static Number integer(LONGLONG v) { Number n; n.i = v; return n; }
    static Number real(double v) { Number n; n.kind = Real; n.r = v; return n; }
    static Number currency(LONGLONG v) { Number n; n.kind = Currency; n.i = v; return n; }
    static Number decimal(const DECIMAL& v) { Number n; n.kind = Decimal; n.dec = v; return n; }
};

bool isDateInRange(double d)
{
    // Both limits are excluded, which still admits every time of day on the last day, such as
    // 2958465.99. NaN fails both comparisons and so counts as out of range.
    return d > kMinDateLimit && d < kMaxDateLimit;
}

bool fitsFloat(double d)
{
    // Infinities and NaN exist in a float too and pass; only a finite value beyond FLT_MAX is
    // refused.
    return !std::isfinite(d) || std::fabs(d) <= double(FLT_MAX);
}

bool isTrue(const Number& n)
{
    // Nothing is rounded here, so 0.3 is true although it would convert to the integer 0. For a
    // decimal the digits alone decide; its sign and scale play no part.
    switch (n.kind) {
    case Number::Int:
    case Number::Currency:
        return n.i != 0;
    case Number::Real:
        return n.r != 0;
    case Number::Decimal:
        return n.dec.Hi32 != 0 || n.dec.Lo64 != 0;
    }
    return false;
}

HRESULT toDouble(const Number& n, double* out)
{
    switch (n.kind) {
    case Number::Int:
        *out = double(n.i);
        return S_OK;
    case Number::Real:
        *out = n.r;
        return S_OK;
    case Number::Currency:
        *out = double(n.i) / 10000.0;
        return S_OK;
    case Number::Decimal:
        return VarR8FromDec(&n.dec, out);
    }
    return DISP_E_TYPEMISMATCH;
}

// The number as a double, DISP_E_OVERFLOW where the target type cannot hold it.
HRESULT toDoubleWithin(const Number& n, bool (*fits)(double), double* out)
{
    // On overflow *out has already been written, so a caller must go by the result code and not by
    // the value.
    HRESULT hr = toDouble(n, out);
    if (SUCCEEDED(hr) && !fits(*out))
        hr = DISP_E_OVERFLOW;
    return hr;
}

// Fits a number into [lo, hi] as a signed 64-bit integer.
HRESULT toSigned(const Number& n, LONGLONG lo, LONGLONG hi, LONGLONG* out)
{
    // The range is checked after rounding: for VT_UI1, 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and overflows. On failure *out is not written, which makeNumber relies on when
    // it stores its initial zero.
    LONGLONG v = 0;
    switch (n.kind) {
    case Number::Int:
        v = n.i;
        break;
    case Number::Real: {
        if (std::isnan(n.r))
            return DISP_E_OVERFLOW;
        const double r = roundHalfEven(n.r);
        // This must come before the cast, since casting a double outside the 64-bit range is
        // undefined behaviour.
        if (!(r >= -kTwo63 && r < kTwo63))
            return DISP_E_OVERFLOW;
        v = LONGLONG(r);
        break;
    }
    case Number::Currency:
        v = divRoundHalfEven(n.i, 10000);
        break;
    case Number::Decimal:
        if (!DecimalRoundToInt64(n.dec, 0, &v))
            return DISP_E_OVERFLOW;
        break;
    }
    if (v < lo || v > hi)
        return DISP_E_OVERFLOW;
    *out = v;
    return S_OK;
}

HRESULT toUnsigned64(const Number& n, ULONGLONG* out)
{
    // Only Real and Decimal can exceed INT64_MAX: numberOf delivers a VT_UI8 source as a decimal.
    // The other kinds go through toSigned with a lower limit of 0, so negative values overflow
    // there.
    switch (n.kind) {
    case Number::Real: {
        if (std::isnan(n.r))
            return DISP_E_OVERFLOW;
        const double r = roundHalfEven(n.r);
        // The test follows the rounding, so -0.5 becomes zero and is accepted, while -1 is
        // refused. The upper limit is 2^64, itself excluded.
        if (!(r >= 0 && r < 2 * kTwo63))
            return DISP_E_OVERFLOW;
        *out = ULONGLONG(r);
        return S_OK;
    }
    case Number::Decimal:
        return DecimalRoundToUInt64(n.dec, out) ? S_OK : DISP_E_OVERFLOW;
    default: {
        LONGLONG v;
        const HRESULT hr = toSigned(n, 0, INT64_MAX, &v);
        if (SUCCEEDED(hr))
            *out = ULONGLONG(v);
        return hr;
    }
    }
}

HRESULT toCurrency(const Number& n, CY* out)
{
    switch (n.kind) {
    case Number::Int: {
        LONGLONG v;
        // The scaling leaves room for whole amounts up to 922337203685477; one more overflows the
        // 64-bit field.
        if (__builtin_mul_overflow(n.i, LONGLONG(10000), &v))
            return DISP_E_OVERFLOW;
        out->int64 = v;
        return S_OK;
    }
    case Number::Real:
        return VarCyFromR8(n.r, out);
    case Number::Currency:
        out->int64 = n.i;
        return S_OK;
    case Number::Decimal:
        return DecimalRoundToInt64(n.dec, 4, &out->int64) ? S_OK : DISP_E_OVERFLOW;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT toDecimal(const Number& n, DECIMAL* out)
{
    switch (n.kind) {
    case Number::Int:
    case Number::Currency:
        *out = DecimalFromInt64(n.i, n.kind == Number::Currency ? 4 : 0);
        return S_OK;
    case Number::Real:
        return VarDecFromR8(n.r, out);
    case Number::Decimal:
        *out = n.dec;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// The integer types up to 64 bits signed: the field of the variant that holds each and
// its range. VT_UI8 is not among them: it does not fit a signed 64-bit number.
struct IntegerType {
    VARTYPE vt;
    LONGLONG lo;
    LONGLONG hi;
    // These are plain function pointers made from lambdas without captures, which lets the table
    // below be constexpr.
    LONGLONG (*get)(const VARIANT&);
    void (*set)(VARIANT&, LONGLONG);
};

// T is the integer the field's bits are read as (VT_I1 sits in a plain char).
template <typename T, auto Field>
constexpr IntegerType integerOf(VARTYPE vt)
{
    using Stored = std::remove_reference_t<decltype(std::declval<VARIANT&>().*Field)>;
    // The range comes from T, while set casts to the field's own type. Reading through T matters
    // for VT_I1: the byte 0xFF in cVal gives -1 whether or not the platform's plain char is
    // signed.
    return {vt, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
            [](const VARIANT& v) { return LONGLONG(T(v.*Field)); },
            [](VARIANT& v, LONGLONG i) { v.*Field = Stored(i); }};
}

// numberOf, isNumberTarget, makeNumber and makeText all find their integer types here, so a row
// takes part in conversions in both directions and its limits become the overflow check.
constexpr IntegerType kIntegerTypes[] = {
    integerOf<signed char, &VARIANT::cVal>(VT_I1),
    integerOf<BYTE, &VARIANT::bVal>(VT_UI1),
    integerOf<SHORT, &VARIANT::iVal>(VT_I2),
    integerOf<USHORT, &VARIANT::uiVal>(VT_UI2),
    integerOf<LONG, &VARIANT::lVal>(VT_I4),
    integerOf<LONG, &VARIANT::lVal>(VT_INT),
    integerOf<ULONG, &VARIANT::ulVal>(VT_UI4),
    integerOf<ULONG, &VARIANT::ulVal>(VT_UINT),
    integerOf<LONGLONG, &VARIANT::llVal>(VT_I8),
};

const IntegerType* integerType(VARTYPE vt)
{
    // A null result doubles as the test for "not an integer type"; VT_UI8, VT_BOOL and the real
    // types give null too and need their own cases in the callers.
    for (const IntegerType& type : kIntegerTypes)
        if (type.vt == vt)
            return &type;
    return nullptr;
}

// The number a variant of a number type holds; an empty variant holds zero.
Number numberOf(const VARIANT& v)
{
    // The type must be VT_EMPTY or one that isNumberTarget accepts, because the default case uses
    // the table row without a null test. numberFrom checks this first.
    switch (v.vt) {
    case VT_EMPTY:
        return Number::integer(0);
    case VT_BOOL:
        // True is held as -1, so it converts to -1 in signed types and overflows in unsigned ones.
        return Number::integer(v.boolVal);
    case VT_UI8:
        return Number::decimal(DecimalFromUInt64(v.ullVal));
    case VT_R4:
        return Number::real(v.fltVal);
    case VT_R8:
    case VT_DATE:
        return Number::real(v.dblVal);
    case VT_CY:
        return Number::currency(v.cyVal.int64);
    case VT_DECIMAL:
        return Number::decimal(v.decVal);
    default:
        return Number::integer(integerType(v.vt)->get(v));
    }
}

bool isNumberTarget(VARTYPE vt)
{
    // Also used to judge source types. VT_EMPTY is not accepted here, so callers that allow an
    // empty source test for it separately.
    if (integerType(vt))
        return true;
    switch (vt) {
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_DECIMAL:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// Reads a text as a number fit for the target type.
HRESULT numberFromText(BSTR text, VARTYPE target, Number* n)
{
    const QString s = BstrToQString(text);
    // The words count only when the target is a boolean. Any other text falls through to the
    // decimal reading below, so "2" is true and "0" is false.
    if (target == VT_BOOL) {
        const QString t = s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0) {
            *n = Number::integer(-1);
            return S_OK;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0) {
            *n = Number::integer(0);
            return S_OK;
        }
    }
    // The target chooses how the text is read: the same text may be a date for VT_DATE and a
    // mismatch for VT_R8. When reading fails, n may be partly filled and must not be used.
    switch (target) {
    case VT_DATE:
        n->kind = Number::Real;
        return VarDateFromStr(s, &n->r);
    case VT_R4:
    case VT_R8:
        n->kind = Number::Real;
        return VarR8FromStr(s, &n->r);
    case VT_CY: {
        CY cy;
        const HRESULT hr = VarCyFromStr(s, &cy);
        *n = Number::currency(cy.int64);
        return hr;
    }
    default: {
        // Integers, decimals and truth go through the exact decimal form.
        n->kind = Number::Decimal;
        const HRESULT hr = VarDecFromStr(s, &n->dec);
        // A 1 followed by 40 zeros is beyond a decimal. Read again as a double, it makes toSigned
        // report the overflow for an integer target, yet gives true for VT_BOOL. For VT_DECIMAL
        // the overflow is already the right answer.
        if (hr == DISP_E_OVERFLOW && target != VT_DECIMAL) {
            double r;
            if (SUCCEEDED(VarR8FromStr(s, &r))) {
                *n = Number::real(r); // too big for a decimal: let the range check answer
                return S_OK;
            }
        }
        return hr;
    }
    }
}

HRESULT numberFrom(const VARIANT& v, VARTYPE target, Number* n)
{
    if (v.vt == VT_BSTR)
        return numberFromText(v.bstrVal, target, n);
    // Turns away VT_NULL, objects and arrays; an array's VT_ARRAY bit keeps its type from matching
    // a number type. Past this point numberOf can rely on the type.
    if (v.vt != VT_EMPTY && !isNumberTarget(v.vt))
        return DISP_E_TYPEMISMATCH;
    *n = numberOf(v);
    return S_OK;
}

HRESULT makeNumber(const Number& n, VARTYPE target, VARIANT* out)
{
    HRESULT hr = S_OK;
    // The type is overwritten without clearing, so out must own nothing on entry. After a failure
    // it carries the target type with no meaningful value; VariantChangeType passes a local
    // variant and drops it.
    out->vt = target;
    switch (target) {
    case VT_UI8:
        hr = toUnsigned64(n, &out->ullVal);
        break;
    case VT_R4: {
        double d = 0;
        hr = toDoubleWithin(n, fitsFloat, &d);
        out->fltVal = float(d);
        break;
    }
    case VT_R8:
        hr = toDouble(n, &out->dblVal);
        break;
    case VT_DATE:
        hr = toDoubleWithin(n, isDateInRange, &out->date);
        break;
    case VT_CY:
        hr = toCurrency(n, &out->cyVal);
        break;
    case VT_DECIMAL:
        hr = toDecimal(n, &out->decVal);
        break;
    case VT_BOOL:
        out->boolVal = isTrue(n) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default: {
        const IntegerType* type = integerType(target);
        if (!type)
            return DISP_E_TYPEMISMATCH;
        LONGLONG i = 0;
        hr = toSigned(n, type->lo, type->hi, &i);
        type->set(*out, i);
    }
    }
    return hr;
}

HRESULT makeText(const VARIANT& v, USHORT flags, VARIANT* out)
{
    QString text;
    switch (v.vt) {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        // This is the one flag consulted; the others do not change the text.
        if (flags & VARIANT_ALPHABOOL)
            text = v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
        else
            text = v.boolVal ? QStringLiteral("-1") : QStringLiteral("0");
        break;
    case VT_UI8:
        text = QString::number(v.ullVal);
        break;
    case VT_R4:
        // Seven significant digits for a float and fifteen for a double hide the binary remainder:
        // 0.1f gives "0.1" and not "0.100000001490116". Large values switch to an exponent, as in
        // "1E+20".
        text = QString::number(double(v.fltVal), 'G', 7);
        break;
    case VT_R8:
        text = QString::number(v.dblVal, 'G', 15);
        break;
    case VT_DATE:
        // Checked first because DateToString reports failure only by an empty text, which would
        // pass here for a successful conversion.
        if (!isDateInRange(v.date))
            return DISP_E_OVERFLOW;
        text = DateToString(v.date);
        break;
    case VT_CY:
        text = CurrencyToString(v.cyVal);
        break;
    case VT_DECIMAL:
        text = DecimalToString(v.decVal);
        break;
    default: {
        const IntegerType* type = integerType(v.vt);
        if (!type)
            return DISP_E_TYPEMISMATCH;
        text = QString::number(type->get(v));
    }
    }
    out->vt = VT_BSTR;
    // The length is passed explicitly and counts UTF-16 units, not characters. The new string
    // belongs to out.
    out->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    if (!out->bstrVal) {
        // The type goes back to empty so that a failed result does not claim to hold a string.
        out->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The value a VT_BYREF variant refers to, as a plain variant.
HRESULT dereference(const VARIANT& v, VARIANT* out)
{
    // All the pointer fields share the union with byref, so this one test covers pbstrVal,
    // pdecVal, pvarVal and the rest.
    if (!v.byref)
        return E_INVALIDARG;
    // The mask removes the flag bits: 0x4003, a reference to a VT_I4, gives 3.
    const VARTYPE base = v.vt & VT_TYPEMASK;
    if (v.vt & VT_ARRAY)
        return DISP_E_TYPEMISMATCH;
    VARIANT plain;
    plain.vt = base;
    switch (base) {
    case VT_DECIMAL:
        plain.decVal = *v.pdecVal;
        break;
    case VT_BSTR: {
        // plain stays empty until VariantCopy gives it a string of its own. text only borrows the
        // caller's pointer, so its type must be reset before any return; otherwise its destructor
        // would free the caller's string.
        plain.vt = VT_EMPTY;
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = *v.pbstrVal;
        const HRESULT hr = VariantCopy(&plain, &text);
        text.vt = VT_EMPTY; // the string stays with its owner
        if (FAILED(hr))
            return hr;
        break;
    }
    case VT_VARIANT:
        plain.vt = VT_EMPTY;
        // Only one level of reference is followed; a variant that is itself a reference is
        // refused.
        if (v.pvarVal->vt & VT_BYREF)
            return DISP_E_TYPEMISMATCH;
        return VariantCopy(out, v.pvarVal);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return DISP_E_TYPEMISMATCH;
    default: {
        // A scalar: its bytes lie at the start of the value union.
        const ULONG size = VariantTypeSize(base);
        // Zero means a type without a stored value, such as VT_NULL; anything above eight bytes
        // would run past the field copied into.
        if (size == 0 || size > sizeof(plain.llVal))
            return DISP_E_TYPEMISMATCH;
        std::memcpy(&plain.llVal, v.byref, size);
    }
    }
    *out = std::move(plain);
    return S_OK;
}

} // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // The value is built in local variants and dest is touched only by the final VariantReplace.
    // That is why dest may be the same variant as source, and why a failed conversion leaves it
    // unchanged.
    VARIANT plain;
    const VARIANT* from = source;
    if (source->vt & VT_BYREF) {
        const HRESULT hr = dereference(*source, &plain);
        if (FAILED(hr))
            return hr;
        from = &plain;
    }
    VARIANT result;
    HRESULT hr = S_OK;
    // Tested first so that types with no conversion, such as objects, can still be copied to their
    // own type. For a reference, the type compared is that of the value it refers to.
    if (from->vt == vt) {
        hr = VariantCopy(&result, from);
    } else if (vt == VT_EMPTY) {
        // Nothing is stored, since result already starts empty; only the source type is checked,
        // so VT_NULL and objects are refused.
        if (!isNumberTarget(from->vt) && from->vt != VT_BSTR && from->vt != VT_EMPTY)
            hr = DISP_E_TYPEMISMATCH;
    } else if (vt == VT_BSTR) {
        hr = makeText(*from, flags, &result);
    } else if (isNumberTarget(vt)) {
        // Each number conversion goes through a Number, so no code is needed per pair of types.
        // The text "2.5" to VT_I4 is read as the decimal 2.5, then rounded to the even 2.
        Number n;
        hr = numberFrom(*from, vt, &n);
        if (SUCCEEDED(hr))
            hr = makeNumber(n, vt, &result);
    } else {
        hr = DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr))
        return hr;
    return VariantReplace(dest, std::move(result));
}

// ---- Currency -----------------------------------------------------------------------

HRESULT VarCyFromR8(double value, CY* out)
{
    if (std::isnan(value))
        return DISP_E_OVERFLOW;
    // Rounding applies to the scaled amount: 0.03125 becomes 312.5 and is stored as 312, or
    // 0.0312. Infinity passes through and fails the range test below.
    const double scaled = roundHalfEven(value * 10000.0);
    if (!(scaled >= -kTwo63 && scaled < kTwo63))
        return DISP_E_OVERFLOW;
    out->int64 = LONGLONG(scaled);
    return S_OK;
}

HRESULT VarR8FromCy(CY value, double* out)
{
    *out = double(value.int64) / 10000.0;
    return S_OK;
}

HRESULT VarI4FromCy(CY value, LONG* out)
{
    // Rounding comes before the range check, so 2147483647.4999 still fits, while 2147483647.5
    // rounds to 2147483648 and overflows.
    const LONGLONG v = divRoundHalfEven(value.int64, 10000);
    if (v < INT32_MIN || v > INT32_MAX)
        return DISP_E_OVERFLOW;
    *out = LONG(v);
    return S_OK;
}

HRESULT VarCyFromStr(const QString& text, CY* out)
{
    // The text is read as a decimal and not as a double, so a fraction such as 0.1 reaches the
    // rounding to four places exactly.
    DECIMAL d;
    const HRESULT hr = VarDecFromStr(text, &d);
    if (FAILED(hr))
        return hr;
    return DecimalRoundToInt64(d, 4, &out->int64) ? S_OK : DISP_E_OVERFLOW;
}

QString CurrencyToString(CY value)
{
    QString text = DecimalToString(DecimalFromInt64(value.int64, 4));
    // Without this test a whole number such as "100" would lose its own zeros. The point goes
    // last: "3.0000" is cut to "3." and then to "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

HRESULT VarBstrFromCy(CY value, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    // The caller owns the new string and releases it with SysFreeString; on E_OUTOFMEMORY *out is
    // null.
    const QString text = CurrencyToString(value);
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT VarBstrFromDec(const DECIMAL* value, BSTR* out)
{
    if (!value || !out)
        return E_INVALIDARG;
    // The text is used as DecimalToString gives it, without the trimming that CurrencyToString
    // does.
    const QString text = DecimalToString(*value);
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- Date texts -----------------------------------------------------------------------

namespace {

// Hours, minutes and seconds of a time text; false when they are out of range.
bool readTime(const QRegularExpressionMatch& m, int first, int* h, int* mi, int* s)
{
    *h = m.captured(first).toInt();
    *mi = m.captured(first + 1).toInt();
    *s = m.captured(first + 2).isEmpty() ? 0 : m.captured(first + 2).toInt();
    // The time takes four consecutive groups starting at first: hour, minute, second and AM/PM.
    // The last two may be missing and then read as empty.
    const QString half = m.captured(first + 3).toUpper();
    if (!half.isEmpty()) {
        // With AM or PM the hour must be 1 to 12, so "13:00 PM" and "0:30 AM" fail. 12 AM becomes
        // 0, 12 PM stays 12 and 1 PM becomes 13.
        if (*h < 1 || *h > 12)
            return false;
        if (half == QLatin1String("AM"))
            *h = *h == 12 ? 0 : *h;
        else
            *h = *h == 12 ? 12 : *h + 12;
    }
    // Upper limits are enough, because the patterns capture digits without a sign.
    return *h <= 23 && *mi <= 59 && *s <= 59;
}

} // namespace

HRESULT VarDateFromStr(const QString& text, DATE* out)
{
// The macro is joined into each pattern as an adjacent string literal and adds four groups. They
// start at group 4 after a date and at group 1 in a time alone, the numbers handed to readTime; a
// group added to a pattern shifts them.
#define QM_TIME "(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp][Mm]))?"
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+" QM_TIME ")?$"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+" QM_TIME ")?$"));
    static const QRegularExpression timeOnly(QStringLiteral("^" QM_TIME "$"));
#undef QM_TIME
    const QString t = text.trimmed();
    SYSTEMTIME st;
    int h = 0, mi = 0, s = 0;
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        st.wYear = WORD(m.captured(1).toInt());
        st.wMonth = WORD(m.captured(2).toInt());
        st.wDay = WORD(m.captured(3).toInt());
        // Group 4 is the hour, which has at least one digit whenever a time is present; an empty
        // one means a date alone, left at midnight.
        if (m.capturedLength(4) && !readTime(m, 4, &h, &mi, &s))
            return DISP_E_TYPEMISMATCH;
    } else if ((m = us.match(t)).hasMatch()) {
        int year = m.captured(3).toInt();
        // Two-digit years below 30 fall in the 2000s: "29" is 2029 and "30" is 1930. A year
        // written with four digits is taken as it stands.
        if (m.capturedLength(3) == 2)
            year += year < 30 ? 2000 : 1900;
        st.wYear = WORD(year);
        st.wMonth = WORD(m.captured(1).toInt());
        st.wDay = WORD(m.captured(2).toInt());
        if (m.capturedLength(4) && !readTime(m, 4, &h, &mi, &s))
            return DISP_E_TYPEMISMATCH;
    } else if ((m = timeOnly.match(t)).hasMatch()) {
        if (!readTime(m, 1, &h, &mi, &s))
            return DISP_E_TYPEMISMATCH;
        // 30 December 1899 is OLE day 0, so a time alone yields just the fraction of a day: "6:00"
        // gives 0.25.
        st.wYear = 1899;
        st.wMonth = 12;
        st.wDay = 30;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    // The patterns check only the number of digits, so whether month and day exist is left to this
    // call, and its refusal becomes a type mismatch.
    return SystemTimeToVariantTime(&st, out) ? S_OK : DISP_E_TYPEMISMATCH;
}

QString DateToString(DATE value)
{
    SYSTEMTIME st;
    if (!VariantTimeToSystemTime(value, &st))
        return QString();
    // Padding the year to four digits keeps the text readable by the first pattern of
    // VarDateFromStr, which demands four: year 100 is written "0100".
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(st.wYear, 4, 10, QLatin1Char('0'))
                             .arg(st.wMonth, 2, 10, QLatin1Char('0'))
                             .arg(st.wDay, 2, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(st.wHour, 2, 10, QLatin1Char('0'))
                             .arg(st.wMinute, 2, 10, QLatin1Char('0'))
                             .arg(st.wSecond, 2, 10, QLatin1Char('0'));
    const bool dayZero = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
    const bool midnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    // Day 0 at midnight must still give a text, so it falls through to the date: 0.0 is
    // "1899-12-30", 0.25 is "06:00:00" and 1.5 is "1899-12-31 12:00:00".
    if (dayZero && !midnight)
        return time;
    if (midnight)
        return date;
    return date + QLatin1Char(' ') + time;
}
