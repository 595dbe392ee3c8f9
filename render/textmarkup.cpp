/*
 * Fills a text object by expanding the markup in its own text: @ fields, ^ styles, { }
 * conditionals and [ ] lists. FillTextObject takes a snapshot of the text and formats, empties the
 * object and lets Expander walk the snapshot by position while inserting the result into the
 * object. Branches and list items are ranges of the snapshot, expanded by calling Expand again.
 * Style directives are parsed and merged into the snapshot's format runs, which later inserts
 * read. At the end an object that takes a key gets a new one, computed from the old key, the new
 * text and the formats.
 */
#include "render/textmarkup.h"

#include "render/comcheck.h"
#include "foundation/infosource.h"
#include "imaging/objects/textkinds.h"
#include "platform/ansi.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QCryptographicHash>
#include <QTextCodec>

#include <algorithm>
#include <iterator>
#include <map>

using namespace ovuImage;

namespace {

// What At returns outside the text, so the parsers can look one character ahead without a bounds
// check.
constexpr QChar kNoChar = QChar(0);
constexpr int kFaceLength = int(sizeof(TextCharFormat::faceName) / sizeof(char16_t)) - 1;

// The number of the program's 8-bit code page ("windows-1252" gives 1252).
USHORT AnsiCodePage()
{
    const QByteArray name = ansi::codec()->name();
    const int dash = name.lastIndexOf('-');
    bool ok = false;
    const int number = name.mid(dash + 1).toInt(&ok);
    return ok ? USHORT(number) : USHORT(1252);
}
// Characters that end an unquoted name. "-" and "_" are not among them, so @last-name is one name,
// while "@Name, " stops at the comma.
const QString kBareStops = QStringLiteral(" !~@#$%^&()[]{}\\|:;,.<>?/+");

// The template: its characters, paragraph formats and format runs, read once.
struct TextSnapshot {
    int length = 0;
    QString text;
    std::map<int, TextParaFormat> paragraphs;
    std::map<int, TextCharFormat> runs;

    explicit TextSnapshot(ITextContent* content, ITextParagraphs* paragraphsOf)
    {
        LONG n = 0;
        CheckCom(content->GetLength(&n));
        length = n;
        CheckCom(content->GetText(0, length, &text));
        // A paragraph starts at 0 and after each carriage return, so "ab", a return and "cd" give
        // entries at 0 and 3. The loop includes text.size() to cover an empty paragraph after a
        // final return.
        for (int i = 0; i <= text.size(); ++i) {
            if (i > 0 && text[i - 1] != QChar(u'\r'))
                continue;
            TextParaFormat format;
            format.mask = 0xFFFFFFFF;
            if (paragraphsOf)
                CheckCom(paragraphsOf->GetParaFormat(i, 1, &format));
            paragraphs[i] = format;
        }
        CheckCom(ForEachFormatRun(*content, 0, length,
                                  [this](LONG start, const TextCharFormat& format) { runs[start] = format; }));
    }

    QChar At(int i) const { return i >= 0 && i < text.size() ? text[i] : kNoChar; }

    template <class Map>
    static auto EntryAt(const Map& map, int p) -> const typename Map::mapped_type*
    {
        // Finds the last entry at or before p: with entries at 0 and 5, position 4 gives the one
        // at 0. Null means p lies before the first entry.
        auto it = map.upper_bound(p);
        if (it == map.begin())
            return nullptr;
        return &std::prev(it)->second;
    }
};

// One parsed @ or ^ reference. start lies just behind the marker, end behind the last character
// used; quoted speaks of the field, not of the object before the colon.
struct FieldToken {
    int start = 0;
    int end = 0;
    QString object;
    QString field;
    bool optional = false;
    bool quoted = false;
    bool Empty() const { return end <= start; }
};

struct Part {
    int first = -1;
    int end = -1;
    bool Present() const { return end > first; }
};

struct Conditional {
    int start = 0;
    int end = 0;
    QString condition;
    Part then;
    Part otherwise;
};

struct ListMarkup {
    int start = 0;
    int end = 0;
    Part item;
    Part separator;
};

// Keeps references to the snapshot and the source and plain pointers to the output, so all of them
// must outlive it. The snapshot is not const because ^ styles add format runs to it during
// expansion.
class Expander {
public:
    Expander(TextSnapshot& tpl, ITextContent* out, ITextParagraphs* outParagraphs, CInfoSource& source)
        : m_tpl(tpl), m_out(out), m_outParagraphs(outParagraphs), m_source(source)
    {
    }

