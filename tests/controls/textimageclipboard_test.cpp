/*
 * Checks that a text block for the clipboard survives writing and reading, and that a damaged one
 * is refused whole. A block is UTF-16 text with a closing zero, then a count and its runs, then a
 * count and its paragraphs, with little-endian numbers and nothing after them. Sample supplies one
 * valid block, which the tests compare at known byte positions or spoil in one place. The reader
 * refuses with an empty optional, the writer by throwing.
 */
#include "controls/textimageclipboard.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using Block = TextImageClipboardBlock;

// A format record names its own size in its first four bytes, so size must be at least 4. The fill
// letter tells the records apart after reading.
QByteArray Record(int size, char fill)
{
    QByteArray record(size, fill);
    qToLittleEndian<quint32>(quint32(size), record.data());
    return record;
}

// "Ab\rcd": runs at 0 and 2, paragraphs at 0 and 3 (after the carriage return).
Block Sample()
{
    Block block;
    block.text = QStringLiteral("Ab\rcd");
    block.runs = {{0, Record(Block::CharFormatSize, 'a')}, {2, Record(Block::CharFormatSize, 'b')}};
    block.paragraphs = {{0, Record(Block::ParaFormatSize, 'p')}, {3, Record(Block::ParaFormatSize, 'q')}};
    return block;
}

// Overwrites four bytes in place without a bounds check, so four bytes must exist from the given
// position on.
void PutU32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Where the parts of the sample's block start.
constexpr int kRunCount = 2 * 5 + 2;
// The run count is at 12, after ten bytes of text and two of closing zero, so the runs start at
// 16. A run takes 100 bytes, a four-byte offset and its format, which puts the paragraph count at
// 216 and the first 20-byte paragraph at 220. The block ends at 260.
constexpr int kFirstRun = kRunCount + 4;
constexpr int kParaCount = kFirstRun + 2 * 100;
constexpr int kFirstPara = kParaCount + 4;

TEST(TextImageClipboard, ABlockHoldsTheTextItsRunsAndParagraphsInExactlyItsSize)
{
    const QByteArray bytes = WriteTextImageClipboardBlock(Sample());
    // The 10 is the closing zero's two bytes and the two four-byte counts.
    EXPECT_EQ(bytes.size(), 2 * 5 + 10 + 100 * 2 + 20 * 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 10), 0u) << "the text's closing zero";
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + kRunCount), 2u);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + kFirstRun + 100), 2);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + kParaCount), 2u);

    const std::optional<Block> read = ReadTextImageClipboardBlock(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QStringLiteral("Ab\rcd"));
    ASSERT_EQ(read->runs.size(), 2u);
    EXPECT_EQ(read->runs[1].offset, 2);
    EXPECT_EQ(read->runs[1].format, Record(Block::CharFormatSize, 'b'));
    ASSERT_EQ(read->paragraphs.size(), 2u);
    EXPECT_EQ(read->paragraphs[1].offset, 3);
    EXPECT_EQ(read->paragraphs[1].format, Record(Block::ParaFormatSize, 'q'));
}

TEST(TextImageClipboard, ABlockWithoutRunsOrParagraphsIsTheTextAndTwoZeroCounts)
{
    Block block;
    block.text = QStringLiteral("x");
    const QByteArray bytes = WriteTextImageClipboardBlock(block);
    // The length is given because the array would otherwise end at the first zero. It is two bytes
    // each for the letter and the closing zero, and eight for the counts.
    EXPECT_EQ(bytes, QByteArray("x\0\0\0\0\0\0\0\0\0\0\0", 12));
    const std::optional<Block> read = ReadTextImageClipboardBlock(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QStringLiteral("x"));
    EXPECT_TRUE(read->runs.empty());
    EXPECT_TRUE(read->paragraphs.empty());
}

struct BadBlock {
    const char* name;
    std::function<void(QByteArray&)> spoil;
};

void PrintTo(const BadBlock& bad, std::ostream* out) { *out << bad.name; }

class RefusedBlocks : public ::testing::TestWithParam<BadBlock> {};

TEST_P(RefusedBlocks, AreRefusedWhole)
{
    // The same block reads back unspoiled in an earlier test, so a refusal here comes from the one
    // change.
    QByteArray bytes = WriteTextImageClipboardBlock(Sample());
    GetParam().spoil(bytes);
    EXPECT_FALSE(ReadTextImageClipboardBlock(bytes));
}

// Offsets must lie within the five characters, 0 to 4, and rise strictly. Setting the first run to
// 3 puts it after the run at 2, and setting the second to 0 repeats the first. Cutting to 14 bytes
// leaves half of the run count.
INSTANTIATE_TEST_SUITE_P(
    TextImageClipboard, RefusedBlocks,
    ::testing::Values(
        BadBlock{"empty", [](QByteArray& b) { b.clear(); }},
        BadBlock{"text without its zero", [](QByteArray& b) { b = b.left(10); }},
        BadBlock{"odd byte after the text", [](QByteArray& b) { b = b.left(11); }},
        BadBlock{"no run count", [](QByteArray& b) { b = b.left(kRunCount + 2); }},
        BadBlock{"one byte short", [](QByteArray& b) { b.chop(1); }},
        BadBlock{"one byte over", [](QByteArray& b) { b.append('\0'); }},
        BadBlock{"run count beyond the block", [](QByteArray& b) { PutU32(b, kRunCount, 3); }},
        // 0x028F5C29 * 100 wraps to 4 in 32 bits: the count must not pass by overflow.
        BadBlock{"run count that wraps when multiplied", [](QByteArray& b) { PutU32(b, kRunCount, 0x028F5C29u); }},
        BadBlock{"paragraph count beyond the block", [](QByteArray& b) { PutU32(b, kParaCount, 0xFFFFFFFFu); }},
        BadBlock{"run offset at the text's end", [](QByteArray& b) { PutU32(b, kFirstRun + 100, 5); }},
        BadBlock{"negative run offset", [](QByteArray& b) { PutU32(b, kFirstRun, 0xFFFFFFFFu); }},
        BadBlock{"runs out of order", [](QByteArray& b) { PutU32(b, kFirstRun, 3); }},
        BadBlock{"two runs at one offset", [](QByteArray& b) { PutU32(b, kFirstRun + 100, 0); }},
        BadBlock{"paragraph offset beyond the text", [](QByteArray& b) { PutU32(b, kFirstPara + 20, 9); }},
        BadBlock{"character format naming another size", [](QByteArray& b) { PutU32(b, kFirstRun + 4, 95); }},
        BadBlock{"paragraph format naming another size", [](QByteArray& b) { PutU32(b, kFirstPara + 4, 20); }}),
    [](const ::testing::TestParamInfo<BadBlock>& info) {
        // GoogleTest takes no spaces in these names, so "one byte short" becomes "one_byte_short".
        // The results must stay distinct.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(TextImageClipboard, ABlockItsReaderWouldRefuseIsNeverWritten)
{
    Block outside = Sample();
    outside.runs[1].offset = 5;
    EXPECT_THROW(WriteTextImageClipboardBlock(outside), std::invalid_argument);
    Block shortRecord = Sample();
    shortRecord.paragraphs[0].format.chop(1);
    EXPECT_THROW(WriteTextImageClipboardBlock(shortRecord), std::invalid_argument);
    Block zeroInside = Sample();
    // A reader would take this zero for the closing one and end the text after "A".
    zeroInside.text[1] = QChar(0);
    EXPECT_THROW(WriteTextImageClipboardBlock(zeroInside), std::invalid_argument);
}

} // namespace
