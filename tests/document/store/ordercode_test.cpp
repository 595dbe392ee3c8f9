/*
 * Parses typed order codes, amends them, converts them between items and attribute groups, and
 * compares the outcome with fixed expected text. Parse results are mostly flattened by Render into
 * one string, so a single comparison covers the return value, lines, items and groups. The two
 * parameterised suites carry the bulk of the grammar: one parses a text into an empty object, the
 * other first parses a start text, then runs definition commands, then parses the text under test.
 * Definitions live in a table shared by the whole process and change what later parses produce, so
 * the fixtures depend on it being cleared around each test.
 */
#include "document/store/ordercode.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

std::string Utf8(const CStringW& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// An unlisted kind becomes "?" so that a wrong kind shows up as a readable difference in the
// compared text. The tests below pass the same kinds as plain numbers: 1 for P, 2 for C and 3 for
// G.
const char* KindLetter(int kind)
{
    switch (kind) {
    case OrderItemPortrait: return "P";
    case OrderItemComposite: return "C";
    case OrderItemGroup: return "G";
    default: return "?";
    }
}

// One canonical text for a parse result: "true: A*2 P:12%55*1 {portrait:item-key=55} // B*1".
// Lines are package*copies, then items kind:code*copies, then groups {name:key=value,...}
// (an empty group shows as {name:}), then [extra text] when there is one.
std::string Render(const COrderCode& code)
{
    std::string out;
    for (int i = 0; i < code.GetCount(); ++i) {
        const COrderCodeLine& line = code.GetAt(i);
        if (i > 0)
            out += " //";
        // The line separator is built in two steps, " //" above and the blank here. An empty
        // package code still leaves a trace: "/P1" renders as "*1 P:1*1", so the line cannot
        // vanish from the comparison.
        out += (i > 0 ? " " : "") + Utf8(line.packageCode) + "*" + std::to_string(line.copies);
        for (const COrderCodeItem& item : line.items)
            out += std::string(" ") + KindLetter(item.kind) + ":" + Utf8(item.code) + "*" + std::to_string(item.copies);
        // Groups come out in the container's key order, not in the order typed: a P item followed
        // by a C item shows composite before portrait. Expected texts have to follow that order.
        for (const auto& group : line.attributes) {
            out += " {" + Utf8(group.first) + ":";
            // Reset for each group, so that the comma stands between entries of one group and not
            // before its first entry.
            bool first = true;
            for (const auto& entry : group.second) {
                out += (first ? "" : ",") + Utf8(entry.first) + "=" + Utf8(entry.second);
                first = false;
            }
            out += "}";
        }
        if (!line.extraText.empty())
            out += " [" + Utf8(line.extraText) + "]";
    }
    return out;
}

// Success without lines gives a bare "true". A failing parse can still leave lines behind, and the
// text shows both facts: "A//B/X" gives "false: A*1".
std::string Render(bool result, const COrderCode& code)
{
    const std::string lines = Render(code);
    return std::string(result ? "true" : "false") + (lines.empty() ? "" : ": " + lines);
}

// The table is keyed by kind and zero-based part, while commands use a one-based digit; adding 1
// restores what was typed. The command "$/P255" is stored under kind 1, part 1 with the value 55,
// and prints as "P2=55".
std::string RenderDefinitions()
{
    std::string out;
    for (const auto& entry : GetOrderCodeDefinitions())
        out += std::string(out.empty() ? "" : " ") + KindLetter(entry.first.first) + std::to_string(entry.first.second + 1)
            + "=" + Utf8(entry.second);
    return out;
}

// The definitions table is process-wide: every test starts and ends with it empty.
class OrderCodeTest : public ::testing::Test {
protected:
    // Clearing on both sides means a test that stops early at a failed ASSERT still cannot pass
    // its definitions on to the next one.
    void SetUp() override { COrderCode::ClearDefinitions(); }
    void TearDown() override { COrderCode::ClearDefinitions(); }
};

// ---------------------------------------------------------------- the plain form

struct ParseCase {
    const char* label;
    const char16_t* text;
    bool attributeForm;
    const char* expected;
};
// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ParseCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.text) << (c.attributeForm ? " attribute form" : " item form");
}

class OrderCodeParse : public OrderCodeTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(OrderCodeParse, GivesTheLinesAndResult)
{
    // The object starts empty and so does the definitions table, so the expected text depends on
    // the typed text and the form alone.
    COrderCode code;
    const bool result = code.Parse(GetParam().text, GetParam().attributeForm);
    EXPECT_EQ(Render(result, code), GetParam().expected);
}

