// The totals over an object's parsed pre-order codes: templates count per exact code,
// product options per code without regard to letter case, and the strict decimal parse of
// key texts.

#include "document/orders/ordercodetallies.h"

#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

// The expectation does not stop the test, so a text that fails to parse is reported with its
// quoted form and the code is still returned.
COrderCode Parsed(const char16_t* text)
{
    COrderCode code;
    EXPECT_TRUE(code.Parse(text, false)) << testsupport::Quoted(text);
    return code;
}

// The fold the stores run: each code in turn with the tally so far.
COrderedTemplates FoldTemplates(const QList<COrderCode>& codes, int kind)
{
    COrderedTemplates tally;
    for (const COrderCode& code : codes)
        tally = AddTemplateCounts(std::move(tally), code, kind);
    return tally;
}

// The same fold for options. The order of the codes matters here, because the first spelling of a
// code becomes the key of its entry.
COrderedProductOptions FoldOptions(const QList<COrderCode>& codes, int kind)
{
    COrderedProductOptions tally;
    for (const COrderCode& code : codes)
        tally = AddProductOptionCounts(std::move(tally), code, kind);
    return tally;
}

TEST(OrderCodeTallies, NoCodesGiveEmptyTallies)
{
    EXPECT_TRUE(FoldTemplates({}, OrderItemPortrait).empty());
    EXPECT_TRUE(FoldOptions({}, OrderItemPortrait).empty());
}

TEST(OrderCodeTallies, EqualCodesOfDifferentOrderCodesAddUpAndOtherKindsStayOut)
{
    // In these texts "//" separates order codes, P and C start portrait and composite entries, and
    // ".n" is the count, 1 if absent. B1 therefore adds up to 2 + 1 + 3 = 6 over both parsed
    // texts.
    const QList<COrderCode> codes = {Parsed(u"A/PB1.2/CX"), Parsed(u"B/PB1/PB2//C/PB1.3")};
    EXPECT_EQ(FoldTemplates(codes, OrderItemPortrait), (COrderedTemplates{{u"B1", 6}, {u"B2", 1}}));
    EXPECT_EQ(FoldTemplates(codes, OrderItemComposite), (COrderedTemplates{{u"X", 1}}));
    // Options have a second level below the code; codes parsed from these texts count under its
    // empty key.
    EXPECT_EQ(FoldOptions(codes, OrderItemPortrait),
              (COrderedProductOptions{{u"B1", {{u"", 6}}}, {u"B2", {{u"", 1}}}}));
}

TEST(OrderCodeTallies, CodesDifferingInCaseAreTwoTemplatesButOneOptionEntryUnderTheFirst)
{
    const QList<COrderCode> upperFirst = {Parsed(u"A/PA1"), Parsed(u"A/Pa1.2")};
    // Templates keep A1 and a1 apart with 1 and 2, while options join them as 1 + 2 = 3 under A1,
    // the spelling met first.
    EXPECT_EQ(FoldTemplates(upperFirst, OrderItemPortrait), (COrderedTemplates{{u"A1", 1}, {u"a1", 2}}));
    EXPECT_EQ(FoldOptions(upperFirst, OrderItemPortrait), (COrderedProductOptions{{u"A1", {{u"", 3}}}}));

    const QList<COrderCode> lowerFirst = {Parsed(u"A/Pa1"), Parsed(u"A/PA1")};
    EXPECT_EQ(FoldOptions(lowerFirst, OrderItemPortrait), (COrderedProductOptions{{u"a1", {{u"", 2}}}}));
}

// A tally carried over keeps what it had: the fold only adds.
TEST(OrderCodeTallies, AddingToATallyKeepsItsEntries)
{
    COrderedProductOptions tally{{u"Z9", {{u"matte", 4}}}};
    // The lower-case z9 finds the existing Z9 entry and adds its count under the empty key,
    // leaving matte at 4.
    tally = AddProductOptionCounts(std::move(tally), Parsed(u"A/Pz9"), OrderItemPortrait);
    EXPECT_EQ(tally, (COrderedProductOptions{{u"Z9", {{u"", 1}, {u"matte", 4}}}}));
}

TEST(OrderCodeTallies, TheFallbackOptionTallyIsOneEmptyEntry)
{
    // Even a count of 0 gives an entry, so this tally differs from the empty one that folding no
    // codes gives.
    EXPECT_EQ(MakeProductOptionTally(0), (COrderedProductOptions{{u"", {{u"", 0}}}}));
    EXPECT_EQ(MakeProductOptionTally(7), (COrderedProductOptions{{u"", {{u"", 7}}}}));
}

struct DecimalCase {
    const char16_t* text;
    // A result of 0 can mean either the number zero or a text that was rejected.
    int value;
};

void PrintTo(const DecimalCase& c, std::ostream* out) { *out << testsupport::Quoted(c.text); }

class ParseDecimalOrZeroCases : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalOrZeroCases, ReadsTheWholeTextAsA32BitNumber)
{
    EXPECT_EQ(ParseDecimalOrZero(GetParam().text), GetParam().value);
}

// Anything after the digits, even a blank, turns the result into 0. 4294967296 is one more than 32
// bits can hold and also gives 0, while 4294967295 still fits and becomes -1 as a signed integer.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDecimalOrZeroCases,
                         ::testing::Values(DecimalCase{u"12", 12}, DecimalCase{u"0", 0}, DecimalCase{u"", 0},
                                           DecimalCase{u"12a", 0}, DecimalCase{u"12 ", 0},
                                           DecimalCase{u"4294967296", 0}, DecimalCase{u"99999999999999999999", 0},
                                           // Leading blanks and a sign are the C conversion's.
                                           DecimalCase{u" \t7", 7}, DecimalCase{u"+5", 5}, DecimalCase{u"-", 0},
                                           DecimalCase{u" ", 0},
                                           // 32 unsigned bits taken as a signed integer.
                                           DecimalCase{u"2147483647", 2147483647},
                                           DecimalCase{u"4294967295", -1}, DecimalCase{u"-1", -1}),
                         testsupport::PrintedName());

} // namespace
