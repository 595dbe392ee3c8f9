// The order-code dialog: keys typed into its entry build the order code and its preview, with
// and without an offer; package codes are checked when the option asks for it.

#include "document/ui/customerdlg.h"
#include "document/ui/ordercodedlg.h"
#include "support/optionsscope.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Opens the dialog on an offer, on a list of packages or on neither, types keys into its entry and
// reads the code, the preview, the help texts, the state and the count of beeps. Most tests set
// the CheckPreOrders option before making the dialog, as it decides whether a package code is
// checked. Type sends keys straight to the entry, so most dialogs are used without being shown;
// the tests of visibility, the customer dialog and the screenshots show theirs.
QString Q(const CStringW& text) { return QString::fromStdU16String(text); }

COffer OfferOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> packages)
{
    COffer offer;
    // Set by hand because a default COffer stands for a job without an offer, and the dialog then
    // shows its note about that.
    offer.Present = true;
    for (const auto& [code, name] : packages) {
        COfferPackage package;
        package.Code = code;
        package.Name = name;
        offer.AddPackage(package);
    }
    return offer;
}

CPackages PackagesOf(std::initializer_list<const char16_t*> codes)
{
    // The packages have empty descriptions and a default price, which is enough where codes alone
    // are compared.
    CPackages packages;
    for (const char16_t* code : codes)
        packages.AddPackage(code, u"", COleCurrency());
    return packages;
}