// "//" separates lines, "/" separates items, "." introduces copies and "%" separates the parts of
// an item code. In "A.2/P1234.2/C/G" the package A has 2 copies, the portrait 1234 has 2, and C
// and G have empty codes with one copy. In attribute form the parts become named entries instead:
// P12%55%3 gives item-key=55 and pose=3, with 12 left out because that part has no key. A line
// that fails is not added, but the lines before it stay.
INSTANTIATE_TEST_SUITE_P(
    Examples, OrderCodeParse,
    ::testing::Values(
        ParseCase{"empty", u"", false, "true"},
        ParseCase{"package only", u"A", false, "true: A*1"},
        ParseCase{"package copies", u"A.3", false, "true: A*3"},
        ParseCase{"zero copies read as one", u"A.0", false, "true: A*1"},
        ParseCase{"three kinds", u"A.2/P1234.2/C/G", false, "true: A*2 P:1234*2 C:*1 G:*1"},
        ParseCase{"lower-case letter and parts", u"A/p12%55%3", false, "true: A*1 P:12%55%3*1"},
        ParseCase{"two lines", u"A//B.2/C7", false, "true: A*1 // B*2 C:7*1"},
        ParseCase{"no package code", u"/P1", false, "true: *1 P:1*1"},
        ParseCase{"no package code attribute form", u"/P1", true, "false"},
        ParseCase{"unknown kind letter", u"A/X1", false, "false"},
        ParseCase{"item copies zero", u"A/P1.0", false, "false"},
        ParseCase{"trailing slash", u"A/", false, "false"},
        ParseCase{"failing second line keeps the first", u"A//B/X", false, "false: A*1"},
        ParseCase{"attribute form groups", u"A.2/P12%55%3/Cx%2", true,
                  "true: A*2 {composite:subtype=x,version=2} {portrait:item-key=55,pose=3}"}),
    testsupport::CaseNameFromField(&ParseCase::label));

// Package and item copies follow different rules. For a package, missing, unreadable or zero
// copies become 1, and negative or too large numbers fail the line. For an item, zero, negative or
// unreadable copies fail, and too large a number stops at 2147483647. Reading skips a leading
// blank and a plus sign and ends at the first non-digit, so ". +4x" gives 4. In attribute form the
// first value of a key wins: P%55 then P%66 leaves 55. Item copies are checked there too, though
// they are not stored.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, OrderCodeParse,
    ::testing::Values(
        ParseCase{"no copies text", u"A.", false, "true: A*1"},
        ParseCase{"copies not a number", u"A.x", false, "true: A*1"},
        ParseCase{"copies as the run time reads them", u"A. +4x", false, "true: A*4"},
        ParseCase{"item copies below one", u"A/P1.-2", false, "false"},
        ParseCase{"item copies not a number", u"A/P1.x", false, "false"},
        ParseCase{"lines separated", u"A//B", false, "true: A*1 // B*1"},
        ParseCase{"item then trailing slash", u"A/P1/", false, "false"},
        ParseCase{"lower-case item letter", u"A/p1", false, "true: A*1 P:1*1"},
        ParseCase{"upper-case item letter", u"A/P1", false, "true: A*1 P:1*1"},
        ParseCase{"codes keep case and blanks", u" a b/Pk x", false, "true:  a b*1 P:k x*1"},
        ParseCase{"quoted package code holds a dot", u"\"A.B\".2/G1", false, "true: A.B*2 G:1*1"},
        ParseCase{"quoted package code doubled quote", u"\"A\"\"B\".3", false, "true: A\"B*3"},
        ParseCase{"earlier attribute value stays", u"A/P%55/P%66", true, "true: A*1 {portrait:item-key=55}"},
        ParseCase{"attribute item copies validated", u"A/P%55.0", true, "false"},
        ParseCase{"attribute item copies not stored", u"A/P%55.3", true, "true: A*1 {portrait:item-key=55}"},
        ParseCase{"attribute pack code not kept", u"A/P12/C", true, "true: A*1 {composite:} {portrait:}"},
        ParseCase{"attribute parts beyond the table", u"A/C1%2%3%4", true, "true: A*1 {composite:subtype=1,version=2}"},
        // Copies are stored in 16 bits: what does not fit is refused, not cut.
        ParseCase{"largest package copies", u"A.32767", false, "true: A*32767"},
        ParseCase{"package copies beyond 16 bits", u"A.32768", false, "false"},
        ParseCase{"negative package copies", u"A.-2", false, "false"},
        ParseCase{"package copies beyond an int", u"A.99999999999999999999", false, "false"},
        ParseCase{"package copies fail on a later line", u"A//B.70000", true, "false: A*1"},
        ParseCase{"item copies beyond an int saturate", u"A/P1.99999999999999999999", false, "true: A*1 P:1*2147483647"}),
    testsupport::CaseNameFromField(&ParseCase::label));

