/*
 * Implements four kinds of image object, namely text, curved text, linear barcode and 2D barcode,
 * and gives each its accessors, its drawing and its stream form. Setters check a value before
 * storing it, and loading repeats the same range checks on whatever a stream holds. A load reads
 * into locals and assigns members only after the last check, so a refused stream leaves the
 * object's fields as they were. The two text kinds share one content holder and one content
 * format, and the two barcode kinds share a base that encodes lazily when drawn. The registration
 * function at the end ties each kind number to a factory.
 */
#include "imaging/objects/textkinds.h"

#include "imaging/answer.h"
#include "imaging/objects/imageobjectbase.h"
#include "imaging/objects/objectstream.h"

#include <QDataStream>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <type_traits>

namespace ovuImage {

namespace {

// Stream forms of the kinds' own fields (after the common fields of ImageObjectBase), all
// little-endian through QDataStream:
//   text content: u32 version 1; string text (ends with the final paragraph mark);
//     count, per run: i32 start, i32 end, character format; count, per paragraph: u32
//     alignment; count, per label: string name, count, per range: i32 start, i32 end;
//     i32 insertion point, character format of the insertion.
//   character format: f64 size, u32 effects, u32 colour, u16 code page, u8 reserved,
//     u8 face detail, u16 flags, u16 opacity, 32 x u16 face name.
//   text: u32 version 1; text content; bool automatic size; f64 scale; i32 size-frame
//     units; f64 size-frame factor; i32 vertical alignment; i32 fitting mode.
//   curved text: u32 version 1; text content; i32 size-frame units; f64 size-frame factor;
//     f64 scale; i32 alignment; f64 kerning.
//   barcode: u32 version 1; string text; i32 symbology; i16 characters per inch; u32 bar
//     colour; i32 alignment.
//   QR code: u32 version 1; string text; i32 symbology; u32 bar colour.
constexpr quint32 kVersion = 1;
// The sum is 88, the bytes WriteCharFormat puts out, with 64 for the 32 two-byte face name units.
// It must follow any change to that function. The 8 for the size holds only while the stream
// writes doubles in double precision, which is not set here.
constexpr qint64 kCharFormatBytes = 8 + 4 + 4 + 2 + 1 + 1 + 2 + 2 + 64;
constexpr qint64 kRangeBytes = 8;

// The mask is not stored, since a saved format is always a complete one. The reader must take the
// fields in exactly this order.
void WriteCharFormat(QDataStream& stream, const TextCharFormat& format)
{
    stream << format.size << quint32(format.effects) << quint32(format.color) << quint16(format.codePage)
           << quint8(format.reserved) << quint8(format.faceDetail) << quint16(format.flags)
           << quint16(format.opacity);
    // All 32 units are written, including those after the name's terminator, so every format has
    // the same length in the stream.
    for (const char16_t unit : format.faceName)
        stream << quint16(unit);
}

bool ReadCharFormat(QDataStream& stream, TextCharFormat* format)
{
    // The members' own types are the stored widths: they are read in place, as written.
    static_assert(std::is_same_v<DWORD, quint32> && std::is_same_v<USHORT, quint16> && std::is_same_v<BYTE, quint8>);
    // Starting from the default gives the members the stream does not carry, such as the mask, a
    // defined value before the format is handed to SetCharFormat.
    TextCharFormat read = DefaultCharFormat();
    stream >> read.size >> read.effects >> read.color >> read.codePage >> read.reserved >> read.faceDetail >> read.flags
        >> read.opacity;
    // Each unit goes through a quint16 so that it is read at the width and in the byte order it
    // was written with.
    for (char16_t& unit : read.faceName) {
        quint16 value = 0;
        stream >> value;
        unit = char16_t(value);
    }
    // One status check after all the reads is enough, because a QDataStream keeps its first error.
    // A size of 0 passes, while NaN, infinity and negative sizes are refused. Opacity is stored in
    // 16 bits but may only be 0 to 255.
    if (stream.status() != QDataStream::Ok || !std::isfinite(read.size) || read.size < 0 || read.opacity > 255)
        return objectstream::Fail(stream);
    // A stream can fill all 32 units. Forcing the last one to zero keeps the name terminated
    // inside the array, at most 31 units long.
    read.faceName[31] = u'\0';
    *format = read;
    return true;
}

// Ranges are half-open and never empty. With a length of 10, 0 to 10 passes, while 4 to 4 and 8 to
// 11 are refused. The output is written only on success.
bool ReadRange(QDataStream& stream, int length, TextRange* range)
{
    qint32 start = 0, end = 0;
    stream >> start >> end;
    if (stream.status() != QDataStream::Ok || start < 0 || end <= start || end > length)
        return objectstream::Fail(stream);
    *range = {start, end};
    return true;
}

// Positions in the runs, labels and insertion point all refer to the text, so the text goes first
// and the reader can check each of them against its length.
void WriteContent(QDataStream& stream, const TextContent& content)
{
    stream << kVersion;
    objectstream::WriteString(stream, content.AllText());
    // With every mask bit set, a run ends wherever any part of the format differs. That is what
    // lets the format at the run's first character stand for the whole run.
    const QVector<TextRange> runs = content.FormatRuns(0, content.Length(), 0xFFFFFFFF);
    objectstream::WriteCount(stream, runs.size());
    for (const TextRange& run : runs) {
        stream << qint32(run.first) << qint32(run.second);
        WriteCharFormat(stream, content.FormatAt(run.first));
    }
    // Only the alignment is written, without positions. The reader finds the paragraphs again from
    // the marks in the text and pairs them with these values by index.
    const QVector<TextContent::Paragraph> paragraphs = content.Paragraphs();
    objectstream::WriteCount(stream, paragraphs.size());
    for (const TextContent::Paragraph& paragraph : paragraphs)
        stream << quint32(paragraph.format.alignment);
    const QStringList names = content.LabelNames();
    objectstream::WriteCount(stream, names.size());
    for (const QString& name : names) {
        objectstream::WriteString(stream, name);
        const QVector<TextRange> ranges = content.LabelRanges(name);
        objectstream::WriteCount(stream, ranges.size());
        for (const TextRange& range : ranges)
            stream << qint32(range.first) << qint32(range.second);
    }
    stream << qint32(content.InsertPosition());
    WriteCharFormat(stream, content.InsertFormat());
}

// Builds the content in a local and copies it out only after the last check, so the caller's
// content is untouched on failure. Text has to be set first, because formats, paragraphs and
// labels are then applied to positions within it.
bool ReadContent(QDataStream& stream, TextContent* content)
{
    quint32 version = 0;
    stream >> version;
    QString text;
    if (stream.status() != QDataStream::Ok || version != kVersion || !objectstream::ReadString(stream, &text))
        return objectstream::Fail(stream);
    // The final mark has to be there already, since the length taken below is the limit for every
    // later position. A line feed is refused because paragraphs are told apart by the paragraph
    // mark alone.
    if (text.isEmpty() || !text.endsWith(TextContent::kParagraphMark) || text.contains(QChar(u'\n')))
        return objectstream::Fail(stream);
    const int length = text.size();
    TextContent read;
    read.SetText(text);

    quint32 count = 0;
    // One run takes 8 bytes of range and 88 of format, so 96 is the element size passed along with
    // the count.
    if (!objectstream::ReadCount(stream, &count, kRangeBytes + kCharFormatBytes))
        return false;
    // End of the text formatted so far. For a text of length 9 with runs 0 to 4 and 4 to 9 it goes
    // 0, 4, 9. A gap, an overlap or a run out of order makes a start differ from it and fails the
    // load.
    int covered = 0;
    for (quint32 i = 0; i < count; ++i) {
        TextRange run;
        TextCharFormat format;
        if (!ReadRange(stream, length, &run) || !ReadCharFormat(stream, &format))
            return false;
        if (run.first != covered) // runs cover the text in order
            return objectstream::Fail(stream);
        read.SetCharFormat(run.first, run.second - run.first, format);
        covered = run.second;
    }
    // Catches runs that stop short of the end. As the text is never empty here, a count of zero
    // runs fails too.
    if (covered != length)
        return objectstream::Fail(stream);

    // There must be one alignment for each paragraph mark. The loop below indexes the paragraph
    // list by this count, so a larger one would run past its end.
    if (!objectstream::ReadCount(stream, &count, 4) || count != quint32(text.count(TextContent::kParagraphMark)))
        return objectstream::Fail(stream);
    // The list is taken once, before any format is set, and the loop works from this copy while it
    // changes the content.
    const QVector<TextContent::Paragraph> paragraphs = read.Paragraphs();
    for (quint32 i = 0; i < count; ++i) {
        TextParaFormat format = DefaultParaFormat();
        stream >> format.alignment;
        if (stream.status() != QDataStream::Ok || format.alignment > PFA_RIGHT)
            return objectstream::Fail(stream);
        const TextContent::Paragraph& paragraph = paragraphs[int(i)];
        // The end is the position of the paragraph's own mark, and the added 1 takes the mark into
        // the range. A paragraph with start 5 and end 9 gives a count of 5, covering positions 5
        // to 9.
        read.SetParaFormat(paragraph.start, paragraph.end + 1 - paragraph.start, format);
    }

    if (!objectstream::ReadCount(stream, &count, 8))
        return false;
    // Label ranges need no order and may leave gaps, unlike the format runs. A name with zero
    // ranges is accepted but marks nothing, so it leaves no label in the content.
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        quint32 ranges = 0;
        if (!objectstream::ReadString(stream, &name) || name.isEmpty()
            || !objectstream::ReadCount(stream, &ranges, kRangeBytes))
            return objectstream::Fail(stream);
        for (quint32 j = 0; j < ranges; ++j) {
            TextRange range;
            if (!ReadRange(stream, length, &range))
                return false;
            read.MarkRange(name, range.first, range.second);
        }
    }

