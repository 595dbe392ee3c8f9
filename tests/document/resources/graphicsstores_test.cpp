// The graphics contract on both stores, and what each store does its own way: the job
// file's storage, its sweep of graphics nothing refers to and its search for graphic
// files; the SQL rows, the auxiliary copies and the kept records.

#include "graphicscontract.h"
#include "resourcestoremakers.h"

#include "document/core/jobpaths.h"
#include "document/details/details.h"
#include "document/resources/bitmaprecord.h"
#include "document/resources/graphicreferences.h"
#include "foundation/myexception.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QDir>

#include <string>

namespace graphictest {

// Job file side of the contract. The graphic search folders are reached through a free function
// and outlive the maker, so the maker notes them when it is built and puts them back when it is
// destroyed. Without that, the folders of one test would be searched in the next.
class WkzGraphicsMaker : public WkzResourceStoreMaker {
public:
    ~WkzGraphicsMaker() { GraphicSearchPaths()[0] = m_previousFolders; }

    CObjectID GraphicImageField() { return AddGraphicField(&CDetailsSetup::ImageFields); }
    // The member pointer chooses the list, so the same code serves image fields and item fields.
    // The setup is copied, extended and set as a whole, which keeps the fields that are already
    // there. The id is made here, so it can be returned without looking the field up again.
    CObjectID AddGraphicField(CDetailsFields CDetailsSetup::*fields)
    {
        CDetailsSetup setup = Store().GetDetails().setup;
        const CDetailsField field(NewGuidId(), QStringLiteral("Logo"), DetailTypeGraphic);
        (setup.*fields).Add(field);
        Store().SetDetailsSetup(setup);
        return field.Id;
    }
    // Replaces the list instead of adding to it, so only the folder of the last call is searched.
    // The job need not be reopened: the next lookup already uses the new folder.
    void AddGraphicFolder(const QString& folder) { GraphicSearchPaths()[0] = QStringList{folder}; }

private:
    // Initialized before the constructor's body and thus before AddGraphicFolder can change the
    // list; it holds the folders as they were before this maker.
    QStringList m_previousFolders = GraphicSearchPaths()[0];
};

// SQL side of the contract. The field id comes from the store and the search folder is a row of
// the database, so adding a folder needs a reopen here.
class SqlGraphicsMaker : public SqlResourceStoreMaker {
public:
    CObjectID GraphicImageField()
    {
        // The field goes in with an empty id, and the id to return is read from the fields that
        // SetImageFields gives back.
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Logo"), DetailTypeGraphic));
        return SetImageFields(fields).GetAt(0).Id;
    }
    // A graphic folder of every job of the database; the folders are read when a job is
    // opened.
    void AddGraphicFolder(const QString& folder)
    {
        const std::unique_ptr<sql::PreparedStmt> insert =
            Database().Admin().Prepare("INSERT INTO Paths (Type,Path,Sequence) VALUES (2,?,1)", 1);
        // Bound as a parameter, so a quote or backslash in the folder's path needs no escaping.
        insert->Bind(0, sql::Value(folder.toStdU16String()));
        insert->Execute();
        Reopen();
    }
};

// Both stores run the same contract tests. The names JobFile and Sql become the prefixes that tell
// the two runs apart in the output.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, GraphicsContract, ::testing::Types<WkzGraphicsMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, GraphicsContract, ::testing::Types<SqlGraphicsMaker>);

// The job file

class GraphicsWkzTest : public ::testing::Test {
protected:
    // Built with the fixture, so each test starts with a job of its own.
    WkzGraphicsMaker maker;
    CTheDocumentImpl& Store() { return maker.Document().Impl(); }
    QString File() const { return QString::fromStdU16String(maker.Path()); }