// Parse does not clear the object first. A caller who wants only the new lines must start with an
// empty one.
TEST_F(OrderCodeTest, ParseAppendsToTheLinesAlreadyThere)
{
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"B", false));
    ASSERT_TRUE(code.Parse(u"A/P1", false));
    EXPECT_EQ(Render(code), "B*1 // A*1 P:1*1");
}

TEST_F(OrderCodeTest, ParseKeepsTheNulInsideACStringW)
{
    // The text is what a NUL-terminated buffer would show.
    COrderCode code;
    // The explicit length 5 covers A, the NUL and "//B", so the text really contains a second line
    // after the NUL. Parse stops at the NUL and yields A alone.
    EXPECT_TRUE(code.Parse(CStringW(u"A\0//B", 5), false));
    EXPECT_EQ(Render(code), "A*1");
}

// ---------------------------------------------------------------- attribute text

TEST_F(OrderCodeTest, AttributesTextWritesGroupsWithEntriesInOrder)
{
    COrderCode code;
    // The trailing G creates an empty group in the line. The attribute text leaves it out, so an
    // empty group does not survive being written and read back.
    ASSERT_TRUE(code.Parse(u"A.2/P12%55%3/Cx%2/G", true));
    EXPECT_EQ(Utf8(code.GetAt(0).GetAttributesText()),
              "<composite>subtype=x,version=2</composite><portrait>item-key=55,pose=3</portrait>");

    COrderCodeLine onlyEmpty;
    // Indexing alone creates the group without an entry.
    onlyEmpty.attributes[u"portrait"];
    EXPECT_TRUE(onlyEmpty.GetAttributesText().empty());
}

TEST_F(OrderCodeTest, AttributeValuesComeBackUnchanged)
{
    // The values mix raw separators and markup with text that already looks like an escape.
    // Reading "&comma;" back must give those seven characters and not a comma, which works only if
    // the ampersand itself is escaped on writing.
    const std::vector<CStringW> values = {u"a,b", u"<x>", u"&amp;", u"&comma;", u"q\"u'o", u"a&comma;,b", u",", u"tab\there"};
    for (const CStringW& value : values) {
        COrderCodeLine line;
        line.attributes[u"portrait"][u"pose"] = value;
        line.attributes[u"portrait"][u"item-key"] = u"55";
        const CStringW text = line.GetAttributesText();
        // The key item-key sorts before pose, so the comma between the two entries stands in front
        // of "pose=". A comma found after that point could only be an unescaped one from the
        // value.
        EXPECT_EQ(text.find(u",", text.find(u"pose=")), CStringW::npos) << Utf8(text); // commas escaped
        const COrderCodeLine back(u"", u"", text, 1);
        EXPECT_EQ(back.attributes, line.attributes) << Utf8(text);
    }
}

TEST_F(OrderCodeTest, ConstructorReadsAttributesTextAndTheOtherFields)
{
    // The arguments are extra text, package code, attribute text and copies. Leading white space
    // and the doubled "<" are skipped. A repeated key keeps its last value, so item-key is 6,
    // unlike repeated items in Parse, where the first value stays. An entry without "=" gets an
    // empty value, and pose=a=b splits at the first "=". Escapes are undone once: "&amp;comma;"
    // becomes "&comma;" and not a comma.
    const COrderCodeLine line(u"extra", u"PK", u" \r\n\t<<portrait>>item-key=5,item-key=6,view,pose=a=b</portrait>"
                                               u"<group></group><composite>version=1&lt;&amp;comma;</composite>",
                              7);
    EXPECT_EQ(Render(COrderCode{{line}}),
              "PK*7 {composite:version=1<&comma;} {portrait:item-key=6,pose=a=b,view=} [extra]");
    EXPECT_TRUE(line.items.isEmpty());
}

TEST_F(OrderCodeTest, ConstructorStopsAtAGroupWithoutItsClosingTag)
{
    // Closing tags are matched with case, so </Portrait> does not close <portrait>. Reading ends
    // there: the group before it is kept, and the composite after it is lost although it is well
    // formed.
    const COrderCodeLine line(u"", u"A", u"<group>subtype=1</group><portrait>pose=2</Portrait><composite>version=3</composite>", 1);
    EXPECT_EQ(Render(COrderCode{{line}}), "A*1 {group:subtype=1}");

    // An opening tag cut off before its ">" yields no group at all.
    const COrderCodeLine noClose(u"", u"A", u"<portrait", 1);
    EXPECT_TRUE(noClose.attributes.empty());
}

