// The colour spaces of a job file as bytes: the "@ICM" streams of the image storages as
// another reader sees them, the older root stream, the modified flag and the signal of a
// repeated setting, and the temporary files that hold a profile until the job is saved.

#include "colorprofilescontract.h"

#include "platform/storage/storageapi.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace icctest {
namespace {

using testsupport::hex;

const QString kIndividualIcm = QStringLiteral("@Images-Individual/@ICM");
const QString kGroupIcm = QStringLiteral("@Images-Group/@ICM");

// The whole stream as Debian's Python and olefile read it; a null array when it is missing.
QByteArray OlefileStream(const QString& file, const QString& stream)
{
    // The "=" in front tells an existing but empty stream from a missing one, and hex carries the
    // raw bytes unchanged through text output.
    static const char* script =
        "import olefile, sys\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "if not o.exists(sys.argv[2]):\n"
        "    sys.stdout.write('missing')\n"
        "else:\n"
        "    sys.stdout.write('=' + o.openstream(sys.argv[2]).read().hex())\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file, stream});
    // Also true when Python cannot be started or takes longer than 60 seconds. The test is marked
    // as failed here, since the null array alone would look like a missing stream.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "olefile does not read " << file.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return QByteArray();
    }
    const QByteArray out = python.readAllStandardOutput();
    if (!out.startsWith('='))
        return QByteArray();
    return QByteArray::fromHex(out.mid(1)).append(QByteArray()); // not null once present
}

QByteArray Head(int type)
{
    // The cast to an unsigned word makes the shifts well defined for negative types. The lowest
    // byte comes first, so -2 gives FE FF FF FF and 3 gives 03 00 00 00.
    const DWORD word = DWORD(type);
    const char bytes[4] = {char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
    return QByteArray(bytes, 4);
}

class ColorProfilesWkz : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_previousTemp = qgetenv("TMPDIR");
        // Set before the maker exists, so the store's temporary files land in m_temp, where
        // TempFiles can count them without meeting those of other programs.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_maker = std::make_unique<WkzResourceStoreMaker>();
    }
    void TearDown() override
    {
        // The maker goes first, while TMPDIR still points to the directory its files are in.
        m_maker.reset();
        // An unset variable was read as a null array and is unset again, not set to an empty
        // value.
        if (m_previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemp);
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentWKZ& Store() { return m_maker->Store(); }
    QString File() const { return QString::fromStdU16String(m_maker->Path()); }
    void Save() { ASSERT_TRUE(Document().SaveFile()); }

    // The job without any setting, saved and closed.
    void SaveJobWithoutSetting()
    {
        // This default stays in the settings, so a test that wants another one at the next open
        // sets it after this function.
        SetDefaultProfileFile(QStringLiteral("/nonexistent/missing.icc"));
        ASSERT_TRUE(StartNewJob(*m_maker));
        Save();
        // Closed so that a test can open the file itself with exclusive access, or open the job
        // again under other settings.
        ASSERT_TRUE(Document().CloseFile());
    }

    QStringList TempFiles() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("~ov*")}, QDir::Files);
    }

    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    std::unique_ptr<WkzResourceStoreMaker> m_maker;
};

TEST_F(ColorProfilesWkz, EachImageTypeHasItsOwnStream)
{
    const QByteArray srgb = SrgbProfile();
    Source source(srgb);
    ASSERT_TRUE(Document().SetColorProfileFromStream(source, ImageTypeIndividual));
    ASSERT_TRUE(Document().SetColorProfileID(-1, ImageTypeGroup));
    Save();
    // The stream is the four bytes of the type followed directly by the profile. An id or the
    // printer's space is the four bytes alone, as the next check shows for -1.
    EXPECT_EQ(OlefileStream(File(), kIndividualIcm), Head(-2) + srgb);
    EXPECT_EQ(OlefileStream(File(), kGroupIcm), hex("FF FF FF FF"));
    EXPECT_TRUE(OlefileStream(File(), QStringLiteral("@ICM")).isNull());
}