    qint32 insertPosition = 0;
    stream >> insertPosition;
    TextCharFormat insertFormat;
    // The insertion point may stand just before the final mark but not after it. For two letters
    // and their mark, length 3, the valid positions are 0 to 2.
    if (stream.status() != QDataStream::Ok || insertPosition < 0 || insertPosition >= length
        || !ReadCharFormat(stream, &insertFormat))
        return objectstream::Fail(stream);
    // The position goes in before the format, so that the stored format is the last word on what
    // the next insertion looks like.
    read.SetInsertPosition(insertPosition);
    read.SetInsertFormat(insertFormat);
    *content = read;
    return true;
}

// Used by both the setters and the loaders of the two text kinds, so a frame that can be set can
// also be loaded. The finite test rejects infinity, and zero is refused along with negative
// factors.
bool ValidSizeFrame(const TextSizeFrame& frame)
{
    return frame.units >= 0 && frame.units <= 5 && std::isfinite(frame.factor) && frame.factor > 0;
}

bool ValidScale(double scale)
{
    return std::isfinite(scale) && scale > 0;
}

// Device pixels per inch of the draw: from the object's frame when the mapping's units are
// physical, else from the device.
double PixelsPerInch(const ObjectPaint& paint)
{
    // Divides the pixel width by the logical width and converts to inches. For a frame 600 pixels
    // wide, a width of 2 in units 3, of 50.8 in units 4 or of 2880 in units 5 gives 300 each time.
    // A zero width on either side skips this, which also avoids dividing by zero.
    const double width = paint.logical.width;
    if (width > 0 && paint.rect.width() > 0) {
        switch (paint.logical.units) {
        case 3: return paint.rect.width() / width;
        case 4: return paint.rect.width() / width * 25.4;
        case 5: return paint.rect.width() / width * 1440;
        default: break;
        }
    }
    // Other units say nothing about physical size, so the device's horizontal resolution is used,
    // or 96 when there is no painter or device to ask.
    const QPaintDevice* device = paint.painter ? paint.painter->device() : nullptr;
    return device ? device->logicalDpiX() : 96;
}

// The hook holds a reference to the paint, so it must not outlive the draw call. That is why
// callers put it into a local copy of their options and not into the saved layout. Without colour
// management the hook is empty.
TextColorHook ColorHook(const ObjectPaint& paint)
{
    if (!paint.icm)
        return {};
    return [&paint](const QColor& color) { return paint.Color(color); };
}

// Walks over its own copy of the ranges, so later edits to the content neither disturb the walk
// nor show up in it. Reset starts again over the same ranges.
class RangeEnumerator final : public IEnumTextRange {
public:
    explicit RangeEnumerator(QVector<TextRange> ranges)
        : m_ranges(std::move(ranges))
    {
    }
    HRESULT Next(ULONG count, TextRange* ranges, ULONG* fetched) override
    {
        // A null array is allowed only when nothing is asked for, in which case the call succeeds
        // with zero ranges given.
        if (!ranges && count)
            return E_POINTER;
        ULONG given = 0;
        for (; given < count && m_next < m_ranges.size(); ++given)
            ranges[given] = m_ranges[m_next++];
        if (fetched)
            *fetched = given;
        // S_FALSE means fewer than asked, not necessarily none. Three ranges taken in twos give 2
        // with S_OK, then 1 with S_FALSE, then 0 with S_FALSE, so a caller has to look at the
        // fetched count.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    QVector<TextRange> m_ranges;
    int m_next = 0;
};

// The content interfaces over a TextContent, for both text kinds.
template <class Interfaces>
class TextContentHolder : public Interfaces {
public:
    HRESULT GetLength(LONG* length) override
    {
        return Answer(length, m_content.Length());
    }
    HRESULT GetText(LONG first, LONG count, QString* text) override
    {
        return Answer(text, m_content.Text(first, count));
    }
    HRESULT InsertText(const QString& text) override
    {
        // The text goes in at the content's own insertion point, so a caller chooses the place
        // with SetInsertPosition first.
        m_content.InsertText(text);
        ContentChanged();
        return S_OK;
    }
    HRESULT DeleteText(LONG first, LONG count) override
    {
        m_content.DeleteText(first, count);
        ContentChanged();
        return S_OK;
    }
    HRESULT SetInsertPosition(LONG position) override
    {
        // Neither moving the insertion point nor setting its format calls ContentChanged, as
        // neither alters the existing text.
        m_content.SetInsertPosition(position);
        return S_OK;
    }
    HRESULT GetInsertPosition(LONG* position) override
    {
        return Answer(position, m_content.InsertPosition());
    }
    HRESULT SetInsertFormat(const TextCharFormat& format) override
    {
        m_content.SetInsertFormat(format);
        return S_OK;
    }
    HRESULT GetInsertFormat(TextCharFormat* format) override
    {
        return Answer(format, m_content.InsertFormat());
    }
    HRESULT GetCharFormat(LONG first, LONG count, TextCharFormat* format) override
    {
        // The format is both input and output: its mask is read to learn which parts the caller
        // asks for. The pointer must therefore be checked before the call, and the caller must set
        // the mask.
        if (!format)
            return E_POINTER;
        *format = m_content.CharFormat(first, count, format->mask);
        return S_OK;
    }
    HRESULT SetCharFormat(LONG first, LONG count, const TextCharFormat& format) override
    {
        m_content.SetCharFormat(first, count, format);
        ContentChanged();
        return S_OK;
    }
    HRESULT EnumFormatRuns(LONG first, LONG end, DWORD mask, EnumTextRangePtr* runs) override
    {
        // The runs are worked out now and handed to the enumerator. The mask decides which
        // differences in format start a new run.
        return Answer(runs, std::make_shared<RangeEnumerator>(m_content.FormatRuns(first, end, mask)));
    }
    HRESULT GetParaFormat(LONG first, LONG count, TextParaFormat* format) override
    {
        return Answer(format, m_content.ParaFormat(first, count));
    }
    HRESULT SetParaFormat(LONG first, LONG count, const TextParaFormat& format) override
    {
        m_content.SetParaFormat(first, count, format);
        ContentChanged();
        return S_OK;
    }
    HRESULT GetLabelNames(QStringList* names) override
    {
        return Answer(names, m_content.LabelNames());
    }
    HRESULT EnumLabelRanges(const QString& name, EnumTextRangePtr* ranges) override
    {
        return Answer(ranges, std::make_shared<RangeEnumerator>(m_content.LabelRanges(name)));
    }
    HRESULT MarkRange(const QString& name, LONG first, LONG end) override
    {
        // ReadContent refuses a label without a name, so letting one in here would produce a
        // stream that could not be loaded again.
        if (name.isEmpty())
            return E_INVALIDARG;
        m_content.MarkRange(name, first, end);
        ContentChanged();
        return S_OK;
    }

protected:
    // The holder derives only from the interfaces and cannot reach the object's change notice
    // itself. Each kind supplies this hook and forwards it to Changed.
    virtual void ContentChanged() = 0;

