/*
 * Turns a selection of formatted text into one flat block of bytes and back. Writing and reading
 * share EntriesValid, so both sides hold the run and paragraph offsets to the same rules. The
 * reader walks the bytes with one running position, text first, then runs, then paragraphs, and
 * accepts the block only if that position ends exactly at its end. For "ab" with one run and one
 * paragraph the block is 6 + 4 + 100 + 4 + 20 = 134 bytes.
 */
#include "controls/textimageclipboard.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace {

using Entry = TextImageClipboardBlock::Entry;

constexpr int kCountSize = 4;
constexpr int kOffsetSize = 4;

// The entries ascend strictly and lie inside the text; each record names its own size.
bool EntriesValid(const std::vector<Entry>& entries, int textLength, int recordSize)
{
    // Starting at -1 lets offset 0 through and refuses a negative one. The record's length is
    // tested before its first four bytes are read, so a short record is not read past its end.
    qint64 previous = -1;
    for (const Entry& entry : entries) {
        if (entry.offset <= previous || entry.offset >= textLength || entry.format.size() != recordSize ||
            qFromLittleEndian<quint32>(entry.format.constData()) != quint32(recordSize))
            return false;
        previous = entry.offset;
    }
    return true;
}

void AppendU32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void AppendEntries(QByteArray& bytes, const std::vector<Entry>& entries)
{
    AppendU32(bytes, quint32(entries.size()));
    for (const Entry& entry : entries) {
        AppendU32(bytes, quint32(entry.offset));
        bytes.append(entry.format);
    }
}

// Reads a count and its entries from `at`; false when the block is too short for them.
bool ReadEntries(const QByteArray& bytes, qint64& at, int recordSize, std::vector<Entry>& entries)
{
    if (bytes.size() - at < kCountSize)
        return false;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + at);
    at += kCountSize;
    // With 250 bytes left and 100 bytes an entry, 250 / 100 allows a count of 2; a count of 3 is
    // refused before anything is reserved.
    const qint64 entrySize = kOffsetSize + recordSize;
    // Compared by division, so a huge count cannot overflow the product.
    if (qint64(count) > (bytes.size() - at) / entrySize)
        return false;
    entries.reserve(count);
    for (quint32 n = 0; n < count; ++n) {
        Entry entry;
        entry.offset = qFromLittleEndian<qint32>(bytes.constData() + at);
        entry.format = bytes.mid(int(at + kOffsetSize), recordSize);
        entries.push_back(entry);
        at += entrySize;
    }
    return true;
}

} // namespace

QByteArray WriteTextImageClipboardBlock(const TextImageClipboardBlock& block)
{
    const int length = block.text.size();
    // A zero inside the text would end it early for the reader, which would then take the rest for
    // counts.
    if (block.text.contains(QChar(0)) ||
        !EntriesValid(block.runs, length, TextImageClipboardBlock::CharFormatSize) ||
        !EntriesValid(block.paragraphs, length, TextImageClipboardBlock::ParaFormatSize))
        throw std::invalid_argument("A text image block that its reader would refuse");
    QByteArray bytes;
    for (const QChar unit : block.text) {
        char buffer[2];
        qToLittleEndian(unit.unicode(), buffer);
        bytes.append(buffer, 2);
    }
    bytes.append(2, '\0');
    AppendEntries(bytes, block.runs);
    AppendEntries(bytes, block.paragraphs);
    return bytes;
}

std::optional<TextImageClipboardBlock> ReadTextImageClipboardBlock(const QByteArray& bytes)
{
    // The text runs to the first 16-bit zero, which must be in the block.
    qint64 at = 0;
    QString text;
    for (;;) {
        if (bytes.size() - at < 2)
            return std::nullopt;
        const char16_t unit = qFromLittleEndian<quint16>(bytes.constData() + at);
        at += 2;
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    TextImageClipboardBlock block;
    if (!ReadEntries(bytes, at, TextImageClipboardBlock::CharFormatSize, block.runs) ||
        !ReadEntries(bytes, at, TextImageClipboardBlock::ParaFormatSize, block.paragraphs) || at != bytes.size())
        return std::nullopt;
    // With an empty text no offset lies inside it, so a block with any entry is refused.
    if (!EntriesValid(block.runs, text.size(), TextImageClipboardBlock::CharFormatSize) ||
        !EntriesValid(block.paragraphs, text.size(), TextImageClipboardBlock::ParaFormatSize))
        return std::nullopt;
    block.text = text;
    return block;
}
