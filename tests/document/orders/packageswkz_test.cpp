// The price list of job files: the contract, and what the job file holds.

#include "packagescontract.h"

#include "document/orders/packageswkz.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "platform/storage/bytestreams.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

using testsupport::hex;

namespace packagestest {

// Runs the four contract tests on job files.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PackagesContract, WkzPackagesStoreMaker);

namespace {

QByteArray Stored(const CPackages& packages)
{
    // The bytes expected behind the store's own schema word in "@Table". The result is a copy and
    // outlives the archive.
    ArchiveMemory ar(64);
    ar << packages;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// "@Packages/@Table" of a job file as another compound-file reader reads it; "none" when
// the file has no such stream.
QString TableAsOlefileReadsIt(const CStringW& path)
{
    QProcess process;
    // The path is passed as an argument of its own and not pasted into the script, so spaces or
    // quotes in it do no harm. The stream comes back as hexadecimal digits.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QStringLiteral("import olefile,sys\n"
                                                        "o=olefile.OleFileIO(sys.argv[1])\n"
                                                        "p='@Packages/@Table'\n"
                                                        "print(o.openstream(p).read().hex() if o.exists(p) else 'none')\n"),
                   QString::fromStdU16String(path)});
    // A timeout or a Python error, such as olefile not being installed, is reported as a failure
    // with the script's error output. The empty result then matches none of the expected texts.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The job file's root storage, to change it as another program might.
void EditJobFile(const CStringW& path, const std::function<void(IStorage*)>& edit)
{
    StoragePtr root;
    // The storage is opened exclusively, so the document must have closed the job file before. A
    // failing ASSERT returns only from this function; the calling test goes on.
    ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(path), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
    edit(root.get());
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

class PackagesJobFile : public ::testing::Test {
protected:
    // The defaults belong to the whole program. Resetting them keeps a sample imported by one test
    // out of the new jobs of the next.
    void TearDown() override { ImportDefaultPackages(CPackages()); }

    CPackages& Packages() { return maker.Document().Impl().GetPackages(); }
    void SaveAndClose()
    {
        ASSERT_TRUE(maker.Document().SaveFile());
        ASSERT_TRUE(maker.Document().CloseFile());
    }

    // Declared before the maker, so the dialog is in place when the document is made and still
    // there when it closes.
    ScriptedPackagesDialog dialog;
    WkzPackagesStoreMaker maker;
};

} // namespace

TEST_F(PackagesJobFile, TheTableHoldsTheStoresSchemaAndThePriceListCutBehindIt)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no /usr/bin/python3";
    // The long list is saved first, so that anything the shorter one failed to cut off would show
    // behind it.
    maker.Document().SetPackages(SamplePackages());
    ASSERT_TRUE(maker.Document().SaveFile());
    CPackages shorter;
    shorter.SetName(u"not stored");
    maker.Document().SetPackages(shorter);
    SaveAndClose();
    // The store's schema word, then the empty price list: 00 01, two zero counts, two
    // absent prices; nothing of the longer list behind it.
    EXPECT_EQ(TableAsOlefileReadsIt(maker.Path()), QStringLiteral("0001000100000000000000000000"));

    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));
    maker.Document().SetPackages(SamplePackages());
    SaveAndClose();
    // The same layout with content: the store's schema word 00 01, then the price list exactly as
    // the archive writes it.
    EXPECT_EQ(TableAsOlefileReadsIt(maker.Path()), QString::fromLatin1((hex("00 01") + Stored(SamplePackages())).toHex()));
}

TEST_F(PackagesJobFile, AJobFileWithoutPackagesStartsFromTheDefaultsAndSavesThem)
{
    SaveAndClose();
    // Takes away the whole storage, as in a job file that has no packages at all. Taking only the
    // table has another result: an empty list instead of the defaults.
    EditJobFile(maker.Path(), [](IStorage* root) { ASSERT_EQ(root->DestroyElement(QStringLiteral("@Packages")), S_OK); });
    ASSERT_TRUE(ImportDefaultPackages(SamplePackages()));

    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));
    EXPECT_EQ(Describe(Packages()), Describe(SamplePackages()));
    // The defaults are emptied before the job is reopened, so the sample seen afterwards can only
    // come from the job file.
    ASSERT_TRUE(ImportDefaultPackages(CPackages())); // the job keeps its copy
    EXPECT_EQ(Describe(Packages()), Describe(SamplePackages()));
    maker.Reopen();
    EXPECT_EQ(Describe(Packages()), Describe(SamplePackages()));
}

