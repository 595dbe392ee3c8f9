// The order-code parser in both forms and the attribute text. The input is a first byte of
// flags (bit 0: attribute form) and then texts separated by 0xFF bytes, each parsed in turn
// into one order code, so definitions, plain lines and amendments meet.
//
// Checked after every text:
// - the definitions table changes only by a "$" text that succeeds;
// - an attribute text written from a line and read back writes again the same, when the
//   values hold no control characters other than tab and line breaks (the escaping drops
//   those); any text is at a fixed point after one round;
// - converting an item-form code to attribute form leaves it unchanged and gives the same
//   code every time, and a converted code converts to itself once empty groups are gone.

#include "document/store/ordercode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

bool PlainValues(const COrderCodeLine& line)
{
    for (const auto& group : line.attributes)
        for (const auto& entry : group.second)
            for (const char16_t c : entry.second)
                if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != 0)
                    return false;
    return true;
}

bool HasEmptyGroup(const COrderCode& code)
{
    for (const COrderCodeLine& line : code.lines)
        for (const auto& group : line.attributes)
            if (group.second.empty())
                return true;
    return false;
}

CStringW Rewritten(const CStringW& attributesText)
{
    return COrderCodeLine(CStringW(), CStringW(), attributesText, 1).GetAttributesText();
}

// Lines the parser makes carry only the table's key names; a line read from any text may
// carry keys that hold "," or "=" and so read back split.
void CheckAttributeText(const COrderCodeLine& line, bool parsedLine)
{
    const CStringW once = line.GetAttributesText();
    const CStringW twice = Rewritten(once);
    if (parsedLine && PlainValues(line))
        Check(twice == once);
    Check(Rewritten(twice) == twice);
}

void Exercise(const COrderCode& code)
{
    for (int kind = 0; kind <= 4; ++kind) {
        code.CountItemsByCode(kind);
        code.CountItemsOfKind(kind);
    }
    for (const COrderCodeLine& line : code.lines) {
        for (int kind = 0; kind <= 4; ++kind)
            line.GetKeyText(kind);
        for (const COrderCodeItem& item : line.items) {
            for (int part = -2; part <= 9; ++part)
                item.GetCodePart(part);
            SplitItemCode(item.kind, item.code);
        }
        CheckAttributeText(line, true);
    }
}

void CheckConversion(const COrderCode& code)
{
    const COrderCode before = code;
    const COrderCode converted = code.ToAttributeForm();
    Check(code == before);
    Check(code.ToAttributeForm() == converted);
    const COrderCode again = converted.ToAttributeForm();
    bool plain = true;
    for (const COrderCodeLine& line : converted.lines)
        plain = plain && PlainValues(line);
    if (plain && !HasEmptyGroup(converted))
        Check(again == converted);
    Check(again.ToAttributeForm() == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool attributeForm = data[0] & 1;
    std::vector<CStringW> texts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF)
            texts.emplace_back();
        else
            texts.back() += char16_t(data[i]);
    }

    COrderCode::ClearDefinitions();
    COrderCode code;
    for (const CStringW& text : texts) {
        const auto table = GetOrderCodeDefinitions();
        const bool parsed = code.Parse(text, attributeForm);
        if (!parsed || !COrderCode::IsDefinitionText(text))
            Check(GetOrderCodeDefinitions() == table);

        // The text also read as an attributes text, as a store would hand it over.
        CheckAttributeText(COrderCodeLine(CStringW(), text, text, 1), false);
        Exercise(code);
        if (!attributeForm)
            CheckConversion(code);
    }
    COrderCode::ClearDefinitions();
    return 0;
}
