/*
 * Drives the field selection dialog through its widgets and checks which name it hands back and
 * when OK can be pressed. Each test builds its list with Fields and opens the dialog on it; where
 * a field is chosen by hand, Pick works the popup menu from a timer. The type label follows the
 * chosen field, while OK depends on that field being a text field. The returned name changes only
 * on acceptance, so a cancelled dialog still answers with the name it was given.
 */
#include "document/ui/selectfielddlg.h"

#include "controls/menulist.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

CDetailsFields Fields(std::initializer_list<std::pair<const char*, LONG>> fields)
{
    CDetailsFields list;
    // Ids count up from 1 in list order, so they equal the menu positions, where 0 is
    // "[undefined]".
    int id = 1;
    for (const auto& [name, type] : fields)
        list.Add(CDetailsField(CObjectID(QString::number(id++)), QString::fromUtf8(name), type));
    return list;
}

// Opens the field list's menu and picks the item at the index ("[undefined]" is 0).
void Pick(CSelectFieldDlg& dialog, int index)
{
    bool picked = false;
    // Queued before the click, because a menu that runs its own event loop keeps mouseClick from
    // returning; the timer then fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT leaves only this lambda, so picked stays false and the check at the end
        // of Pick fails too.
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().at(index));
        QTest::keyClick(menu, Qt::Key_Return);
        picked = true;
    });
    QTest::mouseClick(dialog.fieldList(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Lets the timer fire here if the click came back without running a loop. The lambda refers to
    // the local picked, so it has to run before Pick returns.
    QApplication::processEvents();
    EXPECT_TRUE(picked);
}

} // namespace

TEST(SelectFieldDialog, ChoosingATextFieldReturnsItsNameInUpperCase)
{
    CSelectFieldDlg dialog(Fields({{"Height", DetailTypeInteger}, {"Grade", DetailTypeText}}), QString(), QString(),
                           QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select field"));
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("Field to use"));
    EXPECT_EQ(dialog.fieldList()->GetCurText(), QStringLiteral("[undefined]"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    Pick(dialog, 1);
    EXPECT_EQ(dialog.typeLabel()->text(), QStringLiteral("integer no."));
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    Pick(dialog, 2);
    EXPECT_EQ(dialog.typeLabel()->text(), QStringLiteral("text"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    testsupport::SaveScreenshot(dialog, QStringLiteral("select-field-dialog"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The field was listed as "Grade"; the capitals come from the dialog.
    EXPECT_EQ(dialog.GetFieldName(), QStringLiteral("GRADE"));
}

TEST(SelectFieldDialog, PreselectsTheGivenFieldWithoutRegardToCase)
{
    CSelectFieldDlg dialog(Fields({{"Teacher", DetailTypeText}, {"Room", DetailTypeText}}),
                           QStringLiteral("Set Background From Field"), QStringLiteral("Background"),
                           QStringLiteral("ROOM"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Background From Field"));
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("Background"));
    // "ROOM" finds the second field, and the list shows the field's own spelling.
    EXPECT_EQ(dialog.fieldList()->GetCurText(), QStringLiteral("Room"));
    EXPECT_EQ(dialog.fieldList()->GetCurInt(), 2);
    EXPECT_EQ(dialog.typeLabel()->text(), QStringLiteral("text"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST(SelectFieldDialog, AnUnknownNameLeavesUndefinedAndCancelKeepsTheName)
{
    CSelectFieldDlg dialog(Fields({{"Teacher", DetailTypeText}}), QString(), QString(), QStringLiteral("Missing"));
    dialog.show();
    EXPECT_EQ(dialog.fieldList()->GetCurInt(), 0);
    EXPECT_TRUE(dialog.typeLabel()->text().isEmpty());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    Pick(dialog, 1);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Picking Teacher made OK available, but without acceptance the unmatched starting name stays.
    EXPECT_EQ(dialog.GetFieldName(), QStringLiteral("Missing"));
}

TEST(SelectFieldDialog, WithoutTextFieldsOkNeverEnables)
{
    CSelectFieldDlg dialog(
        Fields({{"Born", DetailTypeDate}, {"Paid", DetailTypeCurrency}, {"Photo", DetailTypeGraphic}}), QString(),
        QString(), QString());
    dialog.show();
    const char* const types[] = {"date", "currency", "graphic"};
    for (int i = 0; i < 3; ++i) {
        // Skips "[undefined]": i = 0 picks item 1, "Born", and expects "date".
        Pick(dialog, i + 1);
        EXPECT_EQ(dialog.typeLabel()->text(), QString::fromLatin1(types[i]));
        EXPECT_FALSE(dialog.okButton()->isEnabled());
    }
    QTest::keyClick(&dialog, Qt::Key_Return); // the default button is disabled: nothing ends
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept(); // even called directly, a non-text field is not taken
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetFieldName().isEmpty());
}
