/*
 * Shapes formatted text with QTextLayout at a fixed reference size and maps it to the device with
 * one scale factor. LayOut stacks the lines of the paragraphs, and Arrange picks the scale, aligns
 * the lines and fills in the placement. PlaceText, DrawText and TextGeometry all go through
 * Arrange, so measuring, hit testing and drawing agree for the same input. Curved text takes its
 * own path: one unwrapped line whose glyphs are set one by one along an Arc.
 */
#include "imaging/text/textlayout.h"

#include <QFont>
#include <QGlyphRun>
#include <QPalette>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ovuImage {

namespace {

// Pixels of the reference layout per unit of character size.
constexpr double kReference = 100;
// A paragraph's line break inside it (shift-enter) reaches the shaper as a line separator.
constexpr QChar kLineBreak = QChar(u'\v');
// Each step halves the interval, so the share found is within 1/65536 of the limit.
constexpr int kFitSteps = 16;
// Sizes beyond these shape nothing useful and would overflow the font engine.
constexpr double kMinSize = 0.01;
constexpr double kMaxSize = 100;

// Red sits in the lowest byte, so 0x00FF0000 is blue. The opacity is capped because QColor takes
// at most 255.
QColor FromColorRef(DWORD color, USHORT opacity)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), std::min<int>(opacity, 255));
}

QFont FontFor(const TextCharFormat& format)
{
    QFont font(format.Face().isEmpty() ? QStringLiteral("Times New Roman") : format.Face());
    // A size that is infinite or not a number counts as 1.0. At 100 pixels per unit, 1.256 becomes
    // 126 pixels and the smallest size still gives 1.
    const double size = std::isfinite(format.size) ? std::clamp(format.size, kMinSize, kMaxSize) : 1.0;
    font.setPixelSize(std::max(1, int(std::lround(size * kReference))));
    font.setBold(format.effects & CFE_BOLD);
    font.setItalic(format.effects & CFE_ITALIC);
    font.setUnderline(format.effects & CFE_UNDERLINE);
    font.setStrikeOut(format.effects & CFE_STRIKEOUT);
    // Hinting would fit the glyphs to the reference pixels, which the later scaling does not keep.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QColor RunColor(const TextCharFormat& format, const TextColorHook& hook)
{
    const QColor color = FromColorRef(format.color, format.opacity);
    if (!hook)
        return color;
    // The hook decides the colour only; the opacity of the format is put back over whatever alpha
    // it returns.
    QColor managed = hook(color);
    managed.setAlpha(color.alpha());
    return managed;
}

QTextCharFormat ShapeFormat(const TextCharFormat& format, double kerningEms, const TextColorHook& hook)
{
    QTextCharFormat shape;
    const QFont font = FontFor(format);
    shape.setFont(font);
    shape.setForeground(RunColor(format, hook));
    // Letter spacing is absolute, so the em share is turned into reference pixels: 0.1 at a pixel
    // size of 100 adds 10.
    if (kerningEms > 0) {
        shape.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        shape.setFontLetterSpacing(kerningEms * font.pixelSize());
    }
    return shape;
}

// The layout holds only the characters from start on, so the runs are made relative to it: run
// {12, 15} with start 10 becomes offset 2, length 3.
QVector<QTextLayout::FormatRange> FormatRanges(const TextContent& text, int start, int end, double kerningEms,
                                               const TextColorHook& hook)
{
    QVector<QTextLayout::FormatRange> ranges;
    for (const TextRange& run : text.FormatRuns(start, end, 0xFFFFFFFF))
        ranges.append(
            {run.first - start, run.second - run.first, ShapeFormat(text.FormatAt(run.first), kerningEms, hook)});
    return ranges;
}

QTextOption ShapeOption(bool wrap)
{
    // Design metrics keep the widths independent of the device resolution. A word wider than the
    // line may be broken inside.
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// The lines of every paragraph, stacked from y = 0 in reference units, left at x = 0.
struct LaidOutText {
    struct Paragraph {
        // A QTextLine refers to its layout, so the layouts have to stay alive as long as lines are
        // read or drawn.
        std::unique_ptr<QTextLayout> layout;
        DWORD alignment = PFA_LEFT;
        int start = 0; // of its first character in the text
    };
    std::vector<Paragraph> paragraphs;
    double width = 0;  // widest line
    double height = 0;

    // Places each line by its paragraph's alignment across the given width.
    void Align(double across)
    {
        for (Paragraph& paragraph : paragraphs) {
            for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
                QTextLine line = paragraph.layout->lineAt(i);
                // The natural width is used because unwrapped lines are given a huge one. With 300
                // across and a line of 200, centring starts at 50 and right alignment at 100. A
                // wider line gets negative room and hangs over the edge.
                const double room = across - line.naturalTextWidth();
                const double x = paragraph.alignment == PFA_CENTER ? room / 2
                                 : paragraph.alignment == PFA_RIGHT ? room
                                                                    : 0;
                line.setPosition(QPointF(x, line.position().y()));
            }
        }
    }
};

// A wrap width of zero or less means no wrapping. Heights add up across the paragraphs, so line
// positions are relative to the whole text, not to their paragraph.
LaidOutText LayOut(const TextContent& text, double wrapWidth, const TextColorHook& hook = {})
{
    LaidOutText result;
    const bool wrap = wrapWidth > 0;
    for (const TextContent::Paragraph& paragraph : text.Paragraphs()) {
        QString characters = text.Text(paragraph.start, paragraph.end - paragraph.start);
        // One character replaces one character, so positions in the layout still match those in
        // the text.
        characters.replace(kLineBreak, QChar::LineSeparator);
        // The layout's base font is that of the paragraph mark, which gives an empty paragraph the
        // height of its one line.
        auto layout = std::make_unique<QTextLayout>(characters, FontFor(text.FormatAt(paragraph.end)));
        layout->setTextOption(ShapeOption(wrap));
        layout->setFormats(FormatRanges(text, paragraph.start, paragraph.end, 0, hook));
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(wrap ? wrapWidth : 1e9);
            line.setPosition(QPointF(0, result.height));
            // Negative leading is ignored, so that it can't pull the next line into this one.
            result.height += line.height() + std::max(0.0, double(line.leading()));
            result.width = std::max(result.width, double(line.naturalTextWidth()));
        }
        layout->endLayout();
        result.paragraphs.push_back({std::move(layout), paragraph.format.alignment, paragraph.start});
    }
    return result;
}