    // An empty text is written as an empty VARIANT, not as an empty string; this is how the tests
    // let an object go of its graphic.
    void SetValue(const CObjectID& image, const CObjectID& field, const QString& text)
    {
        CDetailsValues values;
        values.SetValue(field, text.isEmpty() ? VARIANT() : VariantFromQString(text));
        Store().SetImageDetailValues(image, values);
    }
};

TEST_F(GraphicsWkzTest, TheGraphicsStorageHoldsTheListTheLinksAndOneStreamPerGraphic)
{
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), u"crest.png");
    // The listing below reads the file on disk, so the job is saved and closed first.
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());

    QStringList graphics;
    // Each line gives the entry's path and, for a stream, its size and its first bytes in hex,
    // parted by tabs. Only the entries of the graphics storage are kept.
    for (const QString& line : testsupport::olefileListing(File()))
        if (line.startsWith(QLatin1String("@Graphics/")))
            graphics.append(line);
    // The storage itself and three streams. The indexes below depend on the order of the listing:
    // storage, graphic, links, list.
    ASSERT_EQ(graphics.size(), 4) << graphics.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(graphics[0], QStringLiteral("@Graphics/"));
    EXPECT_TRUE(graphics[1].startsWith(QStringLiteral("@Graphics/-") + graphic.toQString() + QStringLiteral("\t")));
    // The first eight bytes of the graphic's record: version 0x0100, kind 1 for Bitmap, and the
    // first half of the FFFFFFFF that means no colour.
    EXPECT_TRUE(graphics[1].endsWith(QStringLiteral("\t000101000000ffff")));
    // The list and the links open with the store's schema word before the record's own.
    EXPECT_EQ(graphics[2], QStringLiteral("@Graphics/@Links\t8\t0001000100000000"));
    EXPECT_TRUE(graphics[3].startsWith(QStringLiteral("@Graphics/@List\t")));
    // After the two schema words comes 01 00 00 00 for the one graphic, where the links have four
    // zeros.
    EXPECT_TRUE(graphics[3].endsWith(QStringLiteral("\t0001000101000000")));
}

TEST_F(GraphicsWkzTest, AGraphicIsRemovedWithItsStreamAndAddingItAgainKeepsTheFirstSource)
{
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), u"first.png");
    // The id comes from the picture and its transparency, not from the source, so the second add
    // finds the first graphic. This store then leaves the source as it was, while the SQL store
    // overwrites it in its row.
    EXPECT_EQ(Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), u"second.png"), graphic);
    EXPECT_EQ(Store().GetGraphicName(graphic), u"first.png");

    Store().RemoveGraphic(graphic);
    Store().RemoveGraphic(graphic); // gone already: nothing happens
    EXPECT_TRUE(Store().GetGraphics().isEmpty());
    EXPECT_EQ(Store().GetGraphicName(graphic), CStringW());
    EXPECT_FALSE(Store().GetGraphic(graphic.text(), false).value.bitmap);
    // The checks above see only the open job. After reopening, the list must be empty in the file
    // too, and no entry of the file may still carry the graphic's id in its name.
    maker.Reopen();
    EXPECT_TRUE(Store().GetGraphics().isEmpty());
    for (const QString& line : testsupport::olefileListing(File()))
        EXPECT_FALSE(line.contains(graphic.toQString())) << line.toStdString();
}

// The sweep drops a graphic only if an earlier save noted it as referred to and nothing refers to
// it now. The steps therefore alternate between changing a reference and reopening, and each
// reopen both notes the current references and sweeps.
TEST_F(GraphicsWkzTest, SavingKeepsTheGraphicsAnyObjectRefersToAndDropsTheRest)
{
    const CObjectID imageField = maker.GraphicImageField();
    const CObjectID subjectField = maker.AddGraphicField(&CDetailsSetup::ItemFields);
    const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    const CObjectID subject = Store().AddItemWithFlags(CObjectID(), false);
    const CObjectID shared = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), CStringW());
    const CObjectID own = Store().AddGraphic(Bitmap(Drawing(20, 10, 2)), CStringW());
    const CObjectID unused = Store().AddGraphic(Bitmap(Drawing(20, 10, 3)), CStringW());
    SetValue(image, imageField, shared.toQString());
    Store().SetItemDetailValue(subject, subjectField, VariantFromQString(shared.toQString()));
    // Notes the shared graphic, which the image and the subject both refer to at this point.
    maker.Reopen();
    // The image moves from the shared graphic to its own. The shared one stays because the subject
    // still refers to it, and the next reopen notes the image's own graphic.
    SetValue(image, imageField, own.toQString());
    maker.Reopen();
    // Added while nothing referred to it, the unused graphic was never noted as referred to.
    EXPECT_EQ(Store().GetGraphics().size(), 3);

    // The image lets go of its own graphic; the subject still holds the shared one.
    SetValue(image, imageField, QString());
    // Its own graphic was noted and has lost its only holder, so it goes here.
    maker.Reopen();
    // GetGraphics answers in the order of the ids, and the ids follow from the pictures, so the
    // expected list is sorted instead of relying on the order of adding.
    QList<CObjectID> expected{shared, unused};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Store().GetGraphics(), expected);

    // The last reference to the shared graphic ends. Only the graphic that was never referred to
    // is left after the reopen.
    Store().SetItemDetailValue(subject, subjectField, VARIANT());
    maker.Reopen();
    EXPECT_EQ(Store().GetGraphics(), QList<CObjectID>{unused});
}

