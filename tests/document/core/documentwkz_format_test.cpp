// The job file's bytes: the root streams as they are written and read, files of a newer
// version and damaged files, elements the store does not know, and other readers.

#include "documentwkz_testing.h"

#include "foundation/archive.h"
#include "foundation/base64.h"
#include "foundation/myexception.h"
#include "foundation/objectid.h"
#include "support/answeringprompt.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace wkztest;
using testsupport::hex;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

// STGM_CREATE replaces an element of the same name that is already there, so code that adds to an
// existing storage has to open it first.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// A compound file with the given streams; "a/b" puts stream b into storage a.
void WriteCompoundFile(const QString& file, const Contents& contents)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(file, kCreate, &root), S_OK);
    // The names double as paths. "@Details/Items/@List" splits into two storages and a stream; a
    // name that ends in a slash has an empty last part and makes just the storage.
    for (const auto& [name, bytes] : contents) {
        const QStringList parts = name.split(QLatin1Char('/'));
        StoragePtr at = root;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            if (parts[i].isEmpty())
                continue;
            StoragePtr child;
            // Several entries can share a storage, and creating it again would replace it together
            // with the streams written for earlier entries. The handles go at the end of each
            // pass, so the exclusive open for the next entry does not meet one still held.
            if (FAILED(at->OpenStorage(parts[i], STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &child))) {
                ASSERT_EQ(at->CreateStorage(parts[i], kCreate, &child), S_OK);
            }
            at = child;
        }
        if (!parts.last().isEmpty())
            WriteStream(at.get(), parts.last(), bytes);
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// "@Header" of major 1 with the key and generation.
QByteArray HeaderBytes(const char* key, DWORD generation)
{
    // With the key "KEY" this makes 34 bytes: 6 for the magic with its terminating zero, 2 for the
    // schema, low byte first as 00 01, 16 for the GID, 2 for the zero WORD, 1 for the key length,
    // 3 for the key and 4 for the generation. The cuts in DamagedJobFilesAreRefusedAsInvalid are
    // counted from this layout.
    return Record([&](Archive& ar) {
        ar.Write("@wkz@", 6);
        ar.WriteSchema(0x0100);
        ar.Write("0123456789abcdef", 16);
        ar << WORD(0) << CStringW(QString::fromLatin1(key).toStdU16String()) << generation;
    });
}

// The failure of an open; with `released`, also checks that the failed open let go of the file.
std::pair<HRESULT, QString> OpenFailure(const QString& file, bool released = false)
{
    // The document is still alive in the catch block, so the exclusive reopen there shows that the
    // failed open itself released the file, not the destructor.
    CTheDocument document(CTheDocument::StoreJobFile);
    try {
        document.OpenFile(W(file), 9);
    } catch (const CMyException& error) {
        EXPECT_FALSE(document.IsOpen());
        if (released) {
            StoragePtr root;
            EXPECT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        }
        return {error.code, QString::fromLocal8Bit(error.what())};
    }
    // Reached when the open raised nothing, whatever it returned. ADD_FAILURE does not stop the
    // test; the S_OK returned here fails the callers' comparison as well.
    ADD_FAILURE() << "opened " << file.toStdString();
    return {S_OK, QString()};
}

const QString kNewerVersion =
    QStringLiteral("Cannot open file as it was created in a more recent version of the application.");
const QString kInvalid = QStringLiteral("Cannot open file as it is invalid.");

int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output)
{
    // Gives -1 when the program cannot be started, runs longer than 60 seconds or crashes, and
    // leaves the output untouched then. Standard error is not collected.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    *output = process.readAllStandardOutput();
    return process.exitCode();
}

} // namespace