// Returns the device pixels of character size 1.0. At 96 pixels per inch, a factor of 12.7 in case
// 4 and one of 720 in case 5 both give 48. Case 2 takes a share of the frame's height, and other
// units take the factor as pixels.
double SizeUnitPixels(const TextSizeFrame& frame, const QRectF& deviceFrame, double pixelsPerInch)
{
    switch (frame.units) {
    case 2: return frame.factor * deviceFrame.height();
    case 3: return frame.factor * pixelsPerInch;
    case 4: return frame.factor / 25.4 * pixelsPerInch;
    case 5: return frame.factor / 1440 * pixelsPerInch;
    default: return frame.factor;
    }
}

// The box shares the frame's centre: a 200 by 100 frame at 0.5 gives 100 by 50 in its middle. A
// scale of zero or less means the full frame.
QRectF Box(const QRectF& frame, double scale)
{
    const double share = scale > 0 ? scale : 1.0;
    QRectF box(0, 0, frame.width() * share, frame.height() * share);
    box.moveCenter(frame.center());
    return box;
}

bool Fits(const LaidOutText& laid, double scale, const QRectF& box)
{
    // The small tolerance keeps rounding from rejecting text that fills the box exactly.
    constexpr double kSlack = 1e-6;
    return laid.height * scale <= box.height() * (1 + kSlack) && laid.width * scale <= box.width() * (1 + kSlack);
}

