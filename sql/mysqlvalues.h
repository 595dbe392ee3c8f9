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
#include <deque>
#include <memory>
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

// Buffers of one execution's parameters; they live until the statement has been sent.
// Numbers and times are kept a block of them at a time, where they stay while more are added:
// a statement of thousands of values allocates a few blocks, not one each.
struct ParamBuffers {
    std::deque<std::uint64_t> scalars; // one number of up to eight bytes each
    std::vector<QByteArray> bytes;
    std::deque<MYSQL_TIME> times;

    template <class T>
    void* copy(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(std::uint64_t), "a number of up to eight bytes");
        scalars.push_back(0);
        std::memcpy(&scalars.back(), &value, sizeof value);
        return &scalars.back();
    }
    MYSQL_TIME* time()
    {
        times.emplace_back();
        std::memset(&times.back(), 0, sizeof(MYSQL_TIME));
        return &times.back();
    }
};

// The decimal or currency text of a server cell as a decimal: exactly when it fits,
// else through a double as the server's number reads.
Value DecimalFromServerText(const char* data, unsigned long length);
QDateTime MakeUtcDateTime(int year, int month, int day, int hour, int minute, int second);

MYSQL_BIND NullBind();
// The bind of a parameter; its buffers are kept in `buffers`.
MYSQL_BIND ValueBind(const Value& value, ParamBuffers& buffers);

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
