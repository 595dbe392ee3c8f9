/*
 * Shows a text object in a widget and edits it through the object's own interfaces. Keys, mouse
 * and input method become caret moves or edits on those interfaces; when the object reports a
 * change, the event sink leads back to ObjectChanged, which lays out the view and shows the caret
 * again. Layout stores the frame that drawing, hit tests and caret measuring share. m_caretState
 * ties the caret code together: 0 means the position must be asked of the object, 1 that
 * m_caretPosition holds it, 2 that the caret is also shown.
 */
#include "controls/textimagectrl.h"

#include "controls/clipboardformats.h"
#include "controls/textimageclipboard.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <map>

using namespace ovuImage;

namespace {

// The Windows ANSI code page of a language, which a typed character's format records.
USHORT AnsiCodePage(QLocale::Language language)
{
    switch (language) {
    case QLocale::Czech: case QLocale::Polish: case QLocale::Hungarian: case QLocale::Slovak:
    case QLocale::Slovenian: case QLocale::Croatian: case QLocale::Romanian: case QLocale::Albanian:
        return 1250;
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Bulgarian: case QLocale::Belarusian:
    case QLocale::Serbian: case QLocale::Macedonian:
        return 1251;
    case QLocale::Greek: return 1253;
    case QLocale::Turkish: case QLocale::Azerbaijani: return 1254;
    case QLocale::Hebrew: return 1255;
    case QLocale::Arabic: case QLocale::Persian: case QLocale::Urdu: return 1256;
    case QLocale::Estonian: case QLocale::Latvian: case QLocale::Lithuanian: return 1257;
    case QLocale::Vietnamese: return 1258;
    case QLocale::Thai: return 874;
    case QLocale::Japanese: return 932;
    case QLocale::Chinese: return 936;
    case QLocale::Korean: return 949;
    default: return 1252;
    }
}

USHORT KeyboardCodePage()
{
    return AnsiCodePage(QGuiApplication::inputMethod()->locale().language());
}

// A character or paragraph format kept as its bytes, as the clipboard block holds it.
template <class Format>
QByteArray FormatBytes(const Format& format)
{
    return QByteArray(reinterpret_cast<const char*>(&format), sizeof format);
}

template <class Format>
Format FormatOf(const QByteArray& bytes)
{
    // Copied rather than cast, since the array need not be aligned for the structure. It must hold
    // at least sizeof format bytes.
    Format format;
    std::memcpy(&format, bytes.constData(), sizeof format);
    return format;
}

// How far a rectangle must shift along one axis to come inside [low, high]: to the near
// edge, or centred when it is wider than the room. Halves truncate toward zero.
int ShiftInto(int first, int last, int low, int high)
{
    // In a room of 0 to 100, a span of -10 to 5 shifts by 10, one of 120 to 130 by -30, and one of
    // -10 to 130 by (0 + 100 + 10 - 130) / 2 = -10, which leaves 20 over on each side.
    if (first < low && last <= high)
        return low - first;
    if (first < low && last > high)
        return (low + high - first - last) / 2;
    if (first >= low && last > high)
        return high - last;
    return 0;
}

} // namespace

class COvuTextImageCtrl::EventsSink final : public IImageEvents {
public:
    explicit EventsSink(COvuTextImageCtrl* control)
        : m_control(control)
    {
    }
    void OnChanged(IUnknown*) override { m_control->ObjectChanged(); }

private:
    // Not owned. The control's destructor detaches the object, which unadvises this sink before
    // the pointer goes stale.
    COvuTextImageCtrl* m_control;
};