// Lays the text out and finds its scale; the laid-out lines are aligned and ready to draw.
LaidOutText Arrange(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options,
                    TextPlacement& placement)
{
    placement.box = Box(frame, options.scale);
    const QRectF& box = placement.box;
    LaidOutText laid;
    double scale = 0;
    // Automatic size sets the text unwrapped and takes the tighter of the two ratios: 400 by 100
    // in a box of 200 by 100 gives 0.5. It enlarges small text as well. A side without extent is
    // left out of the choice by its infinite ratio.
    if (options.autoSize) {
        laid = LayOut(text, 0, options.color);
        const double byWidth = laid.width > 0 ? box.width() / laid.width : HUGE_VAL;
        const double byHeight = laid.height > 0 ? box.height() / laid.height : HUGE_VAL;
        scale = std::min(byWidth, byHeight);
        if (!std::isfinite(scale))
            scale = 0;
    } else {
        // Size 1.0 is laid out at 100 units, so a unit of 48 pixels gives scale 0.48, and a box
        // 240 wide wraps at 500 units.
        scale = SizeUnitPixels(options.sizeFrame, frame, options.pixelsPerInch) / kReference;
        if (scale > 0)
            laid = LayOut(text, box.width() / scale, options.color);
        if (options.fitting != 0 && scale > 0 && !Fits(laid, scale, box)) {
            // Shrinking rewraps the lines, so search for the largest share that fits.
            double low = 0;
            double high = 1;
            // low is zero or a share that was seen to fit, high one taken not to fit. If shares up
            // to 0.6 fit, the steps try 0.5, 0.75, 0.625 and 0.5625. The trials leave out the
            // colour hook, which has no effect on size.
            for (int step = 0; step < kFitSteps; ++step) {
                const double middle = (low + high) / 2;
                if (Fits(LayOut(text, box.width() / (scale * middle)), scale * middle, box))
                    low = middle;
                else
                    high = middle;
            }
            // Takes the share that fitted, not the middle, and lays out again because the trial
            // layouts are gone. If no trial fitted, the scale becomes 0, which callers treat as
            // nothing to draw.
            scale *= low;
            if (scale > 0)
                laid = LayOut(text, box.width() / scale, options.color);
        }
    }
    placement.scale = scale;
    // Must come before the division by scale below. The block is not computed in this case.
    if (scale <= 0)
        return laid;
    laid.Align(box.width() / scale);
    const double room = box.height() - laid.height * scale;
    const double top = box.top() + (options.verticalAlignment == TEXT_VALIGN_CENTER   ? room / 2
                                    : options.verticalAlignment == TEXT_VALIGN_BOTTOM ? room
                                                                                      : 0);
    // Measures the block after alignment, since that moves the lines: the block covers the text
    // actually set, not the full box width.
    double left = HUGE_VAL;
    double right = -HUGE_VAL;
    for (const LaidOutText::Paragraph& paragraph : laid.paragraphs) {
        for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
            const QTextLine line = paragraph.layout->lineAt(i);
            left = std::min(left, line.position().x());
            right = std::max(right, line.position().x() + line.naturalTextWidth());
        }
    }
    if (left > right)
        left = right = 0;
    placement.block = QRectF(box.left() + left * scale, top, (right - left) * scale, laid.height * scale);
    return laid;
}

} // namespace

// Runs the same arrangement as drawing and keeps only the figures.
TextPlacement PlaceText(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options)
{
    TextPlacement placement;
    Arrange(text, frame, options, placement);
    return placement;
}

void DrawText(QPainter& painter, const TextContent& text, const QRectF& frame, const TextLayoutOptions& options)
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    TextPlacement placement;
    const LaidOutText laid = Arrange(text, frame, options, placement);
    if (placement.scale <= 0)
        return;
    painter.save();
    // Text may leave a box smaller than the frame but not the frame itself, and a clip already set
    // by the caller still holds.
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The origin is the left of the box, not of the block: the line positions already contain the
    // alignment offset, which would otherwise be added twice.
    painter.translate(placement.box.left(), placement.block.top());
    painter.scale(placement.scale, placement.scale);
    for (const LaidOutText::Paragraph& paragraph : laid.paragraphs)
        paragraph.layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

// Keeps the layout together with its placement, so that queries need no new shaping. Line and
// cursor coordinates are in reference units and go through ToDevice; device points come back
// through FromDevice.
struct TextGeometry::Data {
    LaidOutText laid;
    TextPlacement placement;
    QRectF frame;

    QPointF ToDevice(const QPointF& point) const
    {
        return {placement.box.left() + point.x() * placement.scale, placement.block.top() + point.y() * placement.scale};
    }
    // Divides by the scale, so callers check IsEmpty first.
    QPointF FromDevice(const QPointF& point) const
    {
        return {(point.x() - placement.box.left()) / placement.scale, (point.y() - placement.block.top()) / placement.scale};
    }

    // The paragraph holding the position (its mark included) and the position inside it.
    const LaidOutText::Paragraph* ParagraphOf(int position, int* local) const
    {
        const LaidOutText::Paragraph* found = nullptr;
        for (const LaidOutText::Paragraph& paragraph : laid.paragraphs) {
            if (paragraph.start > position)
                break;
            found = &paragraph;
        }
        // Reached without a paragraph when there are none or the position is negative. A position
        // past the end lands at the end of the last paragraph.
        if (!found)
            return nullptr;
        *local = std::clamp(position - found->start, 0, found->layout->text().size());
        return found;
    }