TEST_F(OrderCodeTest, KeyTextWritesTheGroupAsAnItemCode)
{
    // Named parts are put back at their position in the code, with one percent sign for each step.
    // A portrait's part 0 has no key, so its text starts with "%": item-key=55,pose=3 gives
    // "%55%3". Gaps keep their percent, so pose=3 alone gives "%%3", while empty parts at the end
    // add nothing. Composite and group have a key for part 0, hence "x%2". A kind without a
    // matching group, or outside 1 to 3, gives empty text.
    struct {
        const char16_t* attributes;
        int kind;
        const char16_t* expected;
    } cases[] = {
        {u"<portrait>item-key=55,pose=3</portrait>", 1, u"%55%3"},
        {u"<portrait>pose=3</portrait>", 1, u"%%3"},
        {u"<portrait>view=9</portrait>", 1, u"%%%9"},
        {u"<portrait>item-key=,view=9,=x</portrait>", 1, u"%%%9"},
        {u"<composite>subtype=x,version=2</composite>", 2, u"x%2"},
        {u"<group>version=2</group>", 3, u"%2"},
        {u"<composite>version=2</composite>", 3, u""},
        {u"<portrait>pose=3</portrait>", 0, u""},
        {u"<portrait>pose=3</portrait>", 4, u""},
    };
    for (const auto& c : cases) {
        const COrderCodeLine line(u"", u"A", c.attributes, 1);
        EXPECT_EQ(Utf8(line.GetKeyText(c.kind)), Utf8(c.expected)) << Utf8(c.attributes) << " kind " << c.kind;
    }
}

// ---------------------------------------------------------------- names and parts

TEST_F(OrderCodeTest, KindAndKeyNames)
{
    EXPECT_EQ(Utf8(GetOrderCodeKindName(1)), "portrait");
    EXPECT_EQ(Utf8(GetOrderCodeKindName(2)), "composite");
    EXPECT_EQ(Utf8(GetOrderCodeKindName(3)), "group");
    EXPECT_EQ(Utf8(GetOrderCodeKindName(0)), "");
    EXPECT_EQ(Utf8(GetOrderCodeKindName(4)), "");

    // Rows are kinds and columns are parts. The empty name at portrait part 0 is why a pack code
    // disappears when items are turned into attributes. Numbers outside the table give an empty
    // name instead of failing.
    const char* expected[4][5] = {
        {"", "", "", "", ""},
        {"", "item-key", "pose", "view", ""},
        {"subtype", "version", "", "", ""},
        {"subtype", "version", "", "", ""},
    };
    for (int kind = 0; kind <= 3; ++kind)
        for (int part = 0; part <= 4; ++part)
            EXPECT_EQ(Utf8(GetOrderCodeKeyName(kind, part)), expected[kind][part]) << kind << "," << part;
    EXPECT_EQ(Utf8(GetOrderCodeKeyName(1, -1)), "");
}

TEST_F(OrderCodeTest, CodePartsRunToTheNextPercent)
{
    const COrderCodeItem item{1, u"12%55", 1};
    // Part -1 stands for the whole code.
    EXPECT_EQ(Utf8(item.GetCodePart(-1)), "12%55");
    EXPECT_EQ(Utf8(item.GetCodePart(0)), "12");
    EXPECT_EQ(Utf8(item.GetCodePart(1)), "55");
    EXPECT_EQ(Utf8(item.GetCodePart(2)), "");
    EXPECT_EQ(Utf8(item.GetCodePart(3)), "");
    // Empty parts still count: "%%3%" splits into two empty parts, 3 and a final empty part, so 3
    // is part 2.
    EXPECT_EQ(Utf8(COrderCodeItem{1, u"%%3%", 1}.GetCodePart(2)), "3");
    EXPECT_EQ(Utf8(COrderCodeItem{1, u"%%3%", 1}.GetCodePart(3)), "");
}

TEST_F(OrderCodeTest, SplitItemCodeKeepsNamedNonEmptyParts)
{
    using Map = std::map<CStringW, CStringW>;
    EXPECT_EQ(SplitItemCode(1, u""), Map());
    // The first part has no key for a portrait and the fifth lies beyond the table, so 12 and 10
    // are dropped while the three between them are kept.
    EXPECT_EQ(SplitItemCode(1, u"12%55%3%9%10"), (Map{{u"item-key", u"55"}, {u"pose", u"3"}, {u"view", u"9"}}));
    // The empty part 1 produces no entry, yet it still moves 3 on to part 2, which is pose.
    EXPECT_EQ(SplitItemCode(1, u"12%%3"), (Map{{u"pose", u"3"}}));
    EXPECT_EQ(SplitItemCode(2, u"x%2%7"), (Map{{u"subtype", u"x"}, {u"version", u"2"}}));
    EXPECT_EQ(SplitItemCode(3, u"%2"), (Map{{u"version", u"2"}}));
    EXPECT_EQ(SplitItemCode(5, u"x%2"), Map());
}