// A text sized by its frame's height is measured and drawn at the height of the control,
// not of the frame the view scrolls: made absolute for the call, set back after it.
class COvuTextImageCtrl::RelativeSize {
public:
    RelativeSize(COvuTextImageCtrl& control, const QRect& rect)
        : m_control(control)
    {
        // A text that fits its frame, or whose size has units other than 2, is left as it is.
        // Otherwise a factor of 0.5 in a control 200 pixels high becomes an absolute 100.
        bool fits = true;
        if (!control.m_extent || FAILED(control.m_extent->GetFitToFrame(&fits)) || fits)
            return;
        if (FAILED(control.m_extent->GetTextSize(&m_saved)) || m_saved.units != 2)
            return;
        // Raised before the size changes, so that a change report from that call finds it set and
        // ObjectChanged ignores it.
        control.m_inRelativeSize = true;
        m_restore = SUCCEEDED(control.m_extent->SetTextSize({0, rect.height() * m_saved.factor}));
        if (!m_restore)
            control.m_inRelativeSize = false;
    }
    ~RelativeSize()
    {
        // Restored while the flag is still up, so this change is ignored too. The flag is no
        // counter: a second RelativeSize inside the life of a first would clear it while the size
        // is still altered, so callers close one before they start another.
        if (m_restore)
            m_control.m_extent->SetTextSize(m_saved);
        m_control.m_inRelativeSize = false;
    }

private:
    COvuTextImageCtrl& m_control;
    TextSizeFrame m_saved;
    bool m_restore = false;
};

COvuTextImageCtrl::COvuTextImageCtrl(QWidget* parent)
    : COvuTextImageCtrlSignals(parent)
    , m_sink(std::make_shared<EventsSink>(this))
    , m_blink(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The flash time covers a whole on and off cycle, so each phase lasts half of it: 1000 ms
    // gives 500.
    m_blink->setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_caretBlinkOn = !m_caretBlinkOn;
        update(m_caretRect.adjusted(-1, 0, 1, 0));
    });
}

COvuTextImageCtrl::~COvuTextImageCtrl()
{
    ReleaseInterfaces();
    AttachDrawable(nullptr);
}

void COvuTextImageCtrl::ReleaseInterfaces()
{
    m_text.reset();
    m_editing.reset();
    m_lines.reset();
    m_extent.reset();
    m_view.reset();
}

// Attaches a text object, or detaches with null. Text content, editing and view are required, and
// lacking one empties the control and raises the error; lines and extent may be missing, so
// m_lines and m_extent need a test before use.
void COvuTextImageCtrl::SetObject(const ImageObjectPtr& object)
{
    std::shared_ptr<ITextContent> text;
    if (object)
        QueryInterface(object, &text);
    if (object && text && text == m_text)
        return;
    if (!object && !m_text && !m_object)
        return;
    ReleaseInterfaces();
    if (!object) {
        AttachDrawable(nullptr);
        return;
    }
    HRESULT hr = QueryInterface(object, &m_text);
    if (SUCCEEDED(hr))
        hr = QueryInterface(object, &m_editing);
    if (SUCCEEDED(hr)) {
        QueryInterface(object, &m_lines);
        QueryInterface(object, &m_extent);
        hr = QueryInterface(object, &m_view);
    }
    if (FAILED(hr)) {
        ReleaseInterfaces();
        AttachDrawable(nullptr);
        ThrowComError(hr);
    }
    // Comes after the interfaces are filled in, because AttachDrawable lays out and shows the
    // caret through them.
    AttachDrawable(object);
    m_caretState = 0;
    ShowCaret();
    LONG caret = 0, start = 0, end = 0;
    m_editing->GetCaret(&caret);
    m_editing->GetSelStart(&start);
    m_editing->GetSelEnd(&end);
    // MoveTo extends a selection from the end where the caret stands, so the two are brought
    // together. Caret 5 with an empty selection at 2 moves the selection to 5; with 2 to 8
    // selected, the caret goes to 8.
    if (caret == start || caret == end)
        return;
    if (start == end) {
        m_editing->SetSelStart(caret);
        m_editing->SetSelEnd(caret);
    } else {
        PlaceCaret(end);
    }
}

