/*
 * Pins down the behaviour of the platform's BSTR, VARIANT and DECIMAL functions: memory layout,
 * ownership on copy and move, conversions between types, and error codes. Most conversions are
 * rows of one table, where a row builds its source, converts it with VariantChangeType and
 * compares the describe() text of the result, so type and value are checked together. Tests
 * outside the table cover what a row cannot express, such as pointer identity, reference counts,
 * locked arrays and converting a variant onto itself.
 */
#include "platform/hresult.h"
#include "platform/oledatetime.h"
#include "platform/safearray.h"
#include "platform/variant.h"

#include "support/printers.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// A compact description of a variant for comparing conversion results.
QString describe(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY:
        return QStringLiteral("EMPTY");
    case VT_I1:
        // Plain char is signed on some platforms and unsigned on others, so the value goes through
        // signed char. The int keeps arg() from inserting it as a character.
        return QStringLiteral("I1 %1").arg(int(static_cast<signed char>(v.cVal)));
    case VT_UI1:
        return QStringLiteral("UI1 %1").arg(v.bVal);
    case VT_I2:
        return QStringLiteral("I2 %1").arg(v.iVal);
    case VT_UI2:
        return QStringLiteral("UI2 %1").arg(v.uiVal);
    case VT_I4:
        return QStringLiteral("I4 %1").arg(v.lVal);
    case VT_INT:
        return QStringLiteral("INT %1").arg(v.intVal);
    case VT_UI4:
        return QStringLiteral("UI4 %1").arg(v.ulVal);
    case VT_I8:
        return QStringLiteral("I8 %1").arg(v.llVal);
    case VT_R4:
        return QStringLiteral("R4 %1").arg(double(v.fltVal));
    case VT_R8:
        // Seventeen significant digits tell any two doubles apart, so a result that is off in the
        // last bit fails the comparison. A value such as 1234.5, exact in binary, still prints
        // short.
        return QStringLiteral("R8 %1").arg(v.dblVal, 0, 'g', 17);
    case VT_DATE:
        return QStringLiteral("DATE %1").arg(DateToString(v.date));
    case VT_CY:
        // Prints the raw scaled integer, in ten-thousandths: an amount of 12.5 shows as 125000.
        return QStringLiteral("CY %1").arg(v.cyVal.int64);
    case VT_BOOL:
        return QStringLiteral("BOOL %1").arg(v.boolVal);
    case VT_BSTR:
        return QStringLiteral("BSTR '%1'").arg(BstrToQString(v.bstrVal));
    case VT_DECIMAL:
        return QStringLiteral("DEC %1").arg(DecimalToString(v.decVal));
    default:
        // Types without a case show only their number, which is enough to make a wrong result type
        // fail.
        return QStringLiteral("vt %1").arg(v.vt);
    }
}

VARIANT text(const char* s)
{
    return VariantFromQString(QString::fromUtf8(s));
}

// Builds variants for which there is no ready constructor function here. The type is set before
// the callback runs, so the callback fills in only the matching value, or nothing for VT_NULL.
VARIANT typed(VARTYPE vt, std::function<void(VARIANT&)> set)
{
    VARIANT v;
    v.vt = vt;
    set(v);
    return v;
}

VARIANT decimal(const char* s)
{
    VARIANT v;
    v.vt = VT_DECIMAL;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(VarDecFromStr(QString::fromLatin1(s), &v.decVal), S_OK);
    return v;
}

} // namespace

TEST(Bstr, KeepsItsByteLengthBeforeTheTextAndAZeroAfterIt)
{
    const char16_t chars[] = u"abc";
    // Only two of the three characters are taken, so the terminator checked at s[2] must have been
    // written by the allocation and not copied from the source.
    BSTR s = SysAllocStringLen(chars, 2);
    ASSERT_NE(s, nullptr);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    // The prefix counts bytes, not characters: two UTF-16 units of two bytes make 4.
    EXPECT_EQ(prefix, 4u);
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(SysStringByteLen(s), 4u);
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s[2], 0);
    SysFreeString(s);

    // A BSTR may carry an odd number of bytes. The character count rounds down, so 3 bytes report
    // a length of 1.
    BSTR odd = SysAllocStringByteLen("xyz", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    EXPECT_EQ(SysStringLen(odd), 1u);
    SysFreeString(odd);

    // Null is a valid BSTR meaning an empty string: its length is 0 and freeing it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR whole = SysAllocString(u"hello");
    EXPECT_EQ(SysStringLen(whole), 5u);
    EXPECT_EQ(BstrToQString(whole), QStringLiteral("hello"));
    SysFreeString(whole);
}