// One document serves the whole test, so state that the store keeps across a close is visible to
// the next open. The tests close the job before they read the saved file back with FileContents.
class JobFileFormat : public JobFileTest {
protected:
    // A job file holding the streams, opened; the document is the fixture's.
    bool Open(const Contents& contents, const QString& name = QStringLiteral("crafted.wkz"))
    {
        WriteCompoundFile(path(name), contents);
        return document.OpenFile(W(path(name)), 9);
    }
    // Saves after a change, so that the root streams are written.
    void ChangeAndSave()
    {
        document.SetJobNotes(u"changed");
        ASSERT_TRUE(document.SaveFile());
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

// The key is passed in to make it predictable. The GID is not known beforehand, so it is taken
// from the store, which still answers after the close, and decoded to its 16 raw bytes.
TEST_F(JobFileFormat, HeaderIsWrittenInItsDocumentedLayout)
{
    NewJobParameters parameters;
    parameters[u"FileKey"] = VariantFromQString(QStringLiteral("ABCD2345"));
    const CStringW file = W(path("header.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, &parameters, false));
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());

    const QByteArray header = FileContents(path("header.wkz")).at(QStringLiteral("@Header"));
    QByteArray gid;
    ASSERT_TRUE(Base64Decode(Store(document).GetJobGID(), gid));
    ASSERT_EQ(gid.size(), 16);
    // After the GID come the zero WORD, the length byte 08, the eight key characters as single
    // bytes and generation 1 as a little-endian DWORD. A new job is saved with 1; it is a later
    // open that raises it.
    EXPECT_EQ(header, hex("40 77 6B 7A 40 00 00 01") + gid + hex("00 00 08 41 42 43 44 32 33 34 35 01 00 00 00"));
}

TEST_F(JobFileFormat, HeaderFormsAreReadAndWrittenBackAsTheyCame)
{
    // Major 2 has four more bytes between the schema and the GID, and the WORD after the GID is 55
    // 66 here instead of zero. Both must survive a save, so they have values whose loss would
    // show.
    const QByteArray majorTwo = hex("40 77 6B 7A 40 00 00 02 11 22 33 44") + QByteArray("0123456789abcdef") +
                                hex("55 66 02 4B 31 07 00 00 00");
    struct Case {
        QByteArray read;
        QByteArray written; // after an open (generation + 1) and a save
    } cases[] = {
        {HeaderBytes("K1", 7), HeaderBytes("K1", 8)},
        {majorTwo, majorTwo.left(majorTwo.size() - 4) + hex("08 00 00 00")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const QString name = QStringLiteral("form%1.wkz").arg(index++);
        ASSERT_TRUE(Open({{QStringLiteral("@Header"), c.read}}, name));
        EXPECT_EQ(document.GetJobKey().size(), 2u);
        // Both forms hold generation 7, which the open raises to 8 in memory. The save writes 8
        // without raising it again and keeps the major the header came with.
        EXPECT_EQ(Store(document).GetFileGeneration(), 8);
        ChangeAndSave();
        ASSERT_TRUE(document.CloseFile());
        EXPECT_EQ(FileContents(path(name)).at(QStringLiteral("@Header")), c.written);
    }
}

TEST_F(JobFileFormat, AttributesOfEachMajorAreReadAndWrittenInTheLowestThatHoldsThem)
{
    // The aspect ratios: no entries, a trim of 4:5.
    const QByteArray tail = hex("00 02 00 00 00 00 00 01 01 04 00 00 00 05 00 00 00");
    // Major 1 has no texts, major 2 adds the workspace code and the templates folder, and major 3
    // adds the composite and traditional folders and a reserved text. The last row comes as major
    // 3 with its texts empty and must be written as major 1. An empty `written` means the same
    // bytes as were read.
    struct Case {
        QByteArray attributes;
        bool primaryFirst;
        const char16_t* workspace;
        const char16_t* templates;
        const char16_t* composite;
        const char16_t* traditional;
        // In the first row, 01 after the schema is the indexed flag, 00 10 00 00 the budget 0x1000
        // and 00 20 00 00 the draft size 0x2000. The primary-first flag follows bit 0 of the
        // schema's low byte: set in 03 and 01, clear in 00.
        bool indexed;
        DWORD budget;
        int draft;
        QByteArray written;
    } cases[] = {
        {hex("03 01 01 00 10 00 00 00 20 00 00"), true, u"", u"", u"", u"", true, 0x1000, 0x2000, {}},
        {hex("00 02 03 57 30 31 05 2F 74 6D 70 6C 00 00 00 00 00 00 00 01 00"), false, u"W01", u"/tmpl", u"",
         u"", false, 0, 0x10000, {}},
        {hex("01 03 00 00 04 63 6F 6D 70 04 74 72 61 64 03 78 79 7A 00 00 00 00 00 00 00 01 00"), true, u"",
         u"", u"comp", u"trad", false, 0, 0x10000,
         // the reserved text is written empty
         hex("01 03 00 00 04 63 6F 6D 70 04 74 72 61 64 00 00 00 00 00 00 00 00 01 00")},
        {hex("00 03 00 00 00 00 00 00 00 00 00 00 00 00 01 00"), false, u"", u"", u"", u"", false, 0, 0x10000,
         hex("00 01 00 00 00 00 00 00 00 01 00")},
    };
    // No workspace of that code is set up here: its job opens with the default one.
    testsupport::AnsweringPrompt prompt;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const QString name = QStringLiteral("attributes%1.wkz").arg(index++);
        ASSERT_TRUE(Open({{QStringLiteral("@Header"), HeaderBytes("KEY", 1)},
                          {QStringLiteral("@Attributes"), c.attributes + tail}},
                         name));
        CTheDocumentWKZ& store = Store(document);
        EXPECT_EQ(store.IsPrimaryImageFirst(), c.primaryFirst);
        EXPECT_EQ(store.GetWorkspaceCode(), c.workspace);
        EXPECT_EQ(store.GetTemplatesFolder(), c.templates);
        EXPECT_EQ(store.GetCompositeGroupsTemplatesFolder(), c.composite);
        EXPECT_EQ(store.GetTraditionalGroupsTemplatesFolder(), c.traditional);
        EXPECT_EQ(store.HasIndexedImages(ImageTypeIndividual), c.indexed);
        EXPECT_FALSE(store.HasIndexedImages(ImageTypeGroup));
        EXPECT_EQ(store.GetFinalBitmapBudget(), c.budget);
        EXPECT_EQ(store.GetDraftImageSize(ImageTypeIndividual), c.draft);
        ChangeAndSave();
        ASSERT_TRUE(document.CloseFile());
        const QByteArray expected = c.written.isEmpty() ? c.attributes : c.written;
        EXPECT_EQ(FileContents(path(name)).at(QStringLiteral("@Attributes")), expected + tail);
    }
    // The prompt outlives the loop, so this list covers all four opens, and only the row with W01
    // may add to it. The code itself stays W01 in the store and in the saved bytes, although the
    // default workspace is used.
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Job file uses a missing workspace with code W01. Default "
                                                       "workspace has been set for now.")});
}

