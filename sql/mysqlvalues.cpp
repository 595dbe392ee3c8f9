// Values between the client library's buffers and Value: the binds of parameters and the
// cells of results.

#include "sql/mysqlvalues.h"

#include "foundation/myexception.h"

#include <QString>

#include <cstdlib>
#include <type_traits>

namespace sql {

namespace {

// Up to `count` runs of digits; everything up to the next digit is skipped. Missing groups are 0.
std::vector<int> DigitGroups(const char* data, unsigned long length, int count)
{
    std::vector<int> groups;
    unsigned long i = 0;
    while (int(groups.size()) < count) {
        while (i < length && (data[i] < '0' || data[i] > '9'))
            ++i;
        if (i >= length)
            break;
        int value = 0;
        while (i < length && data[i] >= '0' && data[i] <= '9') {
            value = value * 10 + (data[i] - '0');
            ++i;
        }
        groups.push_back(value);
    }
    groups.resize(std::size_t(count), 0);
    return groups;
}

// The helpers below fill a bind zeroed before.

template <class T>
void ScalarBind(enum_field_types type, T value, bool isUnsigned, ParamBuffers& buffers, MYSQL_BIND& bind)
{
    bind.buffer_type = type;
    bind.buffer = buffers.copy(value);
    bind.buffer_length = sizeof value;
    bind.is_unsigned = isUnsigned;
}

template <class T>
void IntegerBind(enum_field_types type, std::int64_t number, ParamBuffers& buffers, MYSQL_BIND& bind)
{
    ScalarBind(type, T(number), std::is_unsigned<T>::value, buffers, bind);
}

// The integer kinds of Value, each bound as the column type of its width.
struct IntegerKind {
    Value::Type kind;
    enum_field_types type;
    void (*bind)(enum_field_types, std::int64_t, ParamBuffers&, MYSQL_BIND&);
};

constexpr IntegerKind kIntegerKinds[] = {
    {Value::Int8, MYSQL_TYPE_TINY, &IntegerBind<std::int8_t>},
    {Value::UInt8, MYSQL_TYPE_TINY, &IntegerBind<std::uint8_t>},
    {Value::Int16, MYSQL_TYPE_SHORT, &IntegerBind<std::int16_t>},
    {Value::UInt16, MYSQL_TYPE_SHORT, &IntegerBind<std::uint16_t>},
    {Value::Int32, MYSQL_TYPE_LONG, &IntegerBind<std::int32_t>},
    {Value::UInt32, MYSQL_TYPE_LONG, &IntegerBind<std::uint32_t>},
    {Value::Int64, MYSQL_TYPE_LONGLONG, &IntegerBind<std::int64_t>},
    {Value::UInt64, MYSQL_TYPE_LONGLONG, &IntegerBind<std::uint64_t>},
};

// Bytes that live until the statement has run, bound where they lie.
void LentBytesBind(enum_field_types type, const QByteArray& bytes, MYSQL_BIND& bind)
{
    bind.buffer_type = type;
    bind.buffer = const_cast<char*>(bytes.constData());
    bind.buffer_length = static_cast<unsigned long>(bytes.size());
    bind.length_value = bind.buffer_length;
    bind.length = &bind.length_value;
}

void BytesBind(enum_field_types type, QByteArray bytes, ParamBuffers& buffers, MYSQL_BIND& bind)
{
    buffers.bytes.push_back(std::move(bytes));
    LentBytesBind(type, buffers.bytes.back(), bind);
}

void TimeBind(enum_field_types type, enum_mysql_timestamp_type timeType, const QDate& date, const QTime& time,
              ParamBuffers& buffers, MYSQL_BIND& bind)
{
    MYSQL_TIME* t = buffers.time();
    if (date.isValid()) {
        // At once: each part asked for alone works the whole date out again.
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        t->year = unsigned(year);
        t->month = unsigned(month);
        t->day = unsigned(day);
    }
    if (time.isValid()) {
        t->hour = unsigned(time.hour());
        t->minute = unsigned(time.minute());
        t->second = unsigned(time.second());
    }
    t->neg = 0;
    t->second_part = 0;
    t->time_type = timeType;
    bind.buffer_type = type;
    bind.buffer = t;
    bind.buffer_length = sizeof(MYSQL_TIME);
}

// The bind of the value into a zeroed bind; with lend, a UTF-8 text or a blob is bound
// where it lies.
void FillBind(const Value& value, ParamBuffers& buffers, bool lend, MYSQL_BIND& bind)
{
    bind.buffer_type = MYSQL_TYPE_NULL;
    switch (value.GetType()) {
    case Value::Null:
        return;
    case Value::Int8:
    case Value::UInt8:
    case Value::Int16:
    case Value::UInt16:
    case Value::Int32:
    case Value::UInt32:
    case Value::Int64:
    case Value::UInt64:
        for (const IntegerKind& integer : kIntegerKinds)
            if (integer.kind == value.GetType())
                return integer.bind(integer.type, value.ScalarInteger(), buffers, bind);
        break;
    case Value::Float:
        return ScalarBind(MYSQL_TYPE_FLOAT, value.FloatMember(), false, buffers, bind);
    case Value::Double:
        return ScalarBind(MYSQL_TYPE_DOUBLE, value.DoubleMember(), false, buffers, bind);
    case Value::Bool:
        return ScalarBind(MYSQL_TYPE_TINY, std::int8_t(value.ScalarInteger() ? 1 : 0), false, buffers, bind);
    case Value::Text:
        if (lend && value.TextMember().codePage == CP_UTF8)
            return LentBytesBind(MYSQL_TYPE_STRING, value.TextMember().bytes, bind);
        return BytesBind(MYSQL_TYPE_STRING, value.GetTextAs(CP_UTF8), buffers, bind);
    case Value::DateTime: {
        const QDateTime& dt = value.DateTimeMember();
        if (dt.isValid())
            TimeBind(MYSQL_TYPE_DATETIME, MYSQL_TIMESTAMP_DATETIME, dt.date(), dt.time(), buffers, bind);
        return;
    }
    case Value::Date:
        if (value.DateMember().isValid())
            TimeBind(MYSQL_TYPE_DATE, MYSQL_TIMESTAMP_DATE, value.DateMember(), QTime(0, 0), buffers, bind);
        return;
    case Value::Time:
        if (value.TimeMember().isValid())
            TimeBind(MYSQL_TYPE_TIME, MYSQL_TIMESTAMP_TIME, QDate(), value.TimeMember(), buffers, bind);
        return;
    case Value::Currency:
        return BytesBind(MYSQL_TYPE_NEWDECIMAL, CurrencyText(value.CurrencyMember()), buffers, bind);
    case Value::Blob:
        if (lend)
            return LentBytesBind(MYSQL_TYPE_BLOB, value.BlobMember(), bind);
        return BytesBind(MYSQL_TYPE_BLOB, value.BlobMember(), buffers, bind);
    case Value::Decimal:
        break;
    }
    THROW_HR(E_INVALIDARG);
}

} // namespace

Value DecimalFromServerText(const char* data, unsigned long length)
{
    const QString text = QString::fromLatin1(data, int(length));
    DECIMAL decimal;
    if (SUCCEEDED(VarDecFromStr(text, &decimal)))
        return Value(decimal);
    double number = 0;
    VarR8FromStr(text, &number);
    const HRESULT hr = VarDecFromR8(number, &decimal);
    if (FAILED(hr))
        throw std::int32_t(hr);
    return Value(decimal);
}

QDateTime MakeUtcDateTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

MYSQL_BIND NullBind()
{
    MYSQL_BIND bind;
    std::memset(&bind, 0, sizeof bind);
    bind.buffer_type = MYSQL_TYPE_NULL;
    return bind;
}

MYSQL_BIND ValueBind(const Value& value, ParamBuffers& buffers)
{
    MYSQL_BIND bind = NullBind();
    FillBind(value, buffers, false, bind);
    return bind;
}

void BindInPlace(const Value& value, ParamBuffers& buffers, MYSQL_BIND& bind)
{
    FillBind(value, buffers, true, bind);
}

Value IntegerValue(enum_field_types type, bool isUnsigned, std::int64_t number)
{
    switch (type) {
    case MYSQL_TYPE_TINY:
        return isUnsigned ? Value(std::int16_t(std::uint8_t(number))) : Value(std::int16_t(std::int8_t(number)));
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        return isUnsigned ? Value::FromUInt16(std::uint16_t(number)) : Value(std::int16_t(number));
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return isUnsigned ? Value(std::uint32_t(number)) : Value(std::int32_t(number));
    default:
        return isUnsigned ? Value(std::uint64_t(number)) : Value(std::int64_t(number));
    }
}

Value BytesValue(const char* data, unsigned long length, bool binary)
{
    const QByteArray bytes(data, int(length));
    return binary ? Value::FromBlob(bytes) : Value::FromText(bytes, CP_UTF8);
}

bool IsBlobType(enum_field_types type)
{
    return type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB || type == MYSQL_TYPE_LONG_BLOB ||
           type == MYSQL_TYPE_BLOB;
}

bool IsBytesType(enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return true;
    default:
        return IsBlobType(type);
    }
}

