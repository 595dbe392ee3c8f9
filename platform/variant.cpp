/*
 * Implements length-prefixed strings and the ownership rules of VARIANT on top of malloc and
 * SafeArray calls. A VARIANT owns its string or array unless VT_BYREF is set. Freeing runs through
 * release(), and the copy constructor and VariantCopy() both go through copyInto(). The functions
 * that return an HRESULT refuse to clear a locked array, while the destructor and assignment
 * cannot report one and leave it to its locker. The makers at the end build values that the caller
 * then owns.
 */
#include "platform/variant.h"

#include "platform/hresult.h"
#include "platform/safearray.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <new>

// ---- BSTR -------------------------------------------------------------------------

namespace {

constexpr size_t kBstrPrefix = sizeof(std::uint32_t);
// Three zero bytes end the string, so an odd byte length still ends in a zero character.
constexpr size_t kBstrTail = 3;

} // namespace

BSTR SysAllocStringByteLen(const char* bytes, UINT length)
{
    if (length > 0x7FFFFFFFu)
        return nullptr;
    // The block holds the byte length, the bytes and the tail, and the caller gets a pointer
    // behind the length. For 5 bytes, 12 are allocated. Without source bytes the text is filled
    // with zeros.
    auto* base = static_cast<char*>(std::malloc(kBstrPrefix + size_t(length) + kBstrTail));
    if (!base)
        return nullptr;
    const std::uint32_t prefix = length;
    std::memcpy(base, &prefix, kBstrPrefix);
    if (bytes)
        std::memcpy(base + kBstrPrefix, bytes, length);
    else
        std::memset(base + kBstrPrefix, 0, length);
    std::memset(base + kBstrPrefix + length, 0, kBstrTail);
    return reinterpret_cast<BSTR>(base + kBstrPrefix);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > 0x7FFFFFFFu / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text), UINT(length * sizeof(OLECHAR)));
}

// Stops at the first zero character, so a text with zeros inside must go through
// SysAllocStringLen() instead.
BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    size_t length = 0;
    while (text[length])
        ++length;
    if (length > 0x7FFFFFFFu / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(text, UINT(length));
}

// The pointer must come from the allocators above, since the block begins kBstrPrefix bytes before
// it.
void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<char*>(text) - kBstrPrefix);
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(text) - kBstrPrefix, kBstrPrefix);
    return length;
}

UINT SysStringLen(BSTR text)
{
    // An odd byte is dropped by the division: 5 bytes count as 2 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

BSTR BstrFromQString(const QString& text)
{
    BSTR result = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    if (!result)
        throw std::bad_alloc();
    return result;
}

QString BstrToQString(BSTR text)
{
    // The stored length is passed on, so zeros inside the text do not end it. A null string gives
    // a null QString.
    return text ? QString::fromUtf16(text, int(SysStringLen(text))) : QString();
}

// 0 means the type is not supported, and isKnownType() relies on that.
ULONG VariantTypeSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_VARIANT:
        return sizeof(VARIANT);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(std::shared_ptr<IUnknown>);
    default:
        return 0;
    }
}

// ---- VARIANT ownership --------------------------------------------------------------