    // A text kind's stream begins with the kind's version and its content.
    void WriteHead(QDataStream& stream) const
    {
        // WriteContent adds a version of its own, so two version numbers open the stream. Both
        // come from the same constant, which the barcode kinds use as well, so raising it affects
        // all four forms.
        stream << kVersion;
        WriteContent(stream, m_content);
    }
    static bool ReadHead(QDataStream& stream, TextContent* content)
    {
        quint32 version = 0;
        stream >> version;
        // A stream too short to hold a version leaves 0 here, which fails the comparison like any
        // other unknown version.
        return version == kVersion && ReadContent(stream, content);
    }

    TextContent m_content;
};

// The kinds here, which refuse a stream they cannot read alike.
class KindObject : public ImageObjectBase {
public:
    using ImageObjectBase::ImageObjectBase;

protected:
    // Marks the stream as failed as well as returning the error, so that whoever reads on from the
    // same stream sees the failure too.
    static HRESULT Invalid(QDataStream& stream)
    {
        objectstream::Fail(stream);
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    // The single writes are not checked one by one. The stream remembers a failed write, and this
    // turns that state into the result of the save.
    static HRESULT Written(const QDataStream& stream)
    {
        return stream.status() == QDataStream::Ok ? S_OK : STG_E_WRITEFAULT;
    }
};

// One object that carries the text content, its saved layout and an editor's selection. The
// editing queries build a new TextGeometry from the content, the view and the layout at each call,
// so there is no cached line layout to refresh after a change.
class TextObject final : public CopiedKind<TextObject, KindObject>,
                         public TextContentHolder<ITextObjectLayout>,
                         public ITextEditing,
                         public ITextLines,
                         public ITextExtent,
                         public ITextEditView {
public:
    TextObject()
        : CopiedKind(KIND_TEXT)
    {
    }

    HRESULT SetText(const QString& text, LONG length) override
    {
        // A length of -1 takes the whole text and anything lower is refused. A length of 3 with
        // Hello keeps Hel, and a length beyond the end keeps everything.
        if (length < -1)
            return E_INVALIDARG;
        m_content.SetText(length < 0 ? text : text.left(length));
        // The new text may be shorter than the old one, so both selection ends are pulled back
        // inside it before the change is announced.
        m_selStart = ClampPosition(m_selStart);
        m_selEnd = ClampPosition(m_selEnd);
        Changed();
        return S_OK;
    }
    HRESULT GetScale(double* scale) override { return Answer(scale, m_layout.scale); }
    HRESULT SetScale(double scale) override { return ValidScale(scale) ? Set(m_layout.scale, scale) : E_INVALIDARG; }
    HRESULT GetAutoSize(bool* on) override { return Answer(on, m_layout.autoSize); }
    HRESULT SetAutoSize(bool on) override { return Set(m_layout.autoSize, on); }
    HRESULT GetSizeFrame(TextSizeFrame* frame) override { return Answer(frame, m_layout.sizeFrame); }
    HRESULT SetSizeFrame(const TextSizeFrame& frame) override
    {
        return ValidSizeFrame(frame) ? Set(m_layout.sizeFrame, frame) : E_INVALIDARG;
    }
    HRESULT GetVerticalAlignment(LONG* alignment) override { return Answer(alignment, m_layout.verticalAlignment); }
    HRESULT SetVerticalAlignment(LONG alignment) override
    {
        // LoadContent applies the same limits of 0 to 2, and the two must be changed together.
        return alignment >= 0 && alignment <= 2 ? Set(m_layout.verticalAlignment, alignment) : E_INVALIDARG;
    }
    HRESULT GetFittingMode(LONG* mode) override { return Answer(mode, m_layout.fitting); }
    HRESULT SetFittingMode(LONG mode) override { return Set(m_layout.fitting, mode); }

    HRESULT InsertText(const QString& text) override
    {
        // Replaces the holder's version in order to move the selection along. The insertion point
        // and the length must be read before the insert, as both can be different afterwards.
        const int at = m_content.InsertPosition();
        const int before = m_content.Length();
        m_content.InsertText(text);
        // The growth is measured instead of taken from the argument, so it is right even if the
        // content stores the text with another length. An end at or after the insertion point
        // moves by it: inserting 3 characters at 2 turns a selection of 2 to 5 into 5 to 8.
        const int inserted = m_content.Length() - before;
        for (LONG* end : {&m_selStart, &m_selEnd}) {
            if (*end >= at)
                *end += inserted;
        }
        ContentChanged();
        return S_OK;
    }
    HRESULT DeleteText(LONG first, LONG count) override
    {
        const int before = m_content.Length();
        m_content.DeleteText(first, count);
        // Measuring what really went covers a count that reaches past the deletable text. With 3
        // characters removed from position 2, an end at 7 moves to 4, an end at 4 lies inside the
        // gap and lands on 2, and an end at 2 stays.
        const int removed = before - m_content.Length();
        for (LONG* end : {&m_selStart, &m_selEnd}) {
            if (*end > first)
                *end = std::max<LONG>(first, *end - removed);
        }
        ContentChanged();
        return S_OK;
    }

    // The caret is the content's insertion point under another name, so it is saved with the text,
    // whereas the selection is not.
    HRESULT GetCaret(LONG* position) override { return GetInsertPosition(position); }
    HRESULT SetCaret(LONG position) override { return SetInsertPosition(position); }
    HRESULT GetSelStart(LONG* position) override { return Answer(position, m_selStart); }
    HRESULT SetSelStart(LONG position) override
    {
        // Each end is clamped alone and not compared with the other, so the start may lie after
        // the end.
        m_selStart = ClampPosition(position);
        return S_OK;
    }
    HRESULT GetSelEnd(LONG* position) override { return Answer(position, m_selEnd); }
    HRESULT SetSelEnd(LONG position) override
    {
        m_selEnd = ClampPosition(position);
        return S_OK;
    }
    HRESULT GetLineCount(const TextView& view, LONG* count) override
    {
        return Answer(count, Geometry(view).LineCount());
    }
    HRESULT GetLineOfPos(const TextView& view, LONG position, LONG* line, LONG* height) override
    {
        // Line and height come out of a single lookup, so both pointers are required before any
        // layout work is done.
        if (!line || !height)
            return E_POINTER;
        QRectF rect;
        *line = Geometry(view).LineOf(position, &rect);
        *height = LONG(std::lround(rect.height()));
        return S_OK;
    }
    HRESULT GetCaretRect(const TextView& view, LONG position, QRect* rect) override
    {
        // Rounds outwards to whole pixels, so a caret thinner than a pixel still has a rectangle
        // that covers it.
        return Answer(rect, Geometry(view).CaretRect(position).toAlignedRect());
    }
    HRESULT HitTest(const TextView& view, const QPoint& point, LONG* position, QRect* character) override
    {
        if (!position || !character)
            return E_POINTER;
        QRectF rect;
        *position = Geometry(view).HitTest(point, &rect);
        *character = rect.toRect();
        return S_OK;
    }
    HRESULT GetLineRect(const TextView& view, LONG position, LONG* line, QRect* rect) override
    {
        if (!line || !rect)
            return E_POINTER;
        QRectF exact;
        *line = Geometry(view).LineOf(position, &exact);
        *rect = exact.toRect();
        return S_OK;
    }
    // The same flag as the automatic size, read through the editing interface. The text size below
    // is likewise the size frame, so both interfaces work on one set of values.
    HRESULT GetFitToFrame(bool* fits) override { return Answer(fits, m_layout.autoSize); }
    HRESULT GetTextSize(TextSizeFrame* size) override { return GetSizeFrame(size); }
    HRESULT SetTextSize(const TextSizeFrame& size) override { return SetSizeFrame(size); }
    HRESULT GetTextExtent(const TextView& view, QRect* rect) override
    {
        return Answer(rect, Geometry(view).Extent().toAlignedRect());
    }
    HRESULT DrawEditing(QPainter* painter, const TextView& view, const QPalette& palette) override
    {
        if (!painter)
            return E_POINTER;
        Geometry(view).Draw(*painter, m_selStart, m_selEnd, palette);
        return S_OK;
    }

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override
    {
        // Works on a copy of the layout that takes on this draw's resolution and colours. The
        // saved layout stays free of both, and the colour hook goes away with the copy.
        TextLayoutOptions options = Options(PixelsPerInch(paint));
        options.color = ColorHook(paint);
        DrawText(*paint.painter, m_content, paint.rect, options);
        return S_OK;
    }

    HRESULT SaveContent(QDataStream& stream) const override
    {
        WriteHead(stream);
        // The order has to match the reads in LoadContent, because the fields carry no tags.
        stream << m_layout.autoSize << m_layout.scale << qint32(m_layout.sizeFrame.units) << m_layout.sizeFrame.factor
               << qint32(m_layout.verticalAlignment) << qint32(m_layout.fitting);
        return Written(stream);
    }

    HRESULT LoadContent(QDataStream& stream) override
    {
        TextContent content;
        if (!ReadHead(stream, &content))
            return Invalid(stream);
        TextLayoutOptions layout;
        qint32 vertical = 0, fitting = 0;
        stream >> layout.autoSize >> layout.scale >> layout.sizeFrame.units >> layout.sizeFrame.factor >> vertical
            >> fitting;
        if (stream.status() != QDataStream::Ok || !ValidScale(layout.scale) || !ValidSizeFrame(layout.sizeFrame)
            || vertical < 0 || vertical > 2)
            return Invalid(stream);
        layout.verticalAlignment = vertical;
        layout.fitting = fitting;
        // From here nothing can fail, so content and layout change together or not at all.
        m_content = content;
        m_layout = layout;
        return S_OK;
    }

    void ContentChanged() override { Changed(); }

private:
    TextLayoutOptions Options(double pixelsPerInch) const
    {
        TextLayoutOptions options = m_layout;
        options.pixelsPerInch = pixelsPerInch;
        return options;
    }
    TextGeometry Geometry(const TextView& view) const
    {
        return TextGeometry(m_content, view.frame, Options(view.pixelsPerInch));
    }
    // The highest position is the one of the final paragraph mark: three letters and their mark,
    // length 4, allow 0 to 3. This needs a content that is never empty, since a length of 0 would
    // give std::clamp an upper bound below its lower one.
    LONG ClampPosition(LONG position) const { return std::clamp<LONG>(position, 0, m_content.Length() - 1); }

    // The saved layout; its device and colour are each draw's own.
    TextLayoutOptions m_layout;
    // The selection is the editor's, never saved.
    LONG m_selStart = 0;
    LONG m_selEnd = 0;
};

// Joins three interfaces into one type, because TextContentHolder takes a single base to
// implement.
class CurvedTextInterfaces : public ITextContent, public ITextParagraphs, public ITextFields {};

// Shares the content handling with the plain text kind but has its own layout. The size frame is
// stored and saved here and is not handed to DrawCurvedText, which receives only the content, the
// rectangle and the options.
class CurvedTextObject final : public CopiedKind<CurvedTextObject, KindObject>,
                               public ICurvedTextObject,
                               public TextContentHolder<CurvedTextInterfaces> {
public:
    CurvedTextObject()
        : CopiedKind(KIND_CURVED_TEXT)
    {
    }

    HRESULT GetSizeFrame(TextSizeFrame* frame) override { return Answer(frame, m_sizeFrame); }
    HRESULT SetSizeFrame(const TextSizeFrame& frame) override
    {
        return ValidSizeFrame(frame) ? Set(m_sizeFrame, frame) : E_INVALIDARG;
    }
    HRESULT GetScale(double* scale) override { return Answer(scale, m_layout.scale); }
    HRESULT SetScale(double scale) override { return ValidScale(scale) ? Set(m_layout.scale, scale) : E_INVALIDARG; }
    HRESULT GetAlignment(LONG* alignment) override { return Answer(alignment, m_layout.alignment); }
    HRESULT SetAlignment(LONG alignment) override
    {
        return alignment >= 0 && alignment <= 2 ? Set(m_layout.alignment, alignment) : E_INVALIDARG;
    }
    HRESULT GetKerning(double* kerning) override { return Answer(kerning, m_layout.kerning); }
    HRESULT SetKerning(double kerning) override
    {
        // Zero is allowed, while negative, infinite and NaN values are refused, just as they are
        // when loading.
        return std::isfinite(kerning) && kerning >= 0 ? Set(m_layout.kerning, kerning) : E_INVALIDARG;
    }

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override
    {
        // The hook is set on a copy, so the saved layout never holds a reference to a finished
        // paint.
        CurvedTextOptions options = m_layout;
        options.color = ColorHook(paint);
        DrawCurvedText(*paint.painter, m_content, paint.rect, options);
        return S_OK;
    }

    HRESULT SaveContent(QDataStream& stream) const override
    {
        WriteHead(stream);
        stream << qint32(m_sizeFrame.units) << m_sizeFrame.factor << m_layout.scale << qint32(m_layout.alignment)
               << m_layout.kerning;
        return Written(stream);
    }

    HRESULT LoadContent(QDataStream& stream) override
    {
        TextContent content;
        if (!ReadHead(stream, &content))
            return Invalid(stream);
        TextSizeFrame sizeFrame;
        CurvedTextOptions layout;
        qint32 alignment = 1;
        // The frame factor comes before the scale here, the reverse of the text kind. Both are
        // positive doubles, so swapping them on one side only would pass every check and silently
        // exchange the values.
        stream >> sizeFrame.units >> sizeFrame.factor >> layout.scale >> alignment >> layout.kerning;
        if (stream.status() != QDataStream::Ok || !ValidSizeFrame(sizeFrame) || !ValidScale(layout.scale)
            || alignment < 0 || alignment > 2 || !std::isfinite(layout.kerning) || layout.kerning < 0)
            return Invalid(stream);
        layout.alignment = alignment;
        m_content = content;
        m_sizeFrame = sizeFrame;
        m_layout = layout;
        return S_OK;
    }

    void ContentChanged() override { Changed(); }

private:
    TextSizeFrame m_sizeFrame;
    // The saved layout; its colour is each draw's own.
    CurvedTextOptions m_layout;
};

// What both barcode kinds share: the text, the symbology, the colour and the last refusal.
// Each kind checks a symbology itself.
template <class Interface>
class BarcodeBase : public KindObject, public Interface {
public:
    using KindObject::KindObject;

