#include "document/store/ordercode.h"

#include "foundation/texthelpers.h"

#include <climits>

namespace {

const char16_t kPartSeparator = u'%';
const CStringW kComma = u",";
const CStringW kCommaEntity = u"&comma;";

// Copies are kept in 16 bits by the job file's line record.
const int kMaxPackageCopies = 32767;

CStringW ReplaceAll(CStringW text, const CStringW& from, const CStringW& to)
{
    for (size_t at = text.find(from); at != CStringW::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool StartsWith(const CStringW& text, const char16_t* prefix)
{
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

int SaturatingAdd(int a, int b)
{
    const long long sum = (long long)a + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
}

int KindOfLetter(char16_t letter)
{
    switch (UpperAscii(letter)) {
    case u'P': return OrderItemPortrait;
    case u'C': return OrderItemComposite;
    case u'G': return OrderItemGroup;
    default: return 0;
    }
}

std::map<std::pair<int, int>, CStringW>& Definitions()
{
    static std::map<std::pair<int, int>, CStringW> table;
    return table;
}

// The code with part `index` replaced; parts before it and the parts after it stay, and an
// empty part with nothing after it leaves no trailing separator.
CStringW WithCodePart(const CStringW& code, int index, const CStringW& text)
{
    CStringW head;
    CStringW tail;
    size_t pos = 0;
    bool more = true;
    for (int i = 0; i < index; ++i) {
        CStringW part;
        if (more) {
            const size_t end = code.find(kPartSeparator, pos);
            part = code.substr(pos, end == CStringW::npos ? CStringW::npos : end - pos);
            more = end != CStringW::npos;
            pos = more ? end + 1 : code.size();
        }
        if (i > 0)
            head += kPartSeparator;
        head += part;
    }
    if (more) {
        const size_t end = code.find(kPartSeparator, pos);
        if (end != CStringW::npos)
            tail = code.substr(end + 1);
    }
    CStringW out = head;
    if (index > 0 && (!text.empty() || !tail.empty()))
        out += kPartSeparator;
    out += text;
    if (!tail.empty()) {
        out += kPartSeparator;
        out += tail;
    }
    return out;
}

} // namespace

CStringW GetOrderCodeKindName(int kind)
{
    switch (kind) {
    case OrderItemPortrait: return u"portrait";
    case OrderItemComposite: return u"composite";
    case OrderItemGroup: return u"group";
    default: return CStringW();
    }
}

CStringW GetOrderCodeKeyName(int kind, int part)
{
    if (kind == OrderItemPortrait) {
        switch (part) {
        case 1: return u"item-key";
        case 2: return u"pose";
        case 3: return u"view";
        default: return CStringW();
        }
    }
    if (kind == OrderItemComposite || kind == OrderItemGroup) {
        switch (part) {
        case 0: return u"subtype";
        case 1: return u"version";
        default: return CStringW();
        }
    }
    return CStringW();
}

std::map<CStringW, CStringW> SplitItemCode(int kind, const CStringW& code)
{
    std::map<CStringW, CStringW> parts;
    CStringW rest = code;
    for (int index = 0; !rest.empty(); ++index) {
        const CStringW part = ExtractToken(rest, kPartSeparator);
        if (part.empty())
            continue;
        const CStringW key = GetOrderCodeKeyName(kind, index);
        if (!key.empty())
            parts[key] = part;
    }
    return parts;
}

CStringW COrderCodeItem::GetCodePart(int n) const
{
    if (n == -1)
        return code;
    if (n < 0)
        return CStringW();
    size_t pos = 0;
    for (int i = 0;; ++i) {
        const size_t end = code.find(kPartSeparator, pos);
        if (i == n)
            return code.substr(pos, end == CStringW::npos ? CStringW::npos : end - pos);
        if (end == CStringW::npos)
            return CStringW();
        pos = end + 1;
    }
}

// Attribute text: "<kind>key=value,...</kind>" per group with entries, in group order.
// Values are XML-escaped and their commas written as "&comma;"; the reader undoes the
// commas first, so a value holding the literal text "&comma;" (escaped to "&amp;comma;")
// comes back as it was.
COrderCodeLine::COrderCodeLine(const CStringW& extraText_, const CStringW& packageCode_,
                               const CStringW& attributesText, int copies_)
    : extraText(extraText_), packageCode(packageCode_), copies(copies_)
{
    CStringW rest = attributesText;
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(u" \t\n\r");
        if (start == CStringW::npos)
            start = rest.size();
        while (start < rest.size() && rest[start] == u'<')
            ++start;
        rest.erase(0, start);

        const size_t nameEnd = rest.find(u'>');
        const CStringW name = rest.substr(0, nameEnd);
        size_t after = nameEnd == CStringW::npos ? rest.size() : nameEnd;
        while (after < rest.size() && rest[after] == u'>')
            ++after;
        rest.erase(0, after);

        const CStringW closing = u"</" + name + u">";
        const size_t close = rest.find(closing);
        if (close == CStringW::npos)
            break; // an unclosed group ends the text; what was read stays
        CStringW entries = rest.substr(0, close);
        rest.erase(0, close + closing.size());

        while (!entries.empty()) {
            CStringW entry = ExtractToken(entries, u',');
            const CStringW key = ExtractToken(entry, u'=');
            attributes[name][key] = XmlUnescape(ReplaceAll(entry, kCommaEntity, kComma));
        }
    }
}

CStringW COrderCodeLine::GetAttributesText() const
{
    CStringW out;
    for (const auto& group : attributes) {
        if (group.second.empty())
            continue;
        out += u"<" + group.first + u">";
        bool first = true;
        for (const auto& entry : group.second) {
            if (!first)
                out += kComma;
            first = false;
            out += entry.first + u"=" + ReplaceAll(XmlEscape(entry.second), kComma, kCommaEntity);
        }
        out += u"</" + group.first + u">";
    }
    return out;
}

CStringW COrderCodeLine::GetKeyText(int kind) const
{
    if (kind < OrderItemPortrait || kind > OrderItemGroup)
        return CStringW();
    const auto group = attributes.find(GetOrderCodeKindName(kind));
    if (group == attributes.end())
        return CStringW();
    // A portrait's pack code (part 0) is never an attribute: its text starts empty.
    const int first = kind == OrderItemPortrait ? 1 : 0;
    const int last = kind == OrderItemPortrait ? 3 : 1;
    CStringW out;
    int position = 0;
    for (int part = first; part <= last; ++part) {
        const auto value = group->second.find(GetOrderCodeKeyName(kind, part));
        if (value == group->second.end() || value->second.empty())
            continue;
        out.append(size_t(part - position), kPartSeparator);
        position = part;
        out += value->second;
    }
    return out;
}

bool COrderCodeLine::operator==(const COrderCodeLine& other) const
{
    return extraText == other.extraText && packageCode == other.packageCode && attributes == other.attributes &&
           copies == other.copies && items == other.items;
}

bool COrderCode::operator==(const COrderCode& other) const
{
    return lines == other.lines;
}

COrderCodeDefinition ParseOrderCodeDefinition(const CStringW& text)
{
    if (text.size() < 2)
        return {};
    const int kind = KindOfLetter(text[0]);
    const char16_t digit = text[1];
    if (kind == 0 || digit < u'1' || digit > u'9')
        return {};
    return {kind, digit - u'1', text.substr(2)};
}

std::map<std::pair<int, int>, CStringW> GetOrderCodeDefinitions()
{
    return Definitions();
}

bool COrderCode::IsAmendmentText(const CStringW& text)
{
    return StartsWith(text, u"+/") || StartsWith(text, u"%");
}

bool COrderCode::IsDefinitionText(const CStringW& text)
{
    return StartsWith(text, u"$");
}

bool COrderCode::Parse(const CStringW& fullText, bool attributeForm)
{
    // Callers may hand over a buffer: the text ends at its first NUL.
    const CStringW text = fullText.substr(0, fullText.find(u'\0'));
    if (StartsWith(text, u"%"))
        return ParsePercentText(text.substr(1), attributeForm);
    if (StartsWith(text, u"$"))
        return ApplyDefinitionText(text);
    if (StartsWith(text, u"+/")) {
        const COrderCodeDefinition definition = ParseOrderCodeDefinition(text.substr(2));
        if (definition.kind < 0 || lines.isEmpty())
            return false;
        return ApplyDefinition(lines.last(), definition.kind, definition.part, definition.text, attributeForm);
    }

    CStringW rest = text;
    while (!rest.empty()) {
        const size_t slash = rest.find(u'/');
        CStringW packagePart = rest.substr(0, slash);
        rest.erase(0, slash == CStringW::npos ? rest.size() : slash);

        const CStringW packageCode = ExtractToken(packagePart, u'.');
        int copies = ReadLeadingInteger(packagePart);
        if (copies == 0)
            copies = 1;
        if (copies < 1 || copies > kMaxPackageCopies)
            return false;
        if (attributeForm && packageCode.empty())
            return false;

        COrderCodeLine line;
        line.packageCode = packageCode;
        line.copies = copies;
        while (!rest.empty()) {
            rest.erase(0, 1); // the "/" before the item
            if (StartsWith(rest, u"/")) {
                rest.erase(0, 1);
                break;
            }
            const int kind = rest.empty() ? 0 : KindOfLetter(rest[0]);
            if (kind == 0)
                return false;
            rest.erase(0, 1);

            const size_t codeEnd = rest.find_first_of(u"./");
            const CStringW code = rest.substr(0, codeEnd);
            rest.erase(0, codeEnd == CStringW::npos ? rest.size() : codeEnd);
            int itemCopies = 1;
            if (StartsWith(rest, u".")) {
                rest.erase(0, 1);
                const size_t copiesEnd = rest.find(u'/');
                itemCopies = ReadLeadingInteger(rest.substr(0, copiesEnd));
                rest.erase(0, copiesEnd == CStringW::npos ? rest.size() : copiesEnd);
                if (itemCopies < 1)
                    return false;
            }
            if (attributeForm) {
                // An earlier value of a key wins; the copies only had to be valid.
                auto& group = line.attributes[GetOrderCodeKindName(kind)];
                for (const auto& entry : SplitItemCode(kind, code))
                    group.emplace(entry);
            } else {
                line.items.append({kind, code, itemCopies});
            }
        }
        for (const auto& definition : Definitions())
            ApplyDefinition(line, definition.first.first, definition.first.second, definition.second, attributeForm);
        lines.append(line);
    }
    return true;
}

COrderCode COrderCode::ToAttributeForm() const
{
    COrderCode result;
    for (const COrderCodeLine& line : lines) {
        // The old groups pass through their text form, as a stored line would.
        COrderCodeLine converted(line.extraText, line.packageCode, line.GetAttributesText(), line.copies);
        for (const COrderCodeItem& item : line.items) {
            auto& group = converted.attributes[GetOrderCodeKindName(item.kind)];
            for (const auto& entry : SplitItemCode(item.kind, item.code))
                group.emplace(entry);
            if (item.kind == OrderItemPortrait && converted.packageCode.empty()) {
                CStringW code = item.code;
                converted.packageCode = ExtractToken(code, kPartSeparator);
            }
            if (item.copies != 1)
                converted.copies = item.copies;
        }
        result.lines.append(converted);
    }
    return result;
}

std::map<CStringW, int> COrderCode::CountItemsByCode(int kind) const
{
    std::map<CStringW, int> counts;
    for (const COrderCodeLine& line : lines) {
        for (const COrderCodeItem& item : line.items) {
            if (item.kind != kind)
                continue;
            const auto found = counts.find(item.code);
            if (found == counts.end())
                counts.emplace(item.code, item.copies);
            else
                found->second = SaturatingAdd(found->second, item.copies);
        }
    }
    return counts;
}

int COrderCode::CountItemsOfKind(int kind) const
{
    int count = 0;
    for (const COrderCodeLine& line : lines) {
        for (const COrderCodeItem& item : line.items) {
            if (item.kind == kind)
                count = SaturatingAdd(count, item.copies);
        }
    }
    return count;
}

void COrderCode::Append(const COrderCode& other)
{
    const QList<COrderCodeLine> added = other.lines; // the other code may be this one
    lines.append(added);
}

bool COrderCode::ApplyDefinition(COrderCodeLine& line, int kind, int part, const CStringW& text, bool attributeForm)
{
    if (attributeForm) {
        if (text.empty())
            return true;
        const CStringW key = GetOrderCodeKeyName(kind, part);
        auto& group = line.attributes[GetOrderCodeKindName(kind)];
        if (key.empty())
            group.erase(CStringW());
        else
            group[key] = text;
        return true;
    }

    bool rewritten = false;
    for (COrderCodeItem& item : line.items) {
        if (item.kind != kind)
            continue;
        item.code = WithCodePart(item.code, part, text);
        rewritten = true;
    }
    if (rewritten)
        return true;
    if (line.packageCode.empty())
        return false;
    line.items.append({kind, CStringW(), 1});
    line.items.last().code = WithCodePart(CStringW(), part, text);
    return true;
}

bool COrderCode::ParsePercentText(const CStringW& text, bool attributeForm)
{
    const size_t separator = text.find(kPartSeparator);
    const CStringW letters = text.substr(0, separator);
    const CStringW value = separator == CStringW::npos ? CStringW() : text.substr(separator + 1);

    bool present[4] = {false, false, false, false};
    for (const char16_t c : letters)
        present[KindOfLetter(c)] = true;
    if (!present[OrderItemPortrait] && !present[OrderItemComposite] && !present[OrderItemGroup])
        return false;

    static const char16_t* const kVersionDefinitions[4] = {nullptr, u"+/P2", u"+/C2", u"+/G2"};
    bool any = false;
    for (int kind = OrderItemPortrait; kind <= OrderItemGroup; ++kind) {
        if (!present[kind])
            continue;
        const bool done = attributeForm ? Parse(kVersionDefinitions[kind] + value, true) : SetPart1OfKind(kind, value);
        any = done || any;
    }
    return any;
}

bool COrderCode::SetPart1OfKind(int kind, const CStringW& text)
{
    bool exists = false;
    bool changed = false;
    for (COrderCodeLine& line : lines) {
        for (COrderCodeItem& item : line.items) {
            if (item.kind != kind)
                continue;
            exists = true;
            const size_t end0 = item.code.find(kPartSeparator);
            const CStringW part0 = item.code.substr(0, end0);
            CStringW part1;
            CStringW tail; // from the "%" that ends part 1
            if (end0 != CStringW::npos) {
                const size_t end1 = item.code.find(kPartSeparator, end0 + 1);
                part1 = item.code.substr(end0 + 1, end1 == CStringW::npos ? CStringW::npos : end1 - end0 - 1);
                if (end1 != CStringW::npos)
                    tail = item.code.substr(end1);
            }
            // A filled part 1 stays unless the value clears it.
            if (part1.empty() || text.empty()) {
                item.code = part0;
                if (!text.empty() || !tail.empty())
                    item.code += kPartSeparator + text + tail;
                changed = true;
            }
        }
    }
    if (exists)
        return changed;
    if (lines.isEmpty())
        return false;
    for (COrderCodeLine& line : lines)
        line.items.append({kind, CStringW(), 1});
    SetPart1OfKind(kind, text);
    return true;
}

bool COrderCode::ApplyDefinitionText(const CStringW& text)
{
    if (text == u"$") {
        Definitions().clear();
        return true;
    }
    if (!StartsWith(text, u"$/"))
        return false;
    const COrderCodeDefinition definition = ParseOrderCodeDefinition(text.substr(2));
    if (definition.kind < 0)
        return false;
    const std::pair<int, int> key(definition.kind, definition.part);
    if (definition.text.empty())
        Definitions().erase(key);
    else
        Definitions()[key] = definition.text;
    return true;
}

void COrderCode::ClearDefinitions()
{
    Definitions().clear();
}
