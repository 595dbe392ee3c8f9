// The image records contract on the SQL store, and the SQL record read: how the columns and
// rows of an image become its record (paths, crops, colours, flags, faces, marks, chroma
// key, global id), the order of a type, and what listing a job costs in statements.

#include "imagerecordscontract.h"

#include "document/core/sqlpartcontext.h"
#include "document/details/details.h"
#include "document/images/imagerecordssql.h"
#include "document/images/imagesqltext.h"
#include "foundation/md5.h"
#include "foundation/base64.h"
#include "sql/statementcache.h"

#include <QBuffer>

#include <cmath>

namespace imagetest {

// The shared contract tests run here on the store that SqlImageStoreMaker builds. The fixture
// below uses the same maker, so its tests see the same kind of store but can also reach the tables
// behind it.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ImageRecordsContract, ::testing::Types<SqlImageStoreMaker>);

namespace {

// Tests write rows with plain SQL through Db() and read them back through Store(). The store keeps
// what it has read, so a row changed behind its back shows only after the caches are reset, or
// when that image has not been read yet.
class ImageRecordsSql : public ImageContractTest<SqlImageStoreMaker> {
protected:
    sqltest::TestDatabase& Db() { return MakerRef().Database(); }
    CTheDocumentSQL& Sql() { return MakerRef().Store(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }

    // An Images row of the job with the columns given beside its job, type and number.
    CObjectID Row(int number, const std::string& columns = "", const std::string& values = "", int type = -2)
    {
        // Columns and values are pasted into the statement as they stand: text must bring its own
        // SQL quotes, and both lists need the same length and order. Row(2, "TrimX", "4") ends as
        // (JobID,Type,Number,TrimX) VALUES (job,-2,2,4). The default type -2 reads back as
        // ImageTypeIndividual.
        Db().Exec("INSERT INTO Images (JobID,Type,Number" + (columns.empty() ? "" : "," + columns) + ") VALUES (" +
                  Job() + "," + std::to_string(type) + "," + std::to_string(number) +
                  (values.empty() ? "" : "," + values) + ")");
        // The id is the last one inserted on the admin connection, so it has to be taken before
        // any further insert.
        return CObjectID(QString::number(Db().Admin().GetLastInsertId()));
    }
    static std::string Id(const CObjectID& id) { return id.toQString().toStdString(); }
    void Exec(const std::string& sql) { Db().Exec(sql); }
    // The store reads the job afresh, as after a refresh.
    CImageRecord Fresh(const CObjectID& image)
    {
        // Without the reset a record loaded earlier in the test would be returned again, and the
        // rows just written would go unnoticed.
        Sql().ResetPeopleCaches();
        return Store().GetImageRecord(image);
    }
    // Statements the store's connection ran since the last call.
    double Statements()
    {
        // The counter belongs to one session, so it must be asked on the store's own connection.
        // The SHOW counts itself: if the last reading was 40 and the store then ran three
        // statements, this reading is 44, and 44 - 40 - 1 gives 3.
        const std::unique_ptr<sql::Result> result =
            Sql().Connection()->Query("SHOW SESSION STATUS WHERE Variable_name='Questions'");
        sql::Value value;
        const double now = result->Next() && result->GetColumn(1, value) ? value.ToQString().toDouble() : 0;
        const double ran = now - m_questions - 1; // less the SHOW itself
        m_questions = now;
        return ran;
    }

    // Counter value at the last call of Statements(). It starts at 0, so the first call returns
    // everything since the session began and serves only to set the base for the next one.
    double m_questions = 0;
};

std::string HexOf(const QByteArray& bytes)
{
    // A MySQL hex literal carries binary data inside statement text with no quoting or escaping,
    // so the result goes into VALUES without quotes.
    return "0x" + bytes.toHex().toStdString();
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded picture is complete there once save
    // returns, with no temporary file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST_F(ImageRecordsSql, LinkedPathsJoinTheFolderWithOneBackslash)
{
    // A NULL or empty folder leaves the bare file name. A folder that already ends in a separator
    // gets no second one, and a folder written with forward slashes is joined with a forward
    // slash, not a backslash.
    const struct {
        // Backslashes are escaped twice, once for C++ and once for SQL: four in this source are
        // two in the statement and one in the stored folder.
        const char* path; // SQL literal
        const char* read;
    } cases[] = {
        {"NULL", "a.jpg"},
        {"''", "a.jpg"},
        {"'C:\\\\pics'", "C:\\pics\\a.jpg"},
        {"'C:\\\\pics\\\\'", "C:\\pics\\a.jpg"},
        {"'/srv/pics/'", "/srv/pics/a.jpg"},
        {"'/srv/pics'", "/srv/pics/a.jpg"},
    };
    for (const auto& c : cases) {
        const CObjectID image = Row(1, "Path,Filename", std::string(c.path) + ",'a.jpg'");
        // The mask's file name comes from its own table, and the record must carry it whatever the
        // image's folder is.
        Exec("INSERT INTO ImageMasks (ImageID,Filename) VALUES (" + Id(image) + ",'m.png')");
        const CImageRecord record = Fresh(image);
        EXPECT_EQ(QString::fromStdU16String(record.File), QString::fromLatin1(c.read)) << c.path;
        EXPECT_TRUE(record.Flags & ImageFlagLinked) << c.path;
        EXPECT_FALSE(record.Flags & ImageFlagBlank) << c.path; // its picture is its file
        EXPECT_TRUE(QString::fromStdU16String(record.MaskFile).endsWith(QStringLiteral("m.png"))) << c.path;
        // Each case inserts image number 1 again, so the row goes before the next case starts.
        Exec("DELETE FROM Images WHERE ImageID=" + Id(image));
    }
    // A folder without a file name does not make a linked image: File stays empty although Path is
    // set, so the linked flag follows Filename alone.
    const CObjectID stored = Row(1, "Path", "'C:\\\\pics'");
    const CImageRecord record = Fresh(stored);
    EXPECT_TRUE(record.File.empty());
    EXPECT_FALSE(record.Flags & ImageFlagLinked);
    EXPECT_TRUE(record.Flags & ImageFlagBlank); // no file and no draft
    EXPECT_TRUE(record.Flags & ImageFlagHasProcessing);
}

TEST_F(ImageRecordsSql, CropsAndColoursAreRoundedOrClampedOnRead)
{
    // A crop is either clamped or rounded as a whole. When one value is out of bounds it is
    // clamped and the others keep their exact values: CropX -2 becomes -1.5 while CropY 0.004
    // stays 0.004. Only when all three are in bounds are they rounded to hundredths, as 1.234 to
    // 1.23 and 0.456 to 0.46.
    const struct {
        const char* columns;
        double x, y, scale;
        // Colour values are clamped one by one, each to its own range: red 41 becomes 40, green
        // -50 becomes -40 and saturation 45 becomes 40, while contrast already stops at 20.
        CColorCorrect colour;
    } cases[] = {
        {"7,0.2,0.1,0,0,0,0,0,0", 0.2, 0.1, 5.0, {}},            // scale out of bounds: clamped, unrounded
        {"1.234,0.456,-0.333,0,0,0,0,0,0", 0.46, -0.33, 1.23, {}}, // rounded to hundredths
        {"1,-2,0.004,0,0,0,0,0,0", -1.5, 0.004, 1.0, {}},
        {"1,0,0,10,-10,5,3,25,1", 0, 0, 1, CColorCorrect(10, -10, 5, 3, 20, 1)}, // contrast 25 -> 20
        {"1,0,0,41,-50,0,0,0,45", 0, 0, 1, CColorCorrect(40, -40, 0, 0, 0, 40)},
    };
    for (const auto& c : cases) {
        const CObjectID image =
            Row(1, "Scale,CropX,CropY,CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation", c.columns);
        const CImageRecord record = Fresh(image);
        EXPECT_DOUBLE_EQ(record.Crop.CropX, c.x) << c.columns;
        EXPECT_DOUBLE_EQ(record.Crop.CropY, c.y) << c.columns;
        EXPECT_DOUBLE_EQ(record.Crop.Scale, c.scale) << c.columns;
        // These rows leave TrimX and TrimY unset, so no trim may be reported whatever happened to
        // the other crop values.
        EXPECT_FALSE(record.Crop.HasTrim);
        EXPECT_TRUE(record.ColorCorrection == c.colour) << c.columns;
        Exec("DELETE FROM Images WHERE ImageID=" + Id(image));
    }
}

TEST_F(ImageRecordsSql, TrimNeedsBothNumbersAndViewsReadTheirCrops)
{
    const CObjectID both = Row(1, "TrimX,TrimY", "4,5");
    const CObjectID one = Row(2, "TrimX", "4");
    // The view set's generated id is what ImageViews refers to, and it is also the key under which
    // the crop appears in CropViews.
    Exec("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'Wide')");
    const std::string view = std::to_string(Db().Admin().GetLastInsertId());
    Exec("INSERT INTO ImageViews (ImageViewID,ImageID,Scale,CropX,CropY) VALUES (" + view + "," + Id(both) +
         ",9,0.123,0)");
    const CImageRecord record = Fresh(both);
    EXPECT_TRUE(record.Crop.HasTrim);
    EXPECT_EQ(record.Crop.TrimX, 4);
    EXPECT_EQ(record.Crop.TrimY, 5);
    ASSERT_EQ(record.CropViews.count(CObjectID(QString::fromStdString(view))), 1u);
    const CCropScale& wide = record.CropViews.at(CObjectID(QString::fromStdString(view)));
    // View crops follow the same rule as the main crop: scale 9 is clamped to 5, and so 0.123 is
    // left as it is instead of being rounded to 0.12.
    EXPECT_DOUBLE_EQ(wide.Scale, 5.0);
    EXPECT_DOUBLE_EQ(wide.CropX, 0.123);
    EXPECT_FALSE(wide.HasTrim);
    // No second reset is needed, as both rows were in place before Fresh cleared the caches.
    const CImageRecord half = Store().GetImageRecord(one);
    EXPECT_FALSE(half.Crop.HasTrim);
    // With TrimY missing, the stored TrimX of 4 is dropped and the field reads 1, so callers must
    // check HasTrim before using the numbers.
    EXPECT_EQ(half.Crop.TrimX, 1);
}

TEST_F(ImageRecordsSql, FlagsComeFromTheirColumnsAndTheDraftsHeader)
{
    // The three formats give PNG files of different colour types: with alpha, grey, and plain
    // colour. Only the first may be reported as having an alpha channel.
    QImage rgba(4, 4, QImage::Format_ARGB32);
    rgba.fill(QColor(10, 20, 30, 100));
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(7);
    QImage rgb(4, 4, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    // The short PNG stops at 25 bytes: 8 of signature, 8 of chunk length and name, 8 of width and
    // height and 1 of bit depth. The colour type would be the next byte, so alpha cannot be told
    // and reads as false, yet the image still counts as having a draft.
    const struct {
        const char* name;
        std::string thumbnail;
        bool blank;
        bool alpha;
    } cases[] = {
        {"png with alpha", HexOf(Encoded(rgba, "png")), false, true},
        {"png grey", HexOf(Encoded(grey, "png")), false, false},
        {"png rgb", HexOf(Encoded(rgb, "png")), false, false},
        {"jpeg", HexOf(Encoded(rgb, "jpg")), false, false},
        {"short png", HexOf(Encoded(rgba, "png").left(25)), false, false},
        {"no draft", "NULL", true, false},
    };
    for (const auto& c : cases) {
        const CObjectID image =
            Row(1, "IsOff,IsTagged,IsDuplicate,IsInLab,Preference,MaskOn,BackgroundOn", "1,0,1,1,2,0,1");
        Exec("INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (" + Id(image) + "," + c.thumbnail + ")");
        Fresh(image);
        const DWORD flags = Store().GetImageRecord(image).Flags;
        // The mask also names the flags whose columns are 0, so tagged and mask-on are checked to
        // be clear. Preference is a number held inside the flags, four bits up: 2 becomes 2 * 16 =
        // 0x20.
        EXPECT_EQ(flags & (ImageFlagOff | ImageFlagTagged | ImageFlagDuplicate | ImageFlagInLab | ImageFlagMaskOn |
                           ImageFlagBackgroundOn | ImageFlagPreference),
                  DWORD(ImageFlagOff | ImageFlagDuplicate | ImageFlagInLab | ImageFlagBackgroundOn | 0x20))
            << c.name;
        EXPECT_EQ(Store().IsBlankImage(image), c.blank) << c.name;
        EXPECT_EQ(Store().HasAlphaChannel(image), c.alpha) << c.name;
        EXPECT_TRUE(Store().IsImageDuplicate(image)) << c.name;
        EXPECT_FALSE(Store().IsLinkedImage(image)) << c.name;
        Exec("DELETE FROM Images WHERE ImageID=" + Id(image));
    }
    // A linked image whose draft is missing is not blank: its picture is its file.
    const CObjectID linked = Row(1, "Filename", "'x.png'");
    EXPECT_FALSE(Fresh(linked).Flags & ImageFlagBlank);
}

TEST_F(ImageRecordsSql, ProcessingStampKeyAndGlobalIdComeFromTheRow)
{
    // Two columns concern turning and must not be mixed up: Orientation (2) ends in the
    // processing's Rotate, while the Rotate column (-35) ends in the record's Rotation.
    const CObjectID image = Row(1, "Orientation,FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength,"
                                   "Rotate,CreatedAt,CreatedBy,ImageKey,ImageGID",
                                "2,1,0,1,5,70,-35,'2024-05-06 07:08:09','ann@lab','K2345678','ABCDEFGHIJKLMNOPQRSTUV'");
    const CImageRecord record = Fresh(image);
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    EXPECT_EQ(processing.Rotate, 2);
    EXPECT_TRUE(processing.FlipVertical);
    EXPECT_FALSE(processing.FlipHorizontal);
    EXPECT_TRUE(processing.Sharpen.On);
    EXPECT_EQ(processing.Sharpen.Kernel, 5);
    EXPECT_EQ(processing.Sharpen.Strength, 70);
    EXPECT_EQ(record.Rotation, -35);
    // The first 19 characters are the date and time down to the seconds; anything ISO format adds
    // after them, such as a zone, is left out of the comparison.
    EXPECT_EQ(record.Created.CreatedAt.toString(Qt::ISODate).left(19), QStringLiteral("2024-05-06T07:08:09"));
    EXPECT_EQ(record.Created.CreatedBy, QStringLiteral("ann@lab"));
    EXPECT_EQ(record.Key, u"K2345678");
    EXPECT_EQ(record.Type, ImageTypeIndividual);
    EXPECT_EQ(Store().GetImageGID(image), "ABCDEFGHIJKLMNOPQRSTUV");
    // The lookup works in both directions: the id stored in the row is returned for the image, and
    // leads back to it.
    EXPECT_EQ(Store().FindImageByGID("ABCDEFGHIJKLMNOPQRSTUV"), image);

    // An orientation out of 0 to 3 reads as none; a row without a global id takes the one
    // made from its id.
    const CObjectID other = Row(2, "Orientation", "7");
    EXPECT_EQ(CImageProcessing::CopyFromImageRecord(Fresh(other)).Rotate, 0);
    unsigned char digest[16];
    const std::string text = Id(other);
    // The digest is taken over the decimal text of the image id, not over its binary value. Its 16
    // bytes in URL-style base64 without padding make 22 characters, the same length as the stored
    // global id above.
    MD5Digest(digest, text.data(), text.size());
    EXPECT_EQ(Store().GetImageGID(other), ToBase64UrlId(digest));
    EXPECT_EQ(Store().GetImageGID(other), Store().GetImageGID(other));
}

TEST_F(ImageRecordsSql, FacesCountAsExaminedOnlyWithTheirControlRow)
{
    const CObjectID examined = Row(1);
    const CObjectID none = Row(2);
    const CObjectID faces = Row(3);
    // The second image gets a face row below but no control row, which separates "examined, no
    // face found" from "never examined".
    Exec("INSERT INTO ImageFaceControls (ImageID) VALUES (" + Id(examined) + "),(" + Id(faces) + ")");
    CImageFace landmarks;
    landmarks.Landmarks[0] = {0.25, 0.5};
    // Face index 1 is inserted before index 0, so the order of the result must come from
    // FaceIndex. An eye estimate packs state and score in one number: 0.8 reads as state 1 with
    // score 0.8, -0.6 as state 0 with score 0.6, and both NULL and 0 as state -1.
    Exec("INSERT INTO ImageFaces (ImageID,FaceIndex,CaptureX,CaptureY,CaptureCX,CaptureCY,Landmarks,PitchAngle,"
         "YawAngle,RollAngle,LeftEyeEstimate,RightEyeEstimate,TemplateType,TemplateValue) VALUES (" +
         Id(faces) + ",1,0.1,0.2,0.3,0.4," + HexOf(WriteFaceLandmarks(landmarks)) + ",1,2,3,0.8,-0.6,7,0x0102)," +
         "(" + Id(faces) + ",0,0.5,0.5,0.1,0.1,NULL,0,0,0,NULL,0,0,NULL)," + "(" + Id(none) +
         ",0,0,0,0,0,NULL,0,0,0,NULL,NULL,0,NULL)");
    Sql().ResetPeopleCaches();

    const CImageRecord a = Store().GetImageRecord(examined);
    EXPECT_FALSE(a.FacesNotExamined);
    EXPECT_TRUE(a.Faces.isEmpty());
    const CImageRecord b = Store().GetImageRecord(none);
    EXPECT_TRUE(b.FacesNotExamined);
    // Its face row exists in the table but is ignored, because the control row decides whether
    // faces count.
    EXPECT_TRUE(b.Faces.isEmpty());

    const CImageRecord c = Store().GetImageRecord(faces);
    EXPECT_FALSE(c.FacesNotExamined);
    ASSERT_EQ(c.Faces.size(), 2);
    EXPECT_DOUBLE_EQ(c.Faces[0].CaptureX, 0.5); // by face index
    // Missing landmarks read as NaN, not 0, since 0 would be a valid position.
    EXPECT_TRUE(std::isnan(c.Faces[0].Landmarks[0].x));
    EXPECT_EQ(c.Faces[0].LeftEyeEstimate.State, -1);
    EXPECT_EQ(c.Faces[0].RightEyeEstimate.State, -1);
    const CImageFace& face = c.Faces[1];
    EXPECT_DOUBLE_EQ(face.CaptureCY, 0.4);
    EXPECT_DOUBLE_EQ(face.Landmarks[0].y, 0.5);
    EXPECT_DOUBLE_EQ(face.RollAngle, 3);
    EXPECT_EQ(face.LeftEyeEstimate.State, 1);
    EXPECT_DOUBLE_EQ(face.LeftEyeEstimate.Score, 0.8);
    EXPECT_EQ(face.RightEyeEstimate.State, 0);
    EXPECT_DOUBLE_EQ(face.RightEyeEstimate.Score, 0.6);
    EXPECT_EQ(face.TemplateType, 7);
    EXPECT_EQ(face.TemplateValue, QByteArray("\x01\x02", 2));

    // Alone, the same rows read the same way (another workstation's image).
    Exec("INSERT INTO ImageFaceControls (ImageID) VALUES (" + Id(none) + ")");
    const CObjectID later = Row(4);
    Exec("INSERT INTO ImageFaceControls (ImageID) VALUES (" + Id(later) + ")");
    // This image was added after the others had been read, so it is loaded by itself, and its
    // control row must be honoured on that path too.
    EXPECT_FALSE(Store().GetImageRecord(later).FacesNotExamined);
    EXPECT_TRUE(Store().GetImageRecord(none).FacesNotExamined); // cached before its control row came
}

TEST_F(ImageRecordsSql, MarksChromaKeyAndExtrasOfTheRow)
{
    const CObjectID image = Row(1);
    const CObjectID bare = Row(2);
    Exec("INSERT INTO ImageMarks (ImageID,Head,Feet,Navel) VALUES (" + Id(image) + ",0.1,NULL,0.3)");
    // qCompress puts a four-byte length before the zlib data. Cutting it off leaves a plain zlib
    // stream, so Garbage tests that form while Opaque goes through PackText.
    const QByteArray rawZlib = qCompress(QByteArray(" 1 2 3 4 5")).mid(4);
    Exec("INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) VALUES (" + Id(image) +
         ",1,'plain profile','" + PackText(" 0 9 9 9 9") + "','" +
         Base64Encode(rawZlib.constData(), std::size_t(rawZlib.size()), false) + "')");
    Exec("INSERT INTO ImageExtras (ImageID,FieldName,IntegerValue) VALUES (" + Id(image) + ",'Seat',12)");
    // An extra with neither a field id nor a name has nothing to be filed under. It must be
    // skipped, which is why just one field is expected below.
    Exec("INSERT INTO ImageExtras (ImageID,FieldName,TextValue) VALUES (" + Id(image) + ",'',  'skipped')");

    const CImageRecord record = Fresh(image);
    EXPECT_DOUBLE_EQ(record.Marks.Head.Value, 0.1);
    EXPECT_FALSE(record.Marks.Head.Unset);
    // A NULL mark reads as -1 with Unset true, so it stays distinct from a mark placed at 0.
    EXPECT_DOUBLE_EQ(record.Marks.Feet.Value, -1.0);
    EXPECT_TRUE(record.Marks.Feet.Unset);
    EXPECT_DOUBLE_EQ(record.Marks.Navel.Value, 0.3);
    EXPECT_TRUE(record.Chroma.IsOn);
    EXPECT_EQ(record.Chroma.Kind, 1u);
    EXPECT_EQ(record.Chroma.Profile, "plain profile");
    // The packed text is a run of numbers, five to a sample, so " 0 9 9 9 9" yields exactly one.
    EXPECT_EQ(record.Chroma.Opaque, (QList<ChromaKeySample>{{0, 9, 9, 9, 9}}));
    EXPECT_EQ(record.Chroma.Garbage, (QList<ChromaKeySample>{{1, 2, 3, 4, 5}}));
    ASSERT_EQ(record.Details.Fields.GetCount(), 1);
    EXPECT_EQ(record.Details.Fields.GetAt(0).Name, QStringLiteral("Seat"));
    // This extra was stored by name without a field id, so the name itself serves as the key of
    // its value.
    EXPECT_EQ(record.Details.Values.GetValue(CObjectID(QStringLiteral("Seat"))).lVal, 12);

    // An image with no rows in the side tables still yields a full record, with marks unset,
    // chroma key off and no details.
    const CImageRecord plain = Store().GetImageRecord(bare);
    EXPECT_TRUE(plain.Marks.Head.Unset && plain.Marks.Feet.Unset && plain.Marks.Navel.Unset);
    EXPECT_FALSE(plain.Chroma.IsOn);
    EXPECT_EQ(plain.Details.Fields.GetCount(), 0);
}

TEST_F(ImageRecordsSql, TypesListByNumberThenIdAndSkipGaps)
{
    // Rows go in out of order and with gaps, so neither insertion order nor the stored numbers can
    // pass for the expected result.
    const CObjectID third = Row(30);
    const CObjectID first = Row(10);
    const CObjectID second = Row(20);
    const CObjectID group = Row(1, "", "", ImageTypeGroup);
    Sql().ResetPeopleCaches();
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{first, second, third}));
    // The image number is the place in the list counted from 1, not the Number column: stored
    // numbers 10, 20 and 30 read as 1, 2 and 3.
    EXPECT_EQ(Store().GetImageNumber(third), 3);
    EXPECT_EQ(Store().GetImageByNumber(1, ImageTypeIndividual), first);
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeGroup), QList<CObjectID>{group});
    EXPECT_EQ(Store().GetImageType(group), ImageTypeGroup);
    // Types are listed one after the other, so the group image comes last although its stored
    // number, 1, is the lowest.
    EXPECT_EQ(Store().GetAllImages(), (QList<CObjectID>{first, second, third, group}));
    EXPECT_FALSE(Store().ImageExists(CObjectID(QStringLiteral("999999"))));
    // An unknown image gives type 0 rather than an error.
    EXPECT_EQ(Store().GetImageType(CObjectID(QStringLiteral("999999"))), 0);
    EXPECT_FALSE(Store().IsValidImageNumber(0, ImageTypeIndividual));
    EXPECT_FALSE(Store().IsValidImageNumber(-1, ImageTypeIndividual));
    EXPECT_FALSE(Store().IsValidImageNumber(4, ImageTypeIndividual));
    EXPECT_TRUE(Store().IsValidImageNumber(3, ImageTypeIndividual));
}

TEST_F(ImageRecordsSql, ListingAJobCostsTheSameStatementsWhateverItsSize)
{
    // Each image gets a row in four side tables, so a read that queried them image by image would
    // show up at once as a count growing with the job.
    const auto addRows = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            const CObjectID image = Row(i + 1, "Filename", "'f" + std::to_string(i) + ".jpg'");
            Exec("INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (" + Id(image) + ",0x00)");
            Exec("INSERT INTO ImageMarks (ImageID,Head) VALUES (" + Id(image) + ",0.5)");
            Exec("INSERT INTO ImageFaceControls (ImageID) VALUES (" + Id(image) + ")");
            Exec("INSERT INTO ImageExtras (ImageID,FieldName,TextValue) VALUES (" + Id(image) + ",'n','v')");
        }
    };
    const auto list = [&] {
        Sql().ResetPeopleCaches();
        // This call only moves the base of the counter, so that the setup and the reset are not
        // charged to the listing.
        Statements();
        std::size_t read = 0;
        for (const int type : {ImageTypeIndividual, ImageTypeGroup})
            for (const CObjectID& image : Store().GetImagesOfType(type))
                read += Store().GetImageRecord(image).File.size() > 0 ? 1 : 0;
        return std::make_pair(read, Statements());
    };
    addRows(0, 10);
    const auto small = list();
    EXPECT_EQ(small.first, 10u);
    addRows(10, 40);
    const auto large = list();
    EXPECT_EQ(large.first, 50u);
    // Listing 50 images must cost as many statements as listing 10. The equality catches a query
    // per image, and the limit below keeps the fixed cost small.
    EXPECT_EQ(large.second, small.second);
    EXPECT_LE(large.second, 10); // two type lists and one statement per table

    // An image another workstation adds later is read alone.
    const CObjectID later = Row(100, "Filename", "'late.jpg'");
    // The job is already cached from the last listing, so what follows is the cost of one unknown
    // image: at most five statements for the first read and none for the second, which comes from
    // the cache.
    Statements();
    EXPECT_EQ(Store().GetImagePath(later), u"late.jpg");
    EXPECT_LE(Statements(), 5);
    EXPECT_EQ(Store().GetImagePath(later), u"late.jpg");
    EXPECT_EQ(Statements(), 0);
}