// Two jobs go through the same document. The second has no "@Attributes", so nothing overwrites
// what was read from the first, and the close does not clear the workspace code, the indexed flag
// or the draft size.
TEST_F(JobFileFormat, AJobWithoutAttributesKeepsThoseHeldBefore)
{
    testsupport::AnsweringPrompt missingWorkspace;
    ASSERT_TRUE(Open({{QStringLiteral("@Header"), HeaderBytes("A", 1)},
                      {QStringLiteral("@Attributes"),
                       hex("00 02 03 57 30 31 00 01 00 10 00 00 00 20 00 00 00 01 00 00 00 00")}},
                     QStringLiteral("with.wkz")));
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(Open({{QStringLiteral("@Header"), HeaderBytes("B", 1)}}, QStringLiteral("without.wkz")));
    CTheDocumentWKZ& store = Store(document);
    EXPECT_EQ(store.GetWorkspaceCode(), u"W01");
    EXPECT_TRUE(store.HasIndexedImages(ImageTypeIndividual));
    EXPECT_EQ(store.GetDraftImageSize(ImageTypeIndividual), 0x2000);
    EXPECT_FALSE(store.IsPrimaryImageFirst()); // the close set it back
}

TEST_F(JobFileFormat, ImageViewsAndHeightSettingsRoundTrip)
{
    const QByteArray views = Record([](Archive& ar) {
        ar.WriteSchema(0x0100);
        ar << DWORD(2) << CStringW(u"Close") << CObjectID(u"V1") << CStringW(u"wide") << CObjectID(u"V2");
    });
    // After the schema, each indicator is a 16-bit code and a text with a length byte: 41 00 is A
    // and 03 31 35 30 is "150", then 5A 00 is Z and 03 31 39 30 is "190".
    const QByteArray heights = hex("00 01 41 00 03 31 35 30 5A 00 03 31 39 30");
    ASSERT_TRUE(Open({{QStringLiteral("@Header"), HeaderBytes("KEY", 1)},
                      {QStringLiteral("@ImageViews"), views},
                      {QStringLiteral("@HeightSettings"), heights}}));
    const HeightSettings settings = document.Impl().GetHeightSettings();
    EXPECT_EQ(settings.IndicatorCode1, u'A');
    EXPECT_EQ(settings.IndicatorHeight1, u"150");
    EXPECT_EQ(settings.IndicatorCode2, u'Z');
    EXPECT_EQ(settings.IndicatorHeight2, u"190");
    ChangeAndSave();
    ASSERT_TRUE(document.CloseFile());
    const Contents written = FileContents(path("crafted.wkz"));
    EXPECT_EQ(written.at(QStringLiteral("@ImageViews")), views);
    EXPECT_EQ(written.at(QStringLiteral("@HeightSettings")), heights);
}