namespace {

bool isKnownType(VARTYPE vt)
{
    // VT_EMPTY and VT_NULL are valid but have no size, so they are named here.
    return vt == VT_EMPTY || vt == VT_NULL || VariantTypeSize(vt) != 0;
}

// Frees what the value owns without looking at locks; used by the destructor.
void release(VARIANT& v) noexcept
{
    if (!(v.vt & VT_BYREF)) {
        if (v.vt & VT_ARRAY) {
            if (v.parray && SafeArrayDestroy(v.parray) != S_OK)
                return; // a locked array stays with whoever locked it
        } else if (v.vt == VT_BSTR) {
            SysFreeString(v.bstrVal);
        }
    }
    v.punkVal.reset();
    v.vt = VT_EMPTY;
    v.llVal = 0;
}

// Copies `from` into the empty `to`; E_OUTOFMEMORY when a string or array cannot be made.
HRESULT copyInto(VARIANT& to, const VARIANT& from)
{
    to.vt = from.vt;
    to.llVal = from.llVal;
    to.decVal = from.decVal;
    to.punkVal = from.punkVal;
    // A reference is copied as it is; both values then point at the same data, which neither owns.
    if (from.vt & VT_BYREF)
        return S_OK;
    if (from.vt & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        const HRESULT hr = SafeArrayCopy(from.parray, &copy);
        to.parray = copy;
        // With VT_EMPTY set, the destructor of to frees nothing.
        if (FAILED(hr)) {
            to.vt = VT_EMPTY;
            to.llVal = 0;
            return hr;
        }
    } else if (from.vt == VT_BSTR && from.bstrVal) {
        // Copied by byte length, so an odd last byte and zeros inside the text are kept.
        to.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(from.bstrVal), SysStringByteLen(from.bstrVal));
        if (!to.bstrVal) {
            to.vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

} // namespace

VARIANT::VARIANT(const VARIANT& other) : llVal(0)
{
    if (FAILED(copyInto(*this, other)))
        throw std::bad_alloc();
}

VARIANT::VARIANT(VARIANT&& other) noexcept
    : vt(other.vt), llVal(other.llVal), decVal(other.decVal), punkVal(std::move(other.punkVal))
{
    // The string or array now belongs to the new value; emptying other keeps it from being freed
    // twice.
    other.vt = VT_EMPTY;
    other.llVal = 0;
}

VARIANT& VARIANT::operator=(const VARIANT& other)
{
    if (this != &other) {
        // The copy may throw, and it is made before the old value is released, so a failure leaves
        // this value unchanged.
        VARIANT copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& other) noexcept
{
    if (this != &other) {
        release(*this);
        vt = other.vt;
        llVal = other.llVal;
        decVal = other.decVal;
        punkVal = std::move(other.punkVal);
        other.vt = VT_EMPTY;
        other.llVal = 0;
    }
    return *this;
}

VARIANT::~VARIANT()
{
    release(*this);
}

// The value must already be constructed: what it holds is released, not just overwritten.
void VariantInit(VARIANT* value)
{
    if (value)
        release(*value);
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    // A reference does not own its array, so a lock on it does not matter here.
    if ((value->vt & VT_ARRAY) && !(value->vt & VT_BYREF) && value->parray && value->parray->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    release(*value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    const VARTYPE base = source->vt & VT_TYPEMASK;
    // VT_ARRAY | VT_I4 passes; any other flag bit, or a base type without a known size, is refused
    // before dest is touched.
    if ((source->vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) || !isKnownType(base))
        return DISP_E_BADVARTYPE;
    // Copying before clearing keeps dest intact on failure, and lets source be an element of the
    // array that dest owns.
    VARIANT copy;
    const HRESULT hr = copyInto(copy, *source);
    if (FAILED(hr))
        return hr;
    return VariantReplace(dest, std::move(copy));
}

HRESULT VariantReplace(VARIANT* dest, VARIANT&& value)
{
    // If dest holds a locked array, both dest and value stay as they were.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared))
        return cleared;
    *dest = std::move(value);
    return S_OK;
}

// ---- Makers -----------------------------------------------------------------------------

namespace {

// The member pointer picks the field to fill, and value is converted to that field's type. The
// caller must pass a vt that matches the field.
template <typename T, typename V>
VARIANT variantOf(VARTYPE vt, T VARIANT::*field, V value)
{
    VARIANT v;
    v.vt = vt;
    v.*field = T(value);
    return v;
}

} // namespace

VARIANT VariantFromQString(const QString& text)
{
    VARIANT v;
    v.bstrVal = BstrFromQString(text);
    // Set after the string exists: if making it throws, v is still empty.
    v.vt = VT_BSTR;
    return v;
}

VARIANT VariantFromI4(LONG value)
{
    return variantOf(VT_I4, &VARIANT::lVal, value);
}

VARIANT VariantFromR8(double value)
{
    return variantOf(VT_R8, &VARIANT::dblVal, value);
}

VARIANT VariantFromBool(bool value)
{
    return variantOf(VT_BOOL, &VARIANT::boolVal, value ? VARIANT_TRUE : VARIANT_FALSE);
}

VARIANT VariantFromDate(DATE value)
{
    return variantOf(VT_DATE, &VARIANT::date, value);
}

VARIANT VariantFromCy(CY value)
{
    return variantOf(VT_CY, &VARIANT::cyVal, value);
}

QString VariantToQString(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return BstrToQString(value.bstrVal);
    VARIANT text;
    // A value that cannot be converted gives a null QString, the same as a null string does, so
    // callers cannot tell the two apart.
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return QString();
    return BstrToQString(text.bstrVal);
}
