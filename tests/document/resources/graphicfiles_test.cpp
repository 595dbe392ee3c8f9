// Finding a graphic's file inside a folder: the name stays inside it, and a letter case
// that differs is forgiven only where one file alone matches.

#include "document/resources/graphicfiles.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct FindCase {
    const char* label;
    const char* path;
    const char* found; // below the folder; null: nothing
};

void PrintTo(const FindCase& c, std::ostream* out)
{
    *out << c.label;
}

// The temporary folder is a member of the fixture, so each case gets a fresh tree, removed again
// when its fixture is destroyed.
class FindFileInFolderTest : public ::testing::TestWithParam<FindCase> {
protected:
    // <root>/outside.png beside the folder <root>/art.
    void SetUp() override
    {
        // dup.png with DUP.png, and Twin.png with TWIN.png, are two files each only on a file
        // system that tells letter case apart. Elsewhere the second open reuses the first file,
        // and the cases that expect nothing among two matches lose their ground.
        for (const char* file : {"outside.png", "art/a.png", "art/Logo.PNG", "art/dup.png", "art/DUP.png",
                                 "art/Twin.png", "art/TWIN.png", "art/sub/c.png"}) {
            const QString path = m_root.filePath(QString::fromLatin1(file));
            // Opening a QFile for writing creates the file but not its folder, so the folder has
            // to be there first; mkpath also succeeds when it already exists.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
    }
    QString Folder() const { return m_root.filePath(QStringLiteral("art")); }

    QTemporaryDir m_root;
};

TEST_P(FindFileInFolderTest, FindsTheFileTheNameStandsFor)
{
    const FindCase& c = GetParam();
    // The comparison is of text, so a hit must come back without dots and in the letter case on
    // disk: "SUB\\C.png" has to give <root>/art/sub/c.png. A null found becomes an empty string,
    // the answer for no file.
    const QString expected = c.found ? QDir(Folder()).filePath(QString::fromLatin1(c.found)) : QString();
    EXPECT_EQ(FindFileInFolder(Folder(), QString::fromLatin1(c.path)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindFileInFolderTest,
    ::testing::Values(FindCase{"exact", "a.png", "a.png"},
                      FindCase{"another case, one match", "A.PNG", "a.png"},
                      FindCase{"the file's own case differs", "logo.png", "Logo.PNG"},
                      FindCase{"exact among two matches", "dup.png", "dup.png"},
                      FindCase{"no exact one among two matches", "Dup.png", nullptr},
                      FindCase{"neither of two matches", "twin.png", nullptr},
                      FindCase{"below a sub-folder", "sub/c.png", "sub/c.png"},
                      FindCase{"Windows separators and another case", "SUB\\C.png", "sub/c.png"},
                      FindCase{"dots that stay inside", "./sub/../a.png", "a.png"},
                      FindCase{"dots that climb out", "../outside.png", nullptr},
                      FindCase{"an absolute path", "/etc/hostname", nullptr},
                      FindCase{"a drive", "C:a.png", nullptr},
                      FindCase{"a folder is no file", "sub", nullptr},
                      FindCase{"missing", "b.png", nullptr}),
    testsupport::PrintedName());

} // namespace
