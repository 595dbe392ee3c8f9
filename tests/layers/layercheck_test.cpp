/*
 * Tests the check that holds includes to a table of folders and of the folders each may use.
 * Tables and sources written out here go through LayerRules::parse, checkFile, parseExceptions and
 * excuse, and small trees written to a temporary directory go through checkTree and unusedGrants.
 * The SourceTree fixture then runs the same chain over the repository, with rules and exceptions
 * both read from docs/layers.md. That scan is made once, before the fixture's first test, and its
 * tests share the report, so a breach in the repository shows up apart from a mistake in the
 * checker.
 */
#include "layercheck.h"

#include "support/printers.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace layers {
// Stands in namespace layers because gtest finds PrintTo by the namespace of the argument's type.
// NeedsEveryListedException also gets its message through it.
void PrintTo(const Exception& e, std::ostream* out) { *out << e.file.toStdString() << " -> " << e.header.toStdString(); }
} // namespace layers

namespace {

using layers::Exception;
using layers::LayerRules;
using layers::Violation;

// Throws when the file cannot be opened, so a missing table is not mistaken for an empty one.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The shape of the real table, small enough to read at a glance.
const char* const kRules = "# bottom first\n"
                           "```layers\n"
                           "platform:\n"
                           "foundation:       platform\n"
                           "document/store:   foundation   # the store base\n"
                           "document/people:  document/store\n"
                           "document/images:  document/people\n"
                           "document/orders:  document/people\n"
                           "document/core:    document/images document/orders\n"
                           "tests:            *\n"
                           "```\n";

// The paths checkFile is told exist, so these cases touch no disk. app/main.h is here although
// kRules has no line for its folder, and moc_document.cpp is left out on purpose: the one must be
// reported, the other passed over.
const QSet<QString> kTreeFiles{
    "platform/variant.h",         "platform/storage/storageapi.h", "foundation/archive.h",
    "document/store/documentimpl.h", "document/people/itemslist.h",   "document/images/imagetypes.h",
    "document/store/ordercode.h",   "document/core/document.h",      "app/main.h",
};

struct IncludeCase {
    const char* name;
    const char* file;
    const char* text;
    const char* verdict; // what checkFile says, empty when the include is allowed
};

void PrintTo(const IncludeCase& c, std::ostream* out) { *out << c.name; }

class IncludeRule : public ::testing::TestWithParam<IncludeCase> {};

// Runs one source text through checkFile against kRules and compares the complete outcome.
TEST_P(IncludeRule, IsJudgedByTheFolderOfTheHeader)
{
    const IncludeCase& c = GetParam();
    const LayerRules rules = LayerRules::parse(QString::fromUtf8(kRules));
    const QList<Violation> violations = layers::checkFile(
        rules, QString::fromUtf8(c.file), QString::fromUtf8(c.text),
        [](const QString& path) { return kTreeFiles.contains(path); });
    QStringList said;
    for (const Violation& violation : violations)
        said << violation.describe();
    // Joining the descriptions checks their number, order and wording in one comparison; no
    // violation at all gives the empty string that the allowed cases expect.
    EXPECT_EQ(said.join(QLatin1Char('\n')), QString::fromUtf8(c.verdict));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeRule,
    ::testing::Values(
        IncludeCase{"AllowedFolderBelow", "document/people/itemslist.cpp",
                    "// subjects\n#include \"document/store/documentimpl.h\"\n", ""},
        IncludeCase{"AllowedThroughTheFoldersBelow", "document/core/document.cpp",
                    "#include \"platform/variant.h\"\n", ""},
        IncludeCase{"ForbiddenFolderAbove", "foundation/archive.cpp",
                    "// archive\n#include \"document/core/document.h\"\n",
                    "foundation/archive.cpp:2: includes document/core/document.h, but foundation may not use "
                    "document/core"},
        IncludeCase{"ForbiddenSiblingRoom", "document/orders/order.cpp",
                    "#include \"document/people/itemslist.h\"\n#include \"document/images/imagetypes.h\"\n",
                    "document/orders/order.cpp:2: includes document/images/imagetypes.h, but document/orders may "
                    "not use document/images"},
        IncludeCase{"ForbiddenFolderWithoutALine", "document/core/document.cpp", "#include \"app/main.h\"\n",
                    "document/core/document.cpp:1: includes app/main.h, but document/core may not use headers "
                    "outside the listed folders"},
        IncludeCase{"SystemAndQtHeaders", "platform/variant.cpp", "#include <memory>\n#include <QString>\n", ""},
        IncludeCase{"GeneratedHeader", "document/core/document.cpp", "#include \"moc_document.cpp\"\n", ""},
        IncludeCase{"SameFolderWithoutPath", "document/core/documentsql.cpp", "#include \"document.h\"\n", ""},
        IncludeCase{"SubfolderBelongsToItsFolder", "foundation/archive.cpp",
                    "#include \"platform/storage/storageapi.h\"\n", ""},
        IncludeCase{"RelativePathUpward", "platform/storage/storage.cpp", "#include \"../../foundation/archive.h\"\n",
                    "platform/storage/storage.cpp:1: includes foundation/archive.h, but platform may not use "
                    "foundation"},
        IncludeCase{"AngleBracketsAndBlanks", "foundation/archive.cpp", "  #  include <document/core/document.h>\n",
                    "foundation/archive.cpp:1: includes document/core/document.h, but foundation may not use "
                    "document/core"},
        IncludeCase{"CommentsAndStringsHoldNoDirective", "foundation/archive.cpp",
                    "// #include \"document/core/document.h\"\n/* old:\n#include \"document/core/document.h\"\n*/\n"
                    "const char* a = \"#include \\\"document/core/document.h\\\"\";\n"
                    "const char* b = R\"(\n#include \"document/core/document.h\"\n)\";\n"
                    "#include \"document/store/documentimpl.h\"\n",
                    "foundation/archive.cpp:9: includes document/store/documentimpl.h, but foundation may not use "
                    "document/store"},
        IncludeCase{"TestsMayUseAnything", "tests/foundation/archive_test.cpp",
                    "#include \"document/core/document.h\"\n#include \"app/main.h\"\n", ""}),
    testsupport::CaseNameFromField(&IncludeCase::name));

// A faulty table and the full text of the error it must raise.
struct BadTable {
    const char* name;
    const char* text;
    const char* error;
};

void PrintTo(const BadTable& c, std::ostream* out) { *out << c.name; }

class LayerTableError : public ::testing::TestWithParam<BadTable> {};

TEST_P(LayerTableError, NamesTheLine)
{
    try {
        LayerRules::parse(QString::fromUtf8(GetParam().text));
        // Reached only when parse accepts the table; without it a parser that threw nothing would
        // pass.
        FAIL() << "parsed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerTableError,
    ::testing::Values(BadTable{"UsesAFolderListedBelow", "```layers\nsql: platform\nplatform:\n```\n",
                               "line 2: sql uses platform, which is not listed above it"},
                      BadTable{"ListedTwice", "```layers\nplatform:\nsql: platform\nplatform:\n```\n",
                               "line 4: platform is listed twice"},
                      BadTable{"NoColon", "intro\n\n```layers\nplatform\n```\n",
                               "line 4: not \"folder: folders it uses\": platform"},
                      BadTable{"NoBlock", "```text\nplatform:\n```\n", "no layers block"}),
    testsupport::CaseNameFromField(&BadTable::name));

TEST(LayerExceptions, ExcuseTheirOwnIncludeOnlyAndReportWhatNoIncludeNeeds)
{
    const QList<Exception> exceptions = layers::parseExceptions(QStringLiteral(
        "```layer-exceptions\n# moving\ndocument/store/a.cpp -> document/images/b.h\n\n"
        "document/store/a.cpp -> document/orders/c.h   # gone already\n```\n"));
    // Both files include the same header, but the exception names a.cpp alone, so the match has to
    // be on file and header together.
    const QList<Violation> violations{
        Violation{"document/store/a.cpp", 3, "document/images/b.h", "document/store", "document/images"},
        Violation{"document/store/d.cpp", 4, "document/images/b.h", "document/store", "document/images"}};

    const layers::Excused excused = layers::excuse(violations, exceptions);

    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(excused.remaining.size(), 1);
    EXPECT_EQ(excused.remaining[0].file, "document/store/d.cpp");
    // The second exception matches neither violation, so it comes back as unneeded.
    EXPECT_EQ(excused.unneeded, (QList<Exception>{{"document/store/a.cpp", "document/orders/c.h"}}));
}

// Writes one file of a temporary tree. The folders are made first, since opening a QFile does not
// create them, and the file is closed on return, so checkTree finds the text on disk. A failed
// ASSERT leaves this function but does not stop the calling test.
void put(const QTemporaryDir& root, const QString& path, const QByteArray& text)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path()));
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(LayerTree, SkipsBuildTreesAndReportsCodeOutsideTheListedFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The leading :: is needed: inside its own initializer, the plain name would mean this lambda.
    const auto put = [&](const QString& path, const QByteArray& text) { ::put(root, path, text); };
    put("platform/variant.h", "#pragma once\n");
    put("foundation/archive.h", "#include \"platform/variant.h\"\n");
    put("platform/variant.cpp", "#include \"platform/variant.h\"\n#include \"foundation/archive.h\"\n");
    put("build/CMakeCache.txt", "");
    // This include would break foundation's rule, and the file would add to the count, if build/
    // were scanned.
    put("build/foundation/moc_archive.cpp", "#include \"document/core/document.h\"\n");
    put("modes/match/matchmode.cpp", "");

    const layers::TreeReport report = layers::checkTree(root.path(), LayerRules::parse(QString::fromUtf8(kRules)));

    // The two platform files and foundation/archive.h. The file in modes/match has no line in
    // kRules, so it is listed as uncovered and not counted here.
    EXPECT_EQ(report.files, 3);
    ASSERT_EQ(report.violations.size(), 1);
    EXPECT_EQ(report.violations[0].describe(),
              "platform/variant.cpp:2: includes foundation/archive.h, but platform may not use foundation");
    EXPECT_EQ(report.uncovered, QStringList{"modes/match/matchmode.cpp"});
}

