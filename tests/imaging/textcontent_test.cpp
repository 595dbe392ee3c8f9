/*
 * Edits a text model by position and reads back its text, formats, paragraphs and labels, with
 * nothing drawn. Positions count from 0, and the text ends in a paragraph mark "\r" that survives
 * each edit made here, so "ab" has a length of 3. Formatting and deleting take a start and a
 * count, where a count of -1 reaches to the end; labels and runs are given as a start and an end
 * that is not included. A format's mask says which members count, both when it is set and when it
 * is read.
 */
#include "imaging/text/textcontent.h"

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

// The mask is filled in before the callable runs, so the callable only has to give values. It may
// also set members outside the mask, which a test below uses to show that they are ignored.
template <typename Set>
TextCharFormat Only(DWORD mask, Set&& set)
{
    TextCharFormat format;
    format.mask = mask;
    set(format);
    return format;
}

TextCharFormat Bold()
{
    return Only(CFM_BOLD, [](TextCharFormat& f) { f.effects = CFE_BOLD; });
}

// The insertion point ends up behind the typed characters and before the final mark, so a test
// that edits elsewhere has to move it first.
TextContent Make(const QString& text)
{
    TextContent content;
    content.InsertText(text);
    return content;
}

TEST(TextContent, ANewTextHoldsOnlyTheFinalParagraphMark)
{
    const TextContent content;
    EXPECT_EQ(content.Length(), 1);
    EXPECT_EQ(content.AllText(), QStringLiteral("\r"));
    // Even a text without characters has a format to read, that of its final mark.
    const TextCharFormat format = content.CharFormat(0, -1, 0xFFFFFFFF);
    EXPECT_EQ(format.recordSize, 96u);
    EXPECT_EQ(format.size, 1.0);
    EXPECT_EQ(format.opacity, 255);
    EXPECT_EQ(format.Face(), QStringLiteral("Times New Roman"));
}

TEST(TextContent, InsertsAtTheInsertionPointWithTheInsertionFormat)
{
    TextContent content = Make(QStringLiteral("ac"));
    content.SetInsertPosition(1);
    content.SetInsertFormat(Bold());
    // Position 1 lies between "a" and "c". The typed "b" lands there, takes the bold insertion
    // format, and pushes the insertion point on to 2.
    content.InsertText(QStringLiteral("b"));
    EXPECT_EQ(content.AllText(), QStringLiteral("abc\r"));
    EXPECT_EQ(content.InsertPosition(), 2);
    EXPECT_TRUE(content.FormatAt(1).effects & CFE_BOLD);
    EXPECT_FALSE(content.FormatAt(0).effects & CFE_BOLD);
    EXPECT_FALSE(content.FormatAt(2).effects & CFE_BOLD);
}

TEST(TextContent, LineFeedsBecomeParagraphMarks)
{
    // A "\r\n" pair gives one mark, not two; otherwise an empty paragraph would stand between "a"
    // and "b".
    EXPECT_EQ(Make(QStringLiteral("a\r\nb\nc")).AllText(), QStringLiteral("a\rb\rc\r"));
}

TEST(TextContent, DeletingEverythingKeepsTheFinalMark)
{
    TextContent content = Make(QStringLiteral("Hello"));
    // The range of 5 stops short of the mark here. The later deletion with -1 reaches over the
    // mark, which has to stay all the same.
    content.DeleteText(0, content.Length() - 1);
    EXPECT_EQ(content.AllText(), QStringLiteral("\r"));
    content.InsertText(QStringLiteral("x"));
    content.DeleteText(0, -1);
    EXPECT_EQ(content.AllText(), QStringLiteral("\r"));
    EXPECT_EQ(content.InsertPosition(), 0);
}

TEST(TextContent, AFormatReadOverARangeTellsWhichMembersAreUniform)
{
    TextContent content = Make(QStringLiteral("abcd"));
    content.SetCharFormat(1, 2, Bold());
    const TextCharFormat mixed = content.CharFormat(0, 3);
    // The range covers the plain "a" and the bold "bc", so only the bold bit drops out of the
    // mask. Over "bc" alone it comes back.
    EXPECT_EQ(mixed.mask, DWORD(CFM_FULL & ~CFM_BOLD));
    const TextCharFormat bold = content.CharFormat(1, 2);
    EXPECT_EQ(bold.mask, DWORD(CFM_FULL));
    EXPECT_TRUE(bold.effects & CFE_BOLD);
}

