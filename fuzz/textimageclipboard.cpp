// The text image control's clipboard block: arbitrary bytes as a block another program put
// on the clipboard.
//
// Checked each time:
// - a block that reads has its counts, offsets and records within the rules: offsets
//   ascending inside the text, each record of its size and naming that size;
// - it writes back to exactly the bytes it was read from.

#include "controls/textimageclipboard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckEntries(const std::vector<TextImageClipboardBlock::Entry>& entries, int length, int recordSize)
{
    qint64 previous = -1;
    for (const auto& entry : entries) {
        if (entry.offset <= previous || entry.offset >= length)
            Fail("an offset out of order or outside the text was taken");
        if (entry.format.size() != recordSize)
            Fail("a record of the wrong size was taken");
        previous = entry.offset;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const std::optional<TextImageClipboardBlock> block = ReadTextImageClipboardBlock(bytes);
    if (!block)
        return 0;
    CheckEntries(block->runs, block->text.size(), TextImageClipboardBlock::CharFormatSize);
    CheckEntries(block->paragraphs, block->text.size(), TextImageClipboardBlock::ParaFormatSize);
    if (WriteTextImageClipboardBlock(*block) != bytes)
        Fail("the block does not write back to its bytes");
    return 0;
}
