// The lists the controls show (a menu list's choices, a grid sorted by a column, a tree's
// folders) order names as the user's locale collates them without regard to case: the order
// the subjects themselves are sorted in, never the order of character codes.

#include "controls/collatedtreeitem.h"
#include "controls/gridcore.h"
#include "controls/menulist.h"
#include "foundation/localehelpers.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

class PlainGrid : public CGridCore {
protected:
    void PassNotify(const GridNotify&) override {}
    void InvalidateCell(int, int) override {}
};

struct CollationCase {
    const char* name;
    QLocale locale;
    QStringList expected;
};

void PrintTo(const CollationCase& c, std::ostream* out)
{
    *out << c.name;
}

const QStringList kNeutral = {QStringLiteral("\u00c5berg"), QStringLiteral("brown"),
                              QStringLiteral("\u00c7elik"), QStringLiteral("Davis"),
                              QStringLiteral("\u00d8deg\u00e5rd"), QStringLiteral("Zieli\u0144ski")};

class CollatedLists : public ::testing::TestWithParam<CollationCase> {
protected:
    // The names in an order of their own, none sorted already.
    static QStringList Shuffled()
    {
        QStringList names = kNeutral;
        std::mt19937 random(7);
        do
            std::shuffle(names.begin(), names.end(), random);
        while (names == GetParam().expected);
        return names;
    }
};

TEST_P(CollatedLists, AMenuListAGridAndATreeOrderNamesAsTheUserReadsThem)
{
    const ScopedUserLocale locale(GetParam().locale);
    const QStringList names = Shuffled();

    CMenuList menu;
    for (int i = 0; i < names.size(); ++i)
        menu.AddItem(CMenuList::IntValue(i), names[i]);
    menu.SortItems();
    QStringList fromMenu;
    for (int i = 0; i < menu.GetCount(); ++i)
        fromMenu << menu.GetItemText(i);
    EXPECT_EQ(fromMenu, GetParam().expected) << "menu list";

    PlainGrid grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        grid.SetItemText(row, 0, names[row]);
    grid.SortByColumn(0, true);
    QStringList fromGrid;
    for (int row = 0; row < grid.GetRowCount(); ++row)
        fromGrid << grid.GetItemText(row, 0);
    EXPECT_EQ(fromGrid, GetParam().expected) << "grid";

    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("All")});
    for (const QString& name : names)
        new CCollatedTreeItem(root, {name});
    root->sortChildren(0, Qt::AscendingOrder);
    QStringList fromTree;
    for (int i = 0; i < root->childCount(); ++i)
        fromTree << root->child(i)->text(0);
    EXPECT_EQ(fromTree, GetParam().expected) << "tree";
}

// Danish and Swedish have letters of their own after Z (Danish: Ø before Å; Swedish: Å,
// then Ö, which Ø is read as).
INSTANTIATE_TEST_SUITE_P(
    Locales, CollatedLists,
    ::testing::Values(CollationCase{"C", QLocale::c(), kNeutral},
                      CollationCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), kNeutral},
                      CollationCase{"German", QLocale(QLocale::German, QLocale::Germany), kNeutral},
                      CollationCase{"Danish", QLocale(QLocale::Danish, QLocale::Denmark),
                                    {QStringLiteral("brown"), QStringLiteral("\u00c7elik"), QStringLiteral("Davis"),
                                     QStringLiteral("Zieli\u0144ski"), QStringLiteral("\u00d8deg\u00e5rd"),
                                     QStringLiteral("\u00c5berg")}},
                      CollationCase{"Swedish", QLocale(QLocale::Swedish, QLocale::Sweden),
                                    {QStringLiteral("brown"), QStringLiteral("\u00c7elik"), QStringLiteral("Davis"),
                                     QStringLiteral("Zieli\u0144ski"), QStringLiteral("\u00c5berg"),
                                     QStringLiteral("\u00d8deg\u00e5rd")}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
