#pragma once

// The clipboard block "ov_wrb_TextImage" of the text image control: a selection of formatted
// text with the character format of each format run and the paragraph format of each
// paragraph, in one block:
//
//   the n UTF-16 units of the text, then a 16-bit zero
//   u32 r, then r times: i32 offset of the run's first character, the 96-byte character
//       format of that character
//   u32 p, then p times: i32 offset, the 16-byte paragraph format
//
// exactly 2n + 10 + 100r + 20p bytes, little-endian. Offsets count from the start of the
// copied text; paragraphs are separated by a single carriage return.
//
// The block comes from any program that puts data on the clipboard under that name, so the
// reader checks every size and offset before it takes anything: a block that does not hold
// exactly what its counts say, or whose offsets are not ascending inside the text, or whose
// records do not start with their own size, is refused whole and the paste falls back to
// plain text.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct TextImageClipboardBlock {
    static constexpr int CharFormatSize = 96;
    static constexpr int ParaFormatSize = 16;

    struct Entry {
        qint32 offset = 0;
        QByteArray format; // a whole record: its first four bytes hold its size
    };

    QString text;
    std::vector<Entry> runs;       // character formats
    std::vector<Entry> paragraphs; // paragraph formats
};

// The block's bytes. Raises std::invalid_argument for a record of the wrong size or offsets
// that the reader would refuse, so that the program never offers a block it cannot read.
QByteArray WriteTextImageClipboardBlock(const TextImageClipboardBlock& block);
// None for a block that breaks any rule above.
std::optional<TextImageClipboardBlock> ReadTextImageClipboardBlock(const QByteArray& bytes);
