/*
 * Checks the steps that turn picture comments, descriptions, titles and barcodes into a key and
 * order codes, and the listing and sorting of the files to import. The two metadata parsers share
 * one table type, and a parameterized test for each compares the key and the codes of a row. The
 * barcode rule tests pass their images in order to a single rule object, since its answer depends
 * on the barcodes it has already seen. The sorting tests use lists made by hand, while the folder
 * walk runs over a real tree in a temporary directory.
 */
#include "foundation/localehelpers.h"
#include "import/importfiles.h"
#include "import/importkeys.h"
#include "import/importmatcher.h"
#include "noisystrip.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row for both parser suites: the input text, then the key and codes expected from it. The
// field what names the test case, so within a suite it must be unique and hold only letters,
// digits or underscores, as GoogleTest demands.
struct KeyCase {
    const char* what;
    const char* text;
    const char* key;
    QStringList codes;
};

class UserCommentTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UserCommentTest, GivesTheKeyAndTheCodesInOrder)
{
    const KeyCase& c = GetParam();
    const ImportKey read = ParseUserComment(QString::fromUtf8(c.text));
    EXPECT_EQ(read.key, QString::fromUtf8(c.key));
    EXPECT_EQ(read.codes, c.codes);
}

// The key ends at the first separator; after it, a run of separators and blanks counts as one. In
// "  77 ;;& /%DRoom%4B  " the outer blanks go first, the key stops at the semicolon and keeps its
// blank as "77 ", then ";;& " is skipped. A separator at the very start is not skipped, so ",/%R"
// gives an empty key and the code is not mistaken for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserCommentTest,
    ::testing::Values(
        KeyCase{"OrdersAndRetouch", "12345,/%OA(2);/%R", "12345", {"/%OA(2)", "/%R"}},
        KeyCase{"BlanksAfterATokenStay", "12345, /%OA(2) ;/%R", "12345", {"/%OA(2) ", "/%R"}},
        KeyCase{"OuterBlanksTrimmedAndSeparatorRunsSkipped", "  77 ;;& /%DRoom%4B  ", "77 ", {"/%DRoom%4B"}},
        KeyCase{"AnEmptyFirstTokenIsTheKey", ",/%R", "", {"/%R"}},
        KeyCase{"KeyAlone", "A-100", "A-100", {}}),
    testsupport::CaseNameFromField(&KeyCase::what));

class ImageDescriptionTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ImageDescriptionTest, TakesTheAuxiliaryPairOnly)
{
    const KeyCase& c = GetParam();
    const ImportKey read = ParseImageDescription(QString::fromUtf8(c.text));
    EXPECT_EQ(read.key, QString::fromUtf8(c.key));
    EXPECT_EQ(read.codes, c.codes);
}

// Semicolons part the pairs here, so they cannot separate codes as they do in a user comment. In
// "auxiliary==55,,/%R" the doubled equals sign and the doubled comma each count as one, giving
// "55" and a single code. A parenthesis is cut only from the end of the key: "777(Jones)" becomes
// "777", while "7(a)b" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDescriptionTest,
    ::testing::Values(KeyCase{"KeyLessItsNameAndOneCode", "Auxiliary=777(Jones),/%DTeacher%Smith", "777",
                              {"/%DTeacher%Smith"}},
                      KeyCase{"OtherPairsIgnoredAndNameWithoutCase", "Camera=X;auxiliary==55,,/%R;Other=1", "55",
                              {"/%R"}},
                      KeyCase{"NoAuxiliaryNoKey", "Camera=X;Lens=Y", "", {}},
                      KeyCase{"ParenthesisNotAtTheEndStays", "Auxiliary=7(a)b", "7(a)b", {}}),
    testsupport::CaseNameFromField(&KeyCase::what));

TEST(TessoluxKey, IsTheParenthesisedEndOfTheTitle)
{
    // The closing parenthesis must be the last character, so a single "x" after it leaves no key.
    // QString() compares equal to any empty string, so the last two checks accept an empty result
    // as well as a null one.
    EXPECT_EQ(TessoluxKey(QStringLiteral("abc(123)")), QStringLiteral("123"));
    EXPECT_EQ(TessoluxKey(QStringLiteral("(9)")), QStringLiteral("9"));
    EXPECT_EQ(TessoluxKey(QStringLiteral("abc(123)x")), QString());
    EXPECT_EQ(TessoluxKey(QStringLiteral("abc123")), QString());
}

struct CountCase {
    const char* what;
    const char* argument;
    const char* code;
    int count;
};

class OrderCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(OrderCountTest, CutsTheCountInParentheses)
{
    const CountCase& c = GetParam();
    const OrderCodeCount parsed = ParseOrderCodeCount(QString::fromUtf8(c.argument));
    EXPECT_EQ(parsed.code, QString::fromUtf8(c.code));
    EXPECT_EQ(parsed.count, c.count);
}