    HRESULT GetText(QString* text) override { return Answer(text, m_text); }
    // Nothing is encoded at this point. DrawSymbol notices the different text at the next draw and
    // encodes it then.
    HRESULT SetText(const QString& text) override { return Set(m_text, text); }
    HRESULT GetSymbology(LONG* symbology) override { return Answer(symbology, m_symbology); }
    HRESULT GetBarColor(DWORD* color) override { return Answer(color, m_color); }
    HRESULT SetBarColor(DWORD color) override { return Set(m_color, color); }
    HRESULT GetEncodeError(QString* message) override
    {
        if (!message)
            return E_POINTER;
        message->clear();
        // Reports only on the symbol from the last draw and never encodes by itself. The error
        // counts only if that symbol was made from the current text and symbology. S_FALSE with an
        // empty message therefore means either a valid symbol or one not yet drawn since the last
        // change.
        if (m_symbol && m_symbolText == m_text && m_symbolSymbology == m_symbology && !m_symbol->valid) {
            *message = m_symbol->error;
            return S_OK;
        }
        return S_FALSE;
    }

protected:
    HRESULT DrawSymbol(const ObjectPaint& paint, bool twoDimensional, BarcodeDrawOptions options)
    {
        // In the designer the text still holds its fields; a sheet draws it filled.
        const bool fields = paint.flags & DRAW_UNFILLED_FIELDS;
        // Encoding is repeated only when something it depends on has changed: the text, the
        // symbology, or whether fields are still unfilled. The colour is not among these, since it
        // is applied afterwards when drawing, so a change of colour reuses the symbol.
        if (!m_symbol || m_symbolText != m_text || m_symbolSymbology != m_symbology || m_symbolOfFields != fields) {
            m_symbol = std::make_shared<BarcodeSymbol>(fields ? EncodeBarcodeOfFields(m_symbology, twoDimensional, m_text)
                                                              : EncodeBarcode(m_symbology, twoDimensional, m_text));
            m_symbolText = m_text;
            m_symbolSymbology = m_symbology;
            m_symbolOfFields = fields;
        }
        // The options arrive by value, so filling in the colour, text length and hook leaves the
        // caller's own alone. The hook refers to the paint and ends with this call.
        options.color = m_color;
        options.textLength = m_text.size();
        if (paint.icm)
            options.colorHook = [&paint](const QColor& color) { return paint.Color(color); };
        // A refused text prints nothing (the page prints on, and the error is there to ask);
        // on screen the frame says why it has no bars.
        if (!m_symbol->valid && !(paint.flags & DRAW_NO_PLACEHOLDERS))
            DrawBarcodeRefusal(*paint.painter, paint.rect,
                               BarcodeRefusalText(m_symbology, twoDimensional, m_text, m_symbol->error));
        else
            DrawBarcode(*paint.painter, *m_symbol, paint.rect, options);
        return S_OK;
    }

