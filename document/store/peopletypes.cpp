/*
 * Orders pose names by the whole number each starts with, falling back to a caseless text
 * comparison when neither yields a non-zero one.
 */
#include "document/store/peopletypes.h"

#include <QString>

long long LeadingNumber(const CStringW& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Tested after each digit, so value never passes 42949672959 and a long run of digits
        // cannot overflow.
        if (value > 0xFFFFFFFFLL)
            break; // far beyond any pose number; the order only needs it to stay large
    }
    return negative ? -value : value;
}

bool NumericNoCaseLess::operator()(const CStringW& a, const CStringW& b) const
{
    const long long x = LeadingNumber(a);
    const long long y = LeadingNumber(b);
    // Negative numbers count too: "-2" precedes "3", which precedes "abc". "3 a" and "3 b" are
    // equivalent, so a CPoseSet keeps one.
    if (x != 0)
        return y == 0 || x < y;
    if (y != 0)
        return false;
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) < 0;
}
