/*
 * Turns a tagged value into each form the database code and its callers ask for, and builds one
 * from C++, Qt and OLE types. The tag in m_type decides which member counts; constructors and
 * factories set the two together, and the conversions switch on the tag. ToAnsiText is the common
 * path: the wide, Qt and numeric conversions fall back on it for types they don't handle
 * themselves, while code-paged text is decoded through DecodeCodePage. Conversions to text and
 * numbers give a default such as 0 or an empty text instead of raising, whereas the VARIANT
 * conversions throw an HRESULT for a type they can't carry.
 */
#include "sql/value.h"

#include "foundation/texthelpers.h"
#include "platform/ansi.h"
#include "platform/hresult.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"

#include <QString>
#include <QStringView>
#include <QTextCodec>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sql {

namespace {

// The C run time's atol on a 32-bit long: leading blanks and a sign, digits, saturating.
std::int32_t atol32(const QByteArray& text)
{
    // strtoll saturates at 64 bits and the checks below narrow that to 32, so "4294967296" gives
    // INT32_MAX rather than its low bits. Parsing stops at the first character that is no digit:
    // "12abc" gives 12, and a text without a leading number gives 0.
    const long long value = std::strtoll(text.constData(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(value);
}

std::int64_t atol64(const QByteArray& text)
{
    return std::strtoll(text.constData(), nullptr, 10);
}

// Truncation toward zero as the processor does it: out of range and NaN give the
// "integer indefinite" value.
std::int32_t truncateToInt(double value)
{
    // Converting a double that doesn't fit is undefined in C++, so those cases leave first. The
    // bounds allow for the fraction being cut off: -2147483648.9 still truncates to INT32_MIN, and
    // 2147483647.9 to INT32_MAX.
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return INT32_MIN;
    return std::int32_t(value);
}

std::int64_t truncateToInt64(double value)
{
    // The lower bound is the limit itself, unlike the 32-bit form: doubles of this size lie more
    // than 1 apart, so none exists whose fraction would be cut off to reach INT64_MIN. The upper
    // bound is 2^63, since INT64_MAX has no exact double.
    if (std::isnan(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return INT64_MIN;
    return std::int64_t(value);
}

QTextCodec* codecFor(int codePage)
{
    if (codePage == CP_ANSI)
        return ansi::codec();
    // 106 is the registered MIB number of UTF-8.
    if (codePage == CP_UTF8)
        return QTextCodec::codecForMib(106);
    // Qt knows some pages by one spelling and some by the other: 1250 is tried as "windows-1250",
    // then as "CP1250". A page found under neither name is handled as ANSI instead of failing.
    QTextCodec* codec = QTextCodec::codecForName("windows-" + QByteArray::number(codePage));
    if (!codec)
        codec = QTextCodec::codecForName("CP" + QByteArray::number(codePage));
    return codec ? codec : ansi::codec();
}

} // namespace

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    // With the length: Qt's fromUtf8 of a byte array stops at a zero byte.
    if (codePage == CP_UTF8)
        return QString::fromUtf8(bytes.constData(), bytes.size());
    if (codePage == CP_ANSI)
        return ansi::toUnicode(bytes);
    return codecFor(codePage)->toUnicode(bytes);
}

QByteArray EncodeCodePage(const QString& text, int codePage)
{
    if (codePage == CP_UTF8)
        return text.toUtf8();
    if (codePage == CP_ANSI)
        return ansi::fromUnicode(text);
    return codecFor(codePage)->fromUnicode(text);
}

QByteArray CurrencyText(std::int64_t cy)
{
    // The integer goes in already scaled by 10 000, so 125000 stands for 12.5.
    return COleCurrency(CY{cy}).Format().toLatin1();
}

Value::Value(std::int16_t value) : m_type(Int16) { m_scalar.i16 = value; }
Value::Value(std::int32_t value) : m_type(Int32) { m_scalar.i32 = value; }
Value::Value(std::uint32_t value) : m_type(UInt32) { m_scalar.u32 = value; }
// std::int64_t is long on some platforms and long long on others, so both spellings have a
// constructor and both give the same tag. The long forms tag their value as 64-bit, which holds
// only while long has that width.
static_assert(sizeof(long) == 8, "long is a 64-bit integer");
Value::Value(long value) : m_type(Int64) { m_scalar.i64 = value; }
Value::Value(long long value) : m_type(Int64) { m_scalar.i64 = value; }
Value::Value(unsigned long value) : m_type(UInt64) { m_scalar.u64 = value; }
Value::Value(unsigned long long value) : m_type(UInt64) { m_scalar.u64 = value; }
Value::Value(float value) : m_type(Float) { m_scalar.f = value; }
Value::Value(double value) : m_type(Double) { m_scalar.d = value; }
// An invalid date, time or date-time keeps its tag and doesn't become Null, so IsNull is false for
// it; ToVariant leaves the target empty in that case.
Value::Value(const QDate& value) : m_type(Date), m_date(value) {}
Value::Value(const QTime& value) : m_type(Time), m_time(value) {}
Value::Value(const QDateTime& value) : m_type(DateTime), m_dateTime(value) {}
Value::Value(const DECIMAL& value) : m_type(Decimal), m_decimal(value) {}

Value::Value(const CStringW& text) : m_type(Text)
{
    m_text.codePage = CP_UTF8;
    // The view takes its length from the string, so zero characters inside the text are kept.
    m_text.bytes = QStringView(text.data(), qsizetype(text.size())).toUtf8();
}

// A null pointer becomes an empty Text, not a Null value. The text ends at its first zero
// character, as no length comes with it.
Value::Value(const char16_t* text) : Value(CStringW(text ? text : u"")) {}

Value::Value(const CStringA& text) : m_type(Text)
{
    m_text.codePage = CP_ANSI;
    m_text.bytes = QByteArray(text.data(), int(text.size()));
}

Value::Value(const char* text) : Value(CStringA(text ? text : "")) {}

Value::Value(const QString& text) : m_type(Text)
{
    m_text.codePage = CP_UTF8;
    m_text.bytes = text.toUtf8();
}

Value::Value(const Value& other)
{
    Assign(other);
}

// The plain constructors keep an empty text as Text; this form is for columns where empty is to be
// stored as Null.
Value Value::TextOrNull(const CStringW& text)
{
    return text.empty() ? Value() : Value(text);
}

Value Value::TextOrNull(const CStringA& text)
{
    return text.empty() ? Value() : Value(text);
}

Value Value::FromInt8(std::int8_t value)
{
    Value v;
    v.m_type = Int8;
    v.m_scalar.i8 = value;
    return v;
}

Value Value::FromUInt8(std::uint8_t value)
{
    Value v;
    v.m_type = UInt8;
    v.m_scalar.u8 = value;
    return v;
}

Value Value::FromUInt16(std::uint16_t value)
{
    Value v;
    v.m_type = UInt16;
    v.m_scalar.u16 = value;
    return v;
}

Value Value::FromBool(bool value)
{
    Value v;
    v.m_type = Bool;
    // Normalised to 0 or 1, so that ScalarInteger and the text form give just these two.
    v.m_scalar.b = value ? 1 : 0;
    return v;
}

Value Value::FromCurrency(std::int64_t cy)
{
    Value v;
    v.m_type = Currency;
    v.m_currency = cy;
    return v;
}

// The bytes are stored as given, with no check or conversion. The code page must be the one they
// are really in, since every later decoding relies on it.
Value Value::FromText(const QByteArray& bytes, int codePage)
{
    Value v;
    v.m_type = Text;
    v.m_text.codePage = codePage;
    v.m_text.bytes = bytes;
    return v;
}

Value Value::FromBlob(const QByteArray& bytes)
{
    Value v;
    v.m_type = Blob;
    v.m_blob = bytes;
    return v;
}

// Copies the tag and the one member it selects. The other members keep what they held before: an
// integer assigned over a large blob leaves the blob's bytes in memory, unreachable through the
// tag. A new type needs its case here, or copies would carry the tag without the content.
void Value::Assign(const Value& other)
{
    m_type = other.m_type;
    switch (m_type) {
    case Int8: case UInt8: case Int16: case UInt16: case Int32: case UInt32:
    case Float: case Double: case Bool: case Int64: case UInt64:
        m_scalar = other.m_scalar;
        break;
    case Text: m_text = other.m_text; break;
    case DateTime: m_dateTime = other.m_dateTime; break;
    case Date: m_date = other.m_date; break;
    case Time: m_time = other.m_time; break;
    case Decimal: m_decimal = other.m_decimal; break;
    case Currency: m_currency = other.m_currency; break;
    case Blob: m_blob = other.m_blob; break;
    case Null: break;
    }
}

Value& Value::operator=(const Value& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

std::int64_t Value::ScalarInteger() const
{
    switch (m_type) {
    case Int8: return m_scalar.i8;
    case UInt8: return m_scalar.u8;
    case Int16: return m_scalar.i16;
    case UInt16: return m_scalar.u16;
    case Int32: return m_scalar.i32;
    case UInt32: return m_scalar.u32;
    case Int64: return m_scalar.i64;
    // Keeps the bits, so a value above INT64_MAX comes out negative: 18446744073709551615 gives
    // -1. Casting back to std::uint64_t restores it.
    case UInt64: return std::int64_t(m_scalar.u64);
    case Bool: return m_scalar.b;
    default: return 0;
    }
}

CStringA Value::ToAnsiText() const
{
    // Ample for the integer forms, the longest of which has 20 characters before the closing zero.
    char buffer[64];
    switch (m_type) {
    case Int8: case Int16: case Int32:
        std::snprintf(buffer, sizeof buffer, "%i", int(ScalarInteger()));
        return buffer;
    case UInt8: case UInt16: case UInt32:
        std::snprintf(buffer, sizeof buffer, "%u", unsigned(ScalarInteger()));
        return buffer;
    case Int64:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(m_scalar.i64));
        return buffer;
    case UInt64:
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(m_scalar.u64));
        return buffer;
    case Float: case Double: {
        // "%g" of the "C" locale, whatever locale the process runs in.
        const QByteArray text = QByteArray::number(m_type == Float ? double(m_scalar.f) : m_scalar.d, 'g', 6);
        return text.toStdString();
    }
    case Bool:
        return m_scalar.b ? "1" : "0";
    case Text: {
        // ANSI bytes leave untouched; text in another page goes through Unicode and can hold
        // characters the ANSI page lacks.
        if (m_text.codePage == CP_ANSI)
            return m_text.bytes.toStdString();
        return ansi::fromUnicode(DecodeCodePage(m_text.bytes, m_text.codePage)).toStdString();
    }
    case DateTime:
        // Whole seconds only, as in "2024-03-05T14:07:09"; Qt adds a "Z" when the value is in UTC,
        // as those built from a VARIANT are.
        return m_dateTime.isNull() ? CStringA() : ansi::toStd(m_dateTime.toString(Qt::ISODate));
    case Date:
        return m_date.toString(Qt::ISODate).toStdString();
    case Time:
        return m_time.toString(Qt::ISODate).toStdString();
    case Decimal:
        return DecimalToString(m_decimal).toStdString();
    case Currency:
        return CurrencyText(m_currency).toStdString();
    case Blob:
        return CStringA(m_blob.constData(), std::size_t(m_blob.size()));
    case Null:
        break;
    }
    return CStringA();
}

// A text comes out whole, a zero character included: the back ends store and read every
// byte of it, so cutting it here would read back less than was written.
CStringW Value::ToCString() const
{
    // Decoded straight from its own page, because the detour through ToAnsiText would lose
    // characters outside the ANSI page.
    if (m_type == Text)
        return DecodeCodePage(m_text.bytes, m_text.codePage).toStdU16String();
    return ansi::toUnicode(ToAnsiText()).toStdU16String();
}

std::string Value::ToStdString() const
{
    if (m_type == Blob)
        return std::string(m_blob.constData(), std::size_t(m_blob.size()));
    // Text comes out in the ANSI page whatever page it is stored in; GetTextAs with CP_UTF8 gives
    // UTF-8 bytes.
    return ToAnsiText();
}

QString Value::ToQString() const
{
    if (m_type == Text)
        return DecodeCodePage(m_text.bytes, m_text.codePage);
    return ansi::toUnicode(ToAnsiText());
}

QByteArray Value::GetTextAs(int codePage) const
{
    if (m_type == Text) {
        // With equal pages the stored bytes are returned without a round trip, so even bytes that
        // don't decode survive.
        if (m_text.codePage == codePage)
            return m_text.bytes;
        return EncodeCodePage(DecodeCodePage(m_text.bytes, m_text.codePage), codePage);
    }
    return EncodeCodePage(ToQString(), codePage);
}

std::int32_t Value::ToInt() const
{
    switch (m_type) {
    case Int8: case UInt8: case Bool: case Int16: case UInt16: case Int32: case UInt32:
    case Int64: case UInt64:
        // Keeps the low 32 bits instead of saturating: an Int64 of 4294967297 gives 1. Callers
        // that need the whole number use ToInt64.
        return std::int32_t(std::uint32_t(std::uint64_t(ScalarInteger())));
    case Float: return truncateToInt(double(m_scalar.f));
    case Double: return truncateToInt(m_scalar.d);
    case Decimal: {
        LONG value = 0;
        return SUCCEEDED(VarI4FromDec(&m_decimal, &value)) ? value : 0;
    }
    case Currency: {
        LONG value = 0;
        return SUCCEEDED(VarI4FromCy(CY{m_currency}, &value)) ? value : INT32_MIN;
    }
    default:
        // Text, dates, times, blobs and Null are read as the leading number of their text: a Date
        // of 2024-03-05 gives 2024, and Null gives 0.
        return atol32(QByteArray::fromStdString(ToAnsiText()));
    }
}

std::int64_t Value::ToInt64() const
{
    switch (m_type) {
    case Int8: case UInt8: case Bool: case Int16: case UInt16: case Int32: case UInt32:
    case Int64: case UInt64:
        return ScalarInteger();
    case Float: return truncateToInt64(double(m_scalar.f));
    case Double: return truncateToInt64(m_scalar.d);
    case Decimal: {
        LONGLONG value = 0;
        return DecimalRoundToInt64(m_decimal, 0, &value) ? value : 0;
    }
    case Currency: {
        // Rounds half to even. Division truncates toward zero, so the remainder has the sign of
        // the amount: 25000 (2.5) stays 2, 35000 (3.5) becomes 4, and -15000 (-1.5) becomes -2.
        // The direction is taken from m_currency because whole may be 0, as for -6000, which gives
        // -1.
        std::int64_t whole = m_currency / 10000;
        const std::int64_t rest = m_currency % 10000;
        const std::int64_t half = rest < 0 ? -rest : rest;
        if (half > 5000 || (half == 5000 && (whole & 1)))
            whole += m_currency < 0 ? -1 : 1;
        return whole;
    }
    default:
        return atol64(QByteArray::fromStdString(ToAnsiText()));
    }
}

double Value::ToDouble() const
{
    switch (m_type) {
    case Null: return 0;
    case Int8: case UInt8: case Bool: case Int16: case UInt16: case Int32: case UInt32: case Int64:
        return double(ScalarInteger());
    // Read from the unsigned member, as ScalarInteger would make values above INT64_MAX negative.
    case UInt64: return double(m_scalar.u64);
    case Float: return double(m_scalar.f);
    case Double: return m_scalar.d;
    case Decimal: {
        double value = 0;
        return SUCCEEDED(VarR8FromDec(&m_decimal, &value)) ? value : std::nan("");
    }
    case Currency: {
        double value = 0;
        return SUCCEEDED(VarR8FromCy(CY{m_currency}, &value)) ? value : std::nan("");
    }
    default:
        return ParseDouble(ToCString());
    }
}

bool Value::EqualsBool(bool expected) const
{
    // Null equals neither true nor false, so a false result for one doesn't imply the other.
    if (m_type == Null)
        return false;
    // 64-bit integers are tested whole, since ToInt would reduce 4294967296 to 0. Other types
    // count as ToInt reads them, so a Double of 0.5 is false.
    const bool truth = m_type == Int64 || m_type == UInt64 ? ScalarInteger() != 0 : ToInt() != 0;
    return truth == expected;
}

QDateTime Value::ToDateTime() const
{
    // No conversion between the types: a Date or a text gives an invalid QDateTime here, just as
    // ToDate gives an invalid QDate for a DateTime.
    return m_type == DateTime ? m_dateTime : QDateTime();
}

QDate Value::ToDate() const
{
    return m_type == Date ? m_date : QDate();
}

namespace {

// The automation date of a date and time of day; false when they form none.
bool AutomationDate(const QDate& date, const QTime& time, double* out)
{
    if (!date.isValid() || !time.isValid())
        return false;
    const COleDateTime value(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
    // A valid QDate can still lie outside the years an automation date covers. On failure the
    // caller's output is left unchanged.
    if (value.GetStatus() != COleDateTime::valid)
        return false;
    *out = value.m_dt;
    return true;
}

} // namespace

Value::Value(const VARIANT& variant)
{
    // The members start at their defaults, so an empty or null VARIANT needs no action to become
    // Null.
    switch (variant.vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_I1: *this = FromInt8(std::int8_t(variant.cVal)); break;
    case VT_UI1: *this = FromUInt8(variant.bVal); break;
    case VT_I2: *this = Value(std::int16_t(variant.iVal)); break;
    case VT_UI2: *this = FromUInt16(variant.uiVal); break;
    case VT_I4: *this = Value(std::int32_t(variant.lVal)); break;
    case VT_UI4: *this = Value(std::uint32_t(variant.ulVal)); break;
    case VT_I8: *this = Value(std::int64_t(variant.llVal)); break;
    case VT_UI8: *this = Value(std::uint64_t(variant.ullVal)); break;
    case VT_R4: *this = Value(variant.fltVal); break;
    case VT_R8: *this = Value(variant.dblVal); break;
    // Any nonzero counts as true, which accepts both VARIANT_TRUE (-1) and the 1 that ToVariant
    // writes.
    case VT_BOOL: *this = FromBool(variant.boolVal != 0); break;
    case VT_BSTR: *this = Value(BstrToQString(variant.bstrVal)); break;
    case VT_CY: *this = FromCurrency(variant.cyVal.int64); break;
    case VT_DECIMAL: *this = Value(variant.decVal); break;
    case VT_DATE: {
        // The date is split into its fields and marked UTC, so the clock reading stays as it is;
        // in local time, a reading skipped by a daylight-saving change would not exist.
        const COleDateTime date(variant.date);
        *this = Value(QDateTime(QDate(date.GetYear(), date.GetMonth(), date.GetDay()),
                                QTime(date.GetHour(), date.GetMinute(), date.GetSecond(), 0), Qt::UTC));
        break;
    }
    // Arrays and by-reference forms land here too, as their flag bits make vt differ from the
    // plain codes.
    default:
        throw std::int32_t(E_INVALIDARG);
    }
}

void Value::ToVariant(VARIANT* target) const
{
    // Releases what the target held, so it must be an initialised VARIANT. It is then VT_EMPTY,
    // which is also the result for Null and for dates that can't be expressed.
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared))
        throw std::int32_t(cleared);
    switch (m_type) {
    case Int8: target->vt = VT_I1; target->cVal = CHAR(m_scalar.i8); break;
    case UInt8: target->vt = VT_UI1; target->bVal = m_scalar.u8; break;
    case Int16: target->vt = VT_I2; target->iVal = m_scalar.i16; break;
    case UInt16: target->vt = VT_UI2; target->uiVal = m_scalar.u16; break;
    case Int32: target->vt = VT_I4; target->lVal = m_scalar.i32; break;
    case UInt32: target->vt = VT_UI4; target->ulVal = m_scalar.u32; break;
    case Int64: target->vt = VT_I8; target->llVal = m_scalar.i64; break;
    case UInt64: target->vt = VT_UI8; target->ullVal = m_scalar.u64; break;
    case Float: target->vt = VT_R4; target->fltVal = m_scalar.f; break;
    case Double: target->vt = VT_R8; target->dblVal = m_scalar.d; break;
    // 1, not VARIANT_TRUE: what the stores have always kept.
    case Bool: target->vt = VT_BOOL; target->boolVal = m_scalar.b ? 1 : 0; break;
    case Text: {
        // The target owns the new string, and clearing the VARIANT frees it. The type is set only
        // after the allocation has succeeded, so a failure leaves the target empty.
        BSTR text = BstrFromQString(DecodeCodePage(m_text.bytes, m_text.codePage));
        if (!text)
            throw std::bad_alloc();
        target->vt = VT_BSTR;
        target->bstrVal = text;
        break;
    }
    // Dates stay dates: as a plain number a date read back would show and be saved as its
    // day number.
    case DateTime: {
        double date = 0;
        if (m_dateTime.isValid() && AutomationDate(m_dateTime.date(), m_dateTime.time(), &date)) {
            target->vt = VT_DATE;
            target->date = date;
        }
        break;
    }
    case Date: {
        double date = 0;
        // Midnight makes the number whole: 1900-01-01 is 2.0, counted from 1899-12-30.
        if (AutomationDate(m_date, QTime(0, 0), &date)) {
            target->vt = VT_DATE;
            target->date = date;
        }
        break;
    }
    case Time: {
        // The time of day as the fraction of day 0, the form automation dates give a time.
        if (m_time.isValid()) {
            COleDateTime time;
            if (time.SetTime(m_time.hour(), m_time.minute(), m_time.second()) == 0) {
                // 06:00 becomes 0.25. It is written as a plain number, so reading the VARIANT back
                // gives a Double and not a Time.
                target->vt = VT_R8;
                target->dblVal = time.m_dt;
            }
        }
        break;
    }
    case Decimal: target->vt = VT_DECIMAL; target->decVal = m_decimal; break;
    case Currency: target->vt = VT_CY; target->cyVal.int64 = m_currency; break;
    // The target has already been cleared by now, so its former content is gone although the call
    // fails.
    case Blob: throw std::int32_t(E_INVALIDARG);
    case Null: break;
    }
}

Value ValueRef::Read() const
{
    if (!pointer)
        return Value();
    // The pointer carries no type of its own, so the tag must match the variable exactly: Int64
    // set on a 32-bit variable would read past its end. The variable must also still exist at the
    // time of the call.
    switch (type) {
    case Value::Int8: return Value::FromInt8(*static_cast<const std::int8_t*>(pointer));
    case Value::UInt8: return Value::FromUInt8(*static_cast<const std::uint8_t*>(pointer));
    case Value::Int16: return Value(*static_cast<const std::int16_t*>(pointer));
    case Value::UInt16: return Value::FromUInt16(*static_cast<const std::uint16_t*>(pointer));
    case Value::Int32: return Value(*static_cast<const std::int32_t*>(pointer));
    case Value::UInt32: return Value(*static_cast<const std::uint32_t*>(pointer));
    case Value::Int64: return Value(*static_cast<const std::int64_t*>(pointer));
    case Value::UInt64: return Value(*static_cast<const std::uint64_t*>(pointer));
    case Value::Float: return Value(*static_cast<const float*>(pointer));
    case Value::Double: return Value(*static_cast<const double*>(pointer));
    case Value::Bool: return Value::FromBool(*static_cast<const std::uint8_t*>(pointer) != 0);
    case Value::Text: {
        const auto& text = *static_cast<const CodePagedText*>(pointer);
        return Value::FromText(text.bytes, text.codePage);
    }
    case Value::DateTime: return Value(*static_cast<const QDateTime*>(pointer));
    case Value::Date: return Value(*static_cast<const QDate*>(pointer));
    case Value::Time: return Value(*static_cast<const QTime*>(pointer));
    case Value::Decimal: return Value(*static_cast<const DECIMAL*>(pointer));
    case Value::Currency: return Value::FromCurrency(*static_cast<const std::int64_t*>(pointer));
    case Value::Blob: return Value::FromBlob(*static_cast<const QByteArray*>(pointer));
    case Value::Null: break;
    }
    return Value();
}

} // namespace sql
