/*
 * Holds the characters, the character formats and the paragraph formats in three arrays of the
 * same length, so one index addresses one character in all of them. An edit changes the three
 * together and then moves the insertion point and the labels. A paragraph's format is read at its
 * closing mark, and because the text always ends with a mark, a search forward for one succeeds.
 * Ranges given as first and count pass through Clamp before they index anything.
 */
#include "imaging/text/textcontent.h"

#include <algorithm>

namespace ovuImage {

namespace {

// The pairs must go first: replacing single line feeds first would turn CR LF into two marks and
// add an empty paragraph.
QString NormaliseBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QChar(u'\n'), QChar(u'\r'));
    return text;
}

// Gives a format going into the array the same size and mask fields as its neighbours, since
// SameBytes compares those too and would otherwise split equal-looking runs.
TextCharFormat Stored(TextCharFormat format)
{
    format.recordSize = sizeof(TextCharFormat);
    format.mask = DefaultCharFormat().mask;
    return format;
}

} // namespace

TextContent::TextContent()
    : m_text(kParagraphMark)
    , m_formats(1, DefaultCharFormat())
    , m_paragraphs(1, DefaultParaFormat())
    , m_insertFormat(DefaultCharFormat())
{
}

TextRange TextContent::Clamp(int first, int count) const
{
    // The count runs from the clamped start: with length 6, (4, 10) gives {4, 6} and (-2, 3) gives
    // {0, 3}. A start at or past the end gives an empty range.
    const int start = std::clamp(first, 0, Length());
    const int end = count < 0 ? Length() : std::clamp(start + count, start, Length());
    return {start, end};
}

QString TextContent::Text(int first, int count) const
{
    const TextRange range = Clamp(first, count);
    return m_text.mid(range.first, range.second - range.first);
}

void TextContent::SetText(const QString& text)
{
    QString body = NormaliseBreaks(text);
    if (!body.endsWith(kParagraphMark))
        body.append(kParagraphMark);
    // Both formats are copied before the members change, as ParagraphMark searches the old text.
    // An empty argument leaves just the final mark with these formats.
    const TextCharFormat format = m_formats.front();
    const TextParaFormat paragraph = m_paragraphs[size_t(ParagraphMark(0))];
    m_text = body;
    m_formats.assign(size_t(body.size()), format);
    m_paragraphs.assign(size_t(body.size()), paragraph);
    m_insertPosition = std::min(m_insertPosition, Length() - 1);
    m_labels.clear();
}

void TextContent::InsertText(const QString& text)
{
    const QString inserted = NormaliseBreaks(text);
    if (inserted.isEmpty())
        return;
    const int at = m_insertPosition;
    const int count = inserted.size();
    // New characters take the format of the paragraph they enter, so an inserted mark splits it
    // into two with the same alignment.
    const TextParaFormat paragraph = m_paragraphs[size_t(ParagraphMark(at))];
    m_text.insert(at, inserted);
    m_formats.insert(m_formats.begin() + at, size_t(count), Stored(m_insertFormat));
    m_paragraphs.insert(m_paragraphs.begin() + at, size_t(count), paragraph);
    for (QVector<TextRange>& ranges : m_labels) {
        for (TextRange& range : ranges) {
            // Text inserted at a label's start pushes it along, inside it widens it, at its end
            // leaves it alone. With label {2, 5}, three characters at 2 give {5, 8}, at 3 give {2,
            // 8}, at 5 give {2, 5}.
            if (range.first >= at)
                range.first += count;
            if (range.second > at)
                range.second += count;
        }
    }
    m_insertPosition = at + count;
}

void TextContent::DeleteText(int first, int count)
{
    TextRange range = Clamp(first, count);
    // Keeping the final mark can turn a range at the very end inside out, which makes the count
    // below negative.
    range.second = std::min(range.second, Length() - 1);
    const int removed = range.second - range.first;
    if (removed <= 0)
        return;
    m_text.remove(range.first, removed);
    m_formats.erase(m_formats.begin() + range.first, m_formats.begin() + range.second);
    m_paragraphs.erase(m_paragraphs.begin() + range.first, m_paragraphs.begin() + range.second);
    // Positions behind the gap move left, those inside it fall to its start. Deleting [2, 5) takes
    // 7 to 4, 3 to 2 and leaves 1.
    const auto shift = [&](int position) {
        if (position >= range.second)
            return position - removed;
        return std::min(position, range.first);
    };
    // Ranges that collapsed are dropped, and a name without ranges goes with them, so LabelNames
    // lists no empty labels.
    for (auto labels = m_labels.begin(); labels != m_labels.end();) {
        QVector<TextRange>& ranges = labels.value();
        for (TextRange& r : ranges)
            r = {shift(r.first), shift(r.second)};
        ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [](const TextRange& r) { return r.first >= r.second; }),
                     ranges.end());
        labels = ranges.isEmpty() ? m_labels.erase(labels) : std::next(labels);
    }
    m_insertPosition = shift(m_insertPosition);
}

void TextContent::SetInsertPosition(int position)
{
    m_insertPosition = std::clamp(position, 0, Length() - 1);
}

TextCharFormat TextContent::InsertFormat() const
{
    return m_insertFormat;
}

void TextContent::SetInsertFormat(const TextCharFormat& format)
{
    ApplyCharFormat(m_insertFormat, format);
}

