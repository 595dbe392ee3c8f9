// The backgrounds of an SQL job as the database holds them: the job's rows with their
// previews, the full pictures in the companion database or the job's own auxiliary file, and
// the picture files found through the job's background folders when there is no copy.

#include "backgroundscontract.h"
#include "resourcestoremakers.h"

#include "document/core/auxiliary.h"
#include "document/core/sqljobfixture.h"
#include "document/store/onerror.h"
#include "platform/variant.h"
#include "sql/value.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace backgroundtest {
namespace {

std::string Id(const CObjectID& id) { return id.toQString().toStdString(); }

// The cells of the first row of an admin query, as Qt values (NULL: a null QVariant).
QList<sql::Value> Row(sqltest::TestDatabase& db, const CStringA& query)
{
    const std::unique_ptr<sql::Result> result = db.Admin().Query(query);
    QList<sql::Value> cells;
    if (!result->Next())
        return cells;
    for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
        sql::Value value;
        result->GetColumn(i, value);
        cells.append(value);
    }
    while (result->Next()) {
    }
    return cells;
}

QImage Decoded(const sql::Value& blob)
{
    return QImage::fromData(blob.BlobMember()).convertToFormat(QImage::Format_RGB32);
}

// Answers from a list and keeps every message it was asked with.
class ScriptedPolicy : public OnError {
public:
    explicit ScriptedPolicy(std::initializer_list<bool> answers) : m_answers(answers) {}
    bool HandleError(const QString& message) override
    {
        asked.append(message);
        return !m_answers.isEmpty() && m_answers.takeFirst();
    }
    QStringList asked;

private:
    QList<bool> m_answers;
};

class BackgroundsSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SqlResourceStoreMaker::Missing().empty())
            GTEST_SKIP() << SqlResourceStoreMaker::Missing();
        m_maker = std::make_unique<SqlResourceStoreMaker>();
    }

    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    sqltest::TestDatabase& Db() { return m_maker->Database(); }
    CStringA Companion() { return Db().Admin().QuoteIdentifier((Db().Name() + QStringLiteral("_aux")).toStdU16String()); }

    std::unique_ptr<SqlResourceStoreMaker> m_maker;
};

TEST_F(BackgroundsSqlTest, TheRowHoldsKeyCodeAndPreviewAndTheCompanionTheWholePicture)
{
    const QImage whole = Pattern(640, 480, 1);
    const CObjectID id = Store().AddBackground(Picture(whole), u"shots/sky.jpg", nullptr);

    const QList<sql::Value> row =
        Row(Db(), "SELECT BackgroundKey,Code,Source,Image,JobID FROM Backgrounds WHERE BackgroundID=" + Id(id));
    ASSERT_EQ(row.size(), 5);
    // The raster key: 22 characters of the URL-safe alphabet.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(row[0].ToQString()).hasMatch())
        << row[0].ToQString().toStdString();
    EXPECT_EQ(row[1].ToQString(), QStringLiteral("shots/sky.jpg"));
    EXPECT_TRUE(row[2].IsNull());
    EXPECT_TRUE(row[3].BlobMember().startsWith("\xFF\xD8")) << "the preview is a JPEG file";
    const QImage preview = Decoded(row[3]);
    EXPECT_TRUE(IsReducedFrom(preview, whole.size()));
    EXPECT_LE(preview.width() * preview.height() * 3, 524288);
    EXPECT_EQ(row[4].ToInt(), m_maker->Store().GetJobId());

    const QList<sql::Value> copy = Row(Db(), "SELECT Filename,Image FROM " + Companion() +
                                                 ".Backgrounds WHERE BackgroundID=" + Id(id));
    ASSERT_EQ(copy.size(), 2);
    EXPECT_EQ(copy[0].ToQString(), QStringLiteral("sky.jpg"));
    EXPECT_TRUE(SamePixels(Decoded(copy[1]), whole));
}

TEST_F(BackgroundsSqlTest, PictureFileBytesAreKeptAsTheyCameWithTheirSourceAndNoCopy)
{
    const QByteArray bytes = Encoded(Pattern(30, 20, 2));
    const CObjectID id = Store().AddBackgroundImage(u"K-1", u"b.png", u"/lab/b.png", bytes);
    const QList<sql::Value> row = Row(Db(), "SELECT BackgroundKey,Code,Source,Image FROM Backgrounds WHERE BackgroundID=" + Id(id));
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0].ToQString(), QStringLiteral("K-1"));
    EXPECT_EQ(row[2].ToQString(), QStringLiteral("/lab/b.png"));
    EXPECT_EQ(row[3].BlobMember(), bytes);
    EXPECT_TRUE(Row(Db(), "SELECT 1 FROM " + Companion() + ".Backgrounds").isEmpty());
    // Bytes that are no picture still make a row; the background has no preview.
    const CObjectID broken = Store().AddBackgroundImage(u"K-2", u"c.png", u"", QByteArray("no picture"));
    EXPECT_FALSE(broken.IsEmpty());
    EXPECT_EQ(Store().GetBackgroundBitmap(broken, 2), nullptr);
}