TEST_F(ColorProfilesWkz, ReplacingAProfileLeavesNothingOfTheFormerBehind)
{
    Source longer(Pattern(300000, 1));
    ASSERT_TRUE(Document().SetColorProfileFromStream(longer, ImageTypeGroup));
    Save();
    // 300000 profile bytes and the 4 bytes of the type.
    ASSERT_EQ(OlefileStream(File(), kGroupIcm).size(), 300004);

    const QByteArray shorter = Pattern(5000, 2);
    Source source(shorter);
    ASSERT_TRUE(Document().SetColorProfileFromStream(source, ImageTypeGroup));
    Save();
    // The whole stream is compared, so a tail of the longer profile after the 5004 bytes would
    // show.
    EXPECT_EQ(OlefileStream(File(), kGroupIcm), Head(-2) + shorter);

    ASSERT_TRUE(Document().SetColorProfileID(3, ImageTypeGroup));
    Save();
    // Going from a profile back to an id must cut the stream down to four bytes.
    EXPECT_EQ(OlefileStream(File(), kGroupIcm), hex("03 00 00 00"));
}

TEST_F(ColorProfilesWkz, ShortStreamsReadAsNoSetting)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int expected;
    };
    // A setting needs four whole bytes, so three read as none. FE FF FF FF is -2, an embedded
    // profile, but with no bytes after it that counts as none as well. The last case shows that
    // four bytes are enough for an id.
    const Case cases[] = {
        {"EmbeddedWithoutBytes", hex("FE FF FF FF"), 0},
        {"ThreeBytes", hex("05 00 00"), 0},
        {"BuiltIn", hex("05 00 00 00"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job per case, whose sRGB default makes sure that the stream opened below exists.
        ASSERT_TRUE(StartNewJob(*m_maker));
        Save();
        ASSERT_TRUE(Document().CloseFile());
        // The stream the program wrote (sRGB of the new job), given the case's bytes.
        {
            StoragePtr root;
            ASSERT_EQ(StgOpenStorage(File(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
            StoragePtr images;
            ASSERT_EQ(root->OpenStorage(QStringLiteral("@Images-Individual"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                        &images),
                      S_OK);
            StreamPtr stream;
            ASSERT_EQ(images->OpenStream(QStringLiteral("@ICM"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream), S_OK);
            // Writing alone would not shorten the stream: the three-byte case would keep the
            // fourth byte of the old value and read as 5.
            ASSERT_EQ(stream->SetSize(c.bytes.size()), S_OK);
            ASSERT_EQ(stream->Write(c.bytes.constData(), ULONG(c.bytes.size()), nullptr), S_OK);
            // Stream and inner storage are released before the root commits. The root itself goes
            // at the end of the block, which ends the exclusive access before OpenFile below needs
            // the file.
            stream.reset();
            images.reset();
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
        EXPECT_EQ(Document().GetColorProfileType(ImageTypeIndividual), c.expected);
        // The group stream was not touched and still gives the new job's default.
        EXPECT_EQ(Document().GetColorProfileType(ImageTypeGroup), 1);
    }
}

TEST_F(ColorProfilesWkz, OlderRootStreamMovesIntoTheImageStorageAtSave)
{
    // Leaves the image storages without a stream, so what is read below can only come from the
    // root.
    SaveJobWithoutSetting();
    const QByteArray srgb = SrgbProfile();
    {
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(File(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        StreamPtr stream;
        ASSERT_EQ(root->CreateStream(QStringLiteral("@ICM"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream),
                  S_OK);
        const QByteArray bytes = Head(-2) + srgb;
        ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr), S_OK);
        stream.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
    EXPECT_EQ(Document().GetColorProfileType(ImageTypeIndividual), -2);
    EXPECT_EQ(ReadProfile(Document(), ImageTypeIndividual), srgb);
    EXPECT_EQ(Document().GetColorProfileType(ImageTypeGroup), 0) << "group images never read the root stream";
    // Reading the older place does not count as a change, yet the Save below still moves the
    // stream.
    EXPECT_FALSE(Document().IsModified());

    Save();
    EXPECT_EQ(OlefileStream(File(), kIndividualIcm), Head(-2) + srgb);
    EXPECT_TRUE(OlefileStream(File(), QStringLiteral("@ICM")).isNull());
    // The move does not invent a setting for the group images.
    EXPECT_TRUE(OlefileStream(File(), kGroupIcm).isNull());
    ASSERT_TRUE(Document().CloseFile());
    ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
    EXPECT_EQ(ReadProfile(Document(), ImageTypeIndividual), srgb);
}

TEST_F(ColorProfilesWkz, ARepeatedIdSignalsOnceAndChangesMarkTheJob)
{
    EXPECT_FALSE(Document().IsModified()) << "the default of a new job is no change";
    IcmSignals icm(Document());
    EXPECT_TRUE(Document().SetColorProfileID(8, ImageTypeIndividual));
    EXPECT_TRUE(Document().IsModified());
    // Setting the same id again succeeds but sends no second signal.
    EXPECT_TRUE(Document().SetColorProfileID(8, ImageTypeIndividual));
    EXPECT_EQ(icm.count, 1);
    Save();
    EXPECT_FALSE(Document().IsModified());
    Source source(SrgbProfile());
    ASSERT_TRUE(Document().SetColorProfileFromStream(source, ImageTypeGroup));
    EXPECT_TRUE(Document().IsModified());
    // One signal for the id and one for the embedded profile.
    EXPECT_EQ(icm.count, 2);
}

TEST_F(ColorProfilesWkz, DefaultGivenAtOpenReachesTheFileAtTheNextSave)
{
    SaveJobWithoutSetting();
    // Must follow SaveJobWithoutSetting, which writes an unreadable default of its own and would
    // overwrite this one.
    SetDefaultStandardSpace(4);
    SetColorManagementEnabled(true);
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(Document().IsModified()) << "the default given is a change to save";
    // The open changed only the document in memory. The file gets its streams with the Save below.
    EXPECT_TRUE(OlefileStream(File(), kIndividualIcm).isNull());
    Save();
    EXPECT_EQ(OlefileStream(File(), kIndividualIcm), hex("04 00 00 00"));
    // Neither type had a setting, so one prompt covered both and both streams hold 4.
    EXPECT_EQ(OlefileStream(File(), kGroupIcm), hex("04 00 00 00"));
}

TEST_F(ColorProfilesWkz, TemporaryFilesAreTheOwnersAloneAndGoWithTheJob)
{
    Source source(Pattern(70000));
    ASSERT_TRUE(Document().SetColorProfileFromStream(source, ImageTypeIndividual));
    const QStringList files = TempFiles();
    ASSERT_EQ(files.size(), 1);
    const QFileInfo info(QDir(m_temp.path()).filePath(files[0]));
    // The temporary file holds the bare profile, without the four bytes of the type that the
    // stream in the job has.
    EXPECT_EQ(info.size(), 70000);
    // Qt reports the rights of the current user besides those of the owner, so the user bits are
    // taken out first. What remains must be the owner's read and write alone, with nothing for
    // group or others.
    EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Refused and failed changes leave no file of their own behind.
    Source empty{QByteArray()};
    EXPECT_THROW(Document().SetColorProfileFromStream(empty, ImageTypeGroup), CMyException);
    Source failing(Pattern(300000), true);
    EXPECT_FALSE(Document().SetColorProfileFromStream(failing, ImageTypeGroup));
    // The same name as before, so the failed calls neither left a file nor replaced the valid one.
    EXPECT_EQ(TempFiles(), files);

    // A replaced profile's file goes at once, the last one with the job.
    Source second(Pattern(100, 4));
    ASSERT_TRUE(Document().SetColorProfileFromStream(second, ImageTypeIndividual));
    EXPECT_EQ(TempFiles().size(), 1);
    // Still one file but under another name: the new profile got its own file and the former one
    // was removed, without waiting for a save.
    EXPECT_NE(TempFiles(), files);
    Save();
    // Closing removes the last file, even though the test still holds the maker and its document.
    ASSERT_TRUE(Document().CloseFile());
    EXPECT_TRUE(TempFiles().isEmpty());
}

} // namespace
} // namespace icctest