// The removal at once, without a save: RemoveGraphicIfUnheld has to look at the holders of every
// kind, not just at the object whose cell was emptied.
TEST_F(GraphicsWkzTest, EmptyingOneObjectsGraphicKeepsTheGraphicAnotherObjectShares)
{
    const CObjectID imageField = maker.GraphicImageField();
    const CObjectID subjectField = maker.AddGraphicField(&CDetailsSetup::ItemFields);
    const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    const CObjectID subject = Store().AddItemWithFlags(CObjectID(), false);
    const CObjectID shared = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), CStringW());
    SetValue(image, imageField, shared.toQString());
    Store().SetItemDetailValue(subject, subjectField, VariantFromQString(shared.toQString()));
    // Two objects hold the graphic, but the result is a set, so it appears once.
    EXPECT_EQ(GraphicsHeldByJob(Store()), std::set<CObjectID>{shared});

    // The image's cell is emptied: the subject still shows the graphic.
    SetValue(image, imageField, QString());
    // The image no longer holds the graphic but the subject does, so this call must leave it
    // alone.
    RemoveGraphicIfUnheld(Store(), shared);
    EXPECT_EQ(Store().GetGraphics(), QList<CObjectID>{shared});
    EXPECT_TRUE(Store().GetGraphic(shared.text(), false).value.bitmap);

    // The last holder lets go: the graphic goes at once.
    Store().SetItemDetailValue(subject, subjectField, VARIANT());
    // No reopen is needed in between: the call works on the values the job has now.
    RemoveGraphicIfUnheld(Store(), shared);
    EXPECT_TRUE(Store().GetGraphics().isEmpty());
}

TEST_F(GraphicsWkzTest, AGraphicStreamOfAnUnknownSchemaReadsAsEmpty)
{
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), CStringW());
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    // Overwrites the first two bytes of the graphic's stream, making its version 0x0300. The job
    // is closed around the patch, so that the file is changed on disk and then read afresh.
    testsupport::patchStream(File(), {QStringLiteral("@Graphics"), ObjectStreamName(graphic)}, 0,
                             testsupport::hex("00 03"));
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 0));
    // The list has its own stream, which the patch does not touch, so the graphic is still listed
    // although its picture reads as empty.
    EXPECT_EQ(Store().GetGraphics(), QList<CObjectID>{graphic});
    EXPECT_EQ(Store().GetGraphic(graphic.text(), false).value.kind, CGraphicValue::Empty);
    EXPECT_EQ(Store().GetGraphic(graphic.text(), true).value.kind, CGraphicValue::Empty);
}

TEST_F(GraphicsWkzTest, AListOfANewerVersionRefusesTheJobFile)
{
    Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), CStringW());
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    // Here the list itself gets the schema word 0x0200. One unknown graphic stream costs only that
    // graphic, but an unknown list makes the whole job refuse to open.
    testsupport::patchStream(File(), {QStringLiteral("@Graphics"), QStringLiteral("@List")}, 0,
                             testsupport::hex("00 02"));
    try {
        maker.Document().OpenFile(maker.Path(), 0);
        // Reached whenever OpenFile returns, with true or with false: the refusal has to be an
        // exception.
        ADD_FAILURE() << "the job opened";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_FILE_INVALID);
    }
}

