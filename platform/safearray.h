#pragma once

// OLE safe arrays: any number of dimensions, each with its own lower bound. Dimensions
// are numbered from 1 as on Windows: dimension 1 is the first bound given to
// SafeArrayCreate and the first index of an index list, and it varies fastest in memory.
// Arrays of BSTR, VARIANT and objects own their elements and free them when destroyed.

#include "platform/variant.h"
#include "platform/wintypes.h"

#include <functional>
#include <vector>

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

enum : USHORT {
    FADF_AUTO = 0x0001,
    FADF_STATIC = 0x0002,
    FADF_EMBEDDED = 0x0004,
    FADF_FIXEDSIZE = 0x0010,
    FADF_RECORD = 0x0020,
    FADF_HAVEIID = 0x0040,
    FADF_HAVEVARTYPE = 0x0080,
    FADF_BSTR = 0x0100,
    FADF_UNKNOWN = 0x0200,
    FADF_DISPATCH = 0x0400,
    FADF_VARIANT = 0x0800,
};

// Made only by SafeArrayCreate / SafeArrayCopy, freed by SafeArrayDestroy.
struct SAFEARRAY {
    USHORT cDims = 0;
    USHORT fFeatures = 0;
    ULONG cbElements = 0;
    ULONG cLocks = 0;
    void* pvData = nullptr;
    // As Windows lays them out: rgsabound[0] is the last dimension, rgsabound[cDims - 1]
    // dimension 1.
    std::vector<SAFEARRAYBOUND> rgsabound;
    VARTYPE vt = VT_EMPTY;
};

// The element types an array can hold: VT_I1 to VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8,
// VT_CY, VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN,
// VT_DECIMAL. Null for another type, no dimensions, or a size beyond 32 bits.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
UINT SafeArrayGetDim(const SAFEARRAY* psa);
UINT SafeArrayGetElemsize(const SAFEARRAY* psa);
// nDim from 1; DISP_E_BADINDEX outside 1 to cDims.
HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT nDim, LONG* plUbound);
HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* pvt);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// rgIndices[0] indexes dimension 1; DISP_E_BADINDEX when any index is out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData);
// Copies one element out: a BSTR element into a new BSTR at *(BSTR*)pv, a VARIANT into
// the VARIANT at pv, an object into the std::shared_ptr<IUnknown> at pv, others bytewise.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
// Stores a copy of one element: pv is the BSTR itself for VT_BSTR, a VARIANT* for
// VT_VARIANT, a std::shared_ptr<IUnknown>* for objects, else the element's bytes.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv);
HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** ppsaOut);

// A new two-dimensional array of plain elements of `vt` (`across` by `down`, both from 0),
// filled through its data and handed out in `out` (cleared first). E_OUTOFMEMORY when it
// cannot be made; `out` is then left as it was.
HRESULT MakeArrayVariant(VARTYPE vt, ULONG across, ULONG down, const std::function<void(void* data)>& fill,
                         VARIANT* out);