    // The line of the position and its number from 1 over the whole text; 0 when none.
    int LineOf(int position, QTextLine* result) const
    {
        int local = 0;
        const LaidOutText::Paragraph* paragraph = ParagraphOf(position, &local);
        if (!paragraph)
            return 0;
        int number = 0;
        for (const LaidOutText::Paragraph& before : laid.paragraphs) {
            if (&before == paragraph)
                break;
            number += before.layout->lineCount();
        }
        QTextLine line = paragraph->layout->lineForTextPosition(local);
        // When the layout names no line for the position, the paragraph's last line stands in.
        if (!line.isValid() && paragraph->layout->lineCount() > 0)
            line = paragraph->layout->lineAt(paragraph->layout->lineCount() - 1);
        if (!line.isValid())
            return 0;
        *result = line;
        return number + line.lineNumber() + 1;
    }

    // Spans the whole width of the box, whatever the alignment or the length of the line.
    QRectF LineRect(const QTextLine& line) const
    {
        const QPointF topLeft = ToDevice(QPointF(0, line.y()));
        const double width = placement.box.width();
        return QRectF(placement.box.left(), topLeft.y(), width, line.height() * placement.scale);
    }
};

TextGeometry::TextGeometry(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options)
    : d(std::make_unique<Data>())
{
    d->frame = frame;
    // Without an area nothing is laid out; the paragraph list stays empty and IsEmpty reports
    // true.
    if (frame.width() > 0 && frame.height() > 0)
        d->laid = Arrange(text, frame, options, d->placement);
}

// Defined here, where Data is complete, as unique_ptr needs the full type to delete it.
TextGeometry::~TextGeometry() = default;

bool TextGeometry::IsEmpty() const
{
    return d->placement.scale <= 0 || d->laid.paragraphs.empty();
}

int TextGeometry::LineCount() const
{
    int count = 0;
    for (const LaidOutText::Paragraph& paragraph : d->laid.paragraphs)
        count += paragraph.layout->lineCount();
    return count;
}

int TextGeometry::LineOf(int position, QRectF* rect) const
{
    QTextLine line;
    const int number = IsEmpty() ? 0 : d->LineOf(position, &line);
    // With no line to report, the rectangle is an empty one at the frame's corner. The pointer may
    // be null.
    if (rect)
        *rect = number ? d->LineRect(line) : QRectF(d->frame.topLeft(), QSizeF(0, 0));
    return number;
}

QRectF TextGeometry::CaretRect(int position) const
{
    QTextLine line;
    if (IsEmpty() || !d->LineOf(position, &line))
        return QRectF(d->frame.topLeft(), QSizeF(0, 0));
    // LineOf has succeeded, so the paragraph exists and local is set. cursorToX includes the
    // line's own offset, so alignment needs no extra term.
    int local = 0;
    d->ParagraphOf(position, &local);
    const QPointF top = d->ToDevice(QPointF(line.cursorToX(local), line.y()));
    return QRectF(top, QSizeF(0, line.height() * d->placement.scale));
}

int TextGeometry::HitTest(const QPointF& point, QRectF* character) const
{
    if (character)
        *character = QRectF(d->frame.topLeft(), QSizeF(0, 0));
    if (IsEmpty())
        return 0;
    const QPointF at = d->FromDevice(point);
    // The line under the point: above the first the first, below the last the last.
    const LaidOutText::Paragraph* paragraph = &d->laid.paragraphs.front();
    QTextLine line = paragraph->layout->lineAt(0);
    // Lines come in order from top to bottom, so the last one starting at or above the point wins.
    for (const LaidOutText::Paragraph& candidate : d->laid.paragraphs) {
        for (int i = 0; i < candidate.layout->lineCount(); ++i) {
            const QTextLine each = candidate.layout->lineAt(i);
            if (each.y() <= at.y()) {
                paragraph = &candidate;
                line = each;
            }
        }
    }
    if (!line.isValid())
        return paragraph->start;
    // On a paragraph's last line this end is the position of its mark, so a click to the right of
    // the text returns the mark.
    const int lineEnd = line.textStart() + line.textLength();
    int local = std::clamp(line.xToCursor(at.x(), QTextLine::CursorOnCharacter), line.textStart(), lineEnd);
    // A soft-wrapped line ends before the next line's first character, not on it.
    if (local == lineEnd && lineEnd < paragraph->layout->text().size() && local > line.textStart())
        --local;
    if (character) {
        // In right-to-left text the next cursor position lies to the left, hence the min and max
        // below. At the end of a line the rectangle has no width.
        const double left = line.cursorToX(local);
        const double right = local < lineEnd ? line.cursorToX(local + 1) : left;
        const QPointF topLeft = d->ToDevice(QPointF(std::min(left, right), line.y()));
        const QPointF bottomRight = d->ToDevice(QPointF(std::max(left, right), line.y() + line.height()));
        *character = QRectF(topLeft, bottomRight);
    }
    return paragraph->start + local;
}