// Where a job file looks for a graphic's file. The job is <dir>/job.wkz; the option folder
// is <dir>/options.
struct ResolveCase {
    const char* label;
    std::vector<const char*> files; // below the job's folder
    const char* name;
    const char* found; // below the job's folder; null: nothing
};

void PrintTo(const ResolveCase& c, std::ostream* out)
{
    *out << c.label;
}

// The base fixture is a plain test, so the parameter comes in through WithParamInterface; the
// cases get the same maker and helpers as the other job file tests.
class GraphicsWkzResolve : public GraphicsWkzTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(GraphicsWkzResolve, FindsTheFileInTheFirstPlaceThatHoldsIt)
{
    const ResolveCase& c = GetParam();
    const QDir dir(maker.Dir());
    // Set in every case, also where no file is put into the folder or the folder does not exist;
    // the search then goes on to the next place.
    maker.AddGraphicFolder(dir.filePath(QStringLiteral("options")));
    for (const char* file : c.files) {
        const QString path = dir.filePath(QString::fromUtf8(file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The format is given explicitly, so it does not hang on the extension. All files hold the
        // same picture because only the path found is compared.
        ASSERT_TRUE(Drawing(4, 4, 1).save(path, "PNG"));
    }
    const CStringW expected = c.found ? dir.filePath(QString::fromUtf8(c.found)).toStdU16String() : CStringW();
    EXPECT_EQ(Store().ResolveGraphicPath(QString::fromUtf8(c.name).toStdU16String()), expected);
}

// Together the cases fix the order: option folder, the job's own folder, job#graphics, job#images.
// The bare file name is tried in these places before the name as given, so "logos\\crest.png"
// finds job#images/crest.png even though logos/crest.png exists. The cases with two spellings of
// one name need a file system that tells letter case apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsWkzResolve,
    ::testing::Values(
        ResolveCase{"the option folder comes first", {"options/crest.png", "crest.png"}, "crest.png", "options/crest.png"},
        ResolveCase{"beside the job", {"crest.png", "job#graphics/crest.png"}, "crest.png", "crest.png"},
        ResolveCase{"the job's graphics folder", {"job#graphics/crest.png", "job#images/crest.png"}, "crest.png",
                    "job#graphics/crest.png"},
        ResolveCase{"the job's images folder", {"job#images/crest.png"}, "crest.png", "job#images/crest.png"},
        ResolveCase{"the file name before the name as given", {"logos/crest.png", "job#images/crest.png"},
                    "logos\\crest.png", "job#images/crest.png"},
        ResolveCase{"the name as given below the job", {"logos/crest.png"}, "logos\\crest.png", "logos/crest.png"},
        ResolveCase{"a Windows path finds its file name", {"crest.png"}, "C:\\Art\\crest.png", "crest.png"},
        ResolveCase{"another case where only one file matches", {"job#graphics/Crest.PNG"}, "crest.png",
                    "job#graphics/Crest.PNG"},
        ResolveCase{"the exact name where two files match", {"CREST.png", "crest.png"}, "crest.png", "crest.png"},
        ResolveCase{"no guess where two other files match", {"CREST.png", "Crest.png"}, "crest.png", nullptr},
        ResolveCase{"a name does not climb out of the job's folder", {"../outside.png"}, "../outside.png", nullptr},
        ResolveCase{"nothing", {"other.png"}, "crest.png", nullptr}),
    testsupport::PrintedName());

TEST_F(GraphicsWkzTest, AnAbsoluteSourceIsItsOwnFileAndAnUntitledJobSearchesOnlyAbsoluteOptionFolders)
{
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("crest.png"));
    ASSERT_TRUE(Drawing(4, 4, 1).save(file, "PNG"));
    // An absolute source is found although its folder is neither a search folder nor below the
    // job.
    EXPECT_EQ(Store().ResolveGraphicPath(file.toStdU16String()), file.toStdU16String());