    void Expand(int first, int end, bool lists);

private:
    QChar At(int i) const { return m_tpl.At(i); }

    // Reads one name from i; *quoted tells whether it was quoted.
    QString ReadName(int* i, int end, QChar terminator, bool* quoted) const
    {
        // A name may be written as "name" or <name>, which lets it contain spaces and other stop
        // characters.
        QChar close = kNoChar;
        if (At(*i) == QChar(u'"'))
            close = QChar(u'"');
        else if (At(*i) == QChar(u'<'))
            close = QChar(u'>');
        *quoted = close != kNoChar;
        if (*quoted)
            ++*i;
        QString name;
        while (*i < end) {
            const QChar c = At(*i);
            if (*quoted && c == close) {
                ++*i;
                break;
            }
            // Tested before the stop characters because ^ is one of them: the closing ^ has to be
            // consumed here, or Expand would take it for the start of another style.
            if (terminator != kNoChar && c == terminator) {
                ++*i;
                break;
            }
            if (!*quoted && (kBareStops.contains(c) || c == QChar(u'\r') || c == QChar(u'\n') || c == kNoChar))
                break;
            name.append(c);
            ++*i;
        }
        return name;
    }

    // Reads ?name, object:field or name(arguments), where names may be quoted. If nothing is read,
    // end stays at first and the token counts as empty.
    FieldToken ParseFieldToken(int first, int end, QChar terminator) const
    {
        FieldToken t;
        t.start = first;
        int i = first;
        t.optional = At(i) == QChar(u'?');
        if (t.optional)
            ++i;
        bool quoted = false;
        const QString name = ReadName(&i, end, terminator, &quoted);
        if (i < end && At(i) == QChar(u':')) {
            ++i;
            bool secondQuoted = false;
            t.object = name;
            t.field = ReadName(&i, end, terminator, &secondQuoted);
            t.quoted = secondQuoted;
        } else if (i < end && At(i) == QChar(u'(')) {
            t.quoted = quoted;
            ++i;
            // A doubled parenthesis is text, not a call: "@Name((x)" gives the field Name, and end
            // stays on the second parenthesis so that "(x)" is copied behind the value.
            if (At(i) == QChar(u'(')) {
                t.field = name;
            } else {
                // The arguments become part of the field name, as in "Count(a,b)". The closing
                // parenthesis is added even when the markup ends without one.
                QString field = name + QChar(u'(');
                while (i < end && At(i) != QChar(u')'))
                    field.append(At(i++));
                field.append(QChar(u')'));
                if (i < end)
                    ++i;
                t.field = field;
            }
        } else {
            t.quoted = quoted;
            t.field = name;
        }
        t.end = i;
        return t;
    }

    // Skips a nested conditional from its "{"; the position after it.
    int SkipConditional(int at, int end) const { return ParseConditional(at, end, false).end; }
    int SkipList(int at, int end) const { return ParseList(at, end).end; }

    // The end of a conditional's branch from i: its "}", or its "|" when the "then" branch
    // may have an "otherwise" after it; nested conditionals and lists are passed over.
    int SkipBranch(int i, int end, bool lists, bool stopAtBar) const
    {
        while (i < end && At(i) != QChar(u'}') && !(stopAtBar && At(i) == QChar(u'|'))) {
            if (At(i) == QChar(u'{'))
                i = SkipConditional(i, end);
            else if (lists && At(i) == QChar(u'[') && At(i + 1) == QChar(u'['))
                i += 2;
            else if (lists && At(i) == QChar(u'['))
                i = SkipList(i, end);
            else
                ++i;
        }
        return i;
    }

    // Splits {condition|then|otherwise} into positions without expanding it. "{@A|yes|no}" at 0
    // gives the condition "@A", then 4 to 7, otherwise 8 to 10 and end 11. Without a bar both
    // parts stay absent; without a closing brace the conditional reaches to the end of the range.
    Conditional ParseConditional(int at, int end, bool lists) const
    {
        Conditional c;
        c.start = c.end = at;
        if (At(at) != QChar(u'{'))
            return c;
        int i = at + 1;
        while (i < end && At(i) != QChar(u'}') && At(i) != QChar(u'|'))
            c.condition.append(At(i++));
        if (i < end && At(i) == QChar(u'|')) {
            c.then.first = ++i;
            i = SkipBranch(i, end, lists, true);
            c.then.end = std::min(i, end);
            if (i < end && At(i) == QChar(u'|')) {
                c.otherwise.first = ++i;
                i = SkipBranch(i, end, lists, false);
                c.otherwise.end = std::min(i, end);
            }
        }
        c.end = i < end ? i + 1 : end;
        return c;
    }

