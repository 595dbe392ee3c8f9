#include "foundation/pathhelpers.h"

#include "platform/profile.h"
#include "platform/random.h"
#include "support/printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

struct SplitCase {
    const char* path;
    const char* fileName;
    const char* fileTitle;
    const char* extension;
    const char* folder;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << testsupport::Quoted(c.path); }

class PathSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsAtEverySeparator)
{
    const SplitCase& c = GetParam();
    const QString path = q(c.path);
    EXPECT_EQ(GetPathFileName(path), q(c.fileName)) << c.path;
    EXPECT_EQ(GetPathFileTitle(path), q(c.fileTitle)) << c.path;
    EXPECT_EQ(GetPathExtension(path), q(c.extension)) << c.path;
    EXPECT_EQ(GetPathFolder(path), q(c.folder)) << c.path;
    // The std::u16string forms agree.
    EXPECT_EQ(GetPathFileName(path.toStdU16String()), q(c.fileName).toStdU16String());
    EXPECT_EQ(GetPathFolder(path.toStdU16String()), q(c.folder).toStdU16String());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathSplitTest,
    ::testing::Values(SplitCase{"C:\\a\\photo.jpg", "photo.jpg", "photo", "jpg", "C:\\a"},
                      SplitCase{"C:\\dir\\", "dir\\", "", "", "C:\\dir"},
                      SplitCase{"name", "name", "name", "", ""},
                      SplitCase{"C:\\file", "file", "file", "", "C:"},
                      SplitCase{"C:file.txt", "file.txt", "file", "txt", "C"},
                      // Only a folder name holds a point.
                      SplitCase{"C:\\a.b\\photo", "photo", "a", "", "C:\\a.b"},
                      SplitCase{"/home/ann/job.final.wkz", "job.final.wkz", "job.final", "wkz", "/home/ann"},
                      SplitCase{"images/IMG_0001.JPG", "IMG_0001.JPG", "IMG_0001", "JPG", "images"},
                      // A leading "/" that is the only separator is the root.
                      SplitCase{"/file.txt", "file.txt", "file", "txt", "/"},
                      SplitCase{"\\file.txt", "file.txt", "file", "txt", ""},
                      SplitCase{".profile", ".profile", ".profile", "profile", ""},
                      SplitCase{"", "", "", "", ""}),
    testsupport::PrintedName());

struct CombineCase {
    const char* folder;
    const char* name;
    const char* combined;
};

void PrintTo(const CombineCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.folder) << " + " << testsupport::Quoted(c.name);
}

class CombinePathTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombinePathTest, JoinsWithOneSeparator)
{
    const CombineCase& c = GetParam();
    EXPECT_EQ(CombinePath(q(c.folder), q(c.name)), q(c.combined));
    EXPECT_EQ(CombinePath(q(c.folder).toStdU16String(), q(c.name).toStdU16String()), q(c.combined).toStdU16String());
}

INSTANTIATE_TEST_SUITE_P(Cases, CombinePathTest,
                         ::testing::Values(CombineCase{"C:\\a\\", "\\b", "C:\\a\\b"}, CombineCase{"C:\\a", "b", "C:\\a/b"},
                                           CombineCase{"C:", "b", "C:b"}, CombineCase{"/home/ann", "b.jpg", "/home/ann/b.jpg"},
                                           CombineCase{"/home/ann/", "b.jpg", "/home/ann/b.jpg"},
                                           CombineCase{"/home/ann", "/b.jpg", "/home/ann/b.jpg"},
                                           CombineCase{"/home/ann/", "/b.jpg", "/home/ann/b.jpg"},
                                           CombineCase{"", "b", "b"}, CombineCase{"a", "", "a"}),
                         testsupport::PrintedName());

TEST(PathTextTest, TrailingSeparators)
{
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/jobs")), QStringLiteral("/jobs/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("C:\\jobs\\")), QStringLiteral("C:\\jobs\\"));
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("/jobs//")), QStringLiteral("/jobs/"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("C:\\jobs\\")), QStringLiteral("C:\\jobs"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("jobs")), QStringLiteral("jobs"));
}