// The count comes from the last pair of parentheses and is held between 0 and 10: 25 becomes 10,
// while -3 and the text "x" become 0. If the argument does not end in a parenthesis nothing is
// cut, so "A(2) " stays whole and counts once.
INSTANTIATE_TEST_SUITE_P(Cases, OrderCountTest,
                         ::testing::Values(CountCase{"Twice", "A(2)", "A", 2}, CountCase{"NoCountOnce", "A", "A", 1},
                                           CountCase{"ZeroAddsNothing", "A(0)", "A", 0},
                                           CountCase{"NegativeAddsNothing", "A(-3)", "A", 0},
                                           CountCase{"AboveTenIsTen", "A(25)", "A", 10},
                                           CountCase{"TextIsZero", "A(x)", "A", 0},
                                           CountCase{"TrailingBlankKeepsTheWholeCode", "A(2) ", "A(2) ", 1},
                                           CountCase{"LastParenthesisCounts", "B(1)(3)", "B(1)", 3}),
                         testsupport::CaseNameFromField(&CountCase::what));

// Small and thin pictures where the reader finds no room for a barcode; the last one makes
// the reader index past its own grid.
TEST(ReadBarcode, OddPicturesGiveNoBarcodeAndSaySoWhenTheReaderFails)
{
    struct Case {
        QImage picture;
        bool unreadable;
    };
    QImage white(34, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    const Case cases[] = {{white, false}, {dot, false}, {QImage(), false}, {importtest::NoisyStrip(), true}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check below passes only if
        // ReadBarcode writes the flag itself, for false as well as for true.
        bool unreadable = !c.unreadable;
        EXPECT_EQ(ReadBarcode(c.picture, &unreadable), QString()) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(unreadable, c.unreadable) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(BarcodeRule, LeadImagesSetTheKeyOfTheImagesAfterThem)
{
    // One rule object serves all the steps, because it must remember the last barcode from one
    // image to the next.
    BarcodeRule rule;
    struct Step {
        const char* read;
        const char* key;
        bool import;
    };
    // "Import lead image" off: each new barcode's image stays out.
    const Step steps[] = {{"", "", true},      {"S1", "S1", false}, {"", "S1", true},
                          {"S1", "S1", true},  {"S2", "S2", false}, {"", "S2", true}};
    // Before any barcode an image is imported with an empty key. The first "S1" is new, so its
    // image stays out; the blank after it takes "S1", and a repeated "S1" is no longer new and is
    // imported. "S2" then starts the next group.
    for (const Step& step : steps) {
        // Apply changes the key in place, filling in the remembered one when nothing was read, so
        // each step needs its own variable.
        QString key = QString::fromUtf8(step.read);
        const BarcodeRuling ruling = rule.Apply(key, 0, false, false);
        EXPECT_EQ(key, QString::fromUtf8(step.key)) << step.read;
        EXPECT_EQ(ruling.import, step.import) << step.read;
        EXPECT_FALSE(ruling.doNotMatch);
    }
}

TEST(BarcodeRule, AnImportedLeadImageCanStayUnmatched)
{
    BarcodeRule rule;
    QString key = QStringLiteral("S1");
    BarcodeRuling ruling = rule.Apply(key, 0, true, true);
    EXPECT_TRUE(ruling.import);
    EXPECT_TRUE(ruling.doNotMatch);
    // An image without a barcode follows the lead image: it inherits "S1" but may be matched,
    // since only the lead itself is held back.
    key.clear();
    ruling = rule.Apply(key, 0, true, true);
    EXPECT_EQ(key, QStringLiteral("S1"));
    EXPECT_FALSE(ruling.doNotMatch);
}

TEST(BarcodeRule, ModeTwoMarksImagesWithABarcode)
{
    BarcodeRule rule;
    QString none;
    QString some = QStringLiteral("X");
    EXPECT_FALSE(rule.Apply(none, 2, true, false).hasBarcode);
    EXPECT_TRUE(rule.Apply(some, 2, true, false).hasBarcode);
    QString other = QStringLiteral("Y");
    // In mode 1 the same kind of input is not marked, and its key comes back unchanged.
    EXPECT_FALSE(rule.Apply(other, 1, true, false).hasBarcode);
    EXPECT_EQ(other, QStringLiteral("Y"));
}

TEST(ImportFiles, NumbersComeFromTheFirstDigitRun)
{
    // The digits end at the underscore, giving 10 and not 102; a name without digits counts as 0.
    EXPECT_EQ(FileNumberOfName(QStringLiteral("img10_2.jpg")), 10);
    EXPECT_EQ(FileNumberOfName(QStringLiteral("photo.jpg")), 0);
    // The second argument is the index where reading starts, here just past "pre". Leading zeros
    // do not matter, and a position without a digit gives 0.
    EXPECT_EQ(NumberAt(QStringLiteral("pre0042.jpg"), 3), 42);
    EXPECT_EQ(NumberAt(QStringLiteral("prex.jpg"), 3), 0);
}

// Folder and name are joined with nothing between them, so the folder must already end in a slash.
std::vector<QString> Names(const std::vector<ListedFile>& files)
{
    std::vector<QString> names;
    for (const ListedFile& file : files)
        names.push_back(file.folder + file.name);
    return names;
}

TEST(ImportFiles, NumericOrderGoesByNumberAlphabeticByName)
{
    std::vector<ListedFile> files;
    for (const char* name : {"img10.jpg", "IMG2.jpg", "cover.jpg", "img2.JPG", "b/a1.jpg"}) {
        const QString text = QString::fromLatin1(name);
        const int slash = text.indexOf(QLatin1Char('/'));
        files.push_back({slash < 0 ? QStringLiteral("a/") : QStringLiteral("b/"), text.mid(slash + 1),
                         FileNumberOfName(text)});
    }
    std::vector<ListedFile> numeric = files;
    SortListedFiles(numeric, 0);
    const std::vector<QString> numericNames = Names(numeric);
    // The folder decides before the number: "b/a1.jpg" has number 1 but comes after "a/img10.jpg"
    // with 10. Places 1 and 2 go unchecked, as "IMG2.jpg" and "img2.JPG" share number 2 and differ
    // only in case.
    EXPECT_EQ(numericNames[0], QStringLiteral("a/cover.jpg"));
    EXPECT_EQ(numericNames[3], QStringLiteral("a/img10.jpg"));
    EXPECT_EQ(numericNames[4], QStringLiteral("b/a1.jpg"));
    std::vector<ListedFile> alphabetic = files;
    SortListedFiles(alphabetic, 1);
    const std::vector<QString> alphabeticNames = Names(alphabetic);
    EXPECT_EQ(alphabeticNames[0], QStringLiteral("a/cover.jpg"));
    // By name "img10" precedes "img2", because the character "1" sorts before "2".
    EXPECT_EQ(alphabeticNames[1], QStringLiteral("a/img10.jpg"));
    EXPECT_EQ(alphabeticNames[4], QStringLiteral("b/a1.jpg"));
}

// Accented names sort beside their base letters, as in every other list, not after "z".
TEST(ImportFiles, FoldersAndNamesCollateAsTheUsersListsDo)
{
    // Fixes the collation to French, so that the expected order does not hang on the language of
    // the machine.
    ScopedUserLocale french(QLocale(QLocale::French, QLocale::France));
    std::vector<ListedFile> files = {{QStringLiteral("Groupe Les Papillons/"), QStringLiteral("b.jpg"), 0},
                                     {QStringLiteral("Groupe Les \u00c9cureuils/"), QStringLiteral("a.jpg"), 0},
                                     {QStringLiteral("Abeilles/"), QStringLiteral("c.jpg"), 0},
                                     {QStringLiteral("x/"), QStringLiteral("\u00e9t\u00e9.jpg"), 0},
                                     {QStringLiteral("x/"), QStringLiteral("zoo.jpg"), 0},
                                     {QStringLiteral("x/"), QStringLiteral("Ecole.jpg"), 0}};
    // Every file has number 0, so numeric order must fall back on the names and both orders give
    // the same list.
    for (int order : {0, 1}) {
        std::vector<ListedFile> sorted = files;
        SortListedFiles(sorted, order);
        EXPECT_EQ(Names(sorted), (std::vector<QString>{QStringLiteral("Abeilles/c.jpg"),
                                                       QStringLiteral("Groupe Les \u00c9cureuils/a.jpg"),
                                                       QStringLiteral("Groupe Les Papillons/b.jpg"), QStringLiteral("x/Ecole.jpg"),
                                                       QStringLiteral("x/\u00e9t\u00e9.jpg"), QStringLiteral("x/zoo.jpg")}))
            << "order " << order;
    }
}

TEST(ImportFiles, TheFolderWalkListsEveryFileButFollowsNoFolderLink)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("tree/sub")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("outside")));
    for (const char* name : {"tree/1.jpg", "tree/notes.txt", "tree/sub/2.jpg", "outside/secret.jpg"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        // Opening for writing is enough to create the file; it stays empty, since only its name
        // matters.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link out of the tree and one that loops back into it.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("tree/away"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("tree")), root.filePath(QStringLiteral("tree/sub/loop"))));

    std::vector<QString> found = Names(ListFolderTree(root.filePath(QStringLiteral("tree"))));
    // The order of the walk is not part of this test, so the result is sorted before it is
    // compared. "notes.txt" is expected too: the walk does not pick files by type.
    std::sort(found.begin(), found.end());
    const QString tree = root.filePath(QStringLiteral("tree")) + QLatin1Char('/');
    EXPECT_EQ(found, (std::vector<QString>{tree + QStringLiteral("1.jpg"), tree + QStringLiteral("notes.txt"),
                                           tree + QStringLiteral("sub/2.jpg")}));
}

} // namespace
