#pragma once

// OLE automation values: BSTR strings, the VARIANT value with the Windows type codes and
// field names, its copy, clear and type conversion, and the currency number CY.
//
// A VARIANT here is a C++ value: copying it copies its string, array or object the way
// VariantCopy does, and destroying it frees them the way VariantClear does. Objects
// (VT_UNKNOWN, VT_DISPATCH) are held by a shared pointer in `punkVal`.

#include "platform/decimal.h"
#include "platform/hresult.h" // the codes every caller checks
#include "platform/wintypes.h"

#include <memory>

class QString;
struct SAFEARRAY;

// A length-prefixed UTF-16 string: the 32-bit byte length lies just before the first
// character and a zero character follows the last. A null BSTR is an empty string.
using OLECHAR = WCHAR;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);              // up to its terminating zero
BSTR SysAllocStringLen(const OLECHAR* text, UINT length); // length characters; null text leaves them zero
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

BSTR BstrFromQString(const QString& text);
QString BstrToQString(BSTR text);

// The 64-bit currency number: the amount times 10 000.
struct CY {
    LONGLONG int64;
};
using CURRENCY = CY;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType.
enum : USHORT {
    VARIANT_NOVALUEPROP = 0x01,
    VARIANT_ALPHABOOL = 0x02, // booleans become "True" / "False" instead of "-1" / "0"
    VARIANT_NOUSEROVERRIDE = 0x04,
    VARIANT_LOCALBOOL = 0x10,
};

// The base of the objects a VARIANT can carry as VT_UNKNOWN or VT_DISPATCH.
class IUnknown {
public:
    virtual ~IUnknown() = default;
};

class VARIANT {
public:
    VARTYPE vt = VT_EMPTY;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        // VT_BYREF: the variant refers to a value it does not own.
        void* byref;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        DECIMAL* pdecVal;
    };
    DECIMAL decVal;                    // VT_DECIMAL
    std::shared_ptr<IUnknown> punkVal; // VT_UNKNOWN and VT_DISPATCH

    VARIANT() noexcept : llVal(0) {}
    VARIANT(const VARIANT& other); // throws std::bad_alloc when the copy cannot be made
    VARIANT(VARIANT&& other) noexcept;
    VARIANT& operator=(const VARIANT& other);
    VARIANT& operator=(VARIANT&& other) noexcept;
    ~VARIANT();
};

// Frees what the variant owns and leaves it VT_EMPTY. (On Windows VariantInit would only
// overwrite; here a VARIANT is always initialised, so freeing first is the safe reading.)
void VariantInit(VARIANT* value);
// Frees what the variant owns and leaves it VT_EMPTY; a locked array gives
// DISP_E_ARRAYISLOCKED and leaves the value unchanged.
HRESULT VariantClear(VARIANT* value);
// Deep copy: strings and arrays are duplicated, objects shared, VT_BYREF values copy the
// reference. DISP_E_BADVARTYPE for unknown types, E_OUTOFMEMORY when a copy fails.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Clears dest and moves the value in; when dest cannot be cleared (a locked array) its
// error, with dest unchanged.
HRESULT VariantReplace(VARIANT* dest, VARIANT&& value);
// The bytes one value of a base type takes stored on its own: an array's cell, or what a
// VT_BYREF variant points to. 0 for VT_EMPTY, VT_NULL and the types a variant does not know.
ULONG VariantTypeSize(VARTYPE vt);

// Converts source to type vt into dest (dest may be source). Numbers convert between each
// other with range checks (DISP_E_OVERFLOW) and round half to even; texts are read and
// written in the "C" locale (decimal point "."); booleans are -1 and 0; dates are OLE day
// numbers, their text "yyyy-MM-dd HH:mm:ss" (the date alone at midnight, the time alone
// on day 0); VT_EMPTY gives zero, false or the empty text. What cannot be converted gives
// DISP_E_TYPEMISMATCH and leaves dest unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);

// Assigns a variant to one of the OLE value classes (dates, currency): a value of the class's
// own type `vt` directly, another converted by VariantChangeType; one that does not convert
// leaves the target zero and invalid.
template <class Ole, class Member>
Ole& AssignFromVariant(Ole& target, const VARIANT& value, VARTYPE vt, Member VARIANT::*member)
{
    if (value.vt == vt)
        return target = value.*member;
    VARIANT converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, vt))) {
        target = Ole();
        target.SetStatus(Ole::invalid);
        return target;
    }
    return target = converted.*member;
}

// Conversions of the currency number (the same rules as VariantChangeType).
HRESULT VarCyFromR8(double value, CY* out);
HRESULT VarR8FromCy(CY value, double* out);
HRESULT VarI4FromCy(CY value, LONG* out);
HRESULT VarCyFromStr(const QString& text, CY* out);
QString CurrencyToString(CY value); // "12.5", "-0.5", "3": no trailing fraction zeros
HRESULT VarBstrFromCy(CY value, BSTR* out);
HRESULT VarBstrFromDec(const DECIMAL* value, BSTR* out);

// The OLE day number of a date text and the text of a day number, as VariantChangeType
// reads and writes them. Accepted: "yyyy-MM-dd", "M/d/yyyy", either followed by a time,
// or a time alone ("H:mm", "H:mm:ss", optionally "AM" / "PM").
HRESULT VarDateFromStr(const QString& text, DATE* out);
QString DateToString(DATE value);

// Variants of the common types.
VARIANT VariantFromQString(const QString& text); // VT_BSTR
VARIANT VariantFromI4(LONG value);
VARIANT VariantFromR8(double value);
VARIANT VariantFromBool(bool value); // VARIANT_TRUE / VARIANT_FALSE
VARIANT VariantFromDate(DATE value);
VARIANT VariantFromCy(CY value);
// A VT_BSTR's text; any other value converted to text as by VariantChangeType; an empty
// text when it does not convert.
QString VariantToQString(const VARIANT& value);