    // A new job that was never saved has no folder of its own, which leaves only the option
    // folders to search.
    CTheDocument untitled(CTheDocument::StoreJobFile);
    ASSERT_TRUE(untitled.NewFile(nullptr, 0, nullptr, false));
    ASSERT_TRUE(untitled.Impl().IsUntitled());
    const QString relative = QStringLiteral("pictures");
    // The first two entries are not absolute. The third starts with the folder that does hold
    // crest.png, but with its ending it must not be taken for that folder.
    for (const QString& entry : {relative, QStringLiteral("@\\"), elsewhere.path() + QStringLiteral("/@+")}) {
        maker.AddGraphicFolder(entry);
        EXPECT_EQ(untitled.Impl().ResolveGraphicPath(u"crest.png"), CStringW()) << entry.toStdString();
    }
    // The same folder without the ending finds the file, which shows that the empty answers above
    // came from the form of the entries.
    maker.AddGraphicFolder(elsewhere.path());
    EXPECT_EQ(untitled.Impl().ResolveGraphicPath(u"crest.png"), file.toStdU16String());
}

// The SQL store

class GraphicsSqlTest : public ::testing::Test {
protected:
    // When the skip is taken, SetUp returns before a maker exists and GoogleTest does not run the
    // test's body. This is why the maker is a pointer filled here and not a plain member as in the
    // job file's fixture.
    void SetUp() override
    {
        const std::string missing = SqlGraphicsMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlGraphicsMaker>();
    }
    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    // The first column of the first row as text; "NULL" for NULL, "" for no row.
    std::string Single(const std::string& sql)
    {
        // Asks the database directly instead of going through the store, so the answer is what the
        // tables hold and not a record the store keeps in memory.
        const std::unique_ptr<sql::Result> result = maker->Database().Admin().Query(sql);
        if (!result->Next())
            return std::string();
        sql::Value value;
        return result->GetColumn(0, value) && !value.IsNull() ? value.ToQString().toStdString() : std::string("NULL");
    }
    // The auxiliary database has the main one's name with _aux appended. The backticks quote that
    // name; the table name follows unquoted.
    std::string Aux(const std::string& table) { return "`" + maker->Database().Name().toStdString() + "_aux`." + table; }

    std::unique_ptr<SqlGraphicsMaker> maker;
};

TEST_F(GraphicsSqlTest, TheRowKeepsNameSourceAndTransparencyAndOnlyAnEmbeddedGraphicHasAnAuxiliaryCopy)
{
    // One graphic of each sort: this one has a source and a transparency colour, the next has
    // neither.
    const CObjectID referenced = Store().AddGraphic(Bitmap(Drawing(20, 10, 1), 0x00A0B0C0), u"/art/crest.png");
    const CObjectID embedded = Store().AddGraphic(Bitmap(Drawing(20, 10, 2)), CStringW());
    EXPECT_EQ(referenced.text().size(), 22u);
    const std::string where = " FROM Graphics WHERE GraphicKey='" + referenced.toQString().toStdString() + "'";
    // The name is the source without its folder and extension.
    EXPECT_EQ(Single("SELECT Name" + where), "crest");
    EXPECT_EQ(Single("SELECT Source" + where), "/art/crest.png");
    // The colour is kept as a plain number: 0x00A0B0C0 reads back as 10531008.
    EXPECT_EQ(Single("SELECT MaskColor" + where), std::to_string(0x00A0B0C0));
    // The database works out the whole condition and answers 1 only if each part holds, so a
    // single query checks three columns.
    EXPECT_EQ(Single("SELECT Vector IS NULL AND MaskBitmap IS NULL AND Bitmap IS NOT NULL" + where), "1");
    // An empty source and NO_COLOR are stored as NULL, not as an empty text or a number.
    EXPECT_EQ(Single("SELECT Name IS NULL AND Source IS NULL AND MaskColor IS NULL FROM Graphics WHERE GraphicKey='" +
                     embedded.toQString().toStdString() + "'"),
              "1");

    // The auxiliary table is joined by the row's GraphicID, while the store's callers know a
    // graphic by its GraphicKey, so the number has to be looked up first.
    const std::string embeddedId =
        Single("SELECT GraphicID FROM Graphics WHERE GraphicKey='" + embedded.toQString().toStdString() + "'");
    const std::string referencedId = Single("SELECT GraphicID" + where);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM " + Aux("Graphics") + " WHERE GraphicID=" + embeddedId), "1");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM " + Aux("Graphics") + " WHERE GraphicID=" + referencedId), "0");
}

