#include "foundation/infosource.h"

#include "platform/variant.h"

namespace {

const char16_t kAt = u'@';
const char16_t kColon = u':';
const char16_t kQuestion = u'?';
const char16_t kQuote = u'"';
const char16_t kAngleOpen = u'<';
const char16_t kAngleClose = u'>';

bool EndsBareName(char16_t c)
{
    switch (c) {
    case u' ': case u'!': case u'~': case u'@': case u'#': case u'$': case u'%':
    case u'^': case u'&': case u'(': case u')': case u'[': case u']': case u'{':
    case u'}': case u'\\': case u'|': case u':': case u';': case u',': case u'.':
    case u'<': case u'>': case u'?': case u'/': case u'+': case u'\r': case u'\n':
        return true;
    default:
        return false;
    }
}

// Object, field and flags of a reference made of one or two tokens: with a second name
// the first is the object; else the first name is the field and there is no object.
struct Reference {
    bool Empty = true;
    bool HasObject = false;
    CStringW Object;
    CStringW Field;
    int Flags = 0;
};

Reference ChooseReference(const CInfoSource::Token& first, const CInfoSource::Token* second)
{
    Reference reference;
    if (second && !second->Name.empty()) {
        reference.Empty = false;
        reference.HasObject = true;
        reference.Object = first.Name;
        reference.Field = second->Name;
        reference.Flags = second->Flags;
    } else if (!first.Name.empty()) {
        reference.Empty = false;
        reference.Field = first.Name;
        reference.Flags = first.Flags;
    }
    return reference;
}

} // namespace

CInfoSource::~CInfoSource() = default;

bool CInfoSource::GetValueChained(const CInfoAttributes* /*attributes*/, const CStringW* object,
                                  const CStringW& field, int flags, VARIANT& value, int mode)
{
    return GetValue(object, field, flags, value, mode);
}

bool CInfoSource::IsMultipleObject()
{
    return false;
}

void CInfoSource::BeginList(const CStringW& /*itemTemplate*/) {}

bool CInfoSource::NextListStep()
{
    return false;
}

bool CInfoSource::IsListBreak()
{
    return false;
}

CStringW CInfoSource::GetListLineStart()
{
    return CStringW();
}

CStringW CInfoSource::GetListLineEnd()
{
    return CStringW();
}

void CInfoSource::EndList() {}

CPage* CInfoSource::FindPage(LONG /*kind*/, const CStringW& /*name*/, const CInfoAttributes* /*attributes*/)
{
    return nullptr;
}

CInfoSource::Token CInfoSource::ParseFieldToken(const CStringW& text, std::size_t position)
{
    Token token;
    std::size_t i = position;
    const std::size_t end = text.size();
    if (i < end && text[i] == kQuestion) {
        token.Flags |= FieldQuestion;
        ++i;
    }
    if (i < end && (text[i] == kQuote || text[i] == kAngleOpen)) {
        const char16_t close = text[i] == kQuote ? kQuote : kAngleClose;
        token.Flags |= FieldQuoted;
        const std::size_t start = ++i;
        while (i < end && text[i] != close)
            ++i;
        token.Name = text.substr(start, i - start);
        if (i < end)
            ++i; // the closing character
    } else {
        const std::size_t start = i;
        while (i < end && !EndsBareName(text[i]))
            ++i;
        token.Name = text.substr(start, i - start);
    }
    token.End = i;
    return token;
}

CStringW CInfoSource::ExpandFields(const CStringW& text)
{
    CStringW result;
    result.reserve(text.size());
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end) {
        const char16_t c = text[i];
        if (c != kAt) {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 >= end)
            break; // a final "@" is dropped
        if (text[i + 1] == kAt) {
            result += kAt;
            i += 2;
            continue;
        }
        const Token first = ParseFieldToken(text, i + 1);
        i = first.End;
        Token second;
        const bool hasSecond = i < end && text[i] == kColon;
        if (hasSecond) {
            second = ParseFieldToken(text, i + 1);
            i = second.End;
        }
        const Reference reference = ChooseReference(first, hasSecond ? &second : nullptr);
        if (reference.Empty)
            continue;
        VARIANT value;
        if (GetValue(reference.HasObject ? &reference.Object : nullptr, reference.Field, reference.Flags, value,
                     ModeValue)
            && value.vt == VT_BSTR && value.bstrVal)
            result.append(value.bstrVal, SysStringLen(value.bstrVal));
    }
    return result;
}

VARIANT CInfoSource::GetFieldObject(const CStringW* text, bool finalImages, const CInfoAttributes* attributes)
{
    const int extra = finalImages ? FinalImages : 0;
    VARIANT value;
    if (!text) {
        if (!GetValueChained(attributes, nullptr, CStringW(), extra, value, ModeObject))
            return VARIANT();
        return value;
    }
    std::size_t start = 0;
    if (!text->empty() && (*text)[0] == kAt)
        start = 1;
    if (start == 1 && text->size() == 1)
        return VARIANT();

    // The whole text may be a field name of its own, blanks and all.
    if (GetValueChained(attributes, nullptr, text->substr(start), extra, value, ModeObject)) {
        if (value.vt == VT_UNKNOWN || value.vt == VT_EMPTY)
            return value;
        return VARIANT();
    }

    const Token first = ParseFieldToken(*text, start);
    Token second;
    const bool hasSecond =
        !(first.Flags & FieldQuoted) && first.End < text->size() && (*text)[first.End] == kColon;
    if (hasSecond)
        second = ParseFieldToken(*text, first.End + 1);
    const Reference reference = ChooseReference(first, hasSecond ? &second : nullptr);
    if (reference.Empty)
        return VARIANT();
    VARIANT found;
    if (!GetValueChained(attributes, reference.HasObject ? &reference.Object : nullptr, reference.Field,
                         reference.Flags | extra, found, ModeObject))
        return VARIANT();
    return found;
}
