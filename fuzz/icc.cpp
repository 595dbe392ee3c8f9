// Walks an ICC profile made of the input and decodes every tag as text. The first byte
// chooses how: host-order header and signatures (bit 0), a source that asks for buffers
// (bit 1), a visitor that skips every other tag (bit 2). The rest is also decoded as one
// tag. The reader's result codes are expected, and so is std::bad_alloc; a read outside the
// input, or a decoded text pointing outside its tag, is a finding.

#include "foundation/icc.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

class BufferingSource final : public icc::DataSource {
public:
    BufferingSource(const std::uint8_t* bytes, std::size_t size) : m_memory(bytes, size) {}
    int Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer, const std::uint8_t** data) override
    {
        if (!buffer)
            return icc::kNeedBuffer;
        return m_memory.Read(offset, size, buffer, data);
    }

private:
    icc::MemorySource m_memory;
};

bool inside(const void* p, std::uint32_t length, const std::uint8_t* data, std::uint32_t size)
{
    const auto* q = static_cast<const std::uint8_t*>(p);
    return q >= data && std::size_t(q - data) + length <= size;
}

void decode(const std::uint8_t* data, std::uint32_t size)
{
    icc::TextTag text;
    if (icc::ReadTextTag(data, size, text) != icc::kOk)
        return;
    if (text.ascii && !inside(text.ascii, text.asciiLength, data, size))
        __builtin_trap();
    for (const auto& u : text.unicode) {
        if (!inside(u.chars, u.length * 2, data, size))
            __builtin_trap();
        const QString decoded = icc::DecodeUnicodeText(u.chars, u.length);
        if (decoded.size() > int(u.length))
            __builtin_trap();
    }
    if (text.scriptText && !inside(text.scriptText, text.scriptLength, data, size))
        __builtin_trap();
}

class DecodingVisitor final : public icc::TagVisitor {
public:
    explicit DecodingVisitor(bool skipOdd) : m_skipOdd(skipOdd) {}
    int OnHeader(const std::uint8_t*) override { return icc::kOk; }
    int OnTag(std::uint32_t, const std::uint8_t* data, std::uint32_t size) override
    {
        if (!data)
            return (m_skipOdd && (m_asked++ % 2)) ? icc::kSkipTag : icc::kOk;
        if (size > icc::kMaxTagSize)
            __builtin_trap();
        decode(data, size);
        return icc::kOk;
    }

private:
    bool m_skipOdd;
    unsigned m_asked = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned options = data[0];
    const std::uint8_t* profile = data + 1;
    const std::size_t profileSize = size - 1;
    try {
        DecodingVisitor visitor(options & 4);
        if (options & 2) {
            BufferingSource source(profile, profileSize);
            icc::ReadProfileTags(source, options & icc::kHostOrder, visitor);
        } else {
            icc::MemorySource source(profile, profileSize);
            icc::ReadProfileTags(source, options & icc::kHostOrder, visitor);
        }
        if (profileSize <= 0xFFFFFFFFu)
            decode(profile, std::uint32_t(profileSize));
    } catch (const std::bad_alloc&) {
        // The reader's one documented exception.
    }
    return 0;
}