// Keys as the user types them, separated by blanks: "Tab", "Ctrl+C", "Ctrl+G", "Ctrl+P" and
// "Enter" are keys, anything else is typed character by character.
void Type(COrderCodeDlg& dialog, const QString& keys)
{
    QLineEdit* edit = dialog.entryEdit();
    for (const QString& token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Whole tokens are compared, so a lone "." or "/" is typed as a character and a blank
        // cannot be typed at all. For "Ctrl+C" the sixth character gives the key: 'C' - 'A' is 2,
        // and Key_A + 2 is Key_C. The letter must be a capital from A to Z.
        if (token == QLatin1String("Tab"))
            QTest::keyClick(edit, Qt::Key_Tab);
        else if (token == QLatin1String("Enter"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (token.startsWith(QLatin1String("Ctrl+")) && token.size() == 6)
            QTest::keyClick(edit, Qt::Key(Qt::Key_A + (token.at(5).unicode() - 'A')), Qt::ControlModifier);
        else
            QTest::keyClicks(edit, token);
    }
}

QString Text(const COrderCodeDlg& dialog, int id) { return dialog.label(id)->text(); }

struct KeyCase {
    const char* name;
    bool withOffer;
    // Used when withOffer is false; the constructor that takes an offer has no such argument.
    bool startWithPackage;
    const char* keys;
    const char* code;    // after Enter
    const char* preview; // before Enter
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class OrderCodeKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    // A fixture member, so it exists before the test body writes to GetOptions() and until after
    // the body has ended.
    testsupport::OptionsScope m_options;
};

TEST_P(OrderCodeKeys, BuildTheCodeAndItsPreview)
{
    const KeyCase& c = GetParam();
    // With the check off any package code is taken: "PackageThenPack" types A although its dialog
    // gets an empty CPackages.
    GetOptions().CheckPreOrders = false;
    std::unique_ptr<COrderCodeDlg> dialog =
        c.withOffer ? std::make_unique<COrderCodeDlg>(OfferOf({{u"A", u"Basic"}}))
                    : std::make_unique<COrderCodeDlg>(c.startWithPackage, CPackages());
    Type(*dialog, QString::fromUtf8(c.keys));
    // Read before Enter because the preview shows the parts already completed. The part still
    // being typed is missing: "12 Tab 55 Tab 3 . 2" previews as pp(12·55·3), and the copies come
    // in with Enter, giving "/P12%55%3.2".
    EXPECT_EQ(Text(*dialog, COrderCodeDlg::IDC_PREVIEW), QString::fromUtf8(c.preview));
    Type(*dialog, QStringLiteral("Enter"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Q(dialog->GetOrderCode()), QString::fromUtf8(c.code));
}

// Without a package the code starts with a slash. Tab becomes "%", a dot starts the copies, and
// Ctrl+C, Ctrl+G and Ctrl+P start a new item. With an offer, Tab after the package goes to the
// item and leaves the layout empty, so "A Tab 7" gives "A/P%7", while without an offer it gives
// "A/P7". An item left empty is dropped with an offer ("A Ctrl+C" gives "A") but kept without one
// ("/C").
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderCodeKeys,
    ::testing::Values(
        KeyCase{"LayoutPoseViewAndCopies", false, false, "12 Tab 55 Tab 3 . 2", "/P12%55%3.2", "pp(12·55·3)"},
        KeyCase{"PackageThenPack", false, true, "A Tab 7", "A/P7", "[A] "},
        KeyCase{"PercentAndLettersInCopiesAreNotTyped", false, false, "1%2 . x3", "/P12.3", "pp(12)"},
        KeyCase{"EmptyCompositeWithoutOfferIsKept", false, false, "Ctrl+C", "/C", ""},
        KeyCase{"CompositeSubtypeAndVersion", false, false, "5 Ctrl+C 2 Tab 1", "/P5/C2%1", "pp(5) cmp(2)"},
        KeyCase{"AnotherPortraitPack", false, false, "5 . 2 Ctrl+P 6", "/P5.2/P6", "pp(5).2"},
        KeyCase{"SlashReturnsToThePackage", false, false, "5 / B", "B/P5", "pp(5)"},
        KeyCase{"CopiesAfterTheViewStartAtOne", false, false, "12 Tab 55 Tab 3 Tab Tab", "/P12%55%3%3", "pp(12·55·3·3)"},
        KeyCase{"OfferPackageItemPoseView", true, true, "A Tab 7 Tab 2 Tab 1", "A/P%7%2%1", "[A] pp(·7·2)"},
        KeyCase{"OfferTabAfterAPackKeepsThePackage", true, true, "A Tab 7 Tab 2 Tab 1 Tab", "A/P%7%2%1",
                "[A] pp(·7·2·1)"},
        KeyCase{"OfferDotSetsPackageCopies", true, true, "A . 3 Tab 7", "A.3/P%7", "[A].3 "},
        KeyCase{"OfferDotThenTabAddsNoCopiesOfOne", true, true, "A . Tab", "A", "[A] "},
        KeyCase{"OfferEmptyCompositeIsDropped", true, true, "A Ctrl+C", "A", "[A] "},
        KeyCase{"OfferGroupSubtypeAndVersion", true, true, "A Ctrl+G 4 Tab 2", "A/G4%2", "[A] grp(4)"}));

TEST(OrderCodePreview, WritesPackagesItemsAndCopiesAsTheUserReadsThem)
{
    // Package codes go in brackets, "%" becomes a middle dot inside the parentheses, and copies
    // follow outside them: "/P12%55.3" reads pp(12·55).3. An item without numbers has no
    // parentheses, so "/C" reads cmp. The double slash in "A//B/P1" starts a second package, shown
    // after " / ".
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"A.2/P12%55.3/C", "[A].2 pp(12·55).3 cmp"},
        {u"/G7%2.4", "grp(7·2).4"},
        {u"A//B/P1", "[A]  / [B] pp(1)"},
        {u"", ""},
    };
    for (const auto& [code, preview] : cases)
        EXPECT_EQ(COrderCodeDlg::PreviewText(code), QString::fromUtf8(preview)) << Q(code).toStdString();
}

class OrderCodeDialog : public ::testing::Test {
protected:
    testsupport::OptionsScope m_options;
};