TEST_F(JobFileFormat, FilesOfANewerVersionAreRefused)
{
    const QByteArray header = HeaderBytes("KEY", 1);
    const QByteArray attributes = hex("00 01 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00");
    // header.mid(8) drops the 6 magic and 2 schema bytes, which the hex text before it supplies
    // anew. The first refused major differs by stream: 3 for the header, 4 for the attributes, 2
    // for the others. A header of major 0, bytes FF 00, gets the newer-version text too.
    const struct {
        const char* stream;
        QByteArray bytes;
    } cases[] = {
        {"@Header", hex("40 77 6B 7A 40 00 00 03") + header.mid(8)},
        {"@Header", hex("40 77 6B 7A 40 00 FF 00") + header.mid(8)},
        {"@Attributes", hex("00 04") + attributes.mid(2)},
        {"@ImageViews", hex("00 02 00 00 00 00")},
        {"@HeightSettings", hex("00 02 00 00 00 00 00 00")},
        {"@Notes", hex("00 02 01 78")},
        {"@AspectRatios", hex("00 02")},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        Contents contents = {{QStringLiteral("@Header"), header}, {QStringLiteral("@Attributes"), attributes}};
        // Replaces the header or the attributes when the case is about them and adds a stream
        // otherwise. The header has to be present, as a job without one is refused as invalid
        // instead.
        contents[QString::fromLatin1(c.stream)] = c.bytes;
        const QString name = QStringLiteral("newer%1.wkz").arg(index++);
        WriteCompoundFile(path(name), contents);
        const auto [code, text] = OpenFailure(path(name));
        EXPECT_EQ(code, E_FILE_INVALID);
        EXPECT_EQ(text, kNewerVersion);
    }
}

TEST_F(JobFileFormat, DamagedJobFilesAreRefusedAsInvalid)
{
    const QByteArray header = HeaderBytes("KEY", 1);
    // Of the 34 header bytes, left(15) ends after 7 of the 16 GID bytes, left(28) after the key
    // length and the K, and size - 2 halfway through the generation. The last rows announce more
    // than they hold: a text of 5 characters with one present, 0x7FFFFFFF views with none, and
    // notes of 9 characters with two.
    const struct {
        const char* what;
        Contents contents;
    } cases[] = {
        {"no header", {{QStringLiteral("@Notes"), hex("00 01 01 78")}}},
        {"wrong magic", {{QStringLiteral("@Header"), hex("40 77 6B 79 40 00") + header.mid(6)}}},
        {"empty header", {{QStringLiteral("@Header"), QByteArray()}}},
        {"header cut in the magic", {{QStringLiteral("@Header"), header.left(4)}}},
        {"header cut in the GID", {{QStringLiteral("@Header"), header.left(15)}}},
        {"header cut in the key", {{QStringLiteral("@Header"), header.left(28)}}},
        {"header without generation", {{QStringLiteral("@Header"), header.left(header.size() - 2)}}},
        {"attributes cut", {{QStringLiteral("@Header"), header}, {QStringLiteral("@Attributes"), hex("00 02 05 41")}}},
        {"views cut", {{QStringLiteral("@Header"), header}, {QStringLiteral("@ImageViews"), hex("00 01 FF FF FF 7F")}}},
        {"notes cut", {{QStringLiteral("@Header"), header}, {QStringLiteral("@Notes"), hex("00 01 09 61 62")}}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("damaged%1.wkz").arg(index++);
        WriteCompoundFile(path(name), c.contents);
        const auto [code, text] = OpenFailure(path(name), true);
        EXPECT_EQ(code, E_FILE_INVALID);
        EXPECT_EQ(text, kInvalid);
    }
}

TEST_F(JobFileFormat, BrokenCompoundFilesAreRefusedWithoutACrash)
{
    MakeJobFile(path("whole.wkz"), u"notes that make the file longer than its header");
    const QByteArray whole = FileBytes(path("whole.wkz"));
    QByteArray garbage(4096, '\x5A');
    // A compound file starts with a 512-byte header, so the cuts leave part of the header, exactly
    // the header, half the file and all but the last byte.
    const QByteArray cases[] = {whole.left(100), whole.left(512), whole.left(whole.size() / 2),
                                whole.left(whole.size() - 1), garbage, QByteArray()};
    int index = 0;
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(index);
        const QString name = QStringLiteral("broken%1.wkz").arg(index++);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The storage refuses it at the open, or the job's records end early.
        const auto [code, text] = OpenFailure(path(name));
        // Either outcome is a refusal, but the text has to fit the code: the fixed one for
        // E_FILE_INVALID, otherwise the general one with the system's message, whose %1 is filled
        // with the path.
        if (code == E_FILE_INVALID) {
            EXPECT_EQ(text, kInvalid);
        } else {
            EXPECT_TRUE(FAILED(code));
            // The system's text names the file where it has an insert.
            EXPECT_EQ(text, QStringLiteral("Cannot open file. Error: ") +
                                HResultMessage(code).trimmed().replace(QStringLiteral("%1"), path(name)));
        }
    }
}

