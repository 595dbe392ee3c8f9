// The order fields of the subject, family and folder info sources: each names one text of
// the object's pre-orders, of the default set or of every set.

#include "document/people/objectinfosource.h"
#include "document/store/ordercode.h"
#include "../core/infostore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

COrderCode Lines(std::initializer_list<const char16_t*> packages)
{
    COrderCode code;
    for (const char16_t* package : packages) {
        COrderCodeLine line;
        line.packageCode = package;
        code.Add(line);
    }
    return code;
}

struct SourceCase {
    const char* name;
    std::function<CStringW(CTheDocument&, const CStringW&)> expand;
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrderFieldsTest : public ::testing::TestWithParam<SourceCase> {
protected:
    OrderFieldsTest()
    {
        // The object has a pre-order in the default set and one in the set "S-1" named Fall.
        store().packages.AddPackage(u"A", u"Album", COleCurrency(5, 0));
        CPreOrders preOrders;
        preOrders.insert({CObjectID(), CStringW()}, CPreOrder());
        preOrders.insert({CObjectID(u"S-1"), CStringW()}, CPreOrder());
        store().SetAnswer("GetPreOrders", preOrders);
        // A fake answers every pre-order alike: each set holds the same item.
        store().SetAnswer("GetPreOrder", CPreOrder{{CObjectID(u"K1"), Lines({u"A"})}});
        store().SetAnswer("GetOrderSets", QList<CObjectID>{u"S-1"});
        store().SetAnswer("GetOrderSetName", CStringW(u"Fall"));
    }
    InfoStore& store() { return *m_job.store; }
    CTheDocument& document() { return *m_job.document; }
    QString expand(const char16_t* text) { return QString::fromStdU16String(GetParam().expand(document(), text)); }

    InfoDocument m_job;
};

TEST_P(OrderFieldsTest, FieldsNameTheTextsOfTheDefaultSetOrOfEverySet)
{
    EXPECT_EQ(expand(u"@ordercode|@orderscode"), QStringLiteral("A|A//A"));
    EXPECT_EQ(expand(u"@orderdecoded|@orderdescription|@package"), QStringLiteral("Album|Album|Album"));
    EXPECT_EQ(expand(u"@ordersdecoded|@ordersdescription|@packages"),
              QStringLiteral("Album / Album|Album / Album|Album / Album"));
    // A job file shows the summary over every set; an SQL job the store's orders text.
    EXPECT_EQ(expand(u"@order"), QStringLiteral("[A]  Fall: [A] "));
    store().sqlJob = true;
    store().SetAnswer("GetObjectOrdersText", CStringW(u"from the store"));
    EXPECT_EQ(expand(u"@order"), QStringLiteral("from the store"));
}

TEST_P(OrderFieldsTest, WithoutPreOrdersTheFieldsFallToTheDetails)
{
    store().SetAnswer("GetPreOrders", CPreOrders());
    EXPECT_EQ(expand(u"[@ordercode][@orderscode][@package][@order]"), QStringLiteral("[][][][]"));
}

const SourceCase kSources[] = {
    {"Subject",
     [](CTheDocument& document, const CStringW& text) { return CItemInfoSource(&document, u"S1").ExpandFields(text); }},
    {"Family",
     [](CTheDocument& document, const CStringW& text) { return CFamilyInfoSource(&document, u"F1").ExpandFields(text); }},
    {"Folder",
     [](CTheDocument& document, const CStringW& text) { return CFolderInfoSource(&document, u"D1").ExpandFields(text); }},
};

INSTANTIATE_TEST_SUITE_P(Sources, OrderFieldsTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
