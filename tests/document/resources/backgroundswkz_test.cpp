// The backgrounds of a job file: the storage "@Backgrounds" as another reader (olefile) finds
// it, byte for byte, and what the part does with streams that are missing, short or foreign.

#include "backgroundscontract.h"
#include "resourcestoremakers.h"

#include "document/resources/backgroundswkz.h"
#include "document/resources/bitmaprecord.h"
#include "document/store/onerror.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

namespace backgroundtest {
namespace {

using testsupport::hex;

// The bytes of a stream of a closed compound file, as olefile reads them.
QByteArray OlefileStream(const QString& file, const QString& path)
{
    // The path is split at "/" into the list of names olefile takes, and the bytes come back as
    // hex text, because standard output is written as text here and would not carry raw bytes.
    static const char* const kScript =
        "import sys, olefile\n"
        "sys.stdout.write(olefile.OleFileIO(sys.argv[1]).openstream(sys.argv[2].split('/')).read().hex())\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), file, path});
    // A wait of at most 60 seconds; it also answers false when python could not be started. The
    // failure is recorded without ending the test, so callers get an empty array and must check
    // its size before they index into it.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "olefile does not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return QByteArray();
    }
    return QByteArray::fromHex(python.readAllStandardOutput());
}

// Takes the picture form that StreamForm gives, not an image file such as PNG, hence
// LoadFromStream. The bytes come by value because the stream works on an array it can change.
ovuImage::ImagePtr FromStreamForm(QByteArray bytes)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &ext), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ext->LoadFromStream(&stream, 0), S_OK);
    return picture;
}

// The backgrounds part over a compound file of the test's own, with the preview budget of a
// new job file's store.
class BackgroundsWkzTest : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }

    QString File() const { return m_dir.filePath(QStringLiteral("backgrounds.wkz")); }

    void Open(bool create)
    {
        // A root still open from before must let go of the file first, since the file is opened
        // with exclusive sharing.
        m_root.reset();
        const DWORD mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | (create ? DWORD(STGM_CREATE) : DWORD(0));
        ASSERT_EQ(create ? StgCreateDocfile(File(), mode, &m_root) : StgOpenStorage(File(), mode, &m_root), S_OK);
        m_context = std::make_unique<CWkzStoreContext>(m_maker.Store());
        m_context->SetRootStorage(m_root);
        m_part = std::make_unique<CBackgroundsWkz>(*m_context);
    }
    // Saved, committed and closed, for another reader.
    void Close()
    {
        // Save writes the list and the links into the storage, and the commit carries them to the
        // file. If the commit fails, the assertion leaves Close early and the three objects stay
        // open.
        m_part->Save();
        ASSERT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        // The part goes before the context it was built on, and the root last. Only then is the
        // file free for olefile, for a patch or for the next Open.
        m_part.reset();
        m_context.reset();
        m_root.reset();
    }
    void Reopen()
    {
        Close();
        Open(false);
        m_part->Load();
    }
    StoragePtr Backgrounds() { return m_context->OpenStorage(m_root, QStringLiteral("@Backgrounds"), false); }

    // Gives the background a key of the test's choosing. With a null key pointer AddBackground
    // derives the identifier from the picture instead.
    CObjectID Add(const QImage& image, const CStringW& code, const CStringW& key)
    {
        return m_part->AddBackground(Picture(image), code, &key);
    }

    // Members are destroyed from the last to the first: the part before its context, the context
    // before the root and the maker whose store it was given, and the directory once the file in
    // it is closed.
    QTemporaryDir m_dir;
    WkzResourceStoreMaker m_maker;
    StoragePtr m_root;
    std::unique_ptr<CWkzStoreContext> m_context;
    std::unique_ptr<CBackgroundsWkz> m_part;
};

