#pragma once

// The one value type that crosses the database interface: statement parameters are made
// from it and every result cell arrives as one. A tagged value over the scalar types of the
// databases, code-paged text, dates and times, OLE decimals and currencies, and blobs.

#include "platform/decimal.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <string>

class QString;
class VARIANT;

namespace sql {

// Code pages of text values.
constexpr int CP_ANSI = 0;
constexpr int CP_UTF8 = 65001;

// A text's bytes with the code page they are in; the form of text members and references.
struct CodePagedText {
    int codePage = CP_ANSI;
    QByteArray bytes;
};

class Value {
public:
    // The codes are fixed: they cross into stored forms. Int64 and UInt64 carry 64-bit
    // integer columns whole.
    enum Type : std::int32_t {
        Null = 0,
        Int8 = 1,
        UInt8 = 2,
        Int16 = 3,
        UInt16 = 4,
        Int32 = 5,
        UInt32 = 6,
        Float = 7,
        Double = 8,
        Bool = 9,
        Text = 10,
        DateTime = 11,
        Date = 12,
        Time = 13,
        Decimal = 14,
        Currency = 15,
        Blob = 16,
        Int64 = 17,
        UInt64 = 18,
    };

    Value() = default;
    Value(std::int16_t value);
    Value(std::int32_t value);
    Value(std::uint32_t value);
    // 64-bit integers, whichever of the two spellings a caller's type uses.
    Value(long value);
    Value(long long value);
    Value(unsigned long value);
    Value(unsigned long long value);
    Value(float value);
    Value(double value);
    Value(const QDate& value);
    Value(const QTime& value);
    Value(const QDateTime& value);
    Value(const DECIMAL& value);
    // Wide text: stored as UTF-8 (code page 65001), also when empty.
    Value(const CStringW& text);
    Value(const char16_t* text);
    // 8-bit text: the bytes as they are, ANSI code page.
    Value(const CStringA& text);
    Value(const char* text);
    Value(const QString& text);
    // No bool form: a flag is stored as Bool with FromBool, or as Int16 as the columns want.
    Value(bool) = delete;
    // From an OLE VARIANT; an unsupported vt raises E_INVALIDARG thrown as a 32-bit HRESULT.
    explicit Value(const VARIANT& variant);

    static Value TextOrNull(const CStringW& text);
    static Value TextOrNull(const CStringA& text);

    // The types without a constructor of their own.
    static Value FromInt8(std::int8_t value);
    static Value FromUInt8(std::uint8_t value);
    static Value FromUInt16(std::uint16_t value);
    static Value FromBool(bool value);
    // value x 10 000, as an OLE CY holds it.
    static Value FromCurrency(std::int64_t cy);
    static Value FromText(const QByteArray& bytes, int codePage);
    static Value FromBlob(const QByteArray& bytes);

    Type GetType() const { return m_type; }
    bool IsNull() const { return m_type == Null; }

    // Conversions out.
    CStringA ToAnsiText() const;
    CStringW ToCString() const;
    operator CStringW() const { return ToCString(); }
    std::string ToStdString() const;
    QString ToQString() const;
    QByteArray GetTextAs(int codePage) const;
    std::int32_t ToInt() const;
    // Like ToInt, with 64-bit integers whole.
    std::int64_t ToInt64() const;
    double ToDouble() const;
    bool EqualsBool(bool expected) const;
    QDateTime ToDateTime() const;
    QDate ToDate() const;
    // Clears the target first. A blob raises E_INVALIDARG thrown as a 32-bit HRESULT.
    void ToVariant(VARIANT* target) const;

    void Clear() { m_type = Null; }
    void Assign(const Value& other);
    Value& operator=(const Value& other);
    Value(const Value& other);
    // A text or blob moved changes hands without a copy.
    Value(Value&& other) = default;
    Value& operator=(Value&& other) = default;

    // The members as they are, for the back ends; only the current type's is meaningful.
    std::int64_t ScalarInteger() const; // the integer and bool types, sign- or zero-extended
    float FloatMember() const { return m_scalar.f; }
    double DoubleMember() const { return m_scalar.d; }
    const DECIMAL& DecimalMember() const { return m_decimal; }
    std::int64_t CurrencyMember() const { return m_currency; }
    const QDateTime& DateTimeMember() const { return m_dateTime; }
    const QDate& DateMember() const { return m_date; }
    const QTime& TimeMember() const { return m_time; }
    const CodePagedText& TextMember() const { return m_text; }
    const QByteArray& BlobMember() const { return m_blob; }

private:
    union Scalar {
        std::int8_t i8;
        std::uint8_t u8;
        std::int16_t i16;
        std::uint16_t u16;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        float f;
        double d;
        std::uint8_t b;
    };

    Type m_type = Null;
    Scalar m_scalar{};
    DECIMAL m_decimal{};
    std::int64_t m_currency = 0;
    QDateTime m_dateTime;
    QDate m_date;
    QTime m_time;
    CodePagedText m_text;
    QByteArray m_blob;
};

// A typed reference to a caller's variable, read when the statement executes. The pointee
// by type: the integer of the type's width, float, double, std::uint8_t for Bool,
// CodePagedText for Text, QDateTime / QDate / QTime, std::int64_t (a CY) for Currency,
// QByteArray for Blob.
struct ValueRef {
    Value::Type type = Value::Null;
    const void* pointer = nullptr;

    ValueRef() = default;
    ValueRef(Value::Type type, const void* pointer) : type(type), pointer(pointer) {}

    // The referenced variable as a value (Null for Null or a missing pointer).
    Value Read() const;
};

// Text encoding between code pages: 0 is the program's ANSI code page, 65001 UTF-8, any
// other a Windows code page number.
QString DecodeCodePage(const QByteArray& bytes, int codePage);
QByteArray EncodeCodePage(const QString& text, int codePage);

// The text form of an OLE currency as the databases read it ("12.5", "-0.5", "3").
QByteArray CurrencyText(std::int64_t cy);

} // namespace sql