// ---------------------------------------------------------------- conversion, counting, equality

TEST_F(OrderCodeTest, ToAttributeFormMovesItemsIntoGroups)
{
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"A.2/P12%55%3/Cx%2/G//B/P1.4/P2%7.3//C", false));
    // Extra text and a filled group are put on the third line by hand, because conversion must
    // carry over what a line already holds besides its items.
    code.lines[2].extraText = u"note";
    code.lines[2].attributes[u"group"][u"version"] = u"9";
    const COrderCode before = code;

    const COrderCode converted = code.ToAttributeForm();
    // Item copies can reach the line: B starts with 1 copy, its portraits carry 4 and 3, and the
    // result has 3. The portrait 1 adds no entry, so the item key comes from P2%7. The plain G
    // item leaves an empty group, which is kept here.
    EXPECT_EQ(Render(converted), "A*2 {composite:subtype=x,version=2} {group:} {portrait:item-key=55,pose=3}"
                                 " // B*3 {portrait:item-key=7}"
                                 " // C*1 {group:version=9} [note]");
    // The copy taken before the call shows that conversion returns a new object and leaves the
    // source as it was.
    EXPECT_EQ(code, before);
}

TEST_F(OrderCodeTest, ToAttributeFormTakesThePackageFromAPortraitWithoutOne)
{
    COrderCode code;
    // With no package code, part 0 of the first portrait supplies it, here 12. The second portrait
    // changes neither the package nor the item key already set.
    ASSERT_TRUE(code.Parse(u"/P12%55/P13%66", false));
    EXPECT_EQ(Render(code.ToAttributeForm()), "12*1 {portrait:item-key=55}");
}

TEST_F(OrderCodeTest, ToAttributeFormDropsEmptyGroupsOfTheOldLine)
{
    COrderCode code;
    // Parsing in attribute form stores C as an empty group rather than as an item. Conversion
    // copies just the filled groups of the old line, so this one goes, whereas an empty group made
    // from an item during conversion stays.
    ASSERT_TRUE(code.Parse(u"A/C", true));
    EXPECT_EQ(Render(code), "A*1 {composite:}");
    EXPECT_EQ(Render(code.ToAttributeForm()), "A*1");
}

TEST_F(OrderCodeTest, CountsItemsByCodeWithoutLineCopies)
{
    COrderCode code;
    // Portrait 1 counts 2 on the first line, then 1 for P1 and 1 for p1 on the second, which makes
    // 4; portrait 2 adds 1 for a total of 5. The 5 copies of package A are not multiplied in.
    ASSERT_TRUE(code.Parse(u"A.5/P1.2//B/P1/P2/C1.4/p1", false));
    EXPECT_EQ(code.CountItemsByCode(1), (std::map<CStringW, int>{{u"1", 4}, {u"2", 1}}));
    EXPECT_EQ(code.CountItemsOfKind(1), 5);
    EXPECT_EQ(code.CountItemsOfKind(2), 4);
    EXPECT_EQ(code.CountItemsOfKind(3), 0);

    COrderCode twoLines;
    ASSERT_TRUE(twoLines.Parse(u"A/P1.2//B/P1/P2", false));
    EXPECT_EQ(twoLines.CountItemsByCode(1), (std::map<CStringW, int>{{u"1", 3}, {u"2", 1}}));
}

TEST_F(OrderCodeTest, CountsAreCaseSensitive)
{
    COrderCode code;
    // Case is ignored for the kind letter but kept in the code, so Pa and PA are two different
    // portraits.
    ASSERT_TRUE(code.Parse(u"A/Pa/PA", false));
    EXPECT_EQ(code.CountItemsByCode(1), (std::map<CStringW, int>{{u"A", 1}, {u"a", 1}}));
}

TEST_F(OrderCodeTest, AppendCopiesTheOtherLines)
{
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"A", false));
    COrderCode other;
    ASSERT_TRUE(other.Parse(u"B/P1//C", false));
    code.Append(other);
    EXPECT_EQ(Render(code), "A*1 // B*1 P:1*1 // C*1");
    // Appending an object to itself must add just the lines present at the call, turning 3 into 6.
    // A loop that followed the growing list would not end.
    code.Append(code);
    EXPECT_EQ(code.GetCount(), 6);
    EXPECT_EQ(Render(other), "B*1 P:1*1 // C*1");
}