    // Splits [item|separator]: "[@A|, ]" at 0 gives the item 1 to 3, the separator 4 to 6 and end
    // 7.
    ListMarkup ParseList(int at, int end) const
    {
        ListMarkup l;
        l.start = at;
        int i = at + 1;
        l.item.first = i;
        while (i < end && At(i) != QChar(u']') && At(i) != QChar(u'|')) {
            // A doubled brace must not open a conditional. A real conditional is passed over
            // whole, so that its bars are not taken for the start of the separator.
            if (At(i) == QChar(u'{') && At(i + 1) == QChar(u'{'))
                i += 2;
            else if (At(i) == QChar(u'{'))
                i = SkipConditional(i, end);
            else
                ++i;
        }
        l.item.end = std::min(i, end);
        if (i < end && At(i) == QChar(u'|')) {
            l.separator.first = ++i;
            while (i < end && At(i) != QChar(u']'))
                ++i;
            l.separator.end = i;
        }
        l.end = i < end ? i + 1 : end;
        return l;
    }

    void ApplyParagraph(int p)
    {
        if (!m_outParagraphs)
            return;
        if (const TextParaFormat* format = TextSnapshot::EntryAt(m_tpl.paragraphs, p))
            CheckCom(m_outParagraphs->SetParaFormat(p, 1, *format));
    }

    // Copies template text in pieces, one for each format run it touches. With runs at 0 and 4,
    // the range 2 to 7 is inserted as 2 to 4 in the first format and 4 to 7 in the second. The
    // search steps back one run because the run covering first usually starts before it.
    void CopyTextRange(int first, int end)
    {
        if (first >= end)
            return;
        ApplyParagraph(first);
        auto run = m_tpl.runs.upper_bound(first);
        if (run != m_tpl.runs.begin())
            run = std::prev(run);
        int i = first;
        int seg = first;
        while (i < end) {
            if (run != m_tpl.runs.end() && i >= run->first) {
                CheckCom(m_out->SetInsertFormat(run->second));
                ++run;
            }
            i = run != m_tpl.runs.end() ? std::min(std::max(run->first, i + 1), end) : end;
            CheckCom(m_out->InsertText(m_tpl.text.mid(seg, i - seg)));
            seg = i;
        }
    }

    TextCharFormat RunAt(int p) const
    {
        const TextCharFormat* format = TextSnapshot::EntryAt(m_tpl.runs, p);
        return format ? *format : DefaultCharFormat();
    }

    // The value takes the format in force at the @ itself. The code page is set on a copy, so the
    // template's run stays as it was.
    void InsertFieldValue(int p, const QString& value)
    {
        ApplyParagraph(p);
        TextCharFormat format = RunAt(p);
        format.mask |= CFM_CODEPAGE;
        format.codePage = AnsiCodePage();
        CheckCom(m_out->SetInsertFormat(format));
        CheckCom(m_out->InsertText(value));
    }

    // A style inserts no text. It becomes a format run at the position of the ^, which
    // CopyTextRange and RunAt then find for what follows, up to the template's next run: with runs
    // at 0 and 20, a style at 5 covers 5 to 19. A value without a usable directive adds no run.
    void ApplyStyleValue(int p, const VARIANT& value)
    {
        ApplyParagraph(p);
        TextCharFormat format = RunAt(p);
        VARIANT text;
        const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
        if (FAILED(hr))
            ThrowComError(hr);
        const TextStyle style = ParseTextStyle(VariantToQString(text));
        if (!style.any)
            return;
        ApplyTextStyle(style, &format);
        m_tpl.runs[p] = format;
    }

    void MarkCharacter(int p)
    {
        TextCharFormat format;
        format.mask = 0xFFFFFFFF;
        CheckCom(m_out->GetCharFormat(p, 1, &format));
        format.mask |= CFM_FLAGS;
        format.flags |= 1;
        CheckCom(m_out->SetCharFormat(p, 1, format));
    }

    LONG OutLength()
    {
        LONG n = 0;
        CheckCom(m_out->GetLength(&n));
        return n;
    }