    // A barcode kind's stream begins with the kind's version and its text.
    void WriteHead(QDataStream& stream) const
    {
        stream << kVersion;
        objectstream::WriteString(stream, m_text);
    }
    // Leaves the text to a local of the caller, who still has other fields to check before taking
    // it over.
    static bool ReadHead(QDataStream& stream, QString* text)
    {
        quint32 version = 0;
        stream >> version;
        return version == kVersion && objectstream::ReadString(stream, text);
    }

    QString m_text;
    LONG m_symbology = 0;
    DWORD m_color = 0;

private:
    // The symbol is const and a new encoding replaces the pointer, not the symbol behind it. A
    // copy that shares it thus keeps a valid result when the other object is changed and drawn
    // again.
    std::shared_ptr<const BarcodeSymbol> m_symbol; // the last encoding, shared by copies
    QString m_symbolText;
    LONG m_symbolSymbology = -1;
    bool m_symbolOfFields = false;
};

class BarcodeObject final : public CopiedKind<BarcodeObject, BarcodeBase<IBarcodeObject>>, public IBarcodeLayout {
public:
    BarcodeObject()
        : CopiedKind(KIND_BARCODE)
    {
    }

    HRESULT SetSymbology(LONG symbology) override
    {
        // Compares against the first and last symbology, so every value in between counts as
        // valid. A new one outside these bounds needs this check and the one in LoadContent
        // widened.
        return symbology >= BARCODE_SYMBOLOGY_CODE39 && symbology <= BARCODE_SYMBOLOGY_CODABAR
                   ? Set(m_symbology, symbology)
                   : E_INVALIDARG;
    }
    HRESULT GetCharsPerInch(SHORT* chars) override { return Answer(chars, m_charsPerInch); }
    // Zero is accepted and is also the initial value.
    HRESULT SetCharsPerInch(SHORT chars) override { return chars >= 0 ? Set(m_charsPerInch, chars) : E_INVALIDARG; }
    HRESULT GetAlignment(LONG* alignment) override { return Answer(alignment, m_alignment); }
    HRESULT SetAlignment(LONG alignment) override
    {
        return alignment >= BARCODE_ALIGN_LEFT && alignment <= BARCODE_ALIGN_RIGHT ? Set(m_alignment, alignment)
                                                                                   : E_INVALIDARG;
    }

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override
    {
        BarcodeDrawOptions options;
        options.alignment = m_alignment;
        options.charsPerInch = m_charsPerInch;
        // A density in characters per inch can only be turned into pixels with the resolution of
        // this draw, so it is worked out each time.
        options.pixelsPerInch = PixelsPerInch(paint);
        return DrawSymbol(paint, false, options);
    }