// The reference points into the format array, so an edit that resizes the array can invalidate it.
const TextCharFormat& TextContent::FormatAt(int position) const
{
    return m_formats[size_t(std::clamp(position, 0, Length() - 1))];
}

TextCharFormat TextContent::CharFormat(int first, int count, DWORD mask) const
{
    const TextRange range = Clamp(first, count);
    TextCharFormat result = FormatAt(range.first);
    // Members are compared with the first character and drop out at the first difference; the loop
    // ends once none is left. With bold, bold, plain the result still shows bold, but without
    // CFM_BOLD in its mask.
    DWORD same = mask & DefaultCharFormat().mask;
    for (int i = range.first + 1; i < range.second && same; ++i)
        same &= SameCharMembers(result, m_formats[size_t(i)], same);
    result.recordSize = sizeof(TextCharFormat);
    result.mask = same;
    return result;
}

void TextContent::SetCharFormat(int first, int count, const TextCharFormat& format)
{
    const TextRange range = Clamp(first, count);
    for (int i = range.first; i < range.second; ++i)
        ApplyCharFormat(m_formats[size_t(i)], format);
}

QVector<TextRange> TextContent::FormatRuns(int first, int end, DWORD mask) const
{
    QVector<TextRange> runs;
    const int start = std::clamp(first, 0, Length());
    const int stop = std::clamp(end, start, Length());
    const bool whole = mask == 0xFFFFFFFF;
    const DWORD members = mask & DefaultCharFormat().mask;
    // Each run is extended as long as characters match its first one, so the runs cover the range
    // without gaps. Sizes 1, 1, 2 give {0, 2} and {2, 3}.
    for (int i = start; i < stop;) {
        int j = i + 1;
        while (j < stop
               && (whole ? SameBytes(m_formats[size_t(i)], m_formats[size_t(j)])
                         : SameCharMembers(m_formats[size_t(i)], m_formats[size_t(j)], members) == members))
            ++j;
        runs.append({i, j});
        i = j;
    }
    return runs;
}

int TextContent::ParagraphStart(int position) const
{
    const int at = std::clamp(position, 0, Length() - 1);
    // Position 0 is handled apart because lastIndexOf takes -1 as the last character and would
    // find the final mark. In "ab\rcd\r", position 4 gives 3, and the mark at 2 gives 0.
    const int mark = at > 0 ? m_text.lastIndexOf(kParagraphMark, at - 1) : -1;
    return mark + 1;
}

int TextContent::ParagraphMark(int position) const
{
    const int at = std::clamp(position, 0, Length() - 1);
    return m_text.indexOf(kParagraphMark, at);
}

TextParaFormat TextContent::ParaFormat(int first, int count) const
{
    const TextRange range = Clamp(first, count);
    TextParaFormat result = m_paragraphs[size_t(ParagraphMark(range.first))];
    result.recordSize = sizeof(TextParaFormat);
    result.mask = PFM_ALIGNMENT;
    // Moves on only if the next paragraph begins inside the range: in "ab\rcd\r", {0, 3} reads one
    // paragraph and {0, 4} two.
    for (int mark = ParagraphMark(range.first); mark + 1 < range.second; ) {
        mark = ParagraphMark(mark + 1);
        if (m_paragraphs[size_t(mark)].alignment != result.alignment)
            result.mask = 0;
    }
    return result;
}

void TextContent::SetParaFormat(int first, int count, const TextParaFormat& format)
{
    const TextRange range = Clamp(first, count);
    const int start = ParagraphStart(range.first);
    // The last character counts, not the exclusive end, so a range closing with a mark leaves the
    // next paragraph alone. An empty range formats the paragraph at first.
    const int stop = ParagraphMark(std::max(range.first, range.second - 1)) + 1;
    for (int i = start; i < stop; ++i)
        ApplyParaFormat(m_paragraphs[size_t(i)], format);
}

QVector<TextContent::Paragraph> TextContent::Paragraphs() const
{
    QVector<Paragraph> result;
    // An empty paragraph has its start on its own mark. The final mark takes start to Length() and
    // ends the loop.
    for (int start = 0; start < Length();) {
        const int mark = ParagraphMark(start);
        result.append({start, mark, m_paragraphs[size_t(mark)]});
        start = mark + 1;
    }
    return result;
}

void TextContent::MarkRange(const QString& name, int first, int end)
{
    const int start = std::clamp(first, 0, Length());
    const int stop = std::clamp(end, start, Length());
    if (name.isEmpty() || start == stop)
        return;
    m_labels[name].append({start, stop});
}

QStringList TextContent::LabelNames() const
{
    return m_labels.keys();
}

QVector<TextRange> TextContent::LabelRanges(const QString& name) const
{
    return m_labels.value(name);
}

bool TextContent::operator==(const TextContent& other) const
{
    if (m_text != other.m_text || m_insertPosition != other.m_insertPosition || m_labels != other.m_labels
        || !SameBytes(m_insertFormat, other.m_insertFormat))
        return false;
    // Equal texts have equal lengths, so the other array can be indexed without a check.
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (!SameBytes(m_formats[i], other.m_formats[i]))
            return false;
    }
    // Paragraph formats are compared at the marks alone, because the entries of other characters
    // don't count.
    const QVector<Paragraph> mine = Paragraphs();
    const QVector<Paragraph> theirs = other.Paragraphs();
    for (int i = 0; i < mine.size(); ++i) {
        if (mine[i].format.alignment != theirs[i].format.alignment)
            return false;
    }
    return true;
}

} // namespace ovuImage