TEST_F(PackagesJobFile, PackagesWithoutATableGiveAnEmptyPriceList)
{
    maker.Document().SetPackages(SamplePackages());
    SaveAndClose();
    // The defaults are filled on purpose: an empty list after opening then shows that they were
    // not used.
    ASSERT_TRUE(ImportDefaultPackages(SamplePackages()));
    EditJobFile(maker.Path(), [](IStorage* root) {
        StoragePtr packages;
        ASSERT_EQ(root->OpenStorage(QStringLiteral("@Packages"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &packages), S_OK);
        ASSERT_EQ(packages->DestroyElement(QStringLiteral("@Table")), S_OK);
        // The inner storage is committed here, before EditJobFile commits the root that contains
        // it.
        ASSERT_EQ(packages->Commit(STGC_DEFAULT), S_OK);
    });
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));
    EXPECT_TRUE(Packages().IsEmpty());
}

TEST_F(PackagesJobFile, ANewJobFileTakesACopyOfTheDefaults)
{
    ASSERT_TRUE(ImportDefaultPackages(SamplePackages()));
    // A second maker is needed because the fixture's own job was made before the defaults were
    // imported.
    WkzPackagesStoreMaker another;
    CPackages& packages = another.Document().Impl().GetPackages();
    EXPECT_EQ(Describe(packages), Describe(SamplePackages()));
    EXPECT_NE(&packages, &GetDefaultPackages());
}

TEST_F(PackagesJobFile, AnAcceptedEditMarksTheJobModifiedAfterItsEvent)
{
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_FALSE(maker.Document().IsModified());
    // Starts as true, so that it can only be false at the end if the event arrived and found the
    // job unmodified.
    bool modifiedAtTheEvent = true;
    struct Sink : EventSink {
        std::function<void()> seen;
        long OnEvent(EventSource*, Event& event) override
        {
            if (IsEvent<PackagesChangeEvent>(event))
                seen();
            return 0;
        }
    } sink;
    // Set before subscribing, because calling an empty std::function throws. The sink is declared
    // in the test body and so goes before the fixture's document.
    sink.seen = [&] { modifiedAtTheEvent = maker.Document().Impl().IsModified(); };
    maker.Document().Subscribe(&sink);

    // The dialog still has its default answer, a cancel, which must leave the job unmodified.
    EXPECT_FALSE(maker.Document().Impl().EditPackages(nullptr));
    EXPECT_FALSE(maker.Document().IsModified());
    dialog.edit = [](CPackages& packages) {
        packages.AddPackage(u"X", u"", Amount(1));
        return true;
    };
    EXPECT_TRUE(maker.Document().EditPackages(nullptr));
    // The event is sent first and the job marked afterwards, so a sink that asks IsModified()
    // during the event does not yet see the change.
    EXPECT_FALSE(modifiedAtTheEvent);
    EXPECT_TRUE(maker.Document().IsModified());
}

TEST_F(PackagesJobFile, TheCommandEditsTheJobFilesPriceList)
{
    EXPECT_TRUE(*maker.Document().UpdateCommand(34401));
    EXPECT_TRUE(maker.Document().OnUpdatePackages());
    dialog.edit = [](CPackages& packages) {
        packages.AddComponent(u"cmd", Amount(1));
        return true;
    };
    EXPECT_TRUE(maker.Document().OnCommand(34401, nullptr));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(Packages().HasComponent(u"cmd"));
    dialog.edit = [](CPackages&) { return false; };
    // This handler returns nothing, so the dialog's count is what shows that it reached the
    // dialog.
    maker.Document().OnPackagesCommand(nullptr);
    EXPECT_EQ(dialog.shown, 2);

    ASSERT_TRUE(maker.Document().CloseFile());
    // The command is offered only while a job file is open.
    EXPECT_FALSE(*maker.Document().UpdateCommand(34401));
    EXPECT_FALSE(maker.Document().OnUpdatePackages());
}