QRectF TextGeometry::Extent() const
{
    return IsEmpty() ? QRectF(d->frame.topLeft(), QSizeF(0, 0)) : d->placement.block;
}

void TextGeometry::Draw(QPainter& painter, int selectionStart, int selectionEnd, const QPalette& palette) const
{
    if (IsEmpty())
        return;
    // The selection may be given in either direction.
    const int first = std::min(selectionStart, selectionEnd);
    const int end = std::max(selectionStart, selectionEnd);
    painter.save();
    painter.setClipRect(d->frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(d->placement.box.left(), d->placement.block.top());
    painter.scale(d->placement.scale, d->placement.scale);
    for (const LaidOutText::Paragraph& paragraph : d->laid.paragraphs) {
        QVector<QTextLayout::FormatRange> selections;
        // Cuts the selection to this paragraph: with start 10 and 5 characters, 12 to 30 becomes 2
        // to 5. A paragraph outside it gets to <= from and is drawn plain. The mark is left out,
        // so an empty paragraph shows no highlight.
        const int from = std::max(first, paragraph.start) - paragraph.start;
        const int to = std::min(end, paragraph.start + paragraph.layout->text().size()) - paragraph.start;
        if (to > from) {
            QTextCharFormat selected;
            selected.setBackground(palette.brush(QPalette::Highlight));
            selected.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append({from, to - from, selected});
        }
        paragraph.layout->draw(&painter, QPointF(0, 0), selections);
    }
    painter.restore();
}

namespace {

// The upper half of an ellipse, walked from its left end over the top to its right end.
class Arc {
public:
    Arc(const QPointF& centre, double rx, double ry)
        : m_centre(centre)
        , m_rx(rx)
        , m_ry(ry)
    {
        // Equal steps of the parameter are not equal distances on an ellipse, so the running
        // length up to each sample is stored for Locate to search.
        m_lengths.reserve(kSamples + 1);
        m_lengths.push_back(0);
        QPointF previous = At(0);
        for (int i = 1; i <= kSamples; ++i) {
            const QPointF point = At(double(i) / kSamples);
            m_lengths.push_back(m_lengths.back() + std::hypot(point.x() - previous.x(), point.y() - previous.y()));
            previous = point;
        }
    }

    double Length() const { return m_lengths.back(); }

    // The point at a distance along the arc and the direction of travel there, in degrees.
    void Locate(double distance, QPointF& point, double& degrees) const
    {
        // Distances beyond the arc are held at its ends.
        const double d = std::clamp(distance, 0.0, Length());
        const auto next = std::lower_bound(m_lengths.begin(), m_lengths.end(), d);
        // The index is at least 1 so that a segment lies before it, even at distance 0. With
        // lengths 0, 2, 6 and distance 4, i is 2 and t is 1.5 / kSamples.
        const int i = std::max(1, int(next - m_lengths.begin()));
        const double span = m_lengths[size_t(i)] - m_lengths[size_t(i - 1)];
        const double t = (i - 1 + (span > 0 ? (d - m_lengths[size_t(i - 1)]) / span : 0)) / kSamples;
        point = At(t);
        // The direction comes from two points close around t; at the ends one of them is the end
        // itself.
        const QPointF ahead = At(std::min(1.0, t + 1e-4));
        const QPointF behind = At(std::max(0.0, t - 1e-4));
        degrees = std::atan2(ahead.y() - behind.y(), ahead.x() - behind.x()) * 180 / M_PI;
    }

private:
    static constexpr int kSamples = 512;

    QPointF At(double t) const
    {
        // t = 0 is the left end, 0.5 the top and 1 the right end. The sine is subtracted because y
        // grows downwards.
        const double angle = M_PI * (1 - t);
        return {m_centre.x() + m_rx * std::cos(angle), m_centre.y() - m_ry * std::sin(angle)};
    }

    QPointF m_centre;
    double m_rx;
    double m_ry;
    std::vector<double> m_lengths;
};

} // namespace

void DrawCurvedText(QPainter& painter, const TextContent& text, const QRectF& frame,
                    const CurvedTextOptions& options)
{
    // A length of 1 is the final mark alone, so there is nothing to set.
    if (frame.width() <= 0 || frame.height() <= 0 || text.Length() <= 1)
        return;
    // One line: the paragraph marks inside the text read as blanks.
    const int length = text.Length() - 1;
    // The replacements keep the length, so runs of the text can be used directly as ranges of the
    // layout.
    QString characters = text.Text(0, length);
    characters.replace(TextContent::kParagraphMark, QChar(u' '));
    characters.replace(kLineBreak, QChar(u' '));
    QTextLayout layout(characters, FontFor(text.FormatAt(0)));
    layout.setTextOption(ShapeOption(false));
    layout.setFormats(FormatRanges(text, 0, length, std::max(0.0, options.kerning), options.color));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const double advance = line.naturalTextWidth();
    const double ascent = line.ascent();
    const double lineHeight = line.ascent() + line.descent();
    if (advance <= 0 || lineHeight <= 0)
        return;

    // The baseline runs inside the frame by the text's ascent, which depends on the scale:
    // settle both together.
    const double share = options.scale > 0 ? options.scale : 1.0;
    // The line is at most a quarter of the frame's smaller side high, a ring around an open middle.
    const double band = std::min(frame.width(), frame.height()) / 4;
    // Starts from the tallest allowed line: a frame of 400 by 200 has a band of 50, and a line
    // height of 125 gives 0.4.
    double scale = band / lineHeight;
    for (int round = 0; round < 8; ++round) {
        // A larger scale moves the baseline further in and shortens the arc, which in turn limits
        // the scale. Each round feeds the last scale back in, for a fixed number of rounds.
        const double inset = ascent * scale;
        const Arc arc(frame.center(), frame.width() / 2 - inset, frame.height() / 2 - inset);
        scale = std::min(band / lineHeight, share * arc.Length() / advance);
    }
    const double inset = ascent * scale;
    const Arc arc(frame.center(), std::max(0.0, frame.width() / 2 - inset), std::max(0.0, frame.height() / 2 - inset));
    const double used = advance * scale;
    // With an arc of 500 and text of 300, alignment 0 starts at 0, 2 at 200 and other values at
    // 100.
    const double start = options.alignment == 0 ? 0
                         : options.alignment == 2 ? arc.Length() - used
                                                  : (arc.Length() - used) / 2;

    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A glyph run carries no colour, so the text is walked by format run and the pen is set for
    // each.
    for (const TextRange& run : text.FormatRuns(0, length, 0xFFFFFFFF)) {
        const TextCharFormat& format = text.FormatAt(run.first);
        painter.setPen(RunColor(format, options.color));
        for (const QGlyphRun& glyphs : layout.glyphRuns(run.first, run.second - run.first)) {
            const QVector<quint32> indexes = glyphs.glyphIndexes();
            const QVector<QPointF> positions = glyphs.positions();
            const QVector<QPointF> advances = glyphs.rawFont().advancesForGlyphIndexes(indexes);
            for (int i = 0; i < indexes.size(); ++i) {
                const double width = advances.value(i).x();
                QPointF point;
                double degrees = 0;
                // The middle of the glyph's advance is placed on the arc, so the glyph leans
                // evenly to both sides. With start 10, position 100, width 40 and scale 0.5 the
                // distance is 70.
                arc.Locate(start + (positions[i].x() + width / 2) * scale, point, degrees);
                QGlyphRun one = glyphs;
                one.setGlyphIndexes({indexes[i]});
                // Shifts the glyph left by half its width, so that it turns about the middle of
                // its baseline.
                one.setPositions({QPointF(-width / 2, 0)});
                painter.save();
                // The order matters: the glyph is scaled first, then turned, then moved to its
                // point. The inner save and restore keep one glyph's transform from reaching the
                // next.
                painter.translate(point);
                painter.rotate(degrees);
                painter.scale(scale, scale);
                painter.drawGlyphRun(QPointF(0, 0), one);
                painter.restore();
            }
        }
    }
    painter.restore();
}

} // namespace ovuImage