// Moves the change subscription from the old object to the new one. m_object is set only after
// Advise succeeded, so its cookie is there for the later Unadvise.
void COvuTextImageCtrl::AttachDrawable(const ImageObjectPtr& object)
{
    if (object == m_object)
        return;
    if (m_object) {
        std::shared_ptr<IImageEventSource> source;
        if (SUCCEEDED(QueryInterface(m_object, &source)))
            source->Unadvise(m_cookie);
        m_cookie = 0;
        m_object.reset();
    }
    if (object) {
        std::shared_ptr<IImageEventSource> source;
        ThrowIfFailed(QueryInterface(object, &source));
        ThrowIfFailed(source->Advise(m_sink, &m_cookie));
        m_object = object;
    }
    Layout(true);
    m_caretState = 0;
    ShowCaret();
}

ovuImage::TextView COvuTextImageCtrl::View(const QRectF& frame) const
{
    return {frame, double(logicalDpiY())};
}

void COvuTextImageCtrl::Layout(bool invalidate)
{
    if (invalidate)
        update();
    if (!m_object || !m_editing) {
        m_frame = QRectF();
        m_clientRect = QRect();
        m_measuring = false;
        return;
    }
    m_measuring = true;
    m_clientRect = rect();
    m_frame = FrameFor(m_clientRect);
}

// Answers the client rectangle for a text that fits its frame. Otherwise it measures in the
// unscrolled frame and shifts the whole extent, sideways by what the caret needs and vertically by
// what its line needs. In a client 200 wide, a 1 pixel caret at x 250 gives 200 - 251 = -51 and
// ends at x 199.
QRectF COvuTextImageCtrl::FrameFor(const QRect& client)
{
    const QRectF start(client);
    bool fits = true;
    if (!m_extent || FAILED(m_extent->GetFitToFrame(&fits)) || fits)
        return start;
    // The text keeps its own extent: the view scrolls so that the caret stays in sight.
    const long caret = CaretPosition();
    if (FAILED(m_extent->GetFitToFrame(&fits)) || fits)
        return start;
    if (!m_lines)
        ThrowComError(E_POINTER);
    QRect caretRect;
    ThrowIfFailed(m_editing->GetCaretRect(View(start), caret, &caretRect));
    const int dx = ShiftInto(caretRect.left(), caretRect.left() + caretRect.width(), client.left(),
                             client.left() + client.width());
    LONG line = 0;
    QRect lineRect;
    ThrowIfFailed(m_lines->GetLineRect(View(start), caret, &line, &lineRect));
    const int dy = ShiftInto(lineRect.top(), lineRect.top() + lineRect.height(), client.top(),
                             client.top() + client.height());
    if (dx == 0 && dy == 0)
        return start;
    QRect extent;
    ThrowIfFailed(m_extent->GetTextExtent(View(start), &extent));
    return QRectF(extent.translated(dx, dy));
}

void COvuTextImageCtrl::ObjectChanged()
{
    // These are the temporary sizes that RelativeSize sets. Acting on them would call update()
    // from within a paint, and each paint would ask for the next.
    if (m_inRelativeSize)
        return;
    RunCommand([this] {
        if (m_caretState == 2)
            HideCaret();
        Layout(true);
        m_caretState = 0;
        ShowCaret();
    });
}

// Asks the object only in state 0, so code that moves the caret, or lets the object move it, must
// store the new position or reset the state.
long COvuTextImageCtrl::CaretPosition()
{
    if (m_caretState == 0) {
        LONG caret = 0;
        ThrowIfFailed(m_editing->GetCaret(&caret));
        m_caretPosition = caret;
        m_caretState = 1;
    }
    return m_caretPosition;
}

long COvuTextImageCtrl::GetCaret()
{
    return m_editing ? CaretPosition() : 0;
}

// Moves the caret alone: the selection stays, selChanged is not emitted and the position is not
// clamped here. MoveTo handles all three.
void COvuTextImageCtrl::SetCaret(long position)
{
    if (m_editing)
        PlaceCaret(position);
}