TEST(LayerTree, ReportsTheGrantsOfFoldersWithCodeThatNoIncludeUses)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto put = [&](const QString& path, const QByteArray& text) { ::put(root, path, text); };
    put("platform/variant.h", "#pragma once\n");
    put("foundation/archive.h", "#include \"platform/variant.h\"\n");
    // The relative path resolves to foundation/archive.h, so it uses the store's grant of
    // foundation.
    put("document/store/documentimpl.h", "#include \"../../foundation/archive.h\"\n");
    put("document/people/itemslist.h", "#include \"document/store/documentimpl.h\"\n");
    put("document/images/imagetypes.h", "#include <QString>\n#include \"document/people/itemslist.h\"\n");
    // Uses the store only, through its line's grant but not of the folder it names.
    put("document/orders/order.cpp", "#include \"document/store/documentimpl.h\"\n");
    // document/core holds no code yet: its grants are the room its code will have.
    put("document/core/README.md", "to come\n");

    const LayerRules rules = LayerRules::parse(QString::fromUtf8(kRules));
    const layers::TreeReport report = layers::checkTree(root.path(), rules);
    // The tree must break no rule, so that what follows is about grants alone.
    ASSERT_TRUE(report.violations.isEmpty());

    QStringList said;
    for (const layers::Grant& grant : layers::unusedGrants(rules, report))
        said << grant.describeUnused();
    EXPECT_EQ(said, QStringList{"docs/layers.md:8: document/orders grants document/people, but no file of "
                                "document/orders includes a header of document/people"});
}

