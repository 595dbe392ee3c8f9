#include "document/orders/designkeymaps.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// Key maps as the designs make them: two designs share "WAL"; "Collage" has no key and
// is entered under its name.
DesignKeyMaps Maps()
{
    DesignKeyMaps maps;
    maps.layouts = {{W("WAL"), W("Wallets A")}, {W("wal"), W("Wallets B")}, {W("Prom8"), W("Prom 8x10")},
                    {W("Collage"), W("Collage")}, {W("\xc3\x89t\xc3\xa9"), W("Summer")}};
    maps.items = {{W("Prom8"), W("Item prom")}};
    return maps;
}

TEST(DesignKeyMaps, AKeyResolvesOnlyToTheOneDesignThatCarriesIt)
{
    const DesignKeyMaps maps = Maps();
    struct Case {
        const char* key;
        const char* layout;
    };
    const Case cases[] = {
        {"Prom8", "Prom 8x10"},    {"PROM8", "Prom 8x10"}, {"prom8", "Prom 8x10"}, // letter case aside
        {"WAL", ""},               {"Wal", ""},                                    // two designs: none
        {"Collage", "Collage"},    {"collage", "Collage"},                         // a design's name
        {"\xc3\xa9T\xc3\x89", "Summer"},                                           // beyond ASCII
        {"Missing", ""},           {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(maps.FindLayout(W(c.key)), W(c.layout));
    }
}

TEST(DesignKeyMaps, LayoutsAndItemsAreLookedUpInTheirOwnMaps)
{
    const DesignKeyMaps maps = Maps();
    EXPECT_EQ(maps.FindItem(W("prom8")), W("Item prom"));
    EXPECT_EQ(maps.FindItem(W("Collage")), CStringW());
    EXPECT_EQ(FindUniqueByKey(maps.items, W("PROM8")), W("Item prom"));
    EXPECT_EQ(FindUniqueByKey(DesignKeyMap(), W("PROM8")), CStringW());
}

} // namespace