TEST(TextContent, SettingAFormatChangesOnlyTheMembersItsMaskNames)
{
    TextContent content = Make(QStringLiteral("ab"));
    content.SetCharFormat(0, -1, Only(CFM_SIZE | CFM_COLOR | CFM_OPACITY | CFM_ITALIC, [](TextCharFormat& f) {
        f.size = 2.5;
        f.color = 0x0000FF;
        f.opacity = 100;
        f.effects = CFE_ITALIC | CFE_BOLD; // bold is not in the mask
    }));
    TextCharFormat face;
    face.mask = CFM_FACE;
    face.SetFace(QStringLiteral("DejaVu Sans, a name longer than thirty-one characters"));
    // This second call names the face alone, so the size, colour, opacity and italics set before
    // must come through untouched.
    content.SetCharFormat(0, -1, face);
    const TextCharFormat read = content.CharFormat(0, 2);
    EXPECT_EQ(read.size, 2.5);
    EXPECT_EQ(read.color, 0x0000FFu);
    EXPECT_EQ(read.opacity, 100);
    EXPECT_EQ(read.effects, DWORD(CFE_ITALIC));
    // Only the first 31 characters of the name are kept.
    EXPECT_EQ(read.Face(), QStringLiteral("DejaVu Sans, a name longer than"));
    EXPECT_EQ(read.faceDetail, 0);
}

TEST(TextContent, FormatRunsSplitWhereTheFormatsDiffer)
{
    TextContent content = Make(QStringLiteral("abcdef"));
    content.SetCharFormat(2, 2, Bold());
    // The last run ends at 7, not 6, because the final mark is part of the range and has a format
    // too.
    EXPECT_EQ(content.FormatRuns(0, content.Length(), 0xFFFFFFFF),
              (QVector<TextRange>{{0, 2}, {2, 4}, {4, 7}}));
    // Compared on size alone the text is one run.
    EXPECT_EQ(content.FormatRuns(0, content.Length(), CFM_SIZE), (QVector<TextRange>{{0, 7}}));
}

TEST(TextContent, ParagraphFormatsBelongToWholeParagraphs)
{
    TextContent content = Make(QStringLiteral("one\rtwo\rthree"));
    TextParaFormat centre;
    centre.mask = PFM_ALIGNMENT;
    centre.alignment = PFA_CENTER;
    // A count of 0 is enough: position 5 lies in "two", and the whole paragraph around it takes
    // the format.
    content.SetParaFormat(5, 0, centre);
    const QVector<TextContent::Paragraph> paragraphs = content.Paragraphs();
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0].format.alignment, PFA_LEFT);
    EXPECT_EQ(paragraphs[1].format.alignment, PFA_CENTER);
    EXPECT_EQ(paragraphs[1].start, 4);
    // The end is the position of the paragraph's own mark: "two" fills 4 to 6 and its mark stands
    // at 7.
    EXPECT_EQ(paragraphs[1].end, 7);
    EXPECT_EQ(content.ParaFormat(4, 3).mask, DWORD(PFM_ALIGNMENT));
    // This range touches a left and a centred paragraph, so the alignment is not uniform and its
    // bit is cleared.
    EXPECT_EQ(content.ParaFormat(0, 6).mask, 0u);

    // A mark typed inside the centred paragraph leaves both halves centred.
    content.SetInsertPosition(5);
    content.InsertText(QStringLiteral("\r"));
    EXPECT_EQ(content.Paragraphs()[1].format.alignment, PFA_CENTER);
    EXPECT_EQ(content.Paragraphs()[2].format.alignment, PFA_CENTER);
    EXPECT_EQ(content.Paragraphs()[3].format.alignment, PFA_LEFT);
}

TEST(TextContent, LabelsMoveWithTheTextAndVanishWithIt)
{
    TextContent content = Make(QStringLiteral("Dear NAME, hello"));
    content.MarkRange(QStringLiteral("name"), 5, 9);
    content.MarkRange(QStringLiteral("greeting"), 11, 16);
    content.SetInsertPosition(0);
    // Three characters in front move both labels by three: "name" from 5-9 to 8-12 and "greeting"
    // from 11-16 to 14-19.
    content.InsertText(QStringLiteral(">> "));
    EXPECT_EQ(content.LabelRanges(QStringLiteral("name")), (QVector<TextRange>{{8, 12}}));
    content.DeleteText(14, 5); // "hello"
    EXPECT_EQ(content.LabelNames(), QStringList{QStringLiteral("name")});
    content.DeleteText(10, 1); // inside the label
    EXPECT_EQ(content.LabelRanges(QStringLiteral("name")), (QVector<TextRange>{{8, 11}}));
}

TEST(TextContent, SettingTheTextItHeldKeepsIt)
{
    TextContent content = Make(QStringLiteral("a\rb"));
    const QString all = content.Text(0, content.Length());
    // The text read back includes the final mark; setting it must not add a second one. A text
    // without a mark, such as "x" below, is given one.
    content.SetText(all);
    EXPECT_EQ(content.AllText(), all);
    content.SetText(QStringLiteral("x"));
    EXPECT_EQ(content.AllText(), QStringLiteral("x\r"));
}

} // namespace