TEST_F(GraphicsSqlTest, AddingAgainReplacesTheRowsSourceWhichAKeptRecordShowsOnlyAfterReopening)
{
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), u"first.png");
    // By now the store keeps a record of the graphic with first.png. The same lookup further down
    // answers from that record even though the row already says second.png.
    EXPECT_EQ(Store().GetGraphicName(graphic), u"first.png");
    EXPECT_EQ(Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), u"second.png"), graphic);
    // The table holds this one graphic, so the query needs no condition; a count of one shows that
    // the second add reused the row.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Graphics"), "1");
    EXPECT_EQ(Single("SELECT Source FROM Graphics"), "second.png");
    EXPECT_EQ(Store().GetGraphicName(graphic), u"first.png");
    // Reopening gives up the kept records, so the next lookup reads the row.
    maker->Reopen();
    EXPECT_EQ(Store().GetGraphicName(graphic), u"second.png");
}

TEST_F(GraphicsSqlTest, RemovingChangesNothing)
{
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(20, 10, 1)), CStringW());
    // The same call removes the graphic at once in a job file. Here the graphic stays listed and
    // its row stays in the table.
    Store().RemoveGraphic(graphic);
    EXPECT_EQ(Store().GetGraphics(), QList<CObjectID>{graphic});
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Graphics"), "1");
}

TEST_F(GraphicsSqlTest, AMaskTakesTheColoursPlaceInTheKey)
{
    const QImage drawing = Drawing(20, 10, 1);
    // A drawing with another seed turned to grey, so the mask has many levels and differs from the
    // picture it belongs to.
    const ovuImage::ImagePtr mask = picturetest::Make(Drawing(20, 10, 9).convertToFormat(QImage::Format_Grayscale8));
    const CObjectID plain = Store().AddGraphic(Bitmap(drawing), CStringW());
    const CObjectID masked = Store().AddGraphic(CGraphicValue(picturetest::Make(drawing), mask, kNoKey), CStringW());
    // This value has the same mask and a colour as well. Its id must equal that of the graphic
    // with the mask alone, because the colour is left out of the key once there is a mask.
    const CObjectID both = Store().AddGraphic(
        CGraphicValue(picturetest::Make(drawing), CGraphicValue::Transparency{0x0000FF, mask}, kNoKey), CStringW());
    EXPECT_NE(masked, plain);
    EXPECT_EQ(both, masked);
    EXPECT_EQ(Single("SELECT MaskBitmap IS NOT NULL FROM Graphics WHERE GraphicKey='" + masked.toQString().toStdString() +
                     "'"),
              "1");

    // After reopening, the picture and its mask have to come from the database and not from the
    // values just added.
    maker->Reopen();
    const CGraphicNamedValue full = Store().GetGraphic(masked.text(), true);
    ASSERT_TRUE(full.value.bitmap);
    ovuImage::ImagePtr applied;
    EXPECT_EQ(full.value.bitmap->GetMaskImage(&applied), S_OK);
    EXPECT_TRUE(applied);
}

TEST_F(GraphicsSqlTest, WithoutItsAuxiliaryDatabaseAnEmbeddedGraphicHasItsPreviewOnly)
{
    // The picture takes 1400 * 880 * 3 = 3696000 bytes at 24 bits per pixel, more than a preview
    // keeps, so the whole of it is only in the auxiliary copy.
    const CObjectID graphic = Store().AddGraphic(Bitmap(Drawing(1400, 880, 1)), CStringW());
    // Empties the auxiliary table and leaves the graphic's row in the main database as it is.
    maker->Database().Exec(("DELETE FROM " + Aux("Graphics")).c_str());
    // Needed so that no record kept from the add can answer the lookups below.
    maker->Reopen();
    const CGraphicNamedValue full = Store().GetGraphic(graphic.text(), true);
    // The full lookup does not fall back on the preview: its value has no bitmap, and a caller
    // that wants the reduced picture must ask for it.
    EXPECT_FALSE(full.value.bitmap);
    EXPECT_TRUE(Store().GetGraphic(graphic.text(), false).value.bitmap);
}

} // namespace graphictest
