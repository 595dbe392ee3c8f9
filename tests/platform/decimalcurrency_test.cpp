// Exact decimals becoming currency amounts: what prices read from the job database go through.

#include "platform/decimal.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

struct DecimalCase {
    const char* text;
    COleCurrency::CurrencyStatus status;
    LONGLONG amount; // ten-thousandths, when valid
};

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.text; }

VARIANT DecimalVariant(const char* text)
{
    VARIANT value;
    value.vt = VT_DECIMAL;
    EXPECT_EQ(VarDecFromStr(QString::fromLatin1(text), &value.decVal), S_OK) << text;
    return value;
}

class DecimalToCurrency : public ::testing::TestWithParam<DecimalCase> {};

} // namespace

TEST_P(DecimalToCurrency, IsExactAndRoundsHalfToEvenBeyondFourPlaces)
{
    const DecimalCase& c = GetParam();
    const COleCurrency price(DecimalVariant(c.text));
    ASSERT_EQ(price.GetStatus(), c.status);
    if (c.status == COleCurrency::valid) {
        EXPECT_EQ(price.m_cur.int64, c.amount);
    }

    VARIANT converted;
    const VARIANT source = DecimalVariant(c.text);
    const HRESULT hr = VariantChangeType(&converted, &source, 0, VT_CY);
    if (c.status == COleCurrency::valid) {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(converted.vt, VT_CY);
        EXPECT_EQ(converted.cyVal.int64, c.amount);
    } else {
        EXPECT_EQ(hr, DISP_E_OVERFLOW);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prices, DecimalToCurrency,
    ::testing::Values(DecimalCase{"12.3456", COleCurrency::valid, 123456},
                      DecimalCase{"0.0001", COleCurrency::valid, 1},
                      DecimalCase{"-99999999999.9999", COleCurrency::valid, -999999999999999LL},
                      // Beyond what a double holds: 19 significant digits.
                      DecimalCase{"922337203685477.5807", COleCurrency::valid, LLONG_MAX},
                      DecimalCase{"-922337203685477.5808", COleCurrency::valid, LLONG_MIN},
                      DecimalCase{"123456789012.3457", COleCurrency::valid, 1234567890123457LL},
                      DecimalCase{"12.3456000000000000000000000", COleCurrency::valid, 123456},
                      DecimalCase{"1.00005", COleCurrency::valid, 10000},
                      DecimalCase{"1.00015", COleCurrency::valid, 10002},
                      DecimalCase{"-1.00025", COleCurrency::valid, -10002},
                      DecimalCase{"1.000050001", COleCurrency::valid, 10001},
                      DecimalCase{"0.00004999", COleCurrency::valid, 0},
                      DecimalCase{"922337203685477.5808", COleCurrency::invalid, 0},
                      DecimalCase{"-922337203685477.5809", COleCurrency::invalid, 0},
                      DecimalCase{"79228162514264337593543950335", COleCurrency::invalid, 0}));

TEST(OleCurrency, MultiplicationThatOverflowsIsInvalidNeverWrapped)
{
    const struct {
        LONGLONG amount;
        long factor;
        COleCurrency::CurrencyStatus status;
        LONGLONG product;
    } cases[] = {
        {125000, 3, COleCurrency::valid, 375000},
        {-125000, -2, COleCurrency::valid, 250000},
        {LLONG_MAX, 1, COleCurrency::valid, LLONG_MAX},
        {LLONG_MIN, 1, COleCurrency::valid, LLONG_MIN},
        {LLONG_MAX, -1, COleCurrency::valid, -LLONG_MAX},
        {LLONG_MIN, -1, COleCurrency::invalid, 0},
        {LLONG_MAX / 2 + 1, 2, COleCurrency::invalid, 0},
        {LLONG_MIN / 2 - 1, 2, COleCurrency::invalid, 0},
        {LLONG_MAX / 3 + 1, -3, COleCurrency::invalid, 0},
        {1LL << 62, 4, COleCurrency::invalid, 0}, // wraps to exactly 0
        {2, LONG_MIN, COleCurrency::invalid, 0},
        {0, LONG_MIN, COleCurrency::valid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " * " << c.factor);
        COleCurrency product = COleCurrency(CY{c.amount}) * c.factor;
        EXPECT_EQ(product.GetStatus(), c.status);
        EXPECT_EQ(product.m_cur.int64, c.product);
        COleCurrency assigned(CY{c.amount});
        assigned *= c.factor;
        EXPECT_EQ(assigned, product);
    }
}
