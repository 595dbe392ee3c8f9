// The pictures of an SQL job's images on the private server: draft budgets by the preview
// setting, drafts and previews from the auxiliary renditions, the files of linked images
// found in their folders and never outside them, faces written and read back (also by a
// second workstation), orientation and refreshing. Rows are checked with the admin
// connection where the statements' effect matters.

#include "document/images/imagepicturessql.h"

#include "imagecontract.h"

#include "document/core/auxiliary.h"
#include "document/images/imageoperations.h"
#include "document/images/imageprocessing.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "sql/mysql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cmath>

using imagetest::ImageEventLog;
using imagetest::PngBytes;
using picturetest::SizeOf;
using sqljobtest::SqlJobTest;

namespace {

CStringW W(const QString& text)
{
    return text.toStdU16String();
}

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// The pixels as a picture of the engine, through a PNG file's bytes as the import reads them.
ovuImage::ImagePtr PictureOf(const QImage& pixels)
{
    // PNG is lossless, so a colour painted by a test reaches the loader exactly as painted.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "png");
    CBytes_IStream stream(&bytes);
    return LoadImageFromStream(&stream);
}

// A picture file of the size; its colour tells pictures of one size apart.
void WritePicture(const QString& path, int width, int height, QColor colour = Qt::blue)
{
    // QImageWriter takes the format from the file's extension, so a .jpg path gives a real JPEG. A
    // failing ASSERT leaves just this helper, and the calling test runs on.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(QImageWriter(path).write(image)) << path.toStdString();
}

// Sets the time explicitly, so that which of two files is newer does not depend on how fast they
// were written. ReadWrite opens the file without truncating it, and setFileTime needs it open.
void SetModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Turns a thrown CMyException into its code, so one comparison checks both that the call threw and
// why. Work that does not throw gives S_OK, which fails a comparison with an error code;
// exceptions of other types pass through to the test.
HRESULT CodeOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CMyException& e) {
        return e.code;
    }
    return S_OK;
}

// Keeps one or more open documents on the same job, each standing for a workstation. Impl, Sql and
// the event log work on the first of them, so a test calls Open before using these. What the
// database really holds is read through the admin connection, past the caches of the documents.
class PicturesSqlTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ASSERT_TRUE(QDir().mkpath(Shots()));
    }

    void TearDown() override
    {
        m_log.reset(); // before the documents it listens to
        // The documents close before the base fixture tears down the database they were opened on.
        m_documents.clear();
        SqlJobTest::TearDown();
    }

    // The job as one workstation has it open; the first call makes it, and its events are
    // logged.
    CTheDocument& Open(std::shared_ptr<sql::Server> connection = nullptr)
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a second
        // workstation is opened.
        m_documents.push_back(OpenOwnJob(u"Pictures", std::move(connection)));
        // Only the first document is logged; events of a second workstation do not show up in
        // Events().
        if (m_documents.size() == 1)
            m_log->Attach(*m_documents.front());
        return *m_documents.back();
    }
    // Takes the front of the list, which is undefined while no document is open.
    CTheDocumentImpl& Impl() { return m_documents.front()->Impl(); }
    CTheDocumentSQL& Sql() { return Store(*m_documents.front()); }
    QStringList Events() { return m_log->Take(); }

    // The job's image folder (a Paths row, read when the job opens) and a folder of shots
    // outside it.
    QString Folder() const { return m_dir.filePath(QStringLiteral("images")); }
    QString Shots() const { return m_dir.filePath(QStringLiteral("shots")); }
    void AddImageFolder(const QString& folder)
    {
        // Goes straight to the table through the admin connection. A document that is already open
        // would not notice the row, so the call belongs before Open.
        const std::unique_ptr<sql::PreparedStmt> insert =
            m_db->Admin().Prepare("INSERT INTO Paths (Type,Path,Sequence,Used) VALUES (1,?,1,1)", 1);
        insert->Bind(0, sql::Value(folder));
        insert->Execute();
    }

    // Adds an image whose picture is kept in the job: the 0 passed to AddImage stands where
    // AddLinked passes 1 for a linked file. The path is then just a name kept with the image, and
    // no file has to exist for it.
    CObjectID AddStored(int width, int height, const QString& path = QString())
    {
        CNewImageInfo info;
        info.Bitmap = imagetest::Picture(width, height);
        info.Path = W(path);
        return Impl().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    // A linked image of the file; without a picture it has no stored draft.
    CObjectID AddLinked(const QString& path, bool withDraft = true)
    {
        CNewImageInfo info;
        if (withDraft) {
            QImage pixels(path);
            // Takes only the dimensions from the file; the pixels come from Picture. The stored
            // draft therefore has the file's size but not its content, until a refresh reads the
            // file.
            info.Bitmap = imagetest::Picture(pixels.width(), pixels.height());
        }
        info.Path = W(path);
        return Impl().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    }

    std::string Single(const CStringA& sql) { return SqlJobTest::Single(sql); }
    // The id is appended to the text, so the select has to end in "ImageID=".
    std::string OfImage(const char* select, const CObjectID& image)
    {
        return Single(CStringA(select) + image.toQString().toStdString());
    }
    // Decodes the thumbnail as the database has it, so a test can tell what was written from what
    // the store merely caches. Without a row, or with bytes that are no picture, the result is a
    // null image.
    QImage StoredThumbnail(const CObjectID& image)
    {
        const std::unique_ptr<sql::Result> rows =
            m_db->Admin().Query("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + image.toQString().toStdString());
        sql::Value value;
        if (!rows->Next() || !rows->GetColumn(0, value))
            return QImage();
        return QImage::fromData(value.BlobMember());
    }
    // Rewrites the file of a linked image behind the store's back; an empty sql::Value writes
    // NULL. The test that uses it asks for the file right afterwards without resetting a cache, so
    // it relies on the lookup following the row.
    void SetStoredFile(const CObjectID& image, const sql::Value& path, const sql::Value& name)
    {
        const std::unique_ptr<sql::PreparedStmt> update =
            m_db->Admin().Prepare("UPDATE Images SET Path=?,Filename=? WHERE ImageID=?", 3);
        update->Bind(0, path);
        update->Bind(1, name);
        update->Bind(2, sql::Value(image.toQString()));
        update->Execute();
    }

    // In the order of opening: the front is the workstation under test, later ones are its
    // neighbours.
    std::vector<std::unique_ptr<CTheDocument>> m_documents;
    std::unique_ptr<ImageEventLog> m_log = std::make_unique<ImageEventLog>();
};

// Draft budgets

struct BudgetCase {
    const char* name;
    int groupSetting;
    int individualSetting;
    int imageType;
    int budget;
};

// The budget is the setting times 1024: 100 gives 102400 and 2048 gives 2097152. Zero and negative
// settings fall back to 524288 bytes for groups and 65536 for individuals, and type 0 is treated
// as individual.
TEST_F(PicturesSqlTest, TheDraftBudgetOfATypeIsItsPreviewSettingInKibibytesElseTheDefault)
{
    const BudgetCase cases[] = {
        {"group without setting", 0, 0, ImageTypeGroup, 524288},
        {"individual without setting", 0, 0, ImageTypeIndividual, 65536},
        {"type 0 is individual", 0, 0, 0, 65536},
        {"individual setting", 0, 100, ImageTypeIndividual, 102400},
        {"individual setting for type 0", 0, 100, 0, 102400},
        {"the other type's setting does not count", 0, 100, ImageTypeGroup, 524288},
        {"group setting", 2048, 0, ImageTypeGroup, 2097152},
        {"a negative setting is none", -5, 0, ImageTypeGroup, 524288},
    };
    CTheDocument& document = Open();
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written for each case, so nothing carries over from the case before.
        GetOptions().ImagePreviewSizes[ImageTypeGroup] = c.groupSetting;
        GetOptions().ImagePreviewSizes[ImageTypeIndividual] = c.individualSetting;
        EXPECT_EQ(document.Impl().GetDraftImageSize(c.imageType), c.budget);
    }
}