// The part on a compound file in memory, to read every damaged table.
class PackagesTable : public PackagesJobFile {
protected:
    void SetUp() override
    {
        // The lock bytes work directly on m_file, which is declared before m_root and so outlives
        // it. The context and the part already exist by now; they get their root storage only
        // here.
        auto bytes = std::make_shared<CBytes_ILockBytes>(&m_file);
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &m_root),
                  S_OK);
        m_context.SetRootStorage(m_root);
    }

    void WriteTable(const QByteArray& bytes)
    {
        StreamPtr stream =
            m_context.OpenStream(m_context.OpenStorage(m_root, QStringLiteral("@Packages"), true), QStringLiteral("@Table"), true);
        // Emptied first, because writing a shorter table over a longer one would leave the old end
        // in place and the cut would not be a cut.
        ASSERT_EQ(stream->SetSize(0), S_OK);
        ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr), S_OK);
    }

    QByteArray m_file;
    StoragePtr m_root;
    CWkzStoreContext m_context{maker.Store()};
    CPackagesWkz m_part{m_context};
};

TEST_F(PackagesTable, EveryCutOfTheTableFailsAsAnArchiveFailure)
{
    const QByteArray table = hex("00 01") + Stored(SamplePackages());
    for (int length = 0; length < table.size(); ++length) {
        SCOPED_TRACE(length);
        WriteTable(table.left(length));
        // Drops what the failed load of the previous round left behind.
        m_part.Reset();
        try {
            m_part.Load();
            ADD_FAILURE() << "a cut table was read";
        } catch (const Archive::EndOfFile&) {
        } catch (const Archive::BadSchema&) {
            // The table begins with two schema words. Lengths 0 and 1 cut the store's word and
            // must give the end of the file; lengths 2 and 3 cut the price list's word, the only
            // place where a bad schema is accepted.
            EXPECT_TRUE(length == 2 || length == 3) << "only the price list's own schema word cut short";
        }
    }
    // No Reset() here: a load of the whole table must replace the entries left by the last failed
    // one, not collide with them.
    WriteTable(table);
    m_part.Load();
    EXPECT_EQ(Describe(m_part.GetPackages()), Describe(SamplePackages()));
}

TEST_F(PackagesTable, AnotherMajorVersionOfTheStoreIsABadSchemaOfTheStore)
{
    WriteTable(hex("00 02") + Stored(SamplePackages()));
    try {
        m_part.Load();
        FAIL() << "another major version was read";
    } catch (const Archive::BadSchema& e) {
        // Both schema failures have the same type, so the place in the text tells them apart:
        // documentpackageswkz(71) for the store's word and packages(283) for the price list's.
        EXPECT_NE(std::string(e.what()).find("documentpackageswkz(71)"), std::string::npos) << e.what();
    }
    // Four bytes are enough, since the price list's schema is refused before its counts are read.
    WriteTable(hex("00 01 00 02"));
    try {
        m_part.Load();
        FAIL() << "a price list of another major version was read";
    } catch (const Archive::BadSchema& e) {
        EXPECT_NE(std::string(e.what()).find("packages(283)"), std::string::npos) << e.what();
    }
}

TEST_F(PackagesTable, SavingCutsTheStreamBehindTheNewPriceList)
{
    // The old content is longer than the new table and no readable price list, so the size below
    // is right only if saving cuts the stream.
    WriteTable(QByteArray(500, 'x'));
    m_part.SetPackages(SamplePackages());
    m_part.Save();
    StreamPtr stream = m_context.OpenStream(m_context.OpenStorage(m_root, QStringLiteral("@Packages"), false),
                                            QStringLiteral("@Table"), false);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Two bytes for the store's schema word, then the price list.
    EXPECT_EQ(qint64(stat.size), 2 + Stored(SamplePackages()).size());
}

} // namespace packagestest