long COvuTextImageCtrl::GetSelStart()
{
    LONG start = 0;
    if (m_editing)
        m_editing->GetSelStart(&start);
    return start;
}

long COvuTextImageCtrl::GetSelEnd()
{
    LONG end = 0;
    if (m_editing)
        m_editing->GetSelEnd(&end);
    return end;
}

void COvuTextImageCtrl::SetSelStart(long position)
{
    if (m_editing)
        m_editing->SetSelStart(position);
}

void COvuTextImageCtrl::SetSelEnd(long position)
{
    if (m_editing)
        m_editing->SetSelEnd(position);
}

void COvuTextImageCtrl::ShowCaret()
{
    if (!m_object || !m_editing || !hasFocus() || m_caretState >= 2)
        return;
    const long caret = CaretPosition();
    QRect caretRect(0, 0, 0, 0);
    if (m_measuring && !m_clientRect.isEmpty()) {
        RelativeSize relative(*this, m_clientRect);
        ThrowIfFailed(m_editing->GetCaretRect(View(m_frame), caret, &caretRect));
    }
    // A caret just past the right edge would be clipped away. In a client covering x 0 to 199, one
    // at 200 is drawn at 198.
    if (caretRect.left() >= m_clientRect.right() + 1)
        caretRect.translate(-2, 0);
    m_caretRect = QRect(caretRect.left(), caretRect.top(), 1, caretRect.height());
    m_caretState = 2;
    m_caretBlinkOn = true;
    m_blink->start();
    update(m_caretRect.adjusted(-1, 0, 1, 0));
}

// Leaves state 0, so the position is asked for again at the next use; callers that still know it
// set the state to 1 afterwards. The old rectangle is invalidated before it is cleared, or its
// pixels would stay.
void COvuTextImageCtrl::HideCaret()
{
    if (m_caretState == 2) {
        m_blink->stop();
        update(m_caretRect.adjusted(-1, 0, 1, 0));
    }
    m_caretRect = QRect();
    m_caretState = 0;
}

void COvuTextImageCtrl::PlaceCaret(long position)
{
    const long caret = CaretPosition();
    if (position == caret)
        return;
    const bool shown = m_caretState == 2;
    if (position == caret + 1) {
        // The typing format follows the character just passed, in everything but its code page.
        TextCharFormat passed;
        passed.mask = 0xFFFFFFBF;
        ThrowIfFailed(m_text->GetCharFormat(caret, 1, &passed));
        passed.mask = 0xFFFFFFBF;
        ThrowIfFailed(m_editing->SetCaret(position));
        m_caretPosition = position;
        m_caretState = shown ? 2 : 1;
        ThrowIfFailed(m_text->SetInsertFormat(passed));
    } else {
        ThrowIfFailed(m_editing->SetCaret(position));
        m_caretPosition = position;
        m_caretState = shown ? 2 : 1;
    }
    // A text that keeps its own extent scrolls with its caret. m_caretPosition already holds the
    // new place here, which FrameFor reads to choose the shift.
    bool fits = true;
    if (m_extent && SUCCEEDED(m_extent->GetFitToFrame(&fits)) && !fits)
        Layout(true);
    if (shown) {
        // HideCaret erases at the old place and resets the state, so the known position is put
        // back before ShowCaret measures there.
        HideCaret();
        m_caretPosition = position;
        m_caretState = 1;
        ShowCaret();
    }
}