    HRESULT SaveContent(QDataStream& stream) const override
    {
        WriteHead(stream);
        // The density takes 2 bytes and the others 4. LoadContent reads into locals of these same
        // widths, and a change of type on one side would shift every field after it.
        stream << qint32(m_symbology) << qint16(m_charsPerInch) << quint32(m_color) << qint32(m_alignment);
        return Written(stream);
    }

    HRESULT LoadContent(QDataStream& stream) override
    {
        QString text;
        if (!ReadHead(stream, &text))
            return Invalid(stream);
        qint32 symbology = 0, alignment = 0;
        qint16 charsPerInch = 0;
        quint32 color = 0;
        stream >> symbology >> charsPerInch >> color >> alignment;
        // Symbology, density and alignment are held to the setters' limits. The colour is taken as
        // it is, as SetBarColor does.
        if (stream.status() != QDataStream::Ok || symbology < BARCODE_SYMBOLOGY_CODE39
            || symbology > BARCODE_SYMBOLOGY_CODABAR || charsPerInch < 0 || alignment < BARCODE_ALIGN_LEFT
            || alignment > BARCODE_ALIGN_RIGHT)
            return Invalid(stream);
        m_text = text;
        m_symbology = symbology;
        m_charsPerInch = charsPerInch;
        m_color = color;
        m_alignment = alignment;
        return S_OK;
    }

private:
    SHORT m_charsPerInch = 0;
    LONG m_alignment = BARCODE_ALIGN_CENTER;
};

// Adds only the symbology rule, the draw call and the stream form to the shared base. It stores no
// density or alignment, so its stream is shorter than that of the linear kind.
class Barcode2DObject final : public CopiedKind<Barcode2DObject, BarcodeBase<IBarcode2DObject>> {
public:
    Barcode2DObject()
        : CopiedKind(KIND_BARCODE_2D)
    {
    }