// File names made from values: nothing that cannot stand in a file name, no name that climbs
// out of its folder or hides, nothing a list or a cut left at either end, never too long.
TEST(PathTextTest, MakeFileNameSafeGivesACleanFileNameOfAnyValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12/05/2010", "12_05_2010"},
        {"a\\b:c|d>e<f?g*h\"i", "a_b_c_d_e_f_g_h_i"},
        {"Smith, John", "Smith, John"},
        {"\u00d8deg\u00e5rd, \u00c7elik", "\u00d8deg\u00e5rd, \u00c7elik"},
        {"", ""},
        {".", "_"},
        {"..", "__"},
        {"...", "___"},
        {"..x", "x"},
        {".hidden", "hidden"},
        {"50%", "50%"},
        {"tab\there", "tab_here"},
        {"line\nbreak", "line_break"},
        {"  Smith  ", "Smith"},
        {"sample5.jpg, ", "sample5.jpg"},
        {"FACE_001.jpg,FACE_002.jpg,", "FACE_001.jpg,FACE_002.jpg"},
        {"FACE_001.jpg;FACE_", "FACE_001.jpg;FACE_"},
        {"Dr.", "Dr"},
        {" , ; ", "_"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MakeFileNameSafe(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(PathTextTest, MakeFileNameSafeCutsALongValueToWholeCharactersWithRoomForAffixes)
{
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << QStringLiteral("FACE_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const QString list = names.join(QLatin1Char(','));
    const QString cut = MakeFileNameSafe(list, 20);
    EXPECT_LE(cut.toUtf8().size(), kMaxFileNameBytes - 20);
    EXPECT_TRUE(list.startsWith(cut));
    EXPECT_FALSE(cut.endsWith(QLatin1Char(','))) << cut.toStdString();
    // A letter of two bytes at the cut is left out whole.
    const QString letters = QString(300, QChar(0x00F8));
    const QString cutLetters = MakeFileNameSafe(letters);
    EXPECT_EQ(cutLetters, QString(127, QChar(0x00F8)));
    // A character outside the basic plane keeps both of its halves.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70);
    EXPECT_EQ(MakeFileNameSafe(faces), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63));
}

TEST(PathTextTest, MakeValidFileNameReplacesTheReservedCharacters)
{
    EXPECT_EQ(MakeValidFileName(QStringLiteral("a:b?")), QStringLiteral("a_b_"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("\"\\/:|><?*")), QStringLiteral("_________"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("Smith, J\u00f6 (2b).jpg")), QStringLiteral("Smith, J\u00f6 (2b).jpg"));
    EXPECT_EQ(MakeValidFileName(CStringW(u"x*y")), CStringW(u"x_y"));
}

TEST(PathTextTest, AbsolutePaths)
{
    for (const char* p : {"/home/a", "\\\\server\\share", "//server/share", "C:\\x", "c:/x"})
        EXPECT_TRUE(IsAbsolutePath(q(p))) << p;
    for (const char* p : {"a/b", "C:x", "\\x", ".\\x", "", "C:"})
        EXPECT_FALSE(IsAbsolutePath(q(p))) << p;
}

struct ResolveCase {
    const char* path;
    const char* resolved; // under the folder "/jobs/j1"; empty: refused
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << testsupport::Quoted(c.path); }

class ResolvePathInFolderTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePathInFolderTest, NeverLeavesTheFolder)
{
    EXPECT_EQ(ResolvePathInFolder(QStringLiteral("/jobs/j1"), q(GetParam().path)), q(GetParam().resolved))
        << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathInFolderTest,
    ::testing::Values(ResolveCase{"img/a.jpg", "/jobs/j1/img/a.jpg"}, ResolveCase{"img\\a.jpg", "/jobs/j1/img/a.jpg"},
                      ResolveCase{".\\img\\.\\a.jpg", "/jobs/j1/img/a.jpg"},
                      ResolveCase{"img/../b.jpg", "/jobs/j1/b.jpg"}, ResolveCase{"img//b.jpg", "/jobs/j1/img/b.jpg"},
                      ResolveCase{"..", ""}, ResolveCase{"../j2/a.jpg", ""}, ResolveCase{"img/../../a.jpg", ""},
                      ResolveCase{"..\\..\\etc\\passwd", ""}, ResolveCase{"/etc/passwd", ""},
                      ResolveCase{"\\\\server\\share\\a.jpg", ""}, ResolveCase{"C:\\a.jpg", ""},
                      ResolveCase{"C:a.jpg", ""}, ResolveCase{"\\a.jpg", ""}, ResolveCase{"", ""},
                      ResolveCase{"img/..", "/jobs/j1"}),
    testsupport::PrintedName());

class FileSystemTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.path();
};

TEST_F(FileSystemTest, CreateDirectoryPathMakesEveryMissingFolder)
{
    const QString target = root + QStringLiteral("/a/b\\c/");
    EXPECT_TRUE(CreateDirectoryPath(target));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b/c")).isDir());
    // Existing folders are fine, and so is a path without a trailing separator.
    EXPECT_TRUE(CreateDirectoryPath(root + QStringLiteral("/a/b/c")));
}

TEST_F(FileSystemTest, PathsNameTheSameFileAsTheFileSystemSeesIt)
{
    const auto At = [this](const char* rest) { return root + QLatin1String(rest); };
    for (const char* name : {"a.jpg", "A.jpg", "b.jpg"}) {
        QFile file(root + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/b.jpg"), root + QStringLiteral("/link.jpg")));
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {At("/a.jpg"), At("/a.jpg"), true},
        {At("/a.jpg"), At("/A.jpg"), false},
        {At("/a.jpg"), At("/./sub/../a.jpg"), true},
        {At("/link.jpg"), At("/b.jpg"), true},
        {At("/missing.jpg"), At("/MISSING.jpg"), false},
        {At("/missing.jpg"), At("//missing.jpg"), true},
        {QString(), QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameFilePath(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
        EXPECT_EQ(SameFilePath(c.b, c.a), c.same) << c.b.toStdString() << " / " << c.a.toStdString();
    }
    EXPECT_NE(FilePathKey(At("/a.jpg")), FilePathKey(At("/A.jpg")));
    EXPECT_EQ(FilePathKey(At("/x/../a.jpg")), At("/a.jpg"));
}

TEST_F(FileSystemTest, CreateDirectoryPathStopsAtAFileInTheWay)
{
    QFile blocker(root + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CreateDirectoryPath(root + QStringLiteral("/file/sub")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/file/sub")));
}

TEST_F(FileSystemTest, CreateDirectoryPathRefusesAServerWithoutShare)
{
    EXPECT_FALSE(CreateDirectoryPath(QStringLiteral("\\\\server")));
}

TEST_F(FileSystemTest, GetTempFileNameReservesAFreshOwnerOnlyFile)
{
    SeededRandomSource seeded(3);
    ScopedRandomSource use(seeded);
    QString first, second;
    ASSERT_TRUE(GetTempFileName(root, QStringLiteral("~ovx"), 0, first));
    ASSERT_TRUE(GetTempFileName(root, QStringLiteral("~ovx"), 0, second));
    EXPECT_NE(first, second);
    for (const QString& p : {first, second}) {
        const QFileInfo info(p);
        EXPECT_TRUE(info.isFile()) << qPrintable(p);
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("~ov")));
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".TMP")));
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
    }
}

TEST_F(FileSystemTest, GetTempFileNameWithANumberOnlyMakesTheName)
{
    QString path;
    ASSERT_TRUE(GetTempFileName(root, QStringLiteral("pre"), 0xBEEF, path));
    EXPECT_EQ(path, root + QStringLiteral("/preBEEF.TMP"));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(GetTempFileName(QString(), QStringLiteral("~ov"), 1, path));
    EXPECT_EQ(path, CombinePath(QDir::tempPath(), QStringLiteral("~ov1.TMP")));
}

TEST_F(FileSystemTest, GetTempFileNameInAMissingFolderGivesNoPath)
{
    QString path = QStringLiteral("stale");
    EXPECT_TRUE(GetTempFileName(root + QStringLiteral("/missing"), QStringLiteral("~ov"), 0, path));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileSystemTest, FindFilesListsMatchingFilesInNameOrder)
{
    for (const char* name : {"b.JPG", "a.jpg", "c.png", ".hidden.jpg", "noext"}) {
        QFile f(root + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("folder.jpg")));

    CFindFiles jpegs(root + QStringLiteral("/*.jpg"));
    QStringList found;
    for (QString name = jpegs.First(); !name.isEmpty(); name = jpegs.Next())
        found << name;
    EXPECT_EQ(found, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG")}));

    CFindFiles all(root + QStringLiteral("\\*.*"));
    found.clear();
    for (QString name = all.First(); !name.isEmpty(); name = all.Next())
        found << name;
    EXPECT_EQ(found, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("c.png"),
                                  QStringLiteral("noext")}));

    CFindFiles none(root + QStringLiteral("/missing/*"));
    EXPECT_TRUE(none.First().isEmpty());
}

TEST(PathSystemTest, MakeFullPathResolvesAgainstTheCurrentFolder)
{
    QString path = QStringLiteral("x/../y\\z.txt");
    ASSERT_TRUE(MakeFullPath(path));
    EXPECT_EQ(path, QDir::current().absoluteFilePath(QStringLiteral("y/z.txt")));
    QString empty;
    EXPECT_FALSE(MakeFullPath(empty));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PathSystemTest, GetModuleFolderIsTheTestProgramsFolder)
{
    const QString folder = GetModuleFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath());
}

TEST(PathSystemTest, GetSharedFolderFollowsTheSetting)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("p.ini")));
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SharedDataFolder"), dir.path());
    EXPECT_EQ(GetSharedFolder(), dir.path());
}

} // namespace
