// The lookup index of the find fields.

#include "document/ui/objectlookup.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <vector>

namespace {

struct LookupCase {
    const char* name;
    const char* typed;
    std::vector<int> found; // positions in the names added
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.name;
}

class LookupIndex : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupIndex, FindsTheNamesStartingWithTheTypedTextInOrdinalOrder)
{
    const char* const names[] = {"Smith Anna", "smithers Dan", "Jones Bob", "SMITH ANNA", "Smíth Eve", "Brown Cleo"};
    CObjectLookupIndex index;
    for (int i = 0; i < int(std::size(names)); ++i)
        index.Add(QString::fromUtf8(names[i]), CObjectID(QString::number(i)));
    index.Add(QString(), CObjectID(QStringLiteral("99")));
    EXPECT_EQ(index.GetCount(), 6) << "an empty text is not kept";
    std::vector<CObjectID> expected;
    for (int position : GetParam().found)
        expected.push_back(CObjectID(QString::number(position)));
    EXPECT_EQ(index.Find(QString::fromUtf8(GetParam().typed)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupIndex,
    ::testing::Values(LookupCase{"AnyCase", "smi", {0, 3, 1}}, LookupCase{"EqualTextsInTheOrderAdded", "SMITH A", {0, 3}},
                      LookupCase{"LongerNameAfterItsPrefix", "smith", {0, 3, 1}},
                      LookupCase{"AccentIsAnotherLetter", "smí", {4}}, LookupCase{"OnlyAtTheStart", "mith", {}},
                      LookupCase{"EmptyFindsNothing", "", {}}, LookupCase{"PastTheLast", "Z", {}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

} // namespace