// Drafts and previews from the auxiliary renditions

struct PreviewCase {
    const char* name;
    int setting; // KiB
    // The size expected from GetBitmapSize, after any turning.
    QSize draft;
};

TEST_F(PicturesSqlTest, ADraftUnderAPreviewSettingIsTheLargestRenditionWithinItTurnedByTheImagesOrientation)
{
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddStored(400, 300);
    // Measured in the database rather than written down as numbers, since it serves below as the
    // expected size wherever no rendition fits.
    const QSize stored = StoredThumbnail(image).size();
    ASSERT_FALSE(stored.isEmpty());
    {
        // Renditions of two sizes, as the images part writes them (sizes in KiB).
        auto auxiliary = Sql().OpenAuxiliary(true, false);
        ASSERT_NE(auxiliary, nullptr);
        const std::unique_ptr<sql::PreparedStmt> insert =
            auxiliary->Prepare("REPLACE INTO Images (ExtImageID,Filename,Size,Quality,Image) VALUES(?,?,?,?,?)");
        // The Size column is what the settings below are chosen around: 16 and 64 KiB. The two
        // pictures differ in their dimensions, so the size of the draft tells which rendition was
        // taken.
        for (const auto& [size, picture] : {std::pair<int, QSize>{16, {80, 60}}, {64, {160, 120}}}) {
            insert->Bind(0, sql::Value(image.toQString()));
            insert->Bind(1, sql::Value(u"a.png"));
            insert->Bind(2, sql::Value(std::uint32_t(size)));
            insert->Bind(3, sql::Value(std::uint32_t(90)));
            insert->Bind(4, sql::Value::FromBlob(PngBytes(picture.width(), picture.height(), Qt::darkGreen)));
            insert->Execute();
        }
    }
    // The image stands turned a quarter to the left: renditions are of the unturned picture.
    m_db->Exec("UPDATE Images SET Orientation=1 WHERE ImageID=" + image.toQString().toStdString());
    // Orientation was changed by a plain statement that the store knows nothing of; this makes it
    // read the image's row again.
    Sql().ResetPeopleCaches();

    // With 50, the 16 KiB rendition fits and the 64 KiB one does not, so 80 x 60 is taken and
    // turned to 60 x 80. A setting of exactly 64 still admits the larger. The stored draft is
    // expected in its own size, without a turn, because a draft is kept in the orientation it is
    // shown in.
    const PreviewCase cases[] = {
        {"no setting: the stored draft", 0, stored},
        {"below every rendition: the stored draft", 10, stored},
        {"between the renditions: the smaller", 50, QSize(60, 80)},
        {"at the larger rendition", 64, QSize(120, 160)},
        {"above every rendition: the largest", 1000, QSize(120, 160)},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetOptions().ImagePreviewSizes[ImageTypeIndividual] = c.setting;
        // The option is written directly here, which leaves drafts cached under the previous case
        // in place; without the reset the next size could come from them.
        store.ResetBitmapCache(nullptr);
        EXPECT_EQ(store.GetBitmapSize(image, false), c.draft);
    }
    // The second argument asks for the image's orientation to be applied: false gives the
    // rendition as it lies in the table, true turns it to 120 x 160.
    EXPECT_EQ(store.GetLargestCachedImage(image, false).size(), QSize(160, 120));
    EXPECT_EQ(store.GetLargestCachedImage(image, true).size(), QSize(120, 160));
}