TEST_F(BackgroundsWkzTest, TheListAndTheLinksAreWrittenAsTheJobFileKeepsThem)
{
    Add(Pattern(20, 10, 1), u"sky.jpg", u"K1");
    // "12" is linked before "7", so that the order in the stream cannot be mistaken for the order
    // of the calls.
    m_context->backgroundLinks.SetParent(u"12", u"K1");
    m_context->backgroundLinks.SetParent(u"7", u"K1");
    Close();

    EXPECT_EQ(testsupport::olefileListing(File()).filter(QStringLiteral("@Backgrounds")).size(), 4);
    // Store schema, list schema, one entry: id "K1", entry schema, code, empty text, value, reserved.
    EXPECT_EQ(OlefileStream(File(), QStringLiteral("@Backgrounds/@List")),
              hex("00 01 00 01 01 00 00 00 00 01 02 4B 31 00 01 07 73 6B 79 2E 6A 70 67 00 00 00 00 00 00 00 00 00"));
    // Store schema, link schema, two links in child order ("7" before "12"), each child's
    // and background's ids.
    EXPECT_EQ(OlefileStream(File(), QStringLiteral("@Backgrounds/@Links")),
              hex("00 01 00 01 02 00 00 00 00 01 01 37 00 01 02 4B 31 00 01 02 31 32 00 01 02 4B 31"));

    // A fresh context and a fresh part read the file. The links come back in the context, not in
    // the part, so Load has to fill both.
    Open(false);
    m_part->Load();
    EXPECT_EQ(m_part->GetBackgrounds(), QList<CObjectID>{u"K1"});
    EXPECT_EQ(m_part->GetBackgroundCode(u"K1"), CStringW(u"sky.jpg"));
    // "7" comes before "12" although it was linked later and plain text order would put "12"
    // first.
    EXPECT_EQ(m_context->backgroundLinks.GetChildren(u"K1"), (QList<CObjectID>{u"7", u"12"}));

    // Reset of the part also empties the links, which live in the context it shares.
    m_part->Reset();
    EXPECT_TRUE(m_part->GetBackgrounds().isEmpty());
    EXPECT_TRUE(m_context->backgroundLinks.GetAllChildren().isEmpty());
}

TEST_F(BackgroundsWkzTest, EachPictureIsOneStreamUnderItsStreamKeyHoldingThePreviewAndThePicture)
{
    const QImage whole = Pattern(640, 480, 2);
    const CObjectID id = m_part->AddBackground(Picture(whole), u"a.jpg", nullptr);
    // The identifier follows from the content alone: the same picture under another code gets the
    // same one, and the file ends up with a single picture stream.
    EXPECT_EQ(m_part->AddBackground(Picture(whole), u"b.jpg", nullptr), id);
    // MD5 of the picture's stream form, base64 without "=" and with "-" for "/".
    const QByteArray form = StreamForm(Picture(whole));
    // The 16 digest bytes make 24 base64 characters, the last two of them "=", so 22 remain. A "/"
    // left in the key would split the stream's path in OlefileStream; "+" stays as it is.
    QByteArray key = QCryptographicHash::hash(form, QCryptographicHash::Md5).toBase64();
    key.replace('=', QByteArray()).replace('/', '-');
    EXPECT_EQ(id.toQString(), QString::fromLatin1(key));
    const DWORD budget = DWORD(m_maker.Store().GetDraftImageSize(0));
    Close();

    QStringList streams = testsupport::olefileListing(File()).filter(QStringLiteral("@Backgrounds/-"));
    ASSERT_EQ(streams.size(), 1);
    const QByteArray record = OlefileStream(File(), QStringLiteral("@Backgrounds/-") + id.toQString());
    // Ten bytes is the smallest record: the schema word of two and two sizes of four. The sizes
    // are checked step by step, because the second one lies at 6 + previewSize and could otherwise
    // be read beyond the end.
    ASSERT_GE(record.size(), 10);
    EXPECT_EQ(record.left(2), hex("00 01"));
    const DWORD previewSize = U32At(record, 2);
    ASSERT_LE(6 + previewSize + 4, DWORD(record.size()));
    const DWORD fullSize = U32At(record, 6 + int(previewSize));
    // The two sizes account for the whole stream; nothing may follow the picture.
    EXPECT_EQ(10 + previewSize + fullSize, DWORD(record.size()));
    // The stored picture is byte for byte the form whose digest became the identifier.
    EXPECT_EQ(record.mid(10 + int(previewSize)), form);
    const QImage preview = ToQImage(FromStreamForm(record.mid(6, int(previewSize))));
    EXPECT_TRUE(IsReducedFrom(preview, whole.size()));
    // The budget is measured on the unpacked preview at three bytes a pixel, not on previewSize,
    // the length of its stored form.
    EXPECT_LE(DWORD(preview.width() * preview.height() * 3), budget);
}

// A background whose stream cannot be written is not added, and the caller learns of it.
TEST_F(BackgroundsWkzTest, AFailedWriteRaisesAndAddsNothing)
{
    // Nothing has been added yet, so the storage "@Backgrounds" does not exist either and the add
    // fails before it gets to a stream.
    m_context->SetReadOnly(true);
    EXPECT_ANY_THROW(Add(Pattern(10, 10, 1), u"a.jpg", u"A"));
    EXPECT_TRUE(m_part->GetBackgrounds().isEmpty());
    EXPECT_FALSE(m_context->IsDirty());

    // The storage is there, the stream cannot be made.
    m_context->SetReadOnly(false);
    Add(Pattern(10, 10, 1), u"a.jpg", u"A");
    // Clears the mark left by the successful add, so that the last check speaks of the failed one
    // alone.
    m_context->SetDirty(false);
    m_context->SetReadOnly(true);
    EXPECT_ANY_THROW(Add(Pattern(10, 10, 2), u"b.jpg", u"B"));
    EXPECT_EQ(m_part->GetBackgrounds(), QList<CObjectID>{u"A"});
    EXPECT_FALSE(StorageHasStream(Backgrounds().get(), QStringLiteral("-B")));
    EXPECT_FALSE(m_context->IsDirty());
}

