/*
 * Checked integer arithmetic on a count of ten-thousandths that carries a status. Each arithmetic
 * operator works out the status its operands allow, computes only while that is valid, turns it
 * invalid on overflow and passes amount and status to withStatus. A failure shows only in the
 * status, so it travels on through a chain of operations.
 */
#include "platform/olecurrency.h"

#include "platform/hresult.h"

#include <QString>

namespace {

COleCurrency::CurrencyStatus combinedStatus(const COleCurrency& a, const COleCurrency& b)
{
    // Null is tested first, so null + invalid is null.
    if (a.m_status == COleCurrency::null || b.m_status == COleCurrency::null)
        return COleCurrency::null;
    if (a.m_status != COleCurrency::valid || b.m_status != COleCurrency::valid)
        return COleCurrency::invalid;
    return COleCurrency::valid;
}

COleCurrency withStatus(LONGLONG amount, COleCurrency::CurrencyStatus status)
{
    // A result that is not valid gets amount 0, because operator== compares amounts as well: two
    // invalid results must come out equal.
    COleCurrency result(CY{status == COleCurrency::valid ? amount : 0});
    result.m_status = status;
    return result;
}

} // namespace

COleCurrency::COleCurrency(long units, long fractionalUnits) : m_cur{0}
{
    SetCurrency(units, fractionalUnits);
}

COleCurrency::COleCurrency(const VARIANT& value) : m_cur{0}
{
    *this = value;
}

void COleCurrency::SetCurrency(long units, long fractionalUnits)
{
    LONGLONG scaled, amount;
    // 12 and 5000 give 120000 + 5000 = 125000, which is 12.5. The fraction needs its own sign: -1
    // and 5000 give -0.5.
    if (__builtin_mul_overflow(LONGLONG(units), LONGLONG(10000), &scaled)
        || __builtin_add_overflow(scaled, LONGLONG(fractionalUnits), &amount)) {
        m_cur.int64 = 0;
        m_status = invalid;
        return;
    }
    m_cur.int64 = amount;
    m_status = valid;
}

COleCurrency& COleCurrency::operator=(CY value)
{
    m_cur = value;
    m_status = valid;
    return *this;
}

COleCurrency& COleCurrency::operator=(const VARIANT& value)
{
    return AssignFromVariant(*this, value, VT_CY, &VARIANT::cyVal);
}

bool COleCurrency::operator==(const COleCurrency& other) const
{
    return m_status == other.m_status && m_cur.int64 == other.m_cur.int64;
}

COleCurrency COleCurrency::operator+(const COleCurrency& other) const
{
    CurrencyStatus status = combinedStatus(*this, other);
    LONGLONG sum = 0;
    if (status == valid && __builtin_add_overflow(m_cur.int64, other.m_cur.int64, &sum))
        status = invalid;
    return withStatus(sum, status);
}

COleCurrency COleCurrency::operator-(const COleCurrency& other) const
{
    CurrencyStatus status = combinedStatus(*this, other);
    LONGLONG difference = 0;
    if (status == valid && __builtin_sub_overflow(m_cur.int64, other.m_cur.int64, &difference))
        status = invalid;
    return withStatus(difference, status);
}

COleCurrency COleCurrency::operator-() const
{
    CurrencyStatus status = m_status;
    LONGLONG negated = 0;
    // Only INT64_MIN overflows here: it has no positive counterpart.
    if (status == valid && __builtin_sub_overflow(LONGLONG(0), m_cur.int64, &negated))
        status = invalid;
    return withStatus(negated, status);
}

COleCurrency COleCurrency::operator*(long factor) const
{
    CurrencyStatus status = m_status;
    LONGLONG product = 0;
    if (status == valid && __builtin_mul_overflow(m_cur.int64, LONGLONG(factor), &product))
        status = invalid;
    return withStatus(product, status);
}

COleCurrency COleCurrency::operator/(long divisor) const
{
    CurrencyStatus status = m_status;
    LONGLONG quotient = 0;
    if (status == valid) {
        // Both cases are undefined in C++ integer division, so they must be caught before it.
        if (divisor == 0 || (m_cur.int64 == INT64_MIN && divisor == -1)) {
            status = invalid;
        } else {
            const LONGLONG v = m_cur.int64;
            const LONGLONG d = divisor;
            quotient = v / d;
            const LONGLONG remainder = v % d;
            // Unsigned magnitudes hold even that of INT64_MIN. absR is below absD, at most 2^63,
            // so doubling it below cannot wrap.
            const unsigned long long absR = remainder < 0 ? 0ull - (unsigned long long)remainder : (unsigned long long)remainder;
            const unsigned long long absD = d < 0 ? 0ull - (unsigned long long)d : (unsigned long long)d;
            // The sign comes from the operands because the quotient may be 0: -3 / 4 truncates to
            // 0 and must round to -1.
            const bool negative = (v < 0) != (d < 0);
            // On a tie only an odd quotient moves: 5 / 2 stays 2, 7 / 2 goes from 3 to 4.
            if (absR * 2 > absD || (absR * 2 == absD && quotient % 2 != 0))
                quotient += negative ? -1 : 1;
        }
    }
    return withStatus(quotient, status);
}

QString COleCurrency::Format() const
{
    return m_status == valid ? CurrencyToString(m_cur) : QString();
}

bool COleCurrency::ParseCurrency(const QString& text)
{
    CY value{0};
    const HRESULT hr = VarCyFromStr(text, &value);
    // Must come before the FAILED test, which would also catch this code and store 0.
    if (hr == DISP_E_OVERFLOW) {
        m_cur.int64 = INT64_MIN;
        m_status = invalid;
        return false;
    }
    if (FAILED(hr)) {
        m_cur.int64 = 0;
        m_status = invalid;
        return false;
    }
    m_cur = value;
    m_status = valid;
    return true;
}