TEST_F(OrderCodeDialog, HelpLinesFollowTheStateAndTheMode)
{
    GetOptions().CheckPreOrders = false;
    // Passing false starts the dialog at the portrait layout, while an offer starts it at the
    // package code. The help follows the text as well as the state: the Tab line appears once "12"
    // is typed, and the Enter line once Tab has moved on to the pack item.
    COrderCodeDlg jobFile(false, CPackages());
    EXPECT_EQ(Text(jobFile, COrderCodeDlg::IDC_PROMPT), "Set portrait pack layout");
    EXPECT_EQ(Text(jobFile, COrderCodeDlg::IDC_HELP),
              "dot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n/ to set package code\nEsc to cancel");
    Type(jobFile, QStringLiteral("12"));
    EXPECT_EQ(Text(jobFile, COrderCodeDlg::IDC_HELP),
              "Tab to set pack item\ndot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n"
              "/ to set package code\nEsc to cancel");
    Type(jobFile, QStringLiteral("Tab"));
    EXPECT_EQ(Text(jobFile, COrderCodeDlg::IDC_HELP),
              "Tab to set pose\ndot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n"
              "/ to set package code\nEnter to accept\nEsc to cancel");

    COrderCodeDlg sql(OfferOf({{u"A", u"Basic"}}));
    EXPECT_EQ(Text(sql, COrderCodeDlg::IDC_PROMPT), "Set package code");
    EXPECT_EQ(Text(sql, COrderCodeDlg::IDC_HELP), "Esc to cancel");
    // The lower-case "a" still finds package "A", since the name shown under the entry is looked
    // up without regard to case.
    Type(sql, QStringLiteral("a"));
    EXPECT_EQ(Text(sql, COrderCodeDlg::IDC_PACKAGE_NAME), "Basic");
    EXPECT_EQ(Text(sql, COrderCodeDlg::IDC_HELP),
              "dot to set copies\nTab to set item\nCtrl+C to set composite options\nCtrl+G to set group options\n"
              "Enter to accept\nEsc to cancel");
}

TEST_F(OrderCodeDialog, WithAnOfferTabOnAnEmptyPackageChangesNothing)
{
    COrderCodeDlg dialog(OfferOf({{u"A", u"Basic"}}));
    Type(dialog, QStringLiteral("Tab"));
    EXPECT_EQ(dialog.GetState(), COrderCodeDlg::PackageCode);
    EXPECT_TRUE(dialog.GetPackageText().empty());
    // An empty package is not treated as a wrong code: Tab stays where it is, and without the beep
    // that an unknown code gives.
    EXPECT_EQ(dialog.GetBeeps(), 0);
}