TEST_F(OrderCodeTest, EqualityComparesEveryField)
{
    COrderCode base;
    ASSERT_TRUE(base.Parse(u"A.2/P1.3//B", false));
    // The base needs a filled attribute so that the "attribute value" change below alters an
    // existing entry instead of creating one.
    base.lines[0].attributes[u"portrait"][u"pose"] = u"1";

    // Each change touches one thing, so a field left out of the comparison fails under its own
    // label. An empty group counts as a difference, and so does the case of the package code. A
    // new field in a line or item needs an entry here.
    const std::vector<std::pair<const char*, void (*)(COrderCode&)>> changes = {
        {"extra text", [](COrderCode& c) { c.lines[0].extraText = u"x"; }},
        {"package case", [](COrderCode& c) { c.lines[0].packageCode = u"a"; }},
        {"copies", [](COrderCode& c) { c.lines[0].copies = 1; }},
        {"attribute value", [](COrderCode& c) { c.lines[0].attributes[u"portrait"][u"pose"] = u"2"; }},
        {"empty group", [](COrderCode& c) { c.lines[0].attributes[u"group"]; }},
        {"item code", [](COrderCode& c) { c.lines[0].items[0].code = u"2"; }},
        {"item kind", [](COrderCode& c) { c.lines[0].items[0].kind = 2; }},
        {"item copies", [](COrderCode& c) { c.lines[0].items[0].copies = 1; }},
        {"extra item", [](COrderCode& c) { c.lines[1].items.append({1, u"", 1}); }},
        {"line removed", [](COrderCode& c) { c.lines.removeLast(); }},
    };
    COrderCode same = base;
    EXPECT_TRUE(same == base);
    for (const auto& change : changes) {
        COrderCode changed = base;
        change.second(changed);
        EXPECT_FALSE(changed == base) << change.first;
        EXPECT_TRUE(changed != base) << change.first;
    }
}

// ---------------------------------------------------------------- amendments and definitions

struct AmendCase {
    const char* label;
    const char16_t* start;       // parsed first, with an empty definitions table
    const char16_t* definitions; // "$" commands run next, separated by blanks
    const char16_t* text;
    bool attributeForm;
    const char* expected;
    const char* table; // the definitions table afterwards
};
void PrintTo(const AmendCase& c, std::ostream* out) { *out << c.label; }

class OrderCodeAmend : public OrderCodeTest, public ::testing::WithParamInterface<AmendCase> {};