    HRESULT SetSymbology(LONG symbology) override
    {
        return symbology == BARCODE2D_SYMBOLOGY_QR ? Set(m_symbology, symbology) : E_INVALIDARG;
    }

protected:
    // Passes default options, so DrawSymbol fills in just the colour, the text length and the
    // hook.
    HRESULT DrawContent(const ObjectPaint& paint) override { return DrawSymbol(paint, true, {}); }

    HRESULT SaveContent(QDataStream& stream) const override
    {
        WriteHead(stream);
        stream << qint32(m_symbology) << quint32(m_color);
        return Written(stream);
    }

    HRESULT LoadContent(QDataStream& stream) override
    {
        QString text;
        if (!ReadHead(stream, &text))
            return Invalid(stream);
        qint32 symbology = 0;
        quint32 color = 0;
        stream >> symbology >> color;
        // Accepts the one symbology that SetSymbology accepts, so a second one must be added in
        // both places.
        if (stream.status() != QDataStream::Ok || symbology != BARCODE2D_SYMBOLOGY_QR)
            return Invalid(stream);
        m_text = text;
        m_symbology = symbology;
        m_color = color;
        return S_OK;
    }
};

} // namespace

// The number given here and the one each constructor passes to its base have to be the same. Every
// call of a factory yields a new object with default fields.
void RegisterTextAndBarcodeKinds()
{
    RegisterImageObjectKind(KIND_TEXT, [] { return std::make_shared<TextObject>(); });
    RegisterImageObjectKind(KIND_CURVED_TEXT, [] { return std::make_shared<CurvedTextObject>(); });
    RegisterImageObjectKind(KIND_BARCODE, [] { return std::make_shared<BarcodeObject>(); });
    RegisterImageObjectKind(KIND_BARCODE_2D, [] { return std::make_shared<Barcode2DObject>(); });
}

// Calls back once per run of uniform format, in the enumerator's order, and stops at the first
// format that cannot be read. Runs already reported by then are not taken back. It uses the
// interface alone, so it works for either text kind.
HRESULT ForEachFormatRun(ITextContent& content, LONG first, LONG end,
                         const std::function<void(LONG start, const TextCharFormat& format)>& take)
{
    EnumTextRangePtr runs;
    HRESULT hr = content.EnumFormatRuns(first, end, 0xFFFFFFFF, &runs);
    if (FAILED(hr))
        return hr;
    TextRange run;
    ULONG fetched = 0;
    // Next also succeeds with S_FALSE at the end of the runs, so it is the fetched count that ends
    // the loop. For the contents here the ranges were fixed beforehand while formats are read
    // live, so a callback that inserts or deletes text would leave the later starts out of step.
    while (runs && SUCCEEDED(runs->Next(1, &run, &fetched)) && fetched == 1) {
        TextCharFormat format;
        // The mask must be set afresh for each run, because GetCharFormat reads it to see what is
        // wanted. One character is enough to ask about, as the format is the same throughout the
        // run.
        format.mask = 0xFFFFFFFF;
        hr = content.GetCharFormat(run.first, 1, &format);
        if (FAILED(hr))
            return hr;
        take(run.first, format);
    }
    return S_OK;
}

} // namespace ovuImage