// Moves the caret and the selection together. Without extend both ends go to the position. With
// it, the end at which the caret stands follows: 2 to 5 with the caret at 5 becomes 2 to 7 on a
// move to 7. From an empty selection at 5, a move to 4 gives start 5 and end 4, so start may
// exceed end and users of the pair must allow for it.
void COvuTextImageCtrl::MoveTo(long position, bool extend)
{
    LONG length = 0;
    ThrowIfFailed(m_text->GetLength(&length));
    // Unsigned, so a negative position also becomes length - 1, the last place the caret may take:
    // 5 in a text of length 6.
    if (ULONG(position) > ULONG(length - 1))
        position = length - 1;
    const long caret = CaretPosition();
    LONG start = 0, end = 0;
    ReadSelection(&start, &end);
    const LONG oldStart = start, oldEnd = end;
    bool changed = false;
    auto setStart = [&](LONG value) {
        if (value != start) {
            ThrowIfFailed(m_editing->SetSelStart(value));
            start = value;
            changed = true;
        }
    };
    auto setEnd = [&](LONG value) {
        if (value != end) {
            ThrowIfFailed(m_editing->SetSelEnd(value));
            end = value;
            changed = true;
        }
    };
    bool signal = false;
    try {
        if (position == caret) {
            if (!extend) {
                setStart(position);
                setEnd(position);
                signal = changed;
            }
        } else {
            signal = true;
            if (!extend) {
                setStart(position);
                setEnd(position);
            } else if (caret == end) {
                setEnd(position);
            } else if (caret == start) {
                setStart(position);
            } else {
                setStart(caret);
                setEnd(position);
            }
            PlaceCaret(position);
        }
    } catch (...) {
        if (changed)
            emit selChanged(position, start, end);
        if (changed && !(oldStart == oldEnd && start == end))
            update();
        throw;
    }
    if (signal)
        emit selChanged(position, start, end);
    // An empty selection before and after has no highlight to repaint, and PlaceCaret redraws the
    // caret itself.
    if (changed && !(oldStart == oldEnd && start == end))
        update();
}

void COvuTextImageCtrl::MoveBy(long step, bool extend)
{
    LONG length = 0;
    ThrowIfFailed(m_text->GetLength(&length));
    const ULONG caret = ULONG(CaretPosition());
    ULONG target = caret;
    // The step is cut before it is applied, so the unsigned result stays in range. At caret 3 in a
    // length of 6, a step of 10 becomes 6 - 3 - 1 = 2, and one of -10 becomes 3 back, to 0.
    if (step >= 0)
        target = caret + std::min<ULONG>(ULONG(step), ULONG(length) - caret - 1);
    else
        target = caret - std::min<ULONG>(caret, ULONG(-step));
    MoveTo(long(target), extend);
}

void COvuTextImageCtrl::MoveToPoint(const QPoint& point, bool extend)
{
    if (!m_measuring || m_clientRect.isEmpty())
        return;
    LONG position = 0;
    QRect character;
    {
        RelativeSize relative(*this, m_clientRect);
        ThrowIfFailed(m_editing->HitTest(View(m_frame), point, &position, &character));
    }
    // A click in the right half of a character goes after it: with left 10 and width 8, x 15 does
    // and x 14 does not.
    if (character.width() > 0 && point.x() > character.left() + character.width() / 2)
        ++position;
    MoveTo(position, extend);
}

void COvuTextImageCtrl::MoveByLine(bool down, bool extend)
{
    if (!m_measuring || m_clientRect.isEmpty())
        return;
    const long caret = CaretPosition();
    QPoint target;
    {
        RelativeSize relative(*this, m_clientRect);
        LONG count = 0;
        if (down)
            ThrowIfFailed(m_editing->GetLineCount(View(m_frame), &count));
        LONG line = 0;
        LONG height = 0;
        QRect lineRect;
        if (m_lines)
            ThrowIfFailed(m_lines->GetLineRect(View(m_frame), caret, &line, &lineRect));
        else
            ThrowIfFailed(m_editing->GetLineOfPos(View(m_frame), caret, &line, &height));
        if (down ? line >= count : line <= 1)
            return;
        // Just beyond the caret's line, at the caret's x.
        int y = 0;
        // Without line rectangles the caret's own rectangle and the line height serve: up from a
        // caret at top 40, 16 high, in lines of 20, y is 40 + 16 - 20 - 1 = 35.
        if (m_lines)
            y = down ? lineRect.top() + lineRect.height() + 1 : lineRect.top() - 1;
        else
            y = down ? m_caretRect.top() + height : m_caretRect.top() + m_caretRect.height() - height - 1;
        target = QPoint(m_caretRect.left(), y);
    }
    MoveToPoint(target, extend);
}