TEST_P(OrderCodeAmend, GivesTheLinesResultAndTable)
{
    const AmendCase& c = GetParam();
    COrderCode code;
    // The start text is parsed before the definitions are set; otherwise the table would already
    // have altered the lines that the amendment is meant to work on.
    ASSERT_TRUE(code.Parse(c.start, c.attributeForm));
    QString commands = QString::fromUtf16(c.definitions);
    // Splitting at blanks means a definition value in these cases cannot contain one. Empty pieces
    // are skipped, so an empty string runs no command.
    for (const QString& command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ASSERT_TRUE(COrderCode::ApplyDefinitionText(command.toStdU16String())) << command.toStdString();
    const bool result = code.Parse(c.text, c.attributeForm);
    EXPECT_EQ(Render(result, code), c.expected);
    EXPECT_EQ(RenderDefinitions(), c.table);
}

// After "+/" come a kind letter, a one-based part digit and the new text. "+/P255" on P12 sets the
// second part to 55, and "+/P33" sets the third, filling the gap to give 12%%3. Empty text clears
// a part: 12%55 shrinks to 12, but 12%55%3 becomes 12%%3 because the last part must keep its
// place. In item form "%P%55" fills the second part on all lines; in attribute form it reaches the
// last line alone. Table entries are applied to newly parsed lines that have a package code.
INSTANTIATE_TEST_SUITE_P(
    Examples, OrderCodeAmend,
    ::testing::Values(
        AmendCase{"part 1 of a pack code", u"A/P12", u"", u"+/P255", false, "true: A*1 P:12%55*1", ""},
        AmendCase{"part 2 of a pack code", u"A/P12", u"", u"+/P33", false, "true: A*1 P:12%%3*1", ""},
        AmendCase{"part 1 replaced", u"A/P12%55%3", u"", u"+/P266", false, "true: A*1 P:12%66%3*1", ""},
        AmendCase{"part 1 cleared at the end", u"A/P12%55", u"", u"+/P2", false, "true: A*1 P:12*1", ""},
        AmendCase{"part 1 cleared in the middle", u"A/P12%55%3", u"", u"+/P2", false, "true: A*1 P:12%%3*1", ""},
        AmendCase{"part 0 replaced", u"A/P12%55", u"", u"+/P114", false, "true: A*1 P:14%55*1", ""},
        AmendCase{"part 2 of an empty code", u"A/P", u"", u"+/P33", false, "true: A*1 P:%%3*1", ""},
        AmendCase{"percent on a portrait", u"A/P12", u"", u"%P%55", false, "true: A*1 P:12%55*1", ""},
        AmendCase{"percent adds a portrait", u"A", u"", u"%P%55", false, "true: A*1 P:%55*1", ""},
        AmendCase{"percent in attribute form", u"A//B", u"", u"%P%55", true, "true: A*1 // B*1 {portrait:item-key=55}", ""},
        AmendCase{"table on every new line", u"", u"$/P255", u"A/P12//B", false, "true: A*1 P:12%55*1 // B*1 P:%55*1",
                  "P2=55"},
        AmendCase{"table skips a line without package", u"", u"$/P255", u"/C1", false, "true: *1 C:1*1", "P2=55"},
        AmendCase{"table not reached without package", u"", u"$/P255", u"/P1", true, "false", "P2=55"}),
    testsupport::CaseNameFromField(&AmendCase::label));

// "$" alone empties the table, a definition without text removes its entry, and an invalid one
// leaves the table as it was. "+" works on the last line, adds a missing item if the line has a
// package code, and does not apply the table. "%" takes any known kind letters before the second
// percent, so "%xgyc%4" means G and C. It fills only empty second parts, and gives false when
// nothing was changed: "%P%7" fails on P12%55. Table values replace typed ones, so P12%7%3 with
// P2=55 becomes 12%55%3.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, OrderCodeAmend,
    ::testing::Values(
        AmendCase{"dollar empties the table", u"", u"$/P255 $/G1x", u"$", false, "true", ""},
        AmendCase{"empty definition removes its entry", u"", u"$/P255 $/P3x", u"$/P2", false, "true", "P3=x"},
        AmendCase{"definition replaces", u"", u"$/P255", u"$/p266", false, "true", "P2=66"},
        AmendCase{"table in kind and part order", u"", u"$/G2a $/P4b $/C1c", u"$/P2d", false, "true", "P2=d P4=b C1=c G2=a"},
        AmendCase{"part digit zero", u"", u"$/P255", u"$/P0x", false, "false", "P2=55"},
        AmendCase{"unknown kind", u"", u"$/P255", u"$/Q2x", false, "false", "P2=55"},
        AmendCase{"no part digit", u"", u"$/P255", u"$/P", false, "false", "P2=55"},
        AmendCase{"part not a digit", u"", u"$/P255", u"$/Px", false, "false", "P2=55"},
        AmendCase{"no slash", u"", u"$/P255", u"$x", false, "false", "P2=55"},
        AmendCase{"definition without slash", u"", u"$/P255", u"$P2x", false, "false", "P2=55"},
        AmendCase{"definition leaves the code alone", u"A", u"", u"$/P2x", false, "true: A*1", "P2=x"},
        AmendCase{"continuation without lines", u"", u"", u"+/P2x", false, "false", ""},
        AmendCase{"continuation adds a portrait", u"A", u"", u"+/P2x", false, "true: A*1 P:%x*1", ""},
        AmendCase{"continuation sets the item key", u"A", u"", u"+/P2x", true, "true: A*1 {portrait:item-key=x}", ""},
        AmendCase{"continuation amends the last line only", u"A/P1//B/P2", u"", u"+/P2x", false,
                  "true: A*1 P:1*1 // B*1 P:2%x*1", ""},
        AmendCase{"continuation invalid definition", u"A", u"", u"+/X2x", false, "false: A*1", ""},
        AmendCase{"continuation ignores the table", u"A", u"$/G1t", u"+/P2x", false, "true: A*1 P:%x*1", "G1=t"},
        AmendCase{"pack code has no attribute", u"A", u"", u"+/P1x", true, "true: A*1 {portrait:}", ""},
        AmendCase{"part beyond the kind removes the empty key", u"A", u"", u"+/C9x", true, "true: A*1 {composite:}", ""},
        AmendCase{"continuation without package and item", u"/C1", u"", u"+/P2x", false, "false: *1 C:1*1", ""},
        AmendCase{"percent on two kinds", u"A/P12/C", u"", u"%PC%7", false, "true: A*1 P:12%7*1 C:%7*1", ""},
        AmendCase{"percent unknown letters", u"A/P12", u"", u"%X%7", false, "false: A*1 P:12*1", ""},
        AmendCase{"percent clears part 1", u"A/P12%55%3/P12%55", u"", u"%P%", false, "true: A*1 P:12%%3*1 P:12*1", ""},
        AmendCase{"percent keeps a filled part 1", u"A/P12%55/P13", u"", u"%p%7", false, "true: A*1 P:12%55*1 P:13%7*1", ""},
        AmendCase{"percent filled only gives false", u"A/P12%55", u"", u"%P%7", false, "false: A*1 P:12%55*1", ""},
        AmendCase{"percent adds to every line", u"A//B/P1", u"", u"%G%2", false, "true: A*1 G:%2*1 // B*1 P:1*1 G:%2*1", ""},
        AmendCase{"percent without lines", u"", u"", u"%P%5", false, "false", ""},
        AmendCase{"percent without lines attribute form", u"", u"", u"%P%5", true, "false", ""},
        AmendCase{"percent letters anywhere", u"A", u"", u"%xgyc%4", true, "true: A*1 {composite:version=4} {group:version=4}", ""},
        AmendCase{"percent without value", u"A", u"", u"%C", true, "true: A*1", ""},
        AmendCase{"table group subtype in attribute form", u"", u"$/G1x", u"A", true, "true: A*1 {group:subtype=x}", "G1=x"},
        AmendCase{"table overrides the typed part", u"", u"$/P255", u"A/P12%7%3", false, "true: A*1 P:12%55%3*1", "P2=55"},
        AmendCase{"table overrides in attribute form", u"", u"$/P255", u"A/P12%7%3", true,
                  "true: A*1 {portrait:item-key=55,pose=3}", "P2=55"}),
    testsupport::CaseNameFromField(&AmendCase::label));