// The text import's pictures reach the row as picture files: PNG when they have an alpha
// channel, else JPEG.
TEST_F(BackgroundsSqlTest, APictureOfTheTextImportIsStoredAsAPngOrJpegFile)
{
    struct Case {
        const char* key;
        QImage::Format format;
        QByteArray start;
    };
    for (const Case& c : {Case{"opaque", QImage::Format_RGB32, QByteArray("\xFF\xD8")},
                          Case{"alpha", QImage::Format_ARGB32, QByteArray("\x89PNG")}}) {
        SCOPED_TRACE(c.key);
        const QImage picture = Pattern(24, 16, 7, c.format);
        const CObjectID id = m_maker->Document().AddBackgroundQImage(QLatin1String(c.key), QStringLiteral("i.png"),
                                                                     QStringLiteral("/import/i.png"), picture);
        const QList<sql::Value> row = Row(Db(), "SELECT Image,Source FROM Backgrounds WHERE BackgroundID=" + Id(id));
        ASSERT_EQ(row.size(), 2);
        EXPECT_TRUE(row[0].BlobMember().startsWith(c.start));
        EXPECT_EQ(Decoded(row[0]).size(), picture.size());
        EXPECT_EQ(row[1].ToQString(), QStringLiteral("/import/i.png"));
    }
}

// The keys are read once per open job; records and pictures are kept until the job is opened
// again, so changes another workstation makes show only then.
TEST_F(BackgroundsSqlTest, KeysCodesAndPicturesAreReadOncePerOpenJob)
{
    const QImage picture = Pattern(40, 30, 3);
    const CObjectID id = Store().AddBackground(Picture(picture), u"a.jpg", nullptr);
    Db().Exec("UPDATE Backgrounds SET Code='renamed.jpg' WHERE BackgroundID=" + Id(id));
    Db().Exec("DELETE FROM " + Companion() + ".Backgrounds");
    EXPECT_EQ(Store().GetBackgroundCode(id), CStringW(u"a.jpg"));
    EXPECT_EQ(Store().AddBackground(Picture(picture), u"b.jpg", nullptr), id);

    Db().Exec("DELETE FROM Backgrounds WHERE BackgroundID=" + Id(id));
    EXPECT_EQ(Store().AddBackground(Picture(picture), u"b.jpg", nullptr), id) << "answered from the key map";

    m_maker->Reopen();
    const CObjectID again = Store().AddBackground(Picture(picture), u"c.jpg", nullptr);
    EXPECT_NE(again, id);
    EXPECT_EQ(Store().GetBackgroundCode(again), CStringW(u"c.jpg"));
    Store().RemoveBackground(again);
    EXPECT_EQ(Store().GetBackgrounds(), QList<CObjectID>{again});
}

