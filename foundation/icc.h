#pragma once

// A reader of ICC colour profiles (ICC.1: a 128-byte big-endian header, a tag count, a tag
// table of signature, offset and size, and the tag data) that walks the tags and hands each
// to a visitor, and decoders of the text tag types. Every failure is a result code; a
// damaged profile never makes the reader read outside the bytes its source delivers. The
// only exception is std::bad_alloc when a buffer cannot be had.

#include <QString>

#include <cstdint>
#include <vector>

namespace icc {

// Result codes.
constexpr int kOk = 0;
constexpr int kSkipTag = 2;       // a visitor's answer: do not read this tag
constexpr int kNeedBuffer = 3;    // a source's answer: give me a buffer to copy into
constexpr int kOutOfRange = -2;   // a source's answer: the bytes are not there
constexpr int kNotAProfile = -3;
constexpr int kDamaged = -4;
constexpr int kUnsupportedType = -5;

constexpr std::uint32_t kHeaderSize = 128;
constexpr std::uint32_t kMaxTagCount = 5000;
constexpr std::uint32_t kMaxTagSize = 0x7FFFF;

// Bit 0 of the flags of ReadProfileTags: header fields and tag signatures in host order.
constexpr unsigned kHostOrder = 1;

constexpr std::uint32_t Signature(char a, char b, char c, char d)
{
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16)
        | (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

// Delivers `size` bytes from `offset`. Without a buffer the source may point `data` at
// bytes of its own and answer kOk, or answer kNeedBuffer; with a buffer it copies the bytes
// into it (and points `data` at it). Any other answer is a failure that the reader passes on.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer,
                     const std::uint8_t** data) = 0;
};

// A profile held in memory (not copied: the bytes must outlive the source). Ranges outside
// the bytes answer kOutOfRange.
class MemorySource final : public DataSource {
public:
    MemorySource(const void* bytes, std::size_t size)
        : m_bytes(static_cast<const std::uint8_t*>(bytes)), m_size(size)
    {
    }
    int Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer, const std::uint8_t** data) override;

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
};

class TagVisitor {
public:
    virtual ~TagVisitor() = default;
    // The header (in host order when asked); kOk goes on, anything else stops the walk.
    virtual int OnHeader(const std::uint8_t* header) = 0;
    // First without data (data null): kSkipTag skips the tag, kOk reads it, anything else
    // stops; then, for a tag read, with its bytes: kOk or kSkipTag go on, anything else stops.
    virtual int OnTag(std::uint32_t signature, const std::uint8_t* data, std::uint32_t size) = 0;
};

// Walks the profile's tags in table order; a result code (the source's or the visitor's
// own failures pass through, except that a source answering kOutOfRange for the header
// makes kNotAProfile).
int ReadProfileTags(DataSource& source, unsigned flags, TagVisitor& visitor);

// Reads a byte range, taking a buffer of the size into `owned` when the source asks for
// one; `data` then points into it.
int ReadWithBuffer(DataSource& source, std::uint32_t offset, const std::uint8_t** data, std::uint32_t size,
                   std::vector<std::uint8_t>& owned);

// A text tag decoded in place: the pointers point into the tag's bytes.
struct TextTag {
    const char* ascii = nullptr; // without its terminating zero
    std::uint32_t asciiLength = 0;
    struct Unicode {
        std::uint32_t language = 0;
        std::uint32_t length = 0;             // characters, without the terminating zero
        const std::uint8_t* chars = nullptr;  // big-endian UTF-16 as stored
    };
    std::vector<Unicode> unicode; // one entry when the tag holds Unicode text
    std::uint16_t scriptCode = 0;
    std::uint32_t scriptLength = 0;
    const std::uint8_t* scriptText = nullptr;
};

// Decodes a tag of type "text" or "desc"; kDamaged for a bound not met, kUnsupportedType for
// "mluc" and every other type.
int ReadTextTag(const std::uint8_t* data, std::uint32_t size, TextTag& text);

// UTF-16 from a tag: taken as it is after a byte-order mark read in host order, else read
// as big-endian (a swapped mark first is skipped).
QString DecodeUnicodeText(const std::uint8_t* chars, std::uint32_t count);

} // namespace icc