TEST_F(OrderCodeTest, RecognisesAmendmentAndDefinitionTexts)
{
    EXPECT_TRUE(COrderCode::IsAmendmentText(u"+/P2x"));
    EXPECT_TRUE(COrderCode::IsAmendmentText(u"%P%1"));
    // The plus sign needs the slash right after it, whereas a percent sign counts by itself, but
    // only as the first character.
    EXPECT_FALSE(COrderCode::IsAmendmentText(u"+P2x"));
    EXPECT_FALSE(COrderCode::IsAmendmentText(u"A%1"));
    EXPECT_FALSE(COrderCode::IsAmendmentText(u""));
    EXPECT_TRUE(COrderCode::IsDefinitionText(u"$"));
    EXPECT_FALSE(COrderCode::IsDefinitionText(u"A$"));
    EXPECT_FALSE(COrderCode::IsDefinitionText(u""));
}

TEST_F(OrderCodeTest, ParsesDefinitions)
{
    // The digit is turned into a zero-based part, so "P2x" gives part 1. It is not checked against
    // the named parts of the kind: G9 gives part 8. Everything after the digit is the value,
    // percent signs included. A failure is reported as -1 for both numbers with empty text, and a
    // blank before the digit is such a failure.
    struct {
        const char16_t* text;
        int kind;
        int part;
        const char16_t* value;
    } cases[] = {
        {u"P2x", 1, 1, u"x"}, {u"c1", 2, 0, u""}, {u"G9a%b", 3, 8, u"a%b"}, {u"P0x", -1, -1, u""},
        {u"Q2x", -1, -1, u""}, {u"P", -1, -1, u""}, {u"", -1, -1, u""},     {u"P 2", -1, -1, u""},
    };
    for (const auto& c : cases) {
        const COrderCodeDefinition definition = ParseOrderCodeDefinition(c.text);
        EXPECT_EQ(definition.kind, c.kind) << Utf8(c.text);
        EXPECT_EQ(definition.part, c.part) << Utf8(c.text);
        EXPECT_EQ(Utf8(definition.text), Utf8(c.value)) << Utf8(c.text);
    }
}

TEST_F(OrderCodeTest, ClearDefinitionsEmptiesTheTable)
{
    ASSERT_TRUE(COrderCode::ApplyDefinitionText(u"$/P255"));
    COrderCode::ClearDefinitions();
    EXPECT_EQ(RenderDefinitions(), "");
    // Parsing again proves that the cleared table no longer acts; with P2=55 still set, A would
    // have gained a portrait with the code %55.
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"A", false));
    EXPECT_EQ(Render(code), "A*1");
}

TEST_F(OrderCodeTest, SetPart1OfKindCountsARewriteToTheSameCodeAsChanged)
{
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"A/P12", false));
    // The second part of P12 is already empty, so clearing it writes the same code back. The
    // result is still true: it tells that a matching item was rewritten, not that its text
    // differs.
    EXPECT_TRUE(code.SetPart1OfKind(1, u""));
    EXPECT_EQ(Render(code), "A*1 P:12*1");
}

} // namespace
