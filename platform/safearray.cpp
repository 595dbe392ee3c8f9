#include "platform/safearray.h"

#include "platform/hresult.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using ObjectRef = std::shared_ptr<IUnknown>;

USHORT featuresOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    default:
        return FADF_HAVEVARTYPE;
    }
}

ULONGLONG cellCount(const SAFEARRAY* psa)
{
    ULONGLONG cells = 1;
    for (const SAFEARRAYBOUND& b : psa->rgsabound)
        cells *= b.cElements; // checked against overflow when the array was made
    return cells;
}

void* cellAt(const SAFEARRAY* psa, ULONGLONG cell)
{
    return static_cast<char*>(psa->pvData) + cell * psa->cbElements;
}

// Brings fresh zeroed storage into the element type's empty state.
void constructElements(SAFEARRAY* psa, ULONGLONG cells)
{
    for (ULONGLONG i = 0; i < cells; ++i) {
        if (psa->vt == VT_VARIANT)
            new (cellAt(psa, i)) VARIANT();
        else if (psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH)
            new (cellAt(psa, i)) ObjectRef();
    }
}

void destroyElements(SAFEARRAY* psa)
{
    const ULONGLONG cells = cellCount(psa);
    for (ULONGLONG i = 0; i < cells; ++i) {
        void* cell = cellAt(psa, i);
        if (psa->vt == VT_BSTR)
            SysFreeString(*static_cast<BSTR*>(cell));
        else if (psa->vt == VT_VARIANT)
            static_cast<VARIANT*>(cell)->~VARIANT();
        else if (psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH)
            static_cast<ObjectRef*>(cell)->~ObjectRef();
    }
}

BSTR copyBstr(BSTR source)
{
    return source ? SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source)) : nullptr;
}

// Copies one element from `from` into the element storage `to`, which holds a valid value.
HRESULT assignElement(VARTYPE vt, ULONG size, void* to, const void* from)
{
    switch (vt) {
    case VT_BSTR: {
        const BSTR source = *static_cast<const BSTR*>(from);
        BSTR copy = copyBstr(source);
        if (source && !copy)
            return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(to));
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_VARIANT:
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    case VT_UNKNOWN:
    case VT_DISPATCH:
        *static_cast<ObjectRef*>(to) = *static_cast<const ObjectRef*>(from);
        return S_OK;
    default:
        std::memcpy(to, from, size);
        return S_OK;
    }
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound)
{
    const ULONG size = VariantTypeSize(vt);
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || !rgsabound)
        return nullptr;
    // Windows keeps the size in 32 bits; an empty dimension empties the whole array.
    ULONGLONG cells = 1;
    bool tooBig = false;
    for (UINT k = 0; k < cDims; ++k) {
        const ULONGLONG count = rgsabound[k].cElements;
        if (count == 0)
            cells = 0;
        else if (cells > 0xFFFFFFFFull / count)
            tooBig = true;
        else
            cells *= count;
    }
    if (cells != 0 && (tooBig || cells * size > 0xFFFFFFFFull))
        return nullptr;
    auto* psa = new (std::nothrow) SAFEARRAY;
    if (!psa)
        return nullptr;
    psa->cDims = USHORT(cDims);
    psa->fFeatures = featuresOf(vt);
    psa->cbElements = size;
    psa->vt = vt;
    psa->rgsabound.assign(rgsabound, rgsabound + cDims);
    std::reverse(psa->rgsabound.begin(), psa->rgsabound.end());
    if (cells > 0) {
        psa->pvData = std::calloc(size_t(cells), size);
        if (!psa->pvData) {
            delete psa;
            return nullptr;
        }
        constructElements(psa, cells);
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    const SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    if (psa->pvData) {
        destroyElements(psa);
        std::free(psa->pvData);
    }
    delete psa;
    return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(const SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = LONG(std::uint32_t(LONGLONG(b.lLbound) + LONGLONG(b.cElements) - 1));
    return S_OK;
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = psa->vt;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
        return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData)
{
    if (!psa || !rgIndices || !ppvData)
        return E_INVALIDARG;
    ULONGLONG cell = 0;
    ULONGLONG stride = 1;
    for (UINT k = 0; k < psa->cDims; ++k) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - k];
        const LONGLONG offset = LONGLONG(rgIndices[k]) - b.lLbound;
        if (offset < 0 || offset >= LONGLONG(b.cElements))
            return DISP_E_BADINDEX;
        cell += ULONGLONG(offset) * stride;
        stride *= b.cElements;
    }
    *ppvData = cellAt(psa, cell);
    return S_OK;
}

namespace {

// The access's answer on the element's cell, with the array locked meanwhile.
template <typename Access>
HRESULT accessElement(SAFEARRAY* psa, const LONG* rgIndices, Access access)
{
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
    if (FAILED(hr))
        return hr;
    SafeArrayLock(psa);
    hr = access(cell);
    SafeArrayUnlock(psa);
    return hr;
}

} // namespace

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    if (!pv)
        return E_INVALIDARG;
    return accessElement(psa, rgIndices, [psa, pv](void* cell) {
        if (psa->vt != VT_BSTR)
            return assignElement(psa->vt, psa->cbElements, pv, cell);
        const BSTR source = *static_cast<BSTR*>(cell);
        BSTR copy = copyBstr(source);
        if (source && !copy)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(pv) = copy; // the caller's slot holds no string yet
        return S_OK;
    });
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv)
{
    return accessElement(psa, rgIndices, [psa, pv](void* cell) {
        if (psa->vt == VT_BSTR) {
            const BSTR source = static_cast<BSTR>(const_cast<void*>(pv));
            return assignElement(VT_BSTR, psa->cbElements, cell, &source);
        }
        if (!pv)
            return E_INVALIDARG;
        return assignElement(psa->vt, psa->cbElements, cell, pv);
    });
}

HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    std::vector<SAFEARRAYBOUND> bounds(psa->rgsabound.rbegin(), psa->rgsabound.rend());
    SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, bounds.data());
    if (!copy)
        return E_OUTOFMEMORY;
    const ULONGLONG cells = cellCount(psa);
    for (ULONGLONG i = 0; i < cells; ++i) {
        const HRESULT hr = assignElement(psa->vt, psa->cbElements, cellAt(copy, i), cellAt(psa, i));
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

HRESULT MakeArrayVariant(VARTYPE vt, ULONG across, ULONG down, const std::function<void(void* data)>& fill,
                         VARIANT* out)
{
    SAFEARRAYBOUND bounds[2] = {{across, 0}, {down, 0}};
    SAFEARRAY* array = SafeArrayCreate(vt, 2, bounds);
    if (!array)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (SafeArrayAccessData(array, &data) != S_OK) {
        SafeArrayDestroy(array);
        return E_UNEXPECTED;
    }
    fill(data);
    SafeArrayUnaccessData(array);
    VariantClear(out);
    out->vt = VT_ARRAY | vt;
    out->parray = array;
    return S_OK;
}