TEST_F(PicturesSqlTest, ANewPreviewSettingEmptiesTheCacheAndAnUnchangedOneIsSkipped)
{
    CTheDocument& document = Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddStored(400, 300);
    const QSize stored = StoredThumbnail(image).size();
    {
        auto auxiliary = Sql().OpenAuxiliary(true, false);
        ASSERT_NE(auxiliary, nullptr);
        const std::unique_ptr<sql::PreparedStmt> insert =
            auxiliary->Prepare("REPLACE INTO Images (ExtImageID,Filename,Size,Quality,Image) VALUES(?,?,?,?,?)");
        insert->Bind(0, sql::Value(image.toQString()));
        insert->Bind(1, sql::Value(u"a.png"));
        insert->Bind(2, sql::Value(std::uint32_t(64)));
        insert->Bind(3, sql::Value(std::uint32_t(90)));
        insert->Bind(4, sql::Value::FromBlob(PngBytes(160, 120, Qt::darkGreen)));
        insert->Execute();
    }
    // Starts without a setting, so the stored draft is what gets cached and the change to 64 has
    // something to replace.
    GetOptions().ImagePreviewSizes.erase(ImageTypeIndividual);
    store.ResetBitmapCache(nullptr);
    ASSERT_EQ(store.GetBitmapSize(image, false), stored) << "cached at the stored draft";

    struct Counter : EventSink {
        int changes = 0;
        long OnEvent(EventSource*, Event& event) override
        {
            // Adds one for a draft size event and nothing for other events, so unrelated notices
            // do not disturb the count.
            changes += IsEvent<ImageDraftSizeChanged>(event);
            return 0;
        }
    } counter;
    document.Subscribe(&counter);
    // In contrast to writing the option, this call tells the listeners and empties the cache
    // itself: the next size is that of the 64 KiB rendition, with no reset in between.
    Sql().ApplyImagePreviewSetting(64, ImageTypeIndividual);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(store.GetBitmapSize(image, false), QSize(160, 120)) << "read again at the new size";
    // The type already has 64, so neither an event nor a new reading is due.
    Sql().ApplyImagePreviewSetting(64, ImageTypeIndividual);
    EXPECT_EQ(counter.changes, 1) << "the size the type has";
    // Zero takes the setting away again. That is a change like any other, so it counts, and the
    // size falls back to the stored draft.
    Sql().ApplyImagePreviewSetting(0, ImageTypeIndividual);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(store.GetBitmapSize(image, false), stored);
    // The counter is a local and goes before the document does, so it must not stay subscribed.
    document.Unsubscribe(&counter);
}

TEST_F(PicturesSqlTest, WithoutRenditionsTheLargestCachedImageIsTheOriginal)
{
    Open();
    const CObjectID image = AddStored(90, 50);
    // Removes any rendition that adding the image may have written to the auxiliary database, so
    // the original is the one source left.
    m_db->Exec("DELETE FROM " + m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) +
               ".Images WHERE ImageID=" + image.toQString().toStdString());
    EXPECT_EQ(Impl().GetLargestCachedImage(image, true).size(), QSize(90, 50));
}

// Linked files

struct FindCase {
    const char* name;
    // nullptr stands for a NULL in the column, which is a different case from an empty or relative
    // folder.
    const char* path;     // the stored Path; "{shots}" and "{top}" stand for the folders
    const char* filename; // the stored Filename
    const char* found;    // where the file is found, relative to the test's folder; "" for nowhere
};