TEST_F(ImageRecordsSql, DetailColumnsFollowTheImageFieldsWhenTheyChange)
{
    sqljobtest::AddSiteDetailColumn(Db(), "ImageDetails", QStringLiteral("Seat"));
    // The backtick in the name checks that column names are quoted when the statement is built:
    // inside a quoted identifier it has to be doubled, as in the insert below.
    sqljobtest::AddSiteDetailColumn(Db(), "ImageDetails", QStringLiteral("Row`s"));
    Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (4,'Seat',0)");
    const CObjectID seat(QString::number(Db().Admin().GetLastInsertId()));
    Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (4,'Row`s',0)");
    const CObjectID rows(QString::number(Db().Admin().GetLastInsertId()));
    // This field belongs to the job and has no column in ImageDetails. Its value sits in
    // ImageExtras under the field's id, so the record has to merge both sources.
    Exec("INSERT INTO Fields (JobID,FieldSet,Name,Type) VALUES (" + Job() + ",4,'Grade',0)");
    const CObjectID grade(QString::number(Db().Admin().GetLastInsertId()));
    const CObjectID image = Row(1);
    Exec("INSERT INTO ImageDetails (ImageID,Seat,`Row``s`) VALUES (" + Id(image) + ",'A7','B')");
    Exec("INSERT INTO ImageExtras (ImageID,FieldID,TextValue) VALUES (" + Id(image) + "," + Id(grade) + ",'4')");

    CDetailsFields fields;
    fields.Add(CDetailsField(seat, QStringLiteral("Seat"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
    SqlPartContext context(Db().Connect(), Sql().GetJobId(), Store());
    // The lambda returns the local list as it stands at each call, so changing fields below
    // changes what the next read asks for. The list and the context are declared first and so
    // outlive the reader.
    CImageRecordsSql records(context, [&] { return fields; });
    const auto text = [](const CImageRecord& record, const CObjectID& field) {
        const VARIANT& value = record.Extras.GetValue(field);
        // Anything but a string value gives an empty text, so a field that was not read compares
        // equal to QString().
        return value.vt == VT_BSTR ? VariantToDisplayText(value) : QString();
    };
    EXPECT_EQ(text(records.LoadImageRecord(image), seat), QStringLiteral("A7"));
    EXPECT_EQ(text(records.LoadImageRecord(image), rows), QString());
    EXPECT_EQ(text(records.LoadImageRecord(image), grade), QString()); // not a field of the list

    // Read again alone after the list changed: the statement follows the new list.
    fields.Add(CDetailsField(rows, QStringLiteral("Row`s"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
    fields.Add(CDetailsField(grade, QStringLiteral("Grade")));
    // The record cached under the old list has to be dropped, or the load would return it without
    // the two new fields.
    records.DropRecord(image);
    const CImageRecord again = records.LoadImageRecord(image);
    EXPECT_EQ(text(again, seat), QStringLiteral("A7"));
    EXPECT_EQ(text(again, rows), QStringLiteral("B"));
    EXPECT_EQ(text(again, grade), QStringLiteral("4"));

    // And so does the read of the whole job.
    fields.RemoveById(seat);
    records.Reset();
    const CImageRecord whole = records.LoadImageRecord(image);
    EXPECT_EQ(text(whole, seat), QString());
    EXPECT_EQ(text(whole, rows), QStringLiteral("B"));
}

} // namespace
} // namespace imagetest