    bool Ask(const FieldToken& t, VARIANT* value)
    {
        const CStringW object = AsCString(t.object);
        const int flags = (t.quoted ? CInfoSource::FieldQuoted : 0) | (t.optional ? CInfoSource::FieldQuestion : 0);
        return m_source.GetValue(t.object.isEmpty() ? nullptr : &object, AsCString(t.field), flags, *value,
                                 CInfoSource::ModeValue);
    }

    // The source decides the steps, each an item or a line break. For A, B, break, C and the
    // separator ", " the output is line start, "A, B", line end, a new line, line start, "C". The
    // open flag tells whether the current line already has an item, which then calls for a
    // separator.
    void ExpandList(const ListMarkup& list)
    {
        m_source.BeginList(AsCString(m_tpl.text.mid(list.item.first, list.item.end - list.item.first)));
        if (m_source.NextListStep()) {
            bool open = false;
            do {
                if (m_source.IsListBreak()) {
                    if (open) {
                        const QString lineEnd = AsQString(m_source.GetListLineEnd());
                        if (!lineEnd.isEmpty())
                            CheckCom(m_out->InsertText(lineEnd));
                    }
                    CheckCom(m_out->InsertText(QStringLiteral("\r\n")));
                    open = false;
                    // In a do-while loop continue still evaluates the condition, so the next step
                    // is fetched.
                    continue;
                }
                if (open) {
                    // The separator is copied as it stands, so markup in it is not expanded. An
                    // absent separator is an empty range and inserts nothing.
                    CopyTextRange(list.separator.first, list.separator.end);
                } else {
                    const QString lineStart = AsQString(m_source.GetListLineStart());
                    if (!lineStart.isEmpty())
                        CheckCom(m_out->InsertText(lineStart));
                    open = true;
                }
                // Taken before the item is expanded. The object's own last character stays behind
                // the inserted text, so h - 2 is the last character in front of the item; at the
                // very start there is none and the mark is skipped.
                const LONG h = OutLength();
                // Lists do not nest: with lists off, a [ inside an item is ordinary text.
                Expand(list.item.first, list.item.end, false);
                if (h - 2 >= 0)
                    MarkCharacter(h - 2);
            } while (m_source.NextListStep());
        }
        m_source.EndList();
    }

