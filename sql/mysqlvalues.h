#pragma once

// Values between the client library's buffers and Value: the binds of parameters and the
// cells of results. Internal to sql/.

#include "sql/value.h"

#include <mysql.h>

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sql {

constexpr unsigned kBinaryCharset = 63;

// What one field of a statement result needs: the description parts the conversion reads.
struct FieldInfo {
    enum_field_types type = MYSQL_TYPE_NULL;
    unsigned flags = 0;
    unsigned charset = 0;
    unsigned long maxLength = 0;

    bool isUnsigned() const { return (flags & UNSIGNED_FLAG) != 0; }
    bool isBinary() const { return charset == kBinaryCharset; }
};

// Buffers of one execution's parameters; they live until the statement has been sent. A
// thread keeps its buffers from one execution to the next (Reset), so that a statement of
// thousands of values finds its memory in place instead of taking it afresh every time.
struct ParamBuffers {
    // Room for `count` values, each in one buffer at most, so that no buffer handed out
    // moves while more are added; what the values before held is let go.
    void Reset(std::size_t count)
    {
        scalars.clear();
        times.clear();
        bytes.clear();
        scalars.reserve(count);
        times.reserve(count);
        bytes.reserve(count);
    }

    template <class T>
    void* copy(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(std::uint64_t), "a number of up to eight bytes");
        Room(scalars);
        scalars.push_back(0);
        std::memcpy(&scalars.back(), &value, sizeof value);
        return &scalars.back();
    }
    MYSQL_TIME* time()
    {
        Room(times);
        times.emplace_back();
        std::memset(&times.back(), 0, sizeof(MYSQL_TIME));
        return &times.back();
    }

    std::vector<std::uint64_t> scalars; // one number of up to eight bytes each
    std::vector<QByteArray> bytes;      // the texts' and blobs' bytes, wherever they live
    std::vector<MYSQL_TIME> times;

private:
    // One more buffer than Reset made room for would move those handed out already.
    template <class T>
    static void Room(const std::vector<T>& buffers)
    {
        if (buffers.size() == buffers.capacity())
            throw std::logic_error("more parameter buffers than values");
    }
};

// The decimal or currency text of a server cell as a decimal: exactly when it fits,
// else through a double as the server's number reads.
Value DecimalFromServerText(const char* data, unsigned long length);
QDateTime MakeUtcDateTime(int year, int month, int day, int hour, int minute, int second);

MYSQL_BIND NullBind();
// The bind of a parameter; its buffers are kept in `buffers`.
MYSQL_BIND ValueBind(const Value& value, ParamBuffers& buffers);
// The same, into a bind zeroed before, for a value that lives until the statement has run:
// its UTF-8 text or blob is bound where it lies, not copied. Thousands of texts of a
// multi-row insert are then bound without a copy or a count to take back.
void BindInPlace(const Value& value, ParamBuffers& buffers, MYSQL_BIND& bind);

// The value of an integer cell of the given width by the column's sign.
Value IntegerValue(enum_field_types type, bool isUnsigned, std::int64_t number);
Value BytesValue(const char* data, unsigned long length, bool binary);
// Whether cells of the column type are bytes as stored (texts, or blobs by a binary charset),
// read by BytesValue in both protocols.
bool IsBytesType(enum_field_types type);
// The blob column types, the bytes types that are not text.
bool IsBlobType(enum_field_types type);
// The value of a cell of a plain query, from its text.
bool ConvertTextCell(const MYSQL_FIELD& field, const char* data, unsigned long length, Value* out);

} // namespace sql