TEST_F(BackgroundsWkzTest, RemovingDropsTheEntryAndTheStreamAndKeepsTheLinks)
{
    Add(Pattern(10, 10, 1), u"a.jpg", u"A");
    Add(Pattern(10, 10, 2), u"b.jpg", u"B");
    // The preview is read once before the removal, so that the null expected below also holds for
    // a picture that has already been handed out.
    ASSERT_NE(m_part->GetBackgroundBitmap(u"A", 2), nullptr);
    m_context->backgroundLinks.SetParent(u"5", u"A");
    m_context->SetDirty(false);

    // An identifier that is not listed is passed over quietly and does not mark the job changed.
    m_part->RemoveBackground(u"C");
    EXPECT_FALSE(m_context->IsDirty());

    m_part->RemoveBackground(u"A");
    EXPECT_TRUE(m_context->IsDirty());
    EXPECT_EQ(m_part->GetBackgrounds(), QList<CObjectID>{u"B"});
    EXPECT_FALSE(StorageHasStream(Backgrounds().get(), QStringLiteral("-A")));
    EXPECT_TRUE(StorageHasStream(Backgrounds().get(), QStringLiteral("-B")));
    EXPECT_EQ(m_part->GetBackgroundBitmap(u"A", 2), nullptr);
    // The link of "5" still names "A" after "A" is gone, so whoever follows a link must be ready
    // for a background that is not there.
    EXPECT_EQ(m_context->backgroundLinks.GetParent(u"5"), CObjectID(u"A"));
}

TEST_F(BackgroundsWkzTest, CodesCompareExactlyAndKeysAreTheirOwnIdentifiers)
{
    Add(Pattern(10, 10, 1), u"same", u"B2");
    Add(Pattern(10, 10, 2), u"same", u"A1");
    Add(Pattern(10, 10, 3), u"Sky.jpg", u"C3");
    // Two backgrounds share the code "same". "A1" is found although "B2" was added first: the
    // search follows the order of the identifiers, not of the adds.
    EXPECT_EQ(m_part->FindBackgroundByCode(u"same"), CObjectID(u"A1"));
    EXPECT_TRUE(m_part->FindBackgroundByCode(u"sky.jpg").IsEmpty());
    // The key is handed back without a look at the list, so an answer that is not empty does not
    // prove that the background exists.
    EXPECT_EQ(m_part->FindBackgroundByKey(u"not-here"), CObjectID(u"not-here"));
    EXPECT_EQ(m_part->GetBackgroundKey(u"not-here"), CStringW(u"not-here"));
    EXPECT_EQ(m_part->GetBackgrounds(), (QList<CObjectID>{u"A1", u"B2", u"C3"}));
}

TEST_F(BackgroundsWkzTest, BytesThatDoNotDecodeAddNothing)
{
    m_context->SetDirty(false);
    EXPECT_TRUE(m_part->AddBackgroundImage(u"K", u"x.jpg", u"", QByteArray("not a picture")).IsEmpty());
    EXPECT_TRUE(m_part->GetBackgrounds().isEmpty());
    EXPECT_FALSE(m_context->IsDirty());
    // Decoding comes before the storage is made; otherwise refused bytes would leave an empty
    // "@Backgrounds" in the file.
    EXPECT_FALSE(StorageHasSubStorage(m_root.get(), QStringLiteral("@Backgrounds")));
}

// What reading a listed background's stream gives when the stream is not what was written.
struct StreamCase {
    const char* name;
    // Changes the stream of background "A" (a 300 x 200 picture).
    void (*change)(const StoragePtr& backgrounds, const ovuImage::ImagePtr& picture);
    // Whether GetBackgroundBitmap still gives a picture; a preview that cannot be read is null and
    // raises nothing.
    bool previewReads;
    const char* fullFailure; // "missing", "schema" or "engine"
};