    TextSnapshot& m_tpl;
    ITextContent* m_out;
    ITextParagraphs* m_outParagraphs;
    CInfoSource& m_source;
};

// Walks the range once, gathering plain text in p0 to p1 and copying it in one go. The pending
// text must be flushed before any markup is handled, or the value would land in front of the text
// it follows.
void Expander::Expand(int first, int end, bool lists)
{
    int p0 = -1;
    int p1 = -1;
    auto flush = [&] {
        if (p0 >= 0 && p0 < p1)
            CopyTextRange(p0, p1);
        p0 = p1 = -1;
    };
    int b = first;
    while (b < end) {
        const QChar c = At(b);
        // A markup character doubled stands for itself.
        const bool markup = c == QChar(u'@') || c == QChar(u'^') || c == QChar(u'{') || (c == QChar(u'[') && lists);
        if (markup) {
            flush();
            // Only the second of the two characters is kept as pending text: for "a@@b", "a" is
            // flushed, the range restarts at the second @ and grows over "b", giving "a@b".
            if (At(b + 1) == c) {
                p0 = b + 1;
                p1 = b + 2;
                b += 2;
                continue;
            }
        }
        if (c == QChar(u'@') || c == QChar(u'^')) {
            const bool style = c == QChar(u'^');
            const FieldToken t = ParseFieldToken(b + 1, end, style ? QChar(u'^') : kNoChar);
            if (t.Empty()) {
                ++b;
                continue;
            }
            if (!t.field.isEmpty()) {
                VARIANT value;
                if (Ask(t, &value)) {
                    if (!style && value.vt == VT_BSTR)
                        InsertFieldValue(b, VariantToQString(value));
                    else if (style && value.vt != VT_EMPTY)
                        ApplyStyleValue(b, value);
                }
            }
            b = t.end;
        } else if (c == QChar(u'[') && lists) {
            const ListMarkup list = ParseList(b, end);
            ExpandList(list);
            b = list.end;
        } else if (c == QChar(u'{')) {
            const Conditional cond = ParseConditional(b, end, lists);
            // Otherwise only the brace counts as text and scanning goes on right behind it, so
            // "{abc}" is copied as written.
            if (cond.end > cond.start && cond.then.end > cond.then.first) {
                const QString v = AsQString(m_source.ExpandFields(AsCString(cond.condition)));
                const LONG j = OutLength();
                const Part& part = v.isEmpty() ? cond.otherwise : cond.then;
                if (part.Present())
                    Expand(part.first, part.end, lists);
                if (j - 2 >= 0)
                    MarkCharacter(j - 2);
                b = cond.end;
            } else {
                p0 = b;
                p1 = b + 1;
                ++b;
            }
        } else {
            if (p0 < 0)
                p0 = b;
            p1 = b + 1;
            ++b;
        }
    }
    flush();
}

// The digit runs of a colour: three runs of decimal digits, anything between skipped.
COLORREF ReadColour(const QString& text)
{
    int values[3] = {0, 0, 0};
    int i = 0;
    for (int& value : values) {
        while (i < text.size() && !text[i].isDigit())
            ++i;
        if (i >= text.size())
            break;
        long v = 0;
        while (i < text.size() && text[i] >= QChar(u'0') && text[i] <= QChar(u'9')) {
            // The mask keeps v from overflowing on long digit runs and leaves the low byte right,
            // which is all that is used: 300 gives 44.
            v = (v * 10 + (text[i].unicode() - u'0')) & 0xFFFFFF;
            ++i;
        }
        value = int(v & 0xFF);
    }
    // Red goes in the low byte, as COLORREF expects: "255,128,0" gives 255 + 32768 = 33023. A
    // missing number stays 0.
    return COLORREF(values[0] + 256 * values[1] + 65536 * values[2]);
}

// The argument of C, F and O: up to the next "/", which is consumed.
QString TakeArgument(QString* work, bool skipLeading)
{
    if (skipLeading) {
        int k = 0;
        while (k < work->size() && QStringLiteral(": \t").contains((*work)[k]))
            ++k;
        work->remove(0, k);
    }
    const int slash = work->indexOf(QChar(u'/'));
    const QString argument = slash < 0 ? *work : work->left(slash);
    work->remove(0, slash < 0 ? work->size() : slash + 1);
    return argument;
}

// Reads up to the first character that is not a digit, so " -12x" gives -12; text without digits
// gives 0.
int ReadDecimal(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QChar(u' ') || text[i] == QChar(u'\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QChar(u'-') || text[i] == QChar(u'+')))
        negative = text[i++] == QChar(u'-');
    long long value = 0;
    while (i < text.size() && text[i] >= QChar(u'0') && text[i] <= QChar(u'9'))
        value = (value * 10 + (text[i++].unicode() - u'0')) & 0xFFFFFFFF;
    return int(negative ? -value : value);
}

} // namespace

// Reads directives that each start with a slash, in either case. "/B/I-/U" sets bold to 1, italic
// to -1 and underline to 1: a minus right after the letter switches the effect off.
TextStyle ParseTextStyle(const QString& directives)
{
    TextStyle style;
    QString work = directives;
    while (!work.isEmpty()) {
        int k = 0;
        while (k < work.size() && QStringLiteral(" \t\n\r").contains(work[k]))
            ++k;
        work.remove(0, k);
        int slashes = 0;
        while (slashes < work.size() && work[slashes] == QChar(u'/'))
            ++slashes;
        if (slashes == 0)
            break;
        work.remove(0, slashes);
        if (work.isEmpty())
            break;
        const QChar letter = work[0].toUpper();
        work.remove(0, 1);
        auto onOff = [&](int* member) {
            const bool off = !work.isEmpty() && work[0] == QChar(u'-');
            if (off)
                work.remove(0, 1);
            *member = off ? -1 : 1;
            style.any = true;
        };
        switch (letter.unicode()) {
        case u'B': onOff(&style.bold); break;
        case u'I': onOff(&style.italic); break;
        case u'U': onOff(&style.underline); break;
        case u'S': onOff(&style.strikeOut); break;
        case u'O':
            style.opacityGiven = true;
            style.opacity = BYTE(ReadDecimal(TakeArgument(&work, false)) & 0xFF);
            style.any = true;
            break;
        case u'C':
            style.colourGiven = true;
            style.colour = ReadColour(TakeArgument(&work, true));
            style.any = true;
            break;
        case u'F': {
            QString font = TakeArgument(&work, true);
            int a = 0;
            int z = font.size();
            while (a < z && font[a] == QChar(u' '))
                ++a;
            while (z > a && font[z - 1] == QChar(u' '))
                --z;
            style.fontGiven = true;
            style.font = font.mid(a, z - a);
            style.any = true;
            break;
        }
        default:
            break;
        }
    }
    // No directive was found, so what is left is read as a colour; this lets a plain "255,0,0"
    // work without a slash.
    if (!style.any && !work.isEmpty()) {
        const int slash = work.indexOf(QChar(u'/'));
        style.colour = ReadColour(slash < 0 ? work : work.left(slash));
        style.colourGiven = true;
        style.any = true;
    }
    return style;
}

// Changes only what the style names and sets the matching mask bits; the rest of the format passes
// through.
void ApplyTextStyle(const TextStyle& style, TextCharFormat* format)
{
    if (style.colourGiven) {
        format->mask |= CFM_COLOR;
        format->color = style.colour;
    }
    if (style.opacityGiven) {
        format->mask |= CFM_OPACITY;
        format->opacity = style.opacity;
    }
    if (style.fontGiven) {
        format->mask |= CFM_FACE;
        // The face field holds 31 characters; a longer name is cut, never split inside a
        // surrogate pair.
        QString face = style.font.left(kFaceLength);
        if (!face.isEmpty() && face.at(face.size() - 1).isHighSurrogate())
            face.chop(1);
        format->SetFace(face);
    }
    // 0 leaves the effect alone, 1 sets its bit and -1 clears it. The mask bit is set for -1 too,
    // because switching off is also a change.
    auto effect = [&](int value, DWORD mask, DWORD bit) {
        if (value == 0)
            return;
        format->mask |= mask;
        if (value > 0)
            format->effects |= bit;
        else
            format->effects &= ~bit;
    };
    effect(style.bold, CFM_BOLD, CFE_BOLD);
    effect(style.italic, CFM_ITALIC, CFE_ITALIC);
    effect(style.underline, CFM_UNDERLINE, CFE_UNDERLINE);
    effect(style.strikeOut, CFM_STRIKEOUT, CFE_STRIKEOUT);
}

void FillTextObject(const ImageObjectPtr& text, CInfoSource& source)
{
    auto content = std::dynamic_pointer_cast<ITextContent>(text);
    if (!content)
        return;
    auto paragraphs = std::dynamic_pointer_cast<ITextParagraphs>(text);
    // Has to come before the deletion, since the text to expand is the text being replaced.
    TextSnapshot tpl(content.get(), paragraphs.get());
    LONG n = 0;
    CheckCom(content->GetLength(&n));
    // The last character stays in the object, and Expand below stops one short of the template's
    // end, so it is neither lost nor doubled.
    CheckCom(content->DeleteText(0, n - 1));
    CheckCom(content->SetInsertPosition(0));
    const bool multiple = source.IsMultipleObject();
    Expander(tpl, content.get(), paragraphs.get(), source).Expand(0, tpl.length - 1, multiple);
    if (multiple)
        if (auto layout = std::dynamic_pointer_cast<ITextObjectLayout>(text))
            CheckCom(layout->SetFittingMode(1));

    auto key = std::dynamic_pointer_cast<IObjectKey>(text);
    if (!key)
        return;
    // The new key depends on the old key, the expanded text and the formats with their positions,
    // so one template filled with different values gets different input for its digest.
    BYTE oldKey[16] = {};
    CheckCom(text->GetKey(oldKey));
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(reinterpret_cast<const char*>(oldKey), sizeof oldKey);
    LONG length = 0;
    CheckCom(content->GetLength(&length));
    QString rebuilt;
    CheckCom(content->GetText(0, length, &rebuilt));
    md5.addData(reinterpret_cast<const char*>(rebuilt.utf16()), rebuilt.size() * 2);
    auto addU32 = [&](quint32 v) { md5.addData(LittleEndian32(v)); };
    addU32(quint32(tpl.paragraphs.size()));
    for (const auto& [position, format] : tpl.paragraphs) {
        addU32(quint32(position));
        md5.addData(reinterpret_cast<const char*>(&format), sizeof format);
    }
    // Counted after the expansion, so runs added by ^ styles go into the key as well.
    addU32(quint32(tpl.runs.size()));
    for (const auto& [start, format] : tpl.runs) {
        addU32(quint32(start));
        md5.addData(reinterpret_cast<const char*>(&format), sizeof format);
    }
    // An MD5 digest has 16 bytes, the size of the key. The named variable keeps the buffer alive
    // while SetKey reads it.
    const QByteArray digest = md5.result();
    CheckCom(key->SetKey(reinterpret_cast<const BYTE*>(digest.constData())));
}