// Without a copy in the auxiliary database the picture is the file: the source when it is an
// absolute path that exists, else the first background folder holding its (or the code's)
// name. A missing or unreadable file asks the caller's policy, saying what is wrong.
struct SourceCase {
    const char* name;
    const char* code;
    const char* source;  // "{elsewhere}" stands for a folder outside the background folders
    const char* planted; // the file made in the background folder, "" for none
    bool plantedIsPicture;
    bool found;
    const char* reason = ""; // how the words of what is wrong begin; "{folder}" the background folder
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class BackgroundSources : public BackgroundsSqlTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(BackgroundSources, TheWholePictureIsTheFileOrThePolicyIsAsked)
{
    const SourceCase& c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("backgrounds"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QImage picture = Pattern(50, 40, 4);
    ASSERT_TRUE(picture.save(elsewhere + QStringLiteral("/own.png")));
    {
        QFile broken(elsewhere + QStringLiteral("/broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    if (*c.planted) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(c.planted));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.plantedIsPicture ? Encoded(picture) : QByteArray("not a picture"));
    }
    {
        const std::unique_ptr<sql::PreparedStmt> insert =
            Db().Admin().Prepare("INSERT INTO Paths (Type,Path,Sequence,Used) VALUES (4,?,1,1)", 1);
        insert->Bind(0, sql::Value(folder));
        insert->Execute();
    }
    const QString source = QString::fromLatin1(c.source).replace(QStringLiteral("{elsewhere}"), elsewhere);
    const CObjectID id = Store().AddBackgroundImage(u"K", QString::fromLatin1(c.code).toStdU16String(),
                                                    source.toStdU16String(), QByteArray());
    // The folders are read when the job opens; this time without its auxiliary database.
    CTheDocument& document = m_maker->Document();
    const CStringW path = m_maker->Store().GetJobPath(m_maker->Store().GetJobId());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(path, CTheDocumentSQL::OpenNoAuxiliary));
    ASSERT_FALSE(m_maker->Store().HasAuxiliary());

    ScriptedPolicy policy{true, false};
    const ovuImage::ImagePtr found = document.GetCachedBackgroundBitmap(id, policy);
    if (c.found) {
        EXPECT_TRUE(SamePixels(ToQImage(found), picture));
        EXPECT_TRUE(policy.asked.isEmpty());
    } else {
        EXPECT_EQ(found, nullptr);
        const QString message = QStringLiteral("Cannot access background image file ") + QLatin1String(c.code) +
                                QLatin1Char('\n') + QString::fromLatin1(c.reason)
                                                         .replace(QStringLiteral("{folder}"), folder)
                                                         .replace(QStringLiteral("{elsewhere}"), elsewhere);
        ASSERT_EQ(policy.asked.size(), 2) << "asked, tried again, asked";
        for (const QString& asked : policy.asked)
            EXPECT_TRUE(asked.startsWith(message) && asked.endsWith(QLatin1Char('.'))) << asked.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BackgroundSources,
    ::testing::Values(SourceCase{"the source's own file", "own.png", "{elsewhere}/own.png", "", true, true},
                      SourceCase{"the code's name in a folder", "sea.png", "", "sea.png", true, true},
                      SourceCase{"a gone source's name in a folder", "code.png", "{elsewhere}/gone.png", "gone.png",
                                 true, true},
                      SourceCase{"in no folder", "missing.png", "", "", true, false,
                                 "No background folder holds a picture file named \"missing.png\"."},
                      SourceCase{"in a folder, but no picture", "broken.png", "", "broken.png", false, false,
                                 "The picture file \"{folder}/broken.png\" "},
                      SourceCase{"its own file, but no picture", "own.png", "{elsewhere}/broken.png", "", false, false,
                                 "The picture file \"{elsewhere}/broken.png\" "}));

// A job with an auxiliary file of its own keeps the copies there, under the job database's
// ids, and reads them from there after it is opened again.
class BackgroundsAuxiliaryFileTest : public sqljobtest::SqlJobTest {};

TEST_F(BackgroundsAuxiliaryFileTest, TheWholePictureIsKeptInTheJobsOwnFile)
{
    // The auxiliary folder of the scope, where an opened job looks for its file.
    const QString folder = m_dir.filePath(QStringLiteral("aux"));
    m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + folder.toStdString() + "/@+')");
    NewJobParameters parameters;
    parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("spring"));
    parameters[u"AuxiliaryPath"] = VariantFromQString(folder + QStringLiteral("/@+"));
    std::unique_ptr<CTheDocument> document = MakeDocument();
    CStringW path = u"SQL:Spring";
    ASSERT_TRUE(document->NewFile(&path, 0, &parameters, false));
    const QString file = folder + QStringLiteral("/Spring/spring.auxiliary");
    ASSERT_TRUE(QFileInfo::exists(file));

    const QImage whole = Pattern(500, 400, 5);
    const CObjectID id = document->Impl().AddBackground(Picture(whole), u"/shots/Spring.JPG", nullptr);
    {
        const std::unique_ptr<SqliteAuxiliary> auxiliary = OpenSqliteAuxiliary(file.toStdU16String(), false, false);
        ASSERT_NE(auxiliary, nullptr);
        const std::unique_ptr<sql::PreparedStmt> select =
            auxiliary->Prepare("SELECT ExtBackgroundID,Filename,Image FROM Backgrounds");
        const std::unique_ptr<sql::Result> rows = select->Execute();
        ASSERT_TRUE(rows->Next());
        sql::Value ext, name, image;
        rows->GetColumn(0, ext);
        rows->GetColumn(1, name);
        rows->GetColumn(2, image);
        EXPECT_EQ(ext.ToQString(), id.toQString());
        EXPECT_EQ(name.ToQString(), QStringLiteral("Spring.JPG"));
        EXPECT_TRUE(SamePixels(Decoded(image), whole));
        EXPECT_FALSE(rows->Next());
    }
    EXPECT_EQ(Single("SELECT COUNT(*) FROM " +
                     m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) + ".Backgrounds"),
              "0");

    const CStringW jobPath = Store(*document).GetJobPath(Store(*document).GetJobId());
    ASSERT_TRUE(document->CloseFile());
    ASSERT_TRUE(document->OpenFile(jobPath, 0));
    ASSERT_TRUE(Store(*document).HasAuxiliary());
    ScriptedPolicy policy{};
    EXPECT_TRUE(SamePixels(ToQImage(document->GetCachedBackgroundBitmap(id, policy)), whole));
    EXPECT_TRUE(policy.asked.isEmpty());
}

} // namespace
} // namespace backgroundtest
