#include "document/people/recordindex.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// The key index orders keys and labels as Qt's case-blind comparison does; its ASCII
// shortcut must not change that order anywhere, including where non-ASCII letters fold
// into ASCII ones.
TEST(NoCaseLess, OrdersAsQtsCaseBlindComparison)
{
    const char16_t* const texts[] = {
        u"",          u"a",          u"A",          u"ab",         u"aB",        u"abc",
        u"b",         u"Z",          u"_",          u"[",          u"`",          u"a b",
        u"K12",       u"\u212A12",   u"k12",        u"s",          u"\u017F",     u"stra\u00DFe",
        u"STRASSE",   u"\u00C4rger", u"\u00E4rger", u"Arger",      u"\U0001F600", u"\U0001F601",
        u"x\U0001F600", u"X\U0001F600a", u"\u4E2D", u"\u0130", u"i",        u"I",
    };
    const NoCaseLess less;
    for (const char16_t* a : texts) {
        for (const char16_t* b : texts) {
            const CStringW x(a);
            const CStringW y(b);
            const int qt = QString::fromStdU16String(x).compare(QString::fromStdU16String(y), Qt::CaseInsensitive);
            EXPECT_EQ(less(x, y), qt < 0) << QString::fromStdU16String(x).toStdString() << " < "
                                          << QString::fromStdU16String(y).toStdString();
        }
    }
}

} // namespace