void COvuTextImageCtrl::ReadSelection(LONG* start, LONG* end)
{
    ThrowIfFailed(m_editing->GetSelStart(start));
    ThrowIfFailed(m_editing->GetSelEnd(end));
}

bool COvuTextImageCtrl::DeleteSelection(LONG* start, LONG* end)
{
    // The caller gets the range as it was before the deletion. DeleteText gets the lower end and a
    // positive count whichever way the selection runs.
    ReadSelection(start, end);
    if (*start == *end)
        return false;
    ThrowIfFailed(m_text->DeleteText(std::min(*start, *end), std::abs(*end - *start)));
    return true;
}

LONG COvuTextImageCtrl::TakeEditedCaret()
{
    LONG caret = 0;
    ThrowIfFailed(m_editing->GetCaret(&caret));
    // The edit may have moved the caret inside the object, so the cached position is replaced.
    // State 2 is kept, since a change report during the edit may already have shown the caret.
    m_caretPosition = caret;
    m_caretState = std::max(m_caretState, 1);
    return caret;
}

void COvuTextImageCtrl::CollapseSelection(LONG caret)
{
    ThrowIfFailed(m_editing->SetSelStart(caret));
    ThrowIfFailed(m_editing->SetSelEnd(caret));
    emit selChanged(caret, caret, caret);
}

void COvuTextImageCtrl::Type(const QString& text)
{
    LONG start = 0, end = 0;
    DeleteSelection(&start, &end);
    TextCharFormat codePage;
    codePage.mask = CFM_CODEPAGE;
    codePage.codePage = KeyboardCodePage();
    ThrowIfFailed(m_text->SetInsertFormat(codePage));
    HideCaret();
    ThrowIfFailed(m_text->InsertText(text));
    CollapseSelection(TakeEditedCaret());
}

void COvuTextImageCtrl::DeleteBackward()
{
    LONG start = 0, end = 0;
    HideCaret();
    // With no selection the character before the caret goes: at 5, DeleteText(4, 1). At 0 there is
    // none, and zero characters are deleted.
    if (!DeleteSelection(&start, &end))
        ThrowIfFailed(end > 0 ? m_text->DeleteText(end - 1, 1) : m_text->DeleteText(0, 0));
    LONG newStart = 0;
    ThrowIfFailed(m_editing->GetSelStart(&newStart));
    const LONG caret = TakeEditedCaret();
    if (caret != newStart)
        PlaceCaret(newStart);
    emit selChanged(newStart, newStart, newStart);
}

void COvuTextImageCtrl::DeleteForward()
{
    LONG start = 0, end = 0;
    HideCaret();
    if (!DeleteSelection(&start, &end))
        ThrowIfFailed(m_text->DeleteText(start, 1));
    const LONG caret = TakeEditedCaret();
    emit selChanged(caret, caret, caret);
}