TEST_F(JobFileFormat, ElementsOfOtherTopicsSurviveSaveSaveAsCopyAndCompact)
{
    // The streams of 3000 and 70000 bytes lie on either side of 4096, the size below which a
    // compound file keeps a stream in its mini stream, so both kinds of storage are covered.
    // "@Notes" has FF FF after its five characters; a rewrite would lose these, so finding them
    // later shows that the stream was left alone.
    const Contents others = {
        {QStringLiteral("@Masks/00000001/@Bitmap"), QByteArray(3000, '\x11')},
        {QStringLiteral("@Details/Items/@List"), QByteArray(70000, '\x22')},
        {QStringLiteral("@Orders2/@Sets"), QByteArray("orders")},
        {QStringLiteral("#Group/@List"), hex("10 01 00 01 00 00 00 00")}, // no pages, as a save writes it
        {QStringLiteral("@ICM/-2"), QByteArray("profile")},
        {QStringLiteral("@AspectRatios"), hex("00 01 00 02 00 00 00 00 00 01 01 02 00 00 00 03 00 00 00")},
        {QStringLiteral("@Products"), hex("00 01 00 00 00 00")},
        {QStringLiteral("@Offer"), hex("00 01 00 00")},
        {QStringLiteral("A stream nobody knows"), QByteArray("unknown")},
        {QStringLiteral("@Notes"), hex("00 01 05 6E 6F 74 65 73 FF FF")},
    };
    Contents contents = others;
    {
        // The people of a job are read and written whole, so they come from a real job.
        const CStringW fresh = W(path("fresh.wkz"));
        ASSERT_TRUE(document.NewFile(&fresh, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
        ASSERT_TRUE(document.CloseFile());
        for (const auto& [name, bytes] : FileContents(path("fresh.wkz")))
            if (name.startsWith(QLatin1String("@Details/")))
                contents[name] = bytes;
    }
    contents[QStringLiteral("@Header")] = HeaderBytes("KEY", 1);
    // A save writes this stream, yet it is compared as well, so it is given in the form a save
    // produces: major 1, as no text is set, followed by the same aspect-ratio record as in
    // "@AspectRatios", a trim of 2:3.
    contents[QStringLiteral("@Attributes")] =
        hex("00 01 00 00 00 00 00 00 00 01 00 00 02 00 00 00 00 00 01 01 02 00 00 00 03 00 00 00");
    WriteCompoundFile(path("others.wkz"), contents);
    const Contents expected = FileContents(path("others.wkz"));

    // Every element but those a save rewrites stays as it was.
    auto expectKept = [&](const QString& file, bool notesRewritten) {
        SCOPED_TRACE(file.toStdString());
        const Contents now = FileContents(file);
        for (const auto& [name, bytes] : expected) {
            // The header cannot be compared, because the renewed key and the raised generation
            // change it.
            if (name == QLatin1String("@Header") || (notesRewritten && name == QLatin1String("@Notes")))
                continue;
            if (name.startsWith(QLatin1String("@Details/")) && !others.count(name))
                continue; // the people streams a save writes anew
            ASSERT_TRUE(now.count(name)) << name.toStdString();
            EXPECT_EQ(now.at(name), bytes) << name.toStdString();
        }
    };

    ASSERT_TRUE(document.OpenFile(W(path("others.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"notes");
    Store(document).RenewJobKey();
    ASSERT_TRUE(document.SaveFile()); // notes untouched: "@Notes" stays byte for byte
    expectKept(path("others.wkz"), false);

    ASSERT_TRUE(document.SaveCopyAs(W(path("copy.wkz"))));
    expectKept(path("copy.wkz"), false);

    document.SetJobNotes(u"new notes");
    Choose(path("saved as.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    expectKept(path("saved as.wkz"), true);
    expectKept(path("others.wkz"), false);

    ASSERT_TRUE(document.CompactFile());
    expectKept(path("saved as.wkz"), true);
    // Compacting closes the job, so it has to be opened again before the notes can be read.
    ASSERT_TRUE(document.OpenFile(W(path("saved as.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"new notes");
}

TEST_F(JobFileFormat, OtherReadersListEveryElementWithItsSize)
{
    const CStringW file = W(path("interchange.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    document.SetJobNotes(u"Notes for other readers");
    ASSERT_TRUE(document.SaveFile());
    {
        // The block releases the storage handle before the next save. At 5000 bytes the stream is
        // over the mini-stream limit, so the other readers have to follow a normal sector chain
        // too.
        StoragePtr extra;
        ASSERT_EQ(Store(document).GetRootStorage()->CreateStorage(QStringLiteral("@Details"), kCreate, &extra), S_OK);
        WriteStream(extra.get(), QStringLiteral("@Fields"), QByteArray(5000, 'f'));
    }
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());

    const Contents contents = FileContents(path("interchange.wkz"));
    ASSERT_EQ(contents.at(QStringLiteral("@Header")).left(6), hex("40 77 6B 7A 40 00"));
    // A storage is listed as its name with a slash, a stream as its name, its size and up to eight
    // first bytes in hex, with tabs between. Sorting takes out the order in which a reader walks
    // the directory.
    QStringList expected;
    for (const auto& [name, bytes] : contents) {
        if (name.endsWith(QLatin1Char('/')))
            expected << name;
        else
            expected << QStringLiteral("%1\t%2\t%3")
                            .arg(name)
                            .arg(bytes.size())
                            .arg(QString::fromLatin1(bytes.left(8).toHex()));
    }
    expected.sort();

    EXPECT_EQ(testsupport::olefileListing(path("interchange.wkz")), expected);
    QByteArray output;

    // gsf: "f <size> <path>" per stream, "d <time> 0 <path>" per storage.
    ASSERT_EQ(RunProgram(QStringLiteral("gsf"), {QStringLiteral("list"), path("interchange.wkz")}, &output), 0);
    // The lazy middle skips padding or a time up to the number before the path. "f 5000
    // @Details/@Fields" gives f, 5000 and the path. The path part takes no spaces, so element
    // names in this file must not have one.
    const QRegularExpression line(QStringLiteral("^([fd])\\s.*?(\\d+) (\\S+)$"));
    QStringList listed;
    for (const QString& text : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || match.captured(3) == QLatin1String("*root*"))
            continue;
        if (match.captured(1) == QLatin1String("d"))
            listed << match.captured(3) + QLatin1Char('/');
        else
            listed << QStringLiteral("%1\t%2").arg(match.captured(3), match.captured(2));
    }
    listed.sort();
    // gsf shows no stream bytes, so this comparison covers names, kinds and sizes; the olefile one
    // above also covers the first bytes.
    QStringList sizes;
    for (const auto& [name, bytes] : contents)
        sizes << (name.endsWith(QLatin1Char('/')) ? name : QStringLiteral("%1\t%2").arg(name).arg(bytes.size()));
    sizes.sort();
    EXPECT_EQ(listed, sizes) << QString::fromUtf8(output).toStdString();
}
