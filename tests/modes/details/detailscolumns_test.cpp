// The column chooser, the tag texts and the measure of dialog templates.

#include "controls/dialogunits.h"
#include "foundation/options.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/dialogtemplateinfo.h"
#include "support/optionsscope.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// An item's type() carries the number of its column, so the kinds read from top to bottom give the
// order of the columns.
std::vector<int> Kinds(const QListWidget& list)
{
    std::vector<int> kinds;
    for (int row = 0; row < list.count(); ++row)
        kinds.push_back(list.item(row)->type());
    return kinds;
}

// Replaces the selection rather than adding to it. The rows must exist, since item() gives null
// outside the list.
void Select(QListWidget& list, std::initializer_list<int> rows)
{
    list.clearSelection();
    for (int row : rows)
        list.item(row)->setSelected(true);
}

TEST(DetailsColumnsDialog, MovingAGappedSelectionGathersItIntoOneBlockBesideItsEnd)
{
    testsupport::OptionsScope options;
    // The columns are set before the dialog is made, because its list is filled from the options.
    GetOptions().DetailsColumns = {{1, true}, {2, true}, {3, true}, {21, true}, {22, true}};
    DetailsDataColumnsDlg dialog;
    QListWidget& list = *dialog.List();

    // Rows 1 and 3 hold kinds 2 and 21. The block starts at row 0, one above the first of them,
    // and the others follow in their old order: 1, 3, 22.
    Select(list, {1, 3});
    dialog.moveUp();
    EXPECT_EQ(Kinds(list), (std::vector<int>{2, 21, 1, 3, 22})) << "a block starting one row above the first";
    EXPECT_TRUE(list.item(0)->isSelected() && list.item(1)->isSelected());

    // Rows 0 and 2 now hold kinds 2 and 1. The block ends at row 3, one below the last of them, so
    // 21 and 3 come before it and 22 stays at the end.
    Select(list, {0, 2});
    dialog.moveDown();
    EXPECT_EQ(Kinds(list), (std::vector<int>{21, 3, 2, 1, 22})) << "a block ending one row below the last";
}

TEST(DetailsColumnsDialog, TheEndsCannotMovePastTheListEnds)
{
    testsupport::OptionsScope options;
    DetailsDataColumnsDlg dialog;
    QListWidget& list = *dialog.List();
    Select(list, {0});
    EXPECT_FALSE(dialog.UpButton()->isEnabled());
    EXPECT_TRUE(dialog.DownButton()->isEnabled());
    Select(list, {list.count() - 1});
    EXPECT_TRUE(dialog.UpButton()->isEnabled());
    EXPECT_FALSE(dialog.DownButton()->isEnabled());
    const std::vector<int> before = Kinds(list);
    // Called directly, past the disabled button: the move itself must also leave the order alone
    // at the end of the list.
    dialog.moveDown();
    EXPECT_EQ(Kinds(list), before);
}

TEST(DetailsColumnsDialog, OnlyAcceptChangesTheColumnList)
{
    testsupport::OptionsScope options;
    // A copy, not a reference, as accepting the dialog below changes the list in the options.
    const DetailsColumnList original = GetOptions().DetailsColumns;
    {
        DetailsDataColumnsDlg dialog;
        Select(*dialog.List(), {2});
        dialog.moveUp();
        dialog.List()->item(0)->setCheckState(Qt::Unchecked);
        dialog.reject();
    }
    EXPECT_EQ(GetOptions().DetailsColumns, original) << "Cancel keeps the list";

    DetailsDataColumnsDlg dialog;
    Select(*dialog.List(), {2});
    dialog.moveUp();
    dialog.List()->item(0)->setCheckState(Qt::Unchecked);
    dialog.accept();
    const DetailsColumnList& now = GetOptions().DetailsColumns;
    ASSERT_EQ(now.size(), original.size());
    // Row 2 moved up by one, so the old third column is now the second; row 0 kept its place and
    // was only unchecked.
    EXPECT_EQ(now[1].column, original[2].column);
    EXPECT_FALSE(now[0].shown);
}

TEST(DetailsColumnsDialog, EntriesCarryTheKindsNamesDescriptionsAndFonts)
{
    testsupport::OptionsScope options;
    // Rows 0, 1 and 2 show kinds 7, 10 and 1 in this order, and the false of kind 7 becomes an
    // unchecked box.
    GetOptions().DetailsColumns = {{7, false}, {10, true}, {1, true}};
    DetailsDataColumnsDlg dialog;
    const QListWidget& list = *dialog.List();
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Middle name field*"));
    EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(list.item(0)->font().bold());
    EXPECT_TRUE(list.item(1)->font().italic());
    EXPECT_EQ(list.item(2)->toolTip(), QStringLiteral("Forlder name"));
    EXPECT_TRUE(list.item(2)->font().bold());
}

// The set drops the second "b" and sorts the rest, so the text that comes back is "a;b" and not
// the one typed. Empty text gives no tags, rather than one empty tag.
TEST(DetailsTags, TextsSplitAtSemicolonsIntoAnOrderedSetAndJoinBack)
{
    const std::set<CStringW> tags = TagsFromText(QStringLiteral("b;a;b"));
    EXPECT_EQ(tags, (std::set<CStringW>{u"a", u"b"}));
    EXPECT_EQ(TagsToText(tags), QStringLiteral("a;b"));
    EXPECT_TRUE(TagsFromText(QString()).empty());
    EXPECT_EQ(TagsToText({}), QString());
}

TEST(DialogTemplateInfo, MeasuresWithTheTemplatesFontOrTheSystemUnits)
{
    DialogTemplate plain;
    plain.width = 100;
    plain.height = 80;
    CDialogTemplateInfo info;
    ASSERT_TRUE(info.Load(plain));
    const DialogBaseUnits system = GetDialogBaseUnits();
    // Dialog units are quarters of the base width and eighths of the base height: with a base of 8
    // by 16, 100 by 80 units are 200 by 160 pixels.
    EXPECT_EQ(info.GetSizeInPixels(), QSize(100 * system.x / 4, 80 * system.y / 8)) << "no font of its own";

    DialogTemplate other = plain;
    other.extended = true;
    other.version = 2;
    // A refused template must also wipe the size measured before it, so the same object is used
    // again on purpose.
    EXPECT_FALSE(info.Load(other));
    EXPECT_EQ(info.GetSizeInPixels(), QSize(0, 0));

    EXPECT_FALSE(info.Load(9999));
    EXPECT_EQ(info.GetSizeInPixels(), QSize(0, 0));
    // Loading works again after failures, and the size is now reckoned from the object's own base
    // units, not the system's.
    ASSERT_TRUE(info.Load(516));
    const QSize form = info.GetSizeInPixels();
    const QSize base = info.GetBaseUnits();
    EXPECT_EQ(form, QSize(259 * base.width() / 4, 213 * base.height() / 8));
}

} // namespace
