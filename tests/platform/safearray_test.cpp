#include "platform/hresult.h"
#include "platform/safearray.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// A 3 x 2 array of VT_I4: dimension 1 runs 1..3, dimension 2 runs 10..11.
SAFEARRAY* makeGrid()
{
    const SAFEARRAYBOUND bounds[] = {{3, 1}, {2, 10}};
    return SafeArrayCreate(VT_I4, 2, bounds);
}

} // namespace

TEST(SafeArray, NumbersDimensionsFromTheFirstBoundGiven)
{
    SAFEARRAY* a = makeGrid();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
    LONG lb = 0, ub = 0;
    ASSERT_EQ(SafeArrayGetLBound(a, 1, &lb), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    ASSERT_EQ(SafeArrayGetLBound(a, 2, &lb), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 2, &ub), S_OK);
    EXPECT_EQ(lb, 10);
    EXPECT_EQ(ub, 11);
    EXPECT_EQ(SafeArrayGetLBound(a, 0, &lb), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(a, 3, &lb), DISP_E_BADINDEX);
    // Laid out as Windows keeps the bounds: the last dimension first.
    EXPECT_EQ(a->rgsabound[0].lLbound, 10);
    EXPECT_EQ(a->rgsabound[1].lLbound, 1);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, FirstIndexVariesFastestInMemory)
{
    SAFEARRAY* a = makeGrid();
    for (LONG j = 10; j <= 11; ++j)
        for (LONG i = 1; i <= 3; ++i) {
            const LONG index[] = {i, j};
            const LONG value = i * 100 + j;
            ASSERT_EQ(SafeArrayPutElement(a, index, &value), S_OK);
        }
    const auto* data = static_cast<const LONG*>(a->pvData);
    const LONG expected[] = {110, 210, 310, 111, 211, 311};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(data[k], expected[k]) << k;

    const LONG inside[] = {2, 11};
    void* p = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(a, inside, &p), S_OK);
    EXPECT_EQ(*static_cast<LONG*>(p), 211);
    const LONG outside[][2] = {{0, 10}, {4, 10}, {1, 9}, {1, 12}};
    for (const auto& index : outside)
        EXPECT_EQ(SafeArrayPtrOfIndex(a, index, &p), DISP_E_BADINDEX);
    SafeArrayDestroy(a);
}

TEST(SafeArray, RefusesTypesAndShapesItCannotHold)
{
    const SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_NULL, 1, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4 | VT_ARRAY, 1, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    const SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, huge), nullptr);
    // An empty dimension makes an array without elements, whatever the others hold.
    const SAFEARRAYBOUND hugeButEmpty[] = {{0x10000, 0}, {0x10000, 0}, {0, 0}};
    SAFEARRAY* none = SafeArrayCreate(VT_I4, 3, hugeButEmpty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->pvData, nullptr);
    SafeArrayDestroy(none);
    const SAFEARRAYBOUND empty[] = {{0, 5}, {3, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, empty);
    ASSERT_NE(a, nullptr);
    LONG ub = 0;
    ASSERT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
    EXPECT_EQ(ub, 4);
    SafeArrayDestroy(a);
}

TEST(SafeArray, StringAndVariantArraysOwnCopiesOfTheirElements)
{
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR mine = SysAllocString(u"abc");
    const LONG first = 0;
    ASSERT_EQ(SafeArrayPutElement(strings, &first, mine), S_OK);
    SysFreeString(mine); // the array holds its own copy
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(strings, &first, &out), S_OK);
    EXPECT_EQ(BstrToQString(out), QStringLiteral("abc"));
    SysFreeString(out);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(strings, &copy), S_OK);
    SafeArrayDestroy(strings);
    ASSERT_EQ(SafeArrayGetElement(copy, &first, &out), S_OK);
    EXPECT_EQ(BstrToQString(out), QStringLiteral("abc"));
    SysFreeString(out);
    SafeArrayDestroy(copy);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 1, 1);
    const LONG at = 1;
    const VARIANT text = VariantFromQString(QStringLiteral("xyz"));
    ASSERT_EQ(SafeArrayPutElement(variants, &at, &text), S_OK);
    VARIANT back;
    ASSERT_EQ(SafeArrayGetElement(variants, &at, &back), S_OK);
    EXPECT_EQ(VariantToQString(back), QStringLiteral("xyz"));
    EXPECT_NE(back.bstrVal, text.bstrVal);
    SafeArrayDestroy(variants);
}

TEST(SafeArray, LockedArraysAreNotDestroyed)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 3);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(data, a->pvData);
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}
