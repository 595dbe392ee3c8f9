/*
 * Adds an order code's item counts to running tallies and turns decimal text into an integer.
 * Tallies are taken by value and returned, so callers must keep the result.
 */
#include "document/orders/ordercodetallies.h"

#include <cstdint>
#include <cwctype>

COrderedTemplates AddTemplateCounts(COrderedTemplates tally, const COrderCode& code, int kind)
{
    for (const auto& counted : code.CountItemsByCode(kind))
        tally[counted.first] += counted.second;
    return tally;
}

COrderedProductOptions AddProductOptionCounts(COrderedProductOptions tally, const COrderCode& code, int kind)
{
    // Counts go under the empty option text, since the code yields no option here.
    for (const auto& counted : code.CountItemsByCode(kind))
        EntryIgnoringCase(tally, counted.first)[CStringW()] += counted.second;
    return tally;
}

COrderedProductOptions MakeProductOptionTally(int count)
{
    COrderedProductOptions tally;
    tally[CStringW()][CStringW()] = count;
    return tally;
}

// Keys written on Windows were read with a 32-bit unsigned long: a minus sign negates
// modulo 2^32 and anything beyond 32 bits overflows.
int ParseDecimalOrZero(const CStringW& text)
{
    auto c = text.begin();
    const auto end = text.end();
    while (c != end && std::iswspace(wint_t(*c)))
        ++c;
    bool negative = false;
    if (c != end && (*c == u'+' || *c == u'-'))
        negative = *c++ == u'-';
    if (c == end)
        return 0;
    std::uint64_t value = 0;
    for (; c != end; ++c) {
        // Anything but a digit, trailing blanks included, makes the whole text 0.
        if (*c < u'0' || *c > u'9')
            return 0;
        value = value * 10 + std::uint64_t(*c - u'0');
        if (value > UINT32_MAX)
            return 0;
    }
    // "-1" becomes 4294967295 and returns as -1, as does "4294967295"; "4294967296" has already
    // returned 0.
    const std::uint32_t bits = negative ? std::uint32_t(0u - std::uint32_t(value)) : std::uint32_t(value);
    return std::int32_t(bits);
}