TEST_F(PicturesSqlTest, ALinkedFileIsFoundInItsFolderOrTheImageFoldersAndNeverOutsideThem)
{
    // Has to come before Open, or the job would not know the folder.
    AddImageFolder(Folder());
    // Lies directly above both folders, so "../secret.jpg" names a file that exists. When it is
    // not found, that is because the name was refused and not because there was nothing to open.
    WritePicture(m_dir.filePath(QStringLiteral("secret.jpg")), 8, 8);
    // IMG_1.jpg exists in both folders and so shows which one is searched first; the other names
    // exist in the image folder alone.
    WritePicture(QDir(Shots()).filePath(QStringLiteral("IMG_1.jpg")), 8, 8);
    WritePicture(QDir(Folder()).filePath(QStringLiteral("IMG_1.jpg")), 8, 8);
    WritePicture(QDir(Folder()).filePath(QStringLiteral("IMG_2.jpg")), 8, 8);
    WritePicture(QDir(Folder()).filePath(QStringLiteral("IMG_3.png")), 8, 8);
    WritePicture(QDir(Folder()).filePath(QStringLiteral("IMG_4.jpeg")), 8, 8);
    // IMG_3.JPG, for example, is missing from the shots folder and has no exact match in the image
    // folder, where IMG_3.png is taken for it. The relative folder "shots" is not resolved against
    // anything: the search goes on to the image folder and finds its IMG_1.jpg.
    const FindCase cases[] = {
        {"the stored folder first", "{shots}", "IMG_1.jpg", "shots/IMG_1.jpg"},
        {"a missing stored folder: the image folders", "{top}/gone", "IMG_1.jpg", "images/IMG_1.jpg"},
        {"a name without a folder is not opened where the program runs", nullptr, "IMG_2.jpg", "images/IMG_2.jpg"},
        {"a folder written with backslashes", "{shots}\\", "IMG_1.jpg", "shots/IMG_1.jpg"},
        {"saved again as PNG", "{shots}", "IMG_3.JPG", "images/IMG_3.png"},
        {"without extension", nullptr, "IMG_4", "images/IMG_4.jpeg"},
        {"a name that climbs out of its folder", "{shots}", "../secret.jpg", ""},
        {"a climbing name is not climbed in the image folders either", nullptr, "../secret.jpg", ""},
        {"an absolute name in the stored folder", "{shots}", "{top}/secret.jpg", ""},
        {"an absolute name without a folder", nullptr, "{top}/secret.jpg", ""},
        {"a relative stored folder", "shots", "IMG_1.jpg", "images/IMG_1.jpg"},
        {"nowhere", "{shots}", "IMG_9.jpg", ""},
    };
    Open();
    CTheDocumentImpl& store = Impl();
    // One image serves all cases; its row is rewritten before each of them.
    const CObjectID image = AddLinked(QDir(Shots()).filePath(QStringLiteral("IMG_1.jpg")));
    const auto expand = [this](const char* text) {
        QString expanded = QString::fromUtf8(text);
        expanded.replace(QStringLiteral("{shots}"), Shots());
        expanded.replace(QStringLiteral("{top}"), m_dir.path());
        return expanded;
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetStoredFile(image, c.path ? sql::Value(expand(c.path)) : sql::Value(), sql::Value(expand(c.filename)));
        const QString found = Q(store.GetLinkedImageFile(image));
        if (*c.found == 0) {
            EXPECT_EQ(found, QString());
            EXPECT_EQ(store.IsImageReadable(image), E_CANNOT_FIND_IMAGE_FILE);
        } else {
            // Compares canonical paths, since the same file may be spelled with other separators
            // or through a symbolic link. Such a path is empty for a missing file, but each
            // expected file was written above, so a wrong answer cannot match by being empty.
            EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(m_dir.filePath(c.found)).canonicalFilePath());
            EXPECT_EQ(store.IsImageReadable(image), S_OK);
        }
    }
}