// GoogleTest finds this by argument-dependent lookup; without it a case would be printed as its
// raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class BackgroundStreams : public BackgroundsWkzTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(BackgroundStreams, APreviewThatCannotBeReadIsNoneAndTheFullPictureRaises)
{
    const StreamCase& c = GetParam();
    const ovuImage::ImagePtr picture = Picture(Pattern(300, 200, 3));
    const CStringW key = u"A";
    m_part->AddBackground(picture, u"a.jpg", &key);
    // The stream is changed behind the part's back: the part still lists "A" and learns of the
    // change only when it reads.
    c.change(Backgrounds(), picture);

    const ovuImage::ImagePtr preview = m_part->GetBackgroundBitmap(u"A", 2);
    EXPECT_EQ(preview != nullptr, c.previewReads);
    const std::string failure = c.fullFailure;
    // Each kind of failure has its own exception type, so the clause that is reached tells the
    // kind. An exception of another type leaves the test and fails it.
    try {
        m_part->GetCachedBackgroundBitmap(u"A");
        ADD_FAILURE() << "the full picture was read";
    } catch (const CMyException& error) {
        EXPECT_EQ(failure, "missing");
        EXPECT_EQ(error.code, E_CANNOT_FIND_IMAGE_FILE);
    } catch (const Archive::BadSchema&) {
        EXPECT_EQ(failure, "schema");
    } catch (const _com_error&) {
        EXPECT_EQ(failure, "engine");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BackgroundStreams,
    ::testing::Values(
        StreamCase{"the stream is gone",
                   [](const StoragePtr& storage, const ovuImage::ImagePtr&) {
                       DestroyStorageElement(storage.get(), QStringLiteral("-A"));
                   },
                   false, "missing"},
        StreamCase{"the record holds the preview only",
                   [](const StoragePtr& storage, const ovuImage::ImagePtr& picture) {
                       const StreamPtr stream = OpenJobStream(storage, QStringLiteral("-A"), false, false);
                       // The new record ends with a zero size for the picture. Writing over a
                       // stream does not shorten it, so the rest of the old record is then cut
                       // off. The preview reads as usual, while the engine finds no bytes to load
                       // as the full picture.
                       WriteBitmapRecord(stream, true, picture, 30000);
                       ArchiveStream(stream).Truncate();
                   },
                   true, "engine"},
        StreamCase{"the store schema is of a later major version",
                   [](const StoragePtr& storage, const ovuImage::ImagePtr&) {
                       // Only the schema word at the start is overwritten. The high byte holds the
                       // major version, so 0x0200 is version 2. The preview and the picture behind
                       // it are untouched, yet neither is read, because the schema is checked
                       // first.
                       ArchiveStream(OpenJobStream(storage, QStringLiteral("-A"), false, false)).WriteSchema(0x0200);
                   },
                   false, "schema"}));

TEST_F(BackgroundsWkzTest, AListOfALaterMajorVersionIsRefused)
{
    Add(Pattern(10, 10, 1), u"a.jpg", u"A");
    Close();
    // The low byte comes first, so "00 02" is 0x0200 where the part wrote 0x0100. The file must be
    // closed before it is patched.
    testsupport::patchStream(File(), {QStringLiteral("@Backgrounds"), QStringLiteral("@List")}, 0, hex("00 02"));
    Open(false);
    // Load raises rather than leaving an empty list, which would look like a job without
    // backgrounds.
    EXPECT_THROW(m_part->Load(), Archive::BadSchema);
}

// Through the document: the job is marked changed by an add, and a background the job does
// not have is no picture, without a question.
class CountingPolicy : public OnError {
public:
    // Keeps the messages, so that a test can show that nothing was asked.
    bool HandleError(const QString& message) override
    {
        asked.append(message);
        return false;
    }
    QStringList asked;
};

TEST(BackgroundsJobFile, AnAddMarksTheJobChangedAndAnUnknownBackgroundIsNoPicture)
{
    WkzResourceStoreMaker maker;
    CTheDocument& document = maker.Document();
    // Saving clears the changed mark; the mark seen after the add can then come from the add
    // alone.
    ASSERT_TRUE(document.SaveFile());
    ASSERT_FALSE(document.Impl().IsModified());
    const CObjectID id = document.Impl().AddBackground(Picture(Pattern(10, 10, 1)), u"a.jpg", nullptr);
    EXPECT_TRUE(document.Impl().IsModified());

    CountingPolicy policy;
    EXPECT_NE(document.GetCachedBackgroundBitmap(id, policy), nullptr);
    // The part raises for a listed background whose stream is gone. An identifier the job does not
    // list is a different case: null, and the policy is not called.
    EXPECT_EQ(document.GetCachedBackgroundBitmap(u"unknown", policy), nullptr);
    EXPECT_TRUE(policy.asked.isEmpty());
}

} // namespace
} // namespace backgroundtest