// ---- the repository itself ----------------------------------------------------------------

class SourceTree : public ::testing::Test {
protected:
    // gtest calls this once before the suite's first test, so the tree is scanned a single time
    // for all of them. The exceptions come from the same text as the rules.
    static void SetUpTestSuite()
    {
        const QString root = testsupport::sourceDir();
        const QString table = readText(root + "/docs/layers.md");
        s_report = layers::checkTree(root, LayerRules::parse(table));
        s_excused = layers::excuse(s_report.violations, layers::parseExceptions(table));
    }

    // Static because gtest makes a new fixture object for each test, while these results have to
    // last through the suite.
    static layers::TreeReport s_report;
    static layers::Excused s_excused;
};

layers::TreeReport SourceTree::s_report;
layers::Excused SourceTree::s_excused;

TEST_F(SourceTree, IncludesOnlyWhatItsLayerAllows)
{
    // A wrong source directory would give an empty report, and the loop below would then pass
    // without having checked a file.
    ASSERT_GT(s_report.files, 0) << "no source files under " << testsupport::sourceDir().toStdString();
    // ADD_FAILURE does not end the test, so one run lists every remaining violation.
    for (const Violation& violation : s_excused.remaining)
        ADD_FAILURE() << violation.describe().toStdString();
}

TEST_F(SourceTree, NeedsEveryListedException)
{
    for (const Exception& exception : s_excused.unneeded)
        ADD_FAILURE() << "no longer needed, remove it from docs/layers.md: " << ::testing::PrintToString(exception);
}

TEST_F(SourceTree, UsesEveryGrantOfAFolderWithCode)
{
    // Parsed again because the fixture keeps the reports and not the rules.
    const LayerRules rules = LayerRules::parse(readText(testsupport::sourceDir() + "/docs/layers.md"));
    for (const layers::Grant& grant : layers::unusedGrants(rules, s_report))
        ADD_FAILURE() << grant.describeUnused().toStdString() << "; remove the grant";
}

TEST_F(SourceTree, KeepsCodeInListedFolders)
{
    for (const QString& file : s_report.uncovered)
        ADD_FAILURE() << file.toStdString() << " lies in no folder of docs/layers.md; give its folder a line there";
}

} // namespace
