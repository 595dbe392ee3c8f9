#pragma once

// The parsed form of an order code: the lines of a pre-order, each a package with its
// copies and either explicit items (item form) or attribute groups (attribute form).
//
// Plain text form: lines separated by "//"; a line is the package code with optional
// ".copies", then items "/P<code>[.copies]", "/C...", "/G...". Texts beginning with "+/"
// or "%" amend the last line of an existing code; texts beginning with "$" set or clear the
// process-wide defaults that every line parsed afterwards receives.

#include "platform/wintypes.h"

#include <QList>

#include <map>
#include <utility>

// Kinds of the items of an order code.
enum OrderItemKind : int {
    OrderItemPortrait = 1,
    OrderItemComposite = 2,
    OrderItemGroup = 3,
};

// "portrait", "composite", "group"; empty for any other value.
CStringW GetOrderCodeKindName(int kind);
// The key name of part `part` of an item code of the kind ("item-key", "pose", "view",
// "subtype", "version"); empty where the kind has no named part there.
CStringW GetOrderCodeKeyName(int kind, int part);
// The named, non-empty parts of an item code.
std::map<CStringW, CStringW> SplitItemCode(int kind, const CStringW& code);

struct COrderCodeItem {
    int kind = 0;
    CStringW code; // parts separated by "%"
    int copies = 1;

    // Part n (0-based) of the code; -1 gives the whole code.
    CStringW GetCodePart(int n) const;

    bool operator==(const COrderCodeItem& other) const
    {
        return kind == other.kind && code == other.code && copies == other.copies;
    }
    bool operator!=(const COrderCodeItem& other) const { return !(*this == other); }
};

struct COrderCodeLine {
    QList<COrderCodeItem> items;
    CStringW extraText;
    CStringW packageCode;
    // kind name -> (key name -> value); both levels in ordinal order of the texts
    std::map<CStringW, std::map<CStringW, CStringW>> attributes;
    int copies = 1;

    COrderCodeLine() = default;
    // A line without items, its attribute groups read from their text form.
    COrderCodeLine(const CStringW& extraText, const CStringW& packageCode, const CStringW& attributesText,
                   int copies);

    // The attribute groups with entries as "<kind>key=value,...</kind>..."; values are
    // XML-escaped and their commas written as "&comma;".
    CStringW GetAttributesText() const;
    // The attribute group of one kind written as an item code ("%55%3", "x%2").
    CStringW GetKeyText(int kind) const;

    bool operator==(const COrderCodeLine& other) const;
    bool operator!=(const COrderCodeLine& other) const { return !(*this == other); }
};

// One default of the definitions table: kind -1 and part -1 when the text was invalid.
struct COrderCodeDefinition {
    int kind = -1;
    int part = -1;
    CStringW text;
};
// Reads "P2value": kind letter, part digit 1 to 9 (the part index plus one), the text.
COrderCodeDefinition ParseOrderCodeDefinition(const CStringW& text);
// The process-wide defaults, (kind, part index) -> text, for tests and diagnostics.
std::map<std::pair<int, int>, CStringW> GetOrderCodeDefinitions();

struct COrderCode {
    QList<COrderCodeLine> lines;

    int GetCount() const { return lines.size(); }
    const COrderCodeLine& GetAt(int index) const { return lines.at(index); }
    COrderCodeLine& GetAt(int index) { return lines[index]; }
    void Add(const COrderCodeLine& line) { lines.append(line); }

    // Appends the lines the text yields; false on malformed text, with the lines before the
    // failing one kept. Never throws for malformed text.
    bool Parse(const CStringW& text, bool attributeForm);
    // A new code in attribute form; this one is unchanged.
    COrderCode ToAttributeForm() const;
    // item code -> summed copies of the items of the kind (not multiplied by line copies)
    std::map<CStringW, int> CountItemsByCode(int kind) const;
    int CountItemsOfKind(int kind) const;
    void Append(const COrderCode& other);

    bool operator==(const COrderCode& other) const;
    bool operator!=(const COrderCode& other) const { return !(*this == other); }

    // "+/..." or "%...": to be parsed into an existing pre-order.
    static bool IsAmendmentText(const CStringW& text);
    // "$...": a definition command.
    static bool IsDefinitionText(const CStringW& text);
    // Sets part `part` of the kind on one line.
    static bool ApplyDefinition(COrderCodeLine& line, int kind, int part, const CStringW& text, bool attributeForm);
    // The text after the leading "%".
    bool ParsePercentText(const CStringW& text, bool attributeForm);
    // Item form of the percent form: part 1 of every item of the kind.
    bool SetPart1OfKind(int kind, const CStringW& text);
    // Runs a "$" command on the process-wide definitions table.
    static bool ApplyDefinitionText(const CStringW& text);
    // Empties the definitions table; closing a job calls it so defaults never pass on.
    static void ClearDefinitions();
};
