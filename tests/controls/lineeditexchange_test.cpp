/*
 * Checks two helpers that move a value between a line edit and a variable; their first argument is
 * true to read the edit and false to fill it.
 */
#include "controls/lineeditexchange.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(DataExchangeTest, IntOrBlank)
{
    QLineEdit edit;
    int value = 99;
    edit.setText(QStringLiteral("  42abc "));
    // Blanks are skipped and reading stops at the first other character, giving 42. Blank text
    // yields the fourth argument, but text without a number yields 0.
    DDX_IntOrBlank(true, &edit, value, -1, true);
    EXPECT_EQ(value, 42);
    edit.setText(QStringLiteral("   "));
    DDX_IntOrBlank(true, &edit, value, -1, true);
    EXPECT_EQ(value, -1);
    edit.setText(QStringLiteral("x"));
    DDX_IntOrBlank(true, &edit, value, -1, true);
    EXPECT_EQ(value, 0);
    edit.setText(QStringLiteral("-12"));
    DDX_IntOrBlank(true, &edit, value, 0, true);
    EXPECT_EQ(value, -12);

    value = 0;
    // The value equals the blank value 0, so the last argument decides between an empty edit and
    // "0".
    DDX_IntOrBlank(false, &edit, value, 0, true);
    EXPECT_EQ(edit.text(), QString());
    DDX_IntOrBlank(false, &edit, value, 0, false);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    value = 3469;
    DDX_IntOrBlank(false, &edit, value, 0, true);
    EXPECT_EQ(edit.text(), QStringLiteral("3469"));
}

TEST(DataExchangeTest, Char)
{
    QLineEdit edit;
    char16_t c = u'x';
    DDX_Char(false, &edit, c);
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
    // Only the first character is taken; an empty edit gives 0.
    edit.setText(QStringLiteral("\u00e9tude"));
    DDX_Char(true, &edit, c);
    EXPECT_EQ(c, u'\u00e9');
    edit.clear();
    DDX_Char(true, &edit, c);
    EXPECT_EQ(c, 0);
}

} // namespace