TEST(Variant, CopiesOwnTheirStringsAndArraysAndMovesLeaveTheSourceEmpty)
{
    VARIANT a = text("Grüße");
    VARIANT b(a);
    ASSERT_EQ(b.vt, VT_BSTR);
    // Different pointers show a deep copy. If both variants held the same string, each would free
    // it on destruction.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(VariantToQString(b), QString::fromUtf8("Grüße"));

    VARIANT c(std::move(a));
    // The moved-from variant has to be VT_EMPTY, or its destructor would release the string that c
    // now owns.
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(VariantToQString(c), QString::fromUtf8("Grüße"));

    VARIANT arr;
    arr.vt = VT_ARRAY | VT_I4;
    // Lower bound 0 and two elements, so index 1 is the last valid one.
    arr.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    LONG idx = 1, value = 77;
    ASSERT_EQ(SafeArrayPutElement(arr.parray, &idx, &value), S_OK);
    VARIANT arrCopy = arr;
    // An array is duplicated like a string, and the element read back below shows that the data
    // came along.
    EXPECT_NE(arrCopy.parray, arr.parray);
    LONG got = 0;
    ASSERT_EQ(SafeArrayGetElement(arrCopy.parray, &idx, &got), S_OK);
    EXPECT_EQ(got, 77);

    // Objects are the exception to deep copying: a copy shares the object and adds one reference.
    // The count goes from 1 to 2 with objCopy and returns to 1 when that copy is cleared.
    struct Thing : IUnknown {};
    VARIANT obj;
    obj.vt = VT_UNKNOWN;
    obj.punkVal = std::make_shared<Thing>();
    VARIANT objCopy = obj;
    EXPECT_EQ(objCopy.punkVal, obj.punkVal);
    EXPECT_EQ(obj.punkVal.use_count(), 2);
    VariantClear(&objCopy);
    EXPECT_EQ(obj.punkVal.use_count(), 1);
}

TEST(Variant, CopyRefusesUnknownTypesAndClearRefusesLockedArrays)
{
    VARIANT odd;
    // A type number the copy does not accept. The failed copy must leave dest as it was, which the
    // VT_I4 check shows.
    odd.vt = 0x7F;
    VARIANT dest = VariantFromI4(5);
    EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.vt, VT_I4);

    VARIANT arr;
    arr.vt = VT_ARRAY | VT_UI1;
    arr.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    // While the lock is held, clearing fails and the variant keeps both type and array. Unlocking
    // has to come before the second clear, which then succeeds.
    SafeArrayLock(arr.parray);
    EXPECT_EQ(VariantClear(&arr), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(arr.vt, VT_ARRAY | VT_UI1);
    SafeArrayUnlock(arr.parray);
    EXPECT_EQ(VariantClear(&arr), S_OK);
    EXPECT_EQ(arr.vt, VT_EMPTY);
}