void COvuTextImageCtrl::Copy()
{
    if (!m_extent)
        return;
    LONG start = 0, end = 0;
    ReadSelection(&start, &end);
    if (start == end)
        return;
    const LONG first = std::min(start, end);
    const LONG count = std::abs(end - start);
    TextImageClipboardBlock block;
    ThrowIfFailed(m_text->GetText(first, count, &block.text));
    // Keeps one format for each offset, in order, as the strictly ascending entries of the block
    // require. A run at 14 in a selection from 10 is stored at 4.
    std::map<qint32, QByteArray> formats;
    ThrowIfFailed(ForEachFormatRun(*m_text, first, first + count, [&](LONG start, const TextCharFormat& format) {
        formats[start - first] = FormatBytes(format);
    }));
    for (const auto& [offset, bytes] : formats)
        block.runs.push_back({offset, bytes});
    std::shared_ptr<ITextParagraphs> paragraphs;
    if (m_object && SUCCEEDED(QueryInterface(m_object, &paragraphs))) {
        for (LONG i = 0; i < count; ++i) {
            // One entry for the start and one at each later paragraph mark: a mark at index 2 of a
            // five character text gives offsets 0 and 2.
            if (i > 0 && block.text.at(i) != TextContent::kParagraphMark)
                continue;
            TextParaFormat format;
            format.mask = 0xFFFFFFFF;
            ThrowIfFailed(paragraphs->GetParaFormat(first + i, 1, &format));
            block.paragraphs.push_back({qint32(i), FormatBytes(format)});
        }
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kTextImageClipboardFormat), WriteTextImageClipboardBlock(block));
    data->setText(block.text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void COvuTextImageCtrl::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    std::optional<TextImageClipboardBlock> block;
    const QString format = QString::fromLatin1(kTextImageClipboardFormat);
    if (data->hasFormat(format))
        block = ReadTextImageClipboardBlock(data->data(format));
    if (!block) {
        // A block that fails its checks is dropped; its plain text still pastes.
        block.emplace();
        block->text = data->text();
    }
    // Tested before the selection is deleted, so that an empty clipboard text leaves it alone.
    if (block->text.isEmpty() || !m_extent)
        return;
    LONG start = 0, end = 0;
    DeleteSelection(&start, &end);
    const LONG at = std::min(start, end);
    HideCaret();
    ThrowIfFailed(m_editing->SetCaret(at));
    ThrowIfFailed(m_text->InsertText(block->text));
    const int length = block->text.size();
    for (size_t i = 0; i < block->runs.size(); ++i) {
        const qint32 offset = block->runs[i].offset;
        // A run reaches to the next run's offset, the last one to the end of the text. Pasted at
        // 20, runs at 0 and 4 in 10 characters format 4 from 20 and 6 from 24.
        const qint32 next = i + 1 < block->runs.size() ? block->runs[i + 1].offset : length;
        ThrowIfFailed(
            m_text->SetCharFormat(at + offset, next - offset, FormatOf<TextCharFormat>(block->runs[i].format)));
    }
    std::shared_ptr<ITextParagraphs> paragraphs;
    if (m_object && SUCCEEDED(QueryInterface(m_object, &paragraphs))) {
        for (size_t i = 0; i < block->paragraphs.size(); ++i) {
            const qint32 offset = block->paragraphs[i].offset;
            // The first paragraph's format is applied only when pasting at position 0; elsewhere
            // that text joins what precedes it, and its paragraph format is left alone.
            if (offset == 0 && at != 0)
                continue;
            const qint32 next = i + 1 < block->paragraphs.size() ? block->paragraphs[i + 1].offset : length;
            ThrowIfFailed(paragraphs->SetParaFormat(at + offset, next - offset,
                                                    FormatOf<TextParaFormat>(block->paragraphs[i].format)));
        }
    }
    CollapseSelection(TakeEditedCaret());
}

void COvuTextImageCtrl::SelectAll()
{
    LONG length = 0;
    ThrowIfFailed(m_text->GetLength(&length));
    MoveTo(0, false);
    // MoveTo cuts this to length - 1. The first call empties the selection at 0, so this one moves
    // its end and leaves the start.
    MoveTo(length, true);
}

void COvuTextImageCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_object || !m_view)
        return;
    try {
        painter.fillRect(event->rect(), m_backgroundColor);
        RelativeSize relative(*this, rect());
        // The stored frame serves while the size it was made for still holds; a paint that comes
        // before the new layout measures for itself.
        const QRectF frame = m_measuring && m_clientRect == rect() ? m_frame : FrameFor(rect());
        painter.setClipRect(event->rect());
        m_view->DrawEditing(&painter, View(frame), palette());
        if (m_caretState == 2 && m_caretBlinkOn && hasFocus())
            painter.fillRect(m_caretRect, palette().color(QPalette::Text));
    } catch (...) {
        // A text the engine cannot lay out leaves the control blank rather than ending the paint.
    }
}