// Goes through three states of one path: a good file, no file, and a file that is no picture. What
// needs the original fails with a code for the state, while the draft and the thumbnail come from
// the database and go on working.
TEST_F(PicturesSqlTest, AMissingOrUnreadableLinkedFileIsReportedWhileItsStoredDraftStillShows)
{
    const QString file = QDir(Shots()).filePath(QStringLiteral("IMG_5.jpg"));
    WritePicture(file, 64, 48);
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddLinked(file);
    ASSERT_EQ(store.IsImageReadable(image), S_OK);
    EXPECT_EQ(store.GetBitmapSize(image, true), QSize(64, 48));
    EXPECT_EQ(SizeOf(store.GetImageData(image)), QSize(64, 48));

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(store.IsImageReadable(image), E_CANNOT_FIND_IMAGE_FILE);
    // Final bitmap and image data throw when the file is gone, whereas GetOriginalImage below
    // answers with a null image; a caller has to handle both ways.
    EXPECT_EQ(CodeOf([&] { store.GetFinalBitmap(image); }), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_EQ(CodeOf([&] { store.GetImageData(image); }), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_EQ(SizeOf(store.GetDraftBitmap(image, 0)), QSize(64, 48));
    EXPECT_EQ(store.GetThumbnailImage(image, true).size(), QSize(64, 48));
    EXPECT_TRUE(store.GetOriginalImage(image, true).isNull());

    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file can be found again but not decoded, which gives a different code from a missing
    // one. Refreshing reports this by returning false and does not throw.
    garbage.write("not a picture at all");
    garbage.close();
    EXPECT_EQ(store.IsImageReadable(image), E_CANNOT_OPEN_IMAGE_FILE);
    EXPECT_EQ(CodeOf([&] { store.GetFinalBitmap(image); }), E_CANNOT_OPEN_IMAGE_FILE);
    EXPECT_FALSE(store.RefreshImage(image));
}

// The budget counts three bytes a pixel: 100 x 100 takes 30000 bytes, and the factor sqrt(65536 /
// 30000) is about 1.478, giving 147.8 a side. That is why the two ways of asking differ by one
// pixel for the small picture.
TEST_F(PicturesSqlTest, ALinkedImageWithoutAStoredDraftIsReadAtTheDraftBudget)
{
    const QString png = QDir(Shots()).filePath(QStringLiteral("small.png"));
    WritePicture(png, 100, 100);
    const QString jpeg = QDir(Shots()).filePath(QStringLiteral("wide.jpg"));
    WritePicture(jpeg, 1600, 800);
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID small = AddLinked(png, false);
    const CObjectID wide = AddLinked(jpeg, false);
    Sql().ResetPeopleCaches(); // read from their rows: a file name, no draft
    ASSERT_FALSE(store.IsBlankImage(small));

    // sqrt(65536 / 30000) enlarges a small picture: rounded for a thumbnail, truncated for
    // the draft bitmap.
    EXPECT_EQ(store.GetThumbnailImage(small, true).size(), QSize(148, 148));
    EXPECT_EQ(store.GetBitmapSize(small, false), QSize(147, 147));
    // A JPEG is read at its reduced size: 1600 x 800 for 65536 bytes is 209 x 105 (rounded).
    EXPECT_EQ(store.GetThumbnailImage(wide, true).size(), QSize(209, 105));

    // Four times the budget doubles both sides: 1600 x 800 becomes about 418.05 x 209.02. Rounding
    // and truncating agree on these numbers, so thumbnail and draft bitmap have the same size
    // here.
    GetOptions().ImagePreviewSizes[ImageTypeIndividual] = 256;
    store.ResetBitmapCache(nullptr);
    EXPECT_EQ(store.GetThumbnailImage(wide, true).size(), QSize(418, 209));
    EXPECT_EQ(store.GetBitmapSize(wide, false), QSize(418, 209));
}

TEST_F(PicturesSqlTest, PictureFilesAreReadAtTheBudgetTheyAreAskedFor)
{
    const QString jpeg = QDir(Shots()).filePath(QStringLiteral("photo.jpg"));
    WritePicture(jpeg, 3000, 2000);
    // 3000 x 2000 at three bytes a pixel is 18000000 bytes; sqrt(65536 / 18000000) is about
    // 0.0603, which gives 181.0 x 120.7 and rounds to 181 x 121. A budget of 0 sets no limit, and
    // a missing file or an empty path gives a null image.
    EXPECT_EQ(ReadPictureFileForBudget(jpeg, 65536).size(), QSize(181, 121));
    EXPECT_EQ(ReadPictureFileForBudget(jpeg, 0).size(), QSize(3000, 2000));
    EXPECT_TRUE(ReadPictureFileForBudget(QDir(Shots()).filePath(QStringLiteral("none.jpg")), 65536).isNull());
    EXPECT_TRUE(ReadPictureFileForBudget(QString(), 65536).isNull());
}

TEST_F(PicturesSqlTest, FileNamesOfALinkedImageAreItsNamesOrTitlesAndAStoredImagesAsStored)
{
    const QString file = QDir(Shots()).filePath(QStringLiteral("IMG_7.jpg"));
    WritePicture(file, 20, 10);
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID linked = AddLinked(file);
    const CObjectID stored = AddStored(20, 10, QStringLiteral("IMG_8.jpg"));
    // The flag decides whether the extension stays: IMG_7.jpg with it, IMG_7 without. The folder
    // is not part of the name in either form.
    EXPECT_EQ(store.GetImageFileNames(linked, true), CImageFileNames(u"IMG_7.jpg", u""));
    EXPECT_EQ(store.GetImageFileNames(linked, false), CImageFileNames(u"IMG_7", u""));
    EXPECT_EQ(store.GetImageFileNames(stored, true), CImageFileNames(u"IMG_8.jpg", u""));
}

// Refreshing linked images

TEST_F(PicturesSqlTest, RefreshingALinkedImageMakesItsDraftAgainFromTheFile)
{
    const QString file = QDir(Shots()).filePath(QStringLiteral("IMG_10.png"));
    WritePicture(file, 40, 30);
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID stored = AddStored(40, 30);
    const CObjectID linked = AddLinked(file);
    ASSERT_NE(store.GetDraftBitmap(linked, 0), nullptr); // in the bitmap cache now
    Events();

    // A stored image has no file to be read again, so the call refuses and nobody is notified.
    EXPECT_FALSE(store.RefreshImage(stored));
    EXPECT_EQ(Events(), QStringList());

    // Both the shape and the colour change, so a draft left over from the old file would show in
    // the checks below.
    WritePicture(file, 30, 60, Qt::red);
    ASSERT_TRUE(store.RefreshImage(linked));
    EXPECT_EQ(Events(), QStringList{QStringLiteral("ImageChangedEvent(%1,2)").arg(linked.toQString())});
    EXPECT_EQ(StoredThumbnail(linked).size(), QSize(30, 60));
    // Bounds instead of equal values leave room for small colour shifts in the stored thumbnail.
    EXPECT_GT(StoredThumbnail(linked).pixelColor(0, 0).red(), 240);
    EXPECT_LT(StoredThumbnail(linked).pixelColor(0, 0).green(), 16);
    // The old draft was cached before the refresh; the new size shows that it was replaced there
    // as well as in the database.
    EXPECT_EQ(store.GetBitmapSize(linked, false), QSize(30, 60));

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(store.RefreshImage(linked));
    EXPECT_EQ(Events(), QStringList());
}

TEST_F(PicturesSqlTest, ARenamedFileReplacesTheStoredOneOnlyWhenItIsNewer)
{
    // Same base name and folder, different extension: that is what makes the PNG a candidate for
    // the linked JPEG.
    const QString jpeg = QDir(Shots()).filePath(QStringLiteral("A12.jpg"));
    const QString png = QDir(Shots()).filePath(QStringLiteral("A12.png"));
    WritePicture(jpeg, 40, 30);
    WritePicture(png, 50, 20);
    const QDateTime now = QDateTime::currentDateTime();
    // The PNG starts a minute older than the JPEG and is refused; later it is set to now, a minute
    // newer, and accepted.
    SetModified(jpeg, now.addSecs(-60));
    SetModified(png, now.addSecs(-120));
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddLinked(jpeg);

    EXPECT_FALSE(store.RefreshRenamedImage(image)) << "the PNG is older";
    EXPECT_EQ(store.GetImageFileNames(image, true).first, CStringW(u"A12.jpg"));

    SetModified(png, now);
    Events();
    EXPECT_TRUE(store.RefreshRenamedImage(image));
    EXPECT_EQ(store.GetImageFileNames(image, true).first, CStringW(u"A12.png"));
    EXPECT_EQ(StoredThumbnail(image).size(), QSize(50, 20));
    // Looks for the event among the others instead of comparing the whole list, so further events
    // of the renaming do not matter.
    EXPECT_TRUE(Events().contains(QStringLiteral("ImageChangedEvent(%1,1)").arg(image.toQString())));
}

// Faces

CImageFace Face(double x, CEyeEstimate left, CEyeEstimate right)
{
    CImageFace face;
    face.TemplateType = 7;
    // The template contains x, and the landmarks are offset by it too, so faces made with
    // different x cannot be mistaken for each other when their order is checked.
    face.TemplateValue = QByteArray("template") + QByteArray::number(x);
    face.CaptureX = x;
    face.CaptureY = 0.25;
    face.CaptureCX = 0.125;
    face.CaptureCY = 0.5;
    for (int i = 0; i < int(face.Landmarks.size()); ++i)
        face.Landmarks[i] = {x + i, 0.5 * i};
    face.PitchAngle = 0.01;
    face.YawAngle = -0.02;
    face.RollAngle = 0.03;
    face.LeftEyeEstimate = left;
    face.RightEyeEstimate = right;
    return face;
}

// Leaves the eye estimates to the caller, because writing can change them: {-1, 0.9} comes back as
// {-1, 0}.
void ExpectSameFace(const CImageFace& read, const CImageFace& written)
{
    EXPECT_EQ(read.TemplateType, written.TemplateType);
    EXPECT_EQ(read.TemplateValue, written.TemplateValue);
    EXPECT_DOUBLE_EQ(read.CaptureX, written.CaptureX);
    EXPECT_DOUBLE_EQ(read.CaptureCY, written.CaptureCY);
    for (int i = 0; i < int(read.Landmarks.size()); ++i) {
        EXPECT_DOUBLE_EQ(read.Landmarks[i].x, written.Landmarks[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(read.Landmarks[i].y, written.Landmarks[i].y) << "point " << i;
    }
    EXPECT_DOUBLE_EQ(read.YawAngle, written.YawAngle);
}

struct EyeCase {
    const char* name;
    CEyeEstimate written;
    // The value of LeftEyeEstimate as text, with "NULL" for no value.
    const char* column;
    CEyeEstimate read;
};

// One signed column holds state and score: closed with 0.8 is written as -0.8, open with 0.8 as
// 0.8, and reading takes the sign for the state and the magnitude for the score. A state that is
// neither becomes 0, which has no sign and so reads as not estimated, with its score lost.
TEST_F(PicturesSqlTest, FacesAreStoredByTheirIndexAndEyeEstimatesBySign)
{
    const EyeCase eyes[] = {
        {"not estimated", {-1, 0.9}, "NULL", {-1, 0}},
        {"closed", {0, 0.8}, "-0.8", {0, 0.8}},
        {"open", {1, 0.8}, "0.8", {1, 0.8}},
        {"a state without a sign", {2, 0.8}, "0", {-1, 0}},
    };
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddStored(40, 30);
    bool control = false;
    EXPECT_TRUE(store.GetImageFaceRecords(image, control).isEmpty());
    // The flag tells an image nobody has examined from one examined without finding a face; the
    // list is empty in both cases.
    EXPECT_TRUE(control) << "not examined yet";

    QList<CImageFace> faces;
    // Face i gets the left eye of case i, so the row index, the eye case and the position in the
    // list can be used interchangeably below. The right eye is the same for all.
    for (const EyeCase& eye : eyes)
        faces << Face(0.1 * (faces.size() + 1), eye.written, {1, 0.5});
    Events();
    store.SetImageFaces(image, faces);
    EXPECT_EQ(Events(), QStringList{QStringLiteral("ImageFaceChangeEvent(%1,-1,stored)").arg(image.toQString())});
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaceControls WHERE Options IS NULL AND ImageID=", image), "1");
    EXPECT_EQ(OfImage("SELECT GROUP_CONCAT(FaceIndex ORDER BY FaceIndex) FROM ImageFaces WHERE ImageID=", image),
              "0,1,2,3");
    // Qt's binary JSON begins with the tag "qbjs", so this shows the format in which the landmarks
    // are kept.
    EXPECT_EQ(OfImage("SELECT LEFT(Landmarks,4) FROM ImageFaces WHERE FaceIndex=0 AND ImageID=", image), "qbjs");
    for (int i = 0; i < int(std::size(eyes)); ++i) {
        SCOPED_TRACE(eyes[i].name);
        const std::string column = OfImage(("SELECT LeftEyeEstimate FROM ImageFaces WHERE FaceIndex=" +
                                            std::to_string(i) + " AND ImageID=").c_str(),
                                           image);
        // Parsing and printing the number again removes trailing zeros the database may add, so
        // -0.800 would compare as -0.8. NULL is no number and is compared as it stands.
        EXPECT_EQ(column == "NULL" ? column : QString::number(std::stod(column)).toStdString(), eyes[i].column);
    }

    // What another workstation reads from the rows.
    CTheDocumentImpl& other = Open(m_db->Connect()).Impl();
    const QList<CImageFace> read = other.GetImageFaceRecords(image, control);
    // False, because the row in ImageFaceControls marks the image as examined for the other
    // workstation too.
    EXPECT_FALSE(control);
    ASSERT_EQ(read.size(), faces.size());
    for (int i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(eyes[i].name);
        ExpectSameFace(read[i], faces[i]);
        EXPECT_EQ(read[i].LeftEyeEstimate.State, eyes[i].read.State);
        EXPECT_DOUBLE_EQ(read[i].LeftEyeEstimate.Score, eyes[i].read.Score);
        EXPECT_EQ(read[i].RightEyeEstimate.State, 1);
    }

    // Fewer faces drop the rows behind them; none keep the image examined.
    store.SetImageFaces(image, faces.mid(0, 2));
    EXPECT_EQ(OfImage("SELECT GROUP_CONCAT(FaceIndex ORDER BY FaceIndex) FROM ImageFaces WHERE ImageID=", image),
              "0,1");
    // An empty list deletes the face rows but keeps the control row, and so the flag stays false
    // afterwards.
    store.SetImageFaces(image, {});
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaces WHERE ImageID=", image), "0");
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaceControls WHERE ImageID=", image), "1");
    EXPECT_TRUE(store.GetImageFaceRecords(image, control).isEmpty());
    EXPECT_FALSE(control);
}

TEST_F(PicturesSqlTest, AFaceChangedOnOneWorkstationIsSeenByTheOtherAfterARefresh)
{
    CTheDocument& first = Open();
    const CObjectID image = AddStored(40, 30);
    // Opened after the image was added, so this workstation knows the image from the start.
    CTheDocument& second = Open(m_db->Connect());
    bool control = false;
    // This reading matters: it makes the second workstation remember that there are no faces,
    // which is the stale answer expected until Refresh.
    EXPECT_TRUE(second.Impl().GetImageFaceRecords(image, control).isEmpty());

    const CImageFace face = Face(0.3, {1, 0.7}, {0, 0.6});
    first.Impl().SetImageFaces(image, {face});
    EXPECT_TRUE(second.Impl().GetImageFaceRecords(image, control).isEmpty()) << "read before the refresh";
    EXPECT_TRUE(control);

    second.Impl().Refresh();
    const QList<CImageFace> seen = second.Impl().GetImageFaceRecords(image, control);
    EXPECT_FALSE(control);
    ASSERT_EQ(seen.size(), 1);
    ExpectSameFace(seen[0], face);
    EXPECT_EQ(seen[0].RightEyeEstimate.State, 0);
}

TEST_F(PicturesSqlTest, AFailingFaceWritePassesOnAndLeavesEverythingAsItWas)
{
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddStored(40, 30);
    store.SetImageFaces(image, {Face(0.1, {1, 0.5}, {1, 0.5})});
    bool control = false;
    // Also makes sure the faces are cached before the row disappears.
    ASSERT_EQ(store.GetImageFaceRecords(image, control).size(), 1);
    // The image goes on another workstation: its rows go with it and no new one may refer to it.
    m_db->Exec("DELETE FROM Images WHERE ImageID=" + image.toQString().toStdString());
    Events();
    // Two faces are written where one is cached, so a count of one afterwards shows that the cache
    // was not updated ahead of the failed write.
    EXPECT_ANY_THROW(store.SetImageFaces(image, {Face(0.2, {1, 0.5}, {1, 0.5}), Face(0.3, {1, 0.5}, {1, 0.5})}));
    EXPECT_EQ(Events(), QStringList());
    EXPECT_EQ(store.GetImageFaceRecords(image, control).size(), 1) << "the cached faces stay";
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaces WHERE ImageID=", image), "0");
}

// Orientation

TEST_F(PicturesSqlTest, TurningAnImageStoresItsOrientationAndATurnedDraftAndDropsItsFaces)
{
    Open();
    CTheDocumentImpl& store = Impl();
    // White with a red top right corner, which a quarter turn to the left brings to the top
    // left.
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    // The red block covers x 34 to 39 and y 0 to 5. A quarter turn to the left takes (x, y) to (y,
    // 39 - x), so it lands on 0 to 5 in both directions, and the pixel (2, 2) checked below lies
    // well inside it.
    for (int y = 0; y < 6; ++y)
        for (int x = 34; x < 40; ++x)
            pixels.setPixel(x, y, qRgb(255, 0, 0));
    CNewImageInfo info;
    info.Bitmap = PictureOf(pixels);
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    store.SetImageFaces(image, {Face(0.1, {1, 0.5}, {1, 0.5})});
    // Puts the unturned draft into the cache, so that the later size check can show it was
    // replaced.
    ASSERT_NE(store.GetDraftBitmap(image, 0), nullptr);
    Events();

    store.RotateImageOrientation(image, 1);
    const QString id = image.toQString();
    // The turn reports the faces as changed too: they were found in the unturned picture, and
    // their positions no longer fit.
    EXPECT_EQ(Events(), (QStringList{QStringLiteral("ImageChangedEvent(%1,1)").arg(id),
                                       QStringLiteral("ImageFaceChangeEvent(%1,-1,stored)").arg(id)}));
    EXPECT_EQ(OfImage("SELECT Orientation FROM Images WHERE ImageID=", image), "1");
    EXPECT_EQ(StoredThumbnail(image).size(), QSize(30, 40));
    const QColor corner = StoredThumbnail(image).pixelColor(2, 2);
    EXPECT_TRUE(corner.red() > 200 && corner.green() < 80) << corner.name().toStdString();
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaceControls WHERE ImageID=", image), "0");
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaces WHERE ImageID=", image), "0");
    bool control = false;
    EXPECT_TRUE(store.GetImageFaceRecords(image, control).isEmpty());
    EXPECT_TRUE(control);
    EXPECT_EQ(store.GetBitmapSize(image, false), QSize(30, 40)) << "the cached draft is the turned one";
    EXPECT_EQ(store.GetThumbnailImage(image, true).size(), QSize(30, 40));
    // With false the thumbnail comes back in its unturned shape, although the stored one is
    // already turned.
    EXPECT_EQ(store.GetThumbnailImage(image, false).size(), QSize(40, 30));
    EXPECT_EQ(store.GetOriginalImage(image, true).size(), QSize(30, 40));
    EXPECT_EQ(store.GetBitmapSize(image, true), QSize(30, 40));
    EXPECT_EQ(store.GetOriginalImage(image, false).size(), QSize(40, 30));

    // Together with the first turn this makes 1 + 2 + 1 = 4 quarter turns, which wraps round to
    // orientation 0 and the original shape.
    store.RotateImageOrientation(image, 2);
    store.RotateImageOrientation(image, 1);
    EXPECT_EQ(OfImage("SELECT Orientation FROM Images WHERE ImageID=", image), "0");
    EXPECT_EQ(StoredThumbnail(image).size(), QSize(40, 30));

    // An image without a picture has nothing to turn: no event is fired and its orientation stays
    // 0.
    const CObjectID blank = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    Events();
    store.RotateImageOrientation(blank, 1);
    EXPECT_EQ(Events(), QStringList());
    EXPECT_EQ(OfImage("SELECT Orientation FROM Images WHERE ImageID=", blank), "0");
}

// An export asks the size of every picture's draft: the stored file's header tells it, and
// no draft is decoded for it; what a decode gives is the same size.
TEST_F(PicturesSqlTest, TheDraftsSizeIsReadFromItsHeaderWithoutDecodingIt)
{
    Open();
    CTheDocumentImpl& store = Impl();
    QList<CObjectID> images;
    for (const QSize& size : {QSize(8, 8), QSize(640, 480), QSize(37, 301)})
        images << AddStored(size.width(), size.height());
    store.ResetBitmapCache(nullptr);
    for (const CObjectID& image : images) {
        const QSize told = store.GetBitmapSize(image, false);
        // Must be checked before GetDraftBitmap is called in this pass, as that call decodes the
        // draft for the comparison.
        EXPECT_EQ(store.GetCachedBitmap(image, 0), nullptr) << "a draft was decoded for its size";
        EXPECT_FALSE(told.isEmpty());
        EXPECT_EQ(told, images::PictureSize(store.GetDraftBitmap(image, 0)));
    }
}

TEST_F(PicturesSqlTest, AFailingTurnPassesOnAndLeavesTheImageAsItWas)
{
    Open();
    CTheDocumentImpl& store = Impl();
    const CObjectID image = AddStored(40, 30);
    store.SetImageFaces(image, {Face(0.1, {1, 0.5}, {1, 0.5})});
    const std::string id = image.toQString().toStdString();
    // Another workstation holds the image's row: the turn's update waits a second, then fails.
    m_connection->Query("SET SESSION innodb_lock_wait_timeout=1");
    // The select locks the row for as long as this transaction stays open, so the lock lasts
    // through the turn and ends with the rollback.
    m_db->Admin().Begin();
    m_db->Admin().Query("SELECT ImageID FROM Images WHERE ImageID=" + id + " FOR UPDATE");
    Events();
    EXPECT_ANY_THROW(store.RotateImageOrientation(image, 1));
    m_db->Admin().Rollback();

    EXPECT_EQ(Events(), QStringList());
    EXPECT_EQ(OfImage("SELECT Orientation FROM Images WHERE ImageID=", image), "0");
    EXPECT_EQ(StoredThumbnail(image).size(), QSize(40, 30));
    // The face row is still there as well, so a failed turn leaves no half-finished state of new
    // faces and old orientation.
    EXPECT_EQ(OfImage("SELECT COUNT(*) FROM ImageFaces WHERE ImageID=", image), "1");
    // Starts as true, so that the false expected below must have been set by the call.
    bool control = true;
    EXPECT_EQ(store.GetImageFaceRecords(image, control).size(), 1);
    EXPECT_FALSE(control);
    // The cached orientation is still none: the unturned thumbnail is the stored one.
    EXPECT_EQ(store.GetThumbnailImage(image, false).size(), QSize(40, 30));
}

} // namespace
