// Numbers typed into a dialog's edit box: read as the user meant them under the user's
// locale, or refused in words that name the box while the box keeps the focus.

#include "controls/numberbox.h"

#include "foundation/localehelpers.h"
#include "support/answeringprompt.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <climits>

namespace {

// A dialog with two labelled boxes, shown so that the focus can move.
class BoxesDialog : public QDialog {
public:
    // The label "&Left margin:" carries a shortcut mark and a colon that a message must not
    // repeat. The focus starts in the second box, so a refusal of the first one has to move it.
    // The layout makes both edits children of the dialog, but as members they are destroyed before
    // the QDialog base, which then no longer finds them among its children to delete.
    BoxesDialog()
    {
        setWindowTitle(QStringLiteral("Sizes"));
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("&Left margin:"), &first);
        form->addRow(QStringLiteral("Copies"), &second);
        show();
        second.setFocus();
        QApplication::processEvents();
    }
    QLineEdit first;
    QLineEdit second;
};

// One typed text: whole picks the reader for integers, read says whether it is accepted, and value
// counts only when it is.
struct TypedCase {
    const char* typed;
    bool whole;
    bool read;
    double value;
};

TEST(NumberBox, ReadsWhatAGermanUserTypesAndRefusesTheRestInWordsNamingTheBox)
{
    // Fixes the locale, so the outcome does not depend on the machine. In German the comma is the
    // decimal mark and the dot groups thousands: "1.500" is 1500, while "1.5" cannot be a group
    // and is read as 1.5. "1.234.5" fits neither reading and is refused.
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    const TypedCase cases[] = {
        {"1,5", false, true, 1.5},       {"1.5", false, true, 1.5},     {" 29.50 ", false, true, 29.5},
        {"1.500", false, true, 1500},    {"1.234,5", false, true, 1234.5}, {"-0,25", false, true, -0.25},
        {"abc", false, false, 0},        {"", false, false, 0},         {"1.234.5", false, false, 0},
        {"12", true, true, 12},          {"1.500", true, true, 1500},   {"1,5", true, false, 0},
        {"zwölf", true, false, 0},       {"99999999999", true, false, 0},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        BoxesDialog dialog;
        dialog.first.setText(QString::fromUtf8(c.typed));
        testsupport::AnsweringPrompt prompt;
        // -7 is not the value of any case, so it shows whether a refused read wrote to its output.
        // "99999999999" is such a refusal: it is a whole number, but too large for an int.
        double real = -7;
        int whole = -7;
        const bool read = c.whole ? ReadWholeNumberBox(&dialog.first, whole) : ReadNumberBox(&dialog.first, real);
        EXPECT_EQ(read, c.read);
        if (c.read) {
            EXPECT_DOUBLE_EQ(c.whole ? whole : real, c.value);
            EXPECT_TRUE(prompt.texts.isEmpty());
            continue;
        }
        EXPECT_EQ(c.whole ? whole : real, -7) << "a refused box changes nothing";
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("\"Left margin\""))) << prompt.texts[0].toStdString();
        EXPECT_EQ(QApplication::focusWidget(), &dialog.first) << "the box is there to mend";
        // The whole text is selected, so the next key typed replaces it. For the empty box both
        // sides are empty.
        EXPECT_EQ(dialog.first.selectedText(), dialog.first.text());
    }
}

// Limits of plus or minus 1e300, or INT_MIN and INT_MAX, stand for "no limit" and are left out of
// the words. So 0.5 with 1e300 gives "at least 0,5", while 0 with 100 gives "from 0 to 100". The
// numbers in the message carry the German comma, as the user would type them.
TEST(NumberBox, RefusalsSayWhatTheBoxTakesInTheUsersOwnNumbers)
{
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* typed;
        bool whole;
        double minimum;
        double maximum;
        const char* said;
    } const cases[] = {
        {"abc", false, -1e300, 1e300, "\"abc\" in \"Width\" is not a number. Type a number such as 12,5."},
        {"", true, INT_MIN, INT_MAX, "Nothing is typed in \"Width\". Type a whole number such as 12."},
        {"101", true, 0, 100, "\"101\" in \"Width\" is not a whole number from 0 to 100. Type a whole number from 0 to 100."},
        {"0", false, 0.5, 1e300, "\"0\" in \"Width\" is not a number of at least 0,5. Type a number of at least 0,5."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberBoxRefusal(QStringLiteral("Width"), QString::fromUtf8(c.typed), c.whole, c.minimum, c.maximum),
                  QString::fromUtf8(c.said));
}

// Both bounds belong to the range: 99 is accepted with a maximum of 99, while 0 and 100 are
// refused. An empty name makes the message use the box's label, "Copies"; a given name takes its
// place. The accepted third read adds no message, so two remain.
TEST(NumberBox, BoundsRefuseANumberOutsideThemAndTheBoxIsNamedByItsLabelOrAsGiven)
{
    BoxesDialog dialog;
    testsupport::AnsweringPrompt prompt;
    int copies = 3;
    dialog.second.setText(QStringLiteral("0"));
    EXPECT_FALSE(ReadWholeNumberBox(&dialog.second, copies, QString(), 1, 99));
    dialog.second.setText(QStringLiteral("100"));
    EXPECT_FALSE(ReadWholeNumberBox(&dialog.second, copies, QStringLiteral("Copies per subject"), 1, 99));
    dialog.second.setText(QStringLiteral("99"));
    EXPECT_TRUE(ReadWholeNumberBox(&dialog.second, copies, QString(), 1, 99));
    EXPECT_EQ(copies, 99);
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"0\" in \"Copies\" is not a whole number from 1 to 99.")));
    EXPECT_TRUE(prompt.texts[1].startsWith(QStringLiteral("\"100\" in \"Copies per subject\"")));
}

TEST(NumberBox, NumbersAreShownWithTheUsersDecimalMark)
{
    // The edit outlives the inner block on purpose: what was written as "0,50" must be read back
    // while German is still in force. Leaving the block ends that locale before the English one is
    // set.
    QLineEdit edit;
    {
        const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
        ShowNumberBox(&edit, 0.5, 2);
        EXPECT_EQ(edit.text(), QStringLiteral("0,50"));
        double back = 0;
        EXPECT_TRUE(PeekNumberBox(&edit, back));
        EXPECT_DOUBLE_EQ(back, 0.5) << "what is shown reads back as the same number";
    }
    const ScopedUserLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    ShowNumberBox(&edit, 25.4, 1);
    EXPECT_EQ(edit.text(), QStringLiteral("25.4"));
}

} // namespace