void COvuTextImageCtrl::resizeEvent(QResizeEvent* event)
{
    COvuTextImageCtrlSignals::resizeEvent(event);
    if (!m_editing)
        return;
    RunCommand([this] {
        Layout(true);
        if (m_caretState == 2)
            HideCaret();
        m_caretState = 0;
        ShowCaret();
    });
}

void COvuTextImageCtrl::focusInEvent(QFocusEvent* event)
{
    COvuTextImageCtrlSignals::focusInEvent(event);
    if (m_editing)
        RunCommand([this] { ShowCaret(); });
}

void COvuTextImageCtrl::focusOutEvent(QFocusEvent* event)
{
    COvuTextImageCtrlSignals::focusOutEvent(event);
    if (m_caretState == 2) {
        HideCaret();
        // HideCaret leaves 0, but the position has not changed, so the next focus can show the
        // caret without asking.
        m_caretState = 1;
    }
}

void COvuTextImageCtrl::keyPressEvent(QKeyEvent* event)
{
    RunCommand([&] { KeyDown(event); });
}

void COvuTextImageCtrl::KeyDown(QKeyEvent* event)
{
    if (!m_editing) {
        COvuTextImageCtrlSignals::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier || event->key() == Qt::Key_Select;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Backspace: DeleteBackward(); return;
    case Qt::Key_Delete: DeleteForward(); return;
    case Qt::Key_Left: MoveBy(-1, extend); return;
    case Qt::Key_Right: MoveBy(1, extend); return;
    case Qt::Key_Up: MoveByLine(false, extend); return;
    case Qt::Key_Down: MoveByLine(true, extend); return;
    // Home and End without Ctrl hit test at the client's left or right edge, at the height of the
    // caret's top, to find the ends of its line.
    case Qt::Key_Home:
        if (control)
            MoveTo(0, extend);
        else
            MoveToPoint(QPoint(0, m_caretRect.top()), extend);
        return;
    case Qt::Key_End:
        if (control) {
            LONG length = 0;
            ThrowIfFailed(m_text->GetLength(&length));
            MoveTo(length - 1, extend);
        } else {
            MoveToPoint(QPoint(m_clientRect.right(), m_caretRect.top()), extend);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_enterToDialog) {
            event->ignore();
            return;
        }
        Type(QString(TextContent::kParagraphMark));
        return;
    default: break;
    }
    // Alt is excluded because AltGr can arrive as Ctrl and Alt together, and its characters must
    // reach the typing below.
    if (control && !(event->modifiers() & Qt::AltModifier)) {
        switch (event->key()) {
        case Qt::Key_A: SelectAll(); return;
        case Qt::Key_C: Copy(); return;
        case Qt::Key_V: Paste(); return;
        case Qt::Key_X:
            Copy();
            DeleteForward();
            return;
        default: break;
        }
    }
    QString typed;
    for (const QChar c : event->text()) {
        // Control characters are dropped, so a Ctrl combination that yields only those goes to the
        // base class.
        if (c.unicode() >= 32)
            typed.append(c);
    }
    if (typed.isEmpty()) {
        COvuTextImageCtrlSignals::keyPressEvent(event);
        return;
    }
    Type(typed);
}

void COvuTextImageCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_editing && !event->commitString().isEmpty())
        RunCommand([&] { Type(event->commitString()); });
    event->accept();
}

void COvuTextImageCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    if (hasFocus() && m_editing)
        RunCommand([&] { MoveToPoint(event->pos(), event->modifiers() & Qt::ShiftModifier); });
}

void COvuTextImageCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // A plain press put both selection ends at the caret, so extending draws the selection from
    // there.
    if (hasFocus() && m_editing && (event->buttons() & Qt::LeftButton))
        RunCommand([&] { MoveToPoint(event->pos(), true); });
}