bool ConvertTextCell(const MYSQL_FIELD& field, const char* data, unsigned long length, Value* out)
{
    if (IsBytesType(field.type)) {
        *out = BytesValue(data, length, field.charsetnr == kBinaryCharset);
        return true;
    }
    const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
    const QByteArray text(data, int(length));
    switch (field.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        *out = DecimalFromServerText(data, length);
        return true;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_LONGLONG: {
        const std::int64_t number = isUnsigned ? std::int64_t(std::strtoull(text.constData(), nullptr, 10))
                                               : std::strtoll(text.constData(), nullptr, 10);
        *out = IntegerValue(field.type == MYSQL_TYPE_YEAR ? MYSQL_TYPE_LONG : field.type, isUnsigned, number);
        return true;
    }
    case MYSQL_TYPE_FLOAT:
        *out = Value(float(text.toDouble()));
        return true;
    case MYSQL_TYPE_DOUBLE:
        *out = Value(text.toDouble());
        return true;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME: {
        const std::vector<int> g = DigitGroups(data, length, 6);
        *out = Value(MakeUtcDateTime(g[0], g[1], g[2], g[3], g[4], g[5]));
        return true;
    }
    case MYSQL_TYPE_DATE: {
        const std::vector<int> g = DigitGroups(data, length, 3);
        *out = Value(QDate(g[0], g[1], g[2]));
        return true;
    }
    case MYSQL_TYPE_TIME: {
        const std::vector<int> g = DigitGroups(data, length, 3);
        *out = Value(QTime(g[0], g[1], g[2]));
        return true;
    }
    default:
        return false;
    }
}

} // namespace sql