// One row of the conversion table. The source is a function, so the variant is built inside the
// running test and not while the parameter list is being set up. The name labels failures and is
// also what the generated test name is taken from.
struct ChangeCase {
    const char* name;
    std::function<VARIANT()> source;
    VARTYPE target;
    USHORT flags;
    HRESULT hr;
    const char* expected; // describe() of the result when hr is S_OK
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of the struct's bytes.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class VariantChangeTypeCases : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VariantChangeTypeCases, Converts)
{
    const ChangeCase& c = GetParam();
    const VARIANT source = c.source();
    // A recognisable starting value. After a failed conversion it must still be there, so a
    // function that clears or half-writes its destination before failing is caught.
    VARIANT result = VariantFromI4(-999);
    const HRESULT hr = VariantChangeType(&result, &source, c.flags, c.target);
    EXPECT_EQ(hr, c.hr) << c.name;
    if (c.hr == S_OK) {
        EXPECT_EQ(describe(result), QString::fromUtf8(c.expected)) << c.name;
    } else {
        EXPECT_EQ(describe(result), QStringLiteral("I4 -999")) << c.name << ": a failed change leaves dest alone";
    }
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, "7.5" gives 8, and "0.00005", half
// a currency unit, gives 0. Values outside the target's range are DISP_E_OVERFLOW, such as 3e9 for
// a 32-bit integer, or 1e15 for currency, where scaling by 10000 passes 64 bits. Input with no
// meaning as the target is DISP_E_TYPEMISMATCH, such as "abc", an empty string or a null. An empty
// variant, unlike a null, converts to 0 or to empty text. True is -1, and becomes a word only with
// VARIANT_ALPHABOOL.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantChangeTypeCases,
    ::testing::Values(
        ChangeCase{"int to text", [] { return VariantFromI4(-42); }, VT_BSTR, 0, S_OK, "BSTR '-42'"},
        ChangeCase{"half rounds to even down", [] { return VariantFromR8(2.5); }, VT_I4, 0, S_OK, "I4 2"},
        ChangeCase{"half rounds to even up", [] { return VariantFromR8(3.5); }, VT_I4, 0, S_OK, "I4 4"},
        ChangeCase{"negative half", [] { return VariantFromR8(-2.5); }, VT_I4, 0, S_OK, "I4 -2"},
        ChangeCase{"double beyond int", [] { return VariantFromR8(3e9); }, VT_I4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"NaN to int", [] { return VariantFromR8(std::nan("")); }, VT_I4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"to VT_INT", [] { return text("17"); }, VT_INT, 0, S_OK, "INT 17"},
        ChangeCase{"grouped text to double", [] { return text(" 1,234.5 "); }, VT_R8, 0, S_OK, "R8 1234.5"},
        ChangeCase{"exponent text", [] { return text("-1.5e3"); }, VT_R8, 0, S_OK, "R8 -1500"},
        ChangeCase{"words are no number", [] { return text("abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"empty text is no number", [] { return text(""); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"text too big for int", [] { return text("1e40"); }, VT_I4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"text to int rounds", [] { return text("7.5"); }, VT_I4, 0, S_OK, "I4 8"},
        ChangeCase{"text to currency", [] { return text("12.5"); }, VT_CY, 0, S_OK, "CY 125000"},
        ChangeCase{"text currency rounds to 4 places", [] { return text("0.00005"); }, VT_CY, 0, S_OK, "CY 0"},
        ChangeCase{"text to date", [] { return text("2024-03-04 10:20:30"); }, VT_DATE, 0, S_OK, "DATE 2024-03-04 10:20:30"},
        ChangeCase{"US date text", [] { return text("3/4/2024 1:05 PM"); }, VT_DATE, 0, S_OK, "DATE 2024-03-04 13:05:00"},
        ChangeCase{"time alone", [] { return text("06:30"); }, VT_DATE, 0, S_OK, "DATE 06:30:00"},
        ChangeCase{"no such day", [] { return text("2023-02-29"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"true text", [] { return text("True"); }, VT_BOOL, 0, S_OK, "BOOL -1"},
        ChangeCase{"zero text", [] { return text("0"); }, VT_BOOL, 0, S_OK, "BOOL 0"},
        ChangeCase{"number to bool", [] { return VariantFromR8(0.5); }, VT_BOOL, 0, S_OK, "BOOL -1"},
        ChangeCase{"bool to text", [] { return VariantFromBool(true); }, VT_BSTR, 0, S_OK, "BSTR '-1'"},
        ChangeCase{"bool to word", [] { return VariantFromBool(true); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR 'True'"},
        ChangeCase{"bool to int", [] { return VariantFromBool(true); }, VT_I4, 0, S_OK, "I4 -1"},
        ChangeCase{"empty to int", [] { return VARIANT(); }, VT_I4, 0, S_OK, "I4 0"},
        ChangeCase{"empty to text", [] { return VARIANT(); }, VT_BSTR, 0, S_OK, "BSTR ''"},
        ChangeCase{"empty to currency", [] { return VARIANT(); }, VT_CY, 0, S_OK, "CY 0"},
        ChangeCase{"null to int", [] { return typed(VT_NULL, [](VARIANT&) {}); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"currency to text", [] { return VariantFromCy(CY{125000}); }, VT_BSTR, 0, S_OK, "BSTR '12.5'"},
        ChangeCase{"currency half to even", [] { return VariantFromCy(CY{25000}); }, VT_I4, 0, S_OK, "I4 2"},
        ChangeCase{"currency to double", [] { return VariantFromCy(CY{-5000}); }, VT_R8, 0, S_OK, "R8 -0.5"},
        ChangeCase{"double to currency", [] { return VariantFromR8(1.15); }, VT_CY, 0, S_OK, "CY 11500"},
        ChangeCase{"double beyond currency", [] { return VariantFromR8(1e15); }, VT_CY, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"double to decimal", [] { return VariantFromR8(0.1); }, VT_DECIMAL, 0, S_OK, "DEC 0.1"},
        ChangeCase{"decimal to text keeps its scale", [] { return decimal("12.50"); }, VT_BSTR, 0, S_OK, "BSTR '12.50'"},
        ChangeCase{"decimal to int", [] { return decimal("-7.5"); }, VT_I4, 0, S_OK, "I4 -8"},
        ChangeCase{"int beyond byte", [] { return VariantFromI4(300); }, VT_UI1, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"negative to unsigned", [] { return VariantFromI4(-1); }, VT_UI4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"int to short", [] { return VariantFromI4(-32768); }, VT_I2, 0, S_OK, "I2 -32768"},
        ChangeCase{"huge double to float", [] { return VariantFromR8(1e300); }, VT_R4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"number beyond dates", [] { return VariantFromR8(3e6); }, VT_DATE, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"date to text", [] { return VariantFromDate(45355.0); }, VT_BSTR, 0, S_OK, "BSTR '2024-03-04'"},
        ChangeCase{"date to double", [] { return VariantFromDate(45355.25); }, VT_R8, 0, S_OK, "R8 45355.25"},
        ChangeCase{"double text has 15 digits", [] { return VariantFromR8(0.1 + 0.2); }, VT_BSTR, 0, S_OK, "BSTR '0.3'"},
        ChangeCase{"large double text", [] { return VariantFromR8(1e20); }, VT_BSTR, 0, S_OK, "BSTR '1E+20'"},
        ChangeCase{"objects do not convert", [] { return typed(VT_UNKNOWN, [](VARIANT&) {}); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"errors do not convert", [] { return typed(VT_ERROR, [](VARIANT& v) { v.scode = 5; }); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"by reference source", [] {
                       // Static because the variant holds only a pointer to the value, which has
                       // to outlive the lambda that builds the source.
                       static LONG referred = 9;
                       return typed(VT_I4 | VT_BYREF, [](VARIANT& v) { v.plVal = &referred; });
                   }, VT_BSTR, 0, S_OK, "BSTR '9'"}),
    testsupport::CaseNameFromField(&ChangeCase::name));

TEST(Variant, ChangesTypeInPlace)
{
    VARIANT v = text("  42 ");
    // Source and destination are the same variant, so the text must be read completely before the
    // old string is released.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(describe(v), QStringLiteral("I4 42"));
}

TEST(Variant, ToQStringConvertsOrGivesEmptyText)
{
    EXPECT_EQ(VariantToQString(VariantFromI4(5)), QStringLiteral("5"));
    EXPECT_EQ(VariantToQString(VariantFromQString(QStringLiteral("x"))), QStringLiteral("x"));
    // A null has no text form; the failed conversion comes back as an empty QString instead of an
    // error.
    EXPECT_EQ(VariantToQString(typed(VT_NULL, [](VARIANT&) {})), QString());
}

// The text is compared only when hr is S_OK; the failing rows leave it empty.
struct DecimalCase {
    double value;
    HRESULT hr;
    const char* text;
};

// One third becomes fifteen 3s, because digits past the fifteenth are noise in a double. A decimal
// has at most 28 places, so 1e-30 rounds to 0 without an error. Its largest value is about 7.9e28,
// so 1e29 overflows, and infinity and NaN are reported the same way.
TEST(Decimal, FromDoubleTakesFifteenSignificantDigits)
{
    const DecimalCase cases[] = {
        {0.1, S_OK, "0.1"},
        {12.5, S_OK, "12.5"},
        {-0.001, S_OK, "-0.001"},
        {100, S_OK, "100"},
        {1e20, S_OK, "100000000000000000000"},
        {1.0 / 3.0, S_OK, "0.333333333333333"},
        {1e-30, S_OK, "0"},
        {1e29, DISP_E_OVERFLOW, ""},
        {std::numeric_limits<double>::infinity(), DISP_E_OVERFLOW, ""},
        {std::nan(""), DISP_E_OVERFLOW, ""},
    };
    for (const DecimalCase& c : cases) {
        DECIMAL d;
        EXPECT_EQ(VarDecFromR8(c.value, &d), c.hr) << c.value;
        if (c.hr == S_OK) {
            EXPECT_EQ(DecimalToString(d), QString::fromLatin1(c.text)) << c.value;
        }
    }
}

TEST(Decimal, ReadsTextExactlyUpToNinetySixBits)
{
    DECIMAL d;
    // This is 2^96 - 1, the largest decimal: the upper 32 and lower 64 bits are all ones. Adding
    // one, as in the next text, no longer fits.
    ASSERT_EQ(VarDecFromStr(QStringLiteral("79228162514264337593543950335"), &d), S_OK);
    EXPECT_EQ(d.Hi32, 0xFFFFFFFFu);
    EXPECT_EQ(d.Lo64, ~0ull);
    EXPECT_EQ(VarDecFromStr(QStringLiteral("79228162514264337593543950336"), &d), DISP_E_OVERFLOW);
    // The smallest magnitude a decimal can hold, 1 at scale 28. The sign is stored apart from the
    // digits.
    ASSERT_EQ(VarDecFromStr(QStringLiteral("-0.0000000000000000000000000001"), &d), S_OK);
    EXPECT_EQ(d.scale, 28);
    EXPECT_EQ(d.sign, DECIMAL_NEG);
    // Beyond 28 places the rest is rounded.
    ASSERT_EQ(VarDecFromStr(QStringLiteral("0.00000000000000000000000000015"), &d), S_OK);
    // The input is 1.5 units of the 28th place and becomes 2.
    EXPECT_EQ(DecimalToString(d), QStringLiteral("0.0000000000000000000000000002"));
    ASSERT_EQ(VarDecFromStr(QStringLiteral("1.2345678901234567890123456789012"), &d), S_OK);
    EXPECT_EQ(DecimalToString(d), QStringLiteral("1.2345678901234567890123456789"));
    // A second decimal point makes the text no number at all, which is a type mismatch and not an
    // overflow.
    EXPECT_EQ(VarDecFromStr(QStringLiteral("1.2.3"), &d), DISP_E_TYPEMISMATCH);

    double r = 0;
    ASSERT_EQ(VarDecFromStr(QStringLiteral("12.50"), &d), S_OK);
    ASSERT_EQ(VarR8FromDec(&d, &r), S_OK);
    EXPECT_EQ(r, 12.5);
    LONG i = 0;
    // Decimals round halves to even too, so 2.5 gives 2.
    ASSERT_EQ(VarDecFromStr(QStringLiteral("2.5"), &d), S_OK);
    ASSERT_EQ(VarI4FromDec(&d, &i), S_OK);
    EXPECT_EQ(i, 2);
    ASSERT_EQ(VarDecFromStr(QStringLiteral("3000000000"), &d), S_OK);
    // 3000000000 is fine as a decimal but exceeds 2147483647, the largest LONG. The decimal itself
    // is unchanged and is turned into text next.
    EXPECT_EQ(VarI4FromDec(&d, &i), DISP_E_OVERFLOW);
    BSTR s = nullptr;
    ASSERT_EQ(VarBstrFromDec(&d, &s), S_OK);
    EXPECT_EQ(BstrToQString(s), QStringLiteral("3000000000"));
    // The string made by VarBstrFromDec belongs to the caller.
    SysFreeString(s);
}