// With "CheckPreOrders" on, a code that is no package beeps and changes nothing, in Tab and in
// OK; without an offer the job's own packages are what the code is checked against.
TEST_F(OrderCodeDialog, CheckedPackageCodesMustBeTheJobs)
{
    GetOptions().CheckPreOrders = true;
    const std::function<std::unique_ptr<COrderCodeDlg>()> makers[] = {
        [] { return std::make_unique<COrderCodeDlg>(OfferOf({{u"B", u"Basic"}})); },
        [] { return std::make_unique<COrderCodeDlg>(true, PackagesOf({u"B"})); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<COrderCodeDlg> dialog = make();
        Type(*dialog, QStringLiteral("Z Enter"));
        // Rejected is also the result of a QDialog that has not been closed, so this shows that
        // Enter did not accept; it does not show that the dialog was closed.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dialog->GetBeeps(), 1);
        EXPECT_TRUE(dialog->GetPackageText().empty());
        EXPECT_EQ(Text(*dialog, COrderCodeDlg::IDC_PACKAGE_NAME), "");

        // Emptied first, so that "b" is not typed after a "Z" still in the entry and checked as
        // "Zb".
        dialog->entryEdit()->clear();
        Type(*dialog, QStringLiteral("b Enter"));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // The check ignores case, but the code keeps the typed "b" instead of taking the package's
        // own "B".
        EXPECT_EQ(Q(dialog->GetOrderCode()), "b");
    }

    COrderCodeDlg offer(OfferOf({{u"B", u"Basic"}}));
    // Tab refuses an unknown code just as Enter does: one beep, and the state stays at the package
    // code.
    Type(offer, QStringLiteral("Z Tab"));
    EXPECT_EQ(offer.GetState(), COrderCodeDlg::PackageCode);
    EXPECT_EQ(offer.GetBeeps(), 1);

    COrderCodeDlg noPackages(true, CPackages());
    Type(noPackages, QStringLiteral("B Enter"));
    EXPECT_EQ(noPackages.result(), QDialog::Rejected) << "a job without packages has no code to take";
}

// An SQL job without an offer: the dialog says so under its texts, inside its frame, and
// still takes a code; a job file or a job with an offer shows no such note.
TEST_F(OrderCodeDialog, AnAbsentOfferIsNamedUnderTheTexts)
{
    GetOptions().CheckPreOrders = false;
    COrderCodeDlg withOffer(OfferOf({{u"A", u"Basic"}}));
    COrderCodeDlg jobFile(false, CPackages());
    EXPECT_EQ(withOffer.noOfferNote(), nullptr);
    EXPECT_EQ(jobFile.noOfferNote(), nullptr);

    // Braces are needed here: with parentheses, dialog(COffer()) would declare a function instead
    // of a dialog.
    COrderCodeDlg dialog{COffer()};
    // Shown before the checks because isVisible() is false for a child of a window that is not
    // shown.
    dialog.show();
    QLabel* note = dialog.noOfferNote();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromLatin1(COrderCodeDlg::kNoOfferNote));
    EXPECT_TRUE(note->isVisible());
    // The note has to start below the preview, end inside the dialog and be at least as high as
    // its wrapped text needs at this width. The dialog grows to make room for it, so it is higher
    // than the one with an offer.
    EXPECT_GT(note->geometry().top(), dialog.label(COrderCodeDlg::IDC_PREVIEW)->geometry().bottom());
    EXPECT_LE(note->geometry().bottom(), dialog.height());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_GT(dialog.height(), withOffer.height());
    testsupport::SaveScreenshot(dialog, QStringLiteral("ordercode-nooffer"));

    Type(dialog, QStringLiteral("ZZ . 2 Enter"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Q(dialog.GetOrderCode()), "ZZ.2");
}

// Answers the customer dialog that Ctrl+Plus opens, once it shows.
void AnswerCustomerDialog(std::function<void(CCustomerDlg&)> answer)
{
    // The function is held by a shared pointer because it passes itself to the next timer shot,
    // after this call has returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, answer] {
        // The active modal widget may still be null or some other window; the cast then gives null
        // and the next try follows 10 ms later.
        if (auto* dialog = qobject_cast<CCustomerDlg*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // A timer instead of a direct call: the poll first runs once an event loop is running, which
    // is that of the modal customer dialog.
    QTimer::singleShot(0, *poll);
}

TEST_F(OrderCodeDialog, CtrlPlusFillsTheCustomerAndCancelKeepsIt)
{
    COrderCodeDlg dialog(false, CPackages());
    dialog.show();
    // The answer is arranged before the key click because the click does not return until the
    // customer dialog has been closed.
    AnswerCustomerDialog([](CCustomerDlg& customer) {
        customer.edit(CCustomerDlg::IDC_LASTNAME)->setText(QStringLiteral("Lindqvist"));
        customer.accept();
    });
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Q(dialog.GetCustomer().Lastname), "Lindqvist");

    AnswerCustomerDialog([](CCustomerDlg& customer) {
        // The name is changed before the dialog is rejected, so a dialog that copied its fields on
        // Cancel as well would fail the check for "Lindqvist" below.
        customer.edit(CCustomerDlg::IDC_LASTNAME)->setText(QStringLiteral("Other"));
        customer.reject();
    });
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Q(dialog.GetCustomer().Lastname), "Lindqvist");
    EXPECT_EQ(dialog.GetState(), COrderCodeDlg::PortraitLayout);
}

TEST_F(OrderCodeDialog, Screenshot)
{
    GetOptions().CheckPreOrders = false;
    COrderCodeDlg offer(OfferOf({{u"A", u"Basic package"}}));
    Type(offer, QStringLiteral("A"));
    offer.show();
    testsupport::SaveScreenshot(offer, QStringLiteral("ordercode-offer"));

    COrderCodeDlg jobFile(false, CPackages());
    Type(jobFile, QStringLiteral("12 Tab 55 Tab 3 . 2"));
    jobFile.show();
    testsupport::SaveScreenshot(jobFile, QStringLiteral("ordercode-jobfile"));
    // This dialog has been typed into and so shows a long help text; its label must still end
    // above the preview.
    EXPECT_TRUE(jobFile.label(COrderCodeDlg::IDC_HELP)->geometry().bottom() <
                jobFile.label(COrderCodeDlg::IDC_PREVIEW)->geometry().top());
}

} // namespace
