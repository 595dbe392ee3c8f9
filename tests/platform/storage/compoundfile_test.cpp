#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"

#include "storagetesting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storagetesting;

namespace {

class CompoundFile : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("job.wkz")) const
    {
        return m_dir.path() + QLatin1Char('/') + name;
    }

    // A file holding "A" (small), "Big" (two sectors and more) and "Sub/Inner".
    void makeSample(const QString& file)
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(file, CreateRW, &root), S_OK);
        ASSERT_EQ(writeStream(root.get(), "A", "alpha"), S_OK);
        ASSERT_EQ(writeStream(root.get(), "Big", pattern(1, 9000)), S_OK);
        StoragePtr sub;
        ASSERT_EQ(root->CreateStorage("Sub", CreateRW, &sub), S_OK);
        ASSERT_EQ(writeStream(sub.get(), "Inner", "inner"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    Contents contents(const QString& file) { return contentsOfFile(file); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CompoundFile, TransactedChangesReachTheFileOnlyAtCommit)
{
    makeSample(path());
    const Contents before = contents(path());

    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
    ASSERT_EQ(writeStream(root.get(), "A", "changed"), S_OK);
    ASSERT_EQ(root->DestroyElement("Sub"), S_OK);
    ASSERT_EQ(writeStream(root.get(), "New", "new"), S_OK);
    EXPECT_EQ(contents(path()), before);

    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    const Contents after = contents(path());
    EXPECT_EQ(after.at("A"), QByteArray("changed"));
    EXPECT_EQ(after.at("New"), QByteArray("new"));
    EXPECT_EQ(after.count("Sub/"), 0u);
    EXPECT_EQ(after.at("Big"), pattern(1, 9000));

    // Released without a commit: dropped.
    ASSERT_EQ(writeStream(root.get(), "A", "dropped"), S_OK);
    root.reset();
    EXPECT_EQ(contents(path()), after);
}

TEST_F(CompoundFile, RevertDropsChangesAndInvalidatesWhatWasOpen)
{
    makeSample(path());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
    StreamPtr a;
    ASSERT_EQ(root->OpenStream("A", OpenRW, &a), S_OK);
    ASSERT_EQ(a->Write("XX", 2, nullptr), S_OK);
    ASSERT_EQ(writeStream(root.get(), "B", "b"), S_OK);

    ASSERT_EQ(root->Revert(), S_OK);
    char c;
    EXPECT_EQ(a->Read(&c, 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(readStream(root.get(), "A"), QByteArray("alpha"));
    HRESULT hr = S_OK;
    readStream(root.get(), "B", &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
}

TEST_F(CompoundFile, DirectRootWritesWhenReleased)
{
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path(), CreateRW, &root), S_OK);
        // The empty file is there from the start.
        EXPECT_EQ(StgIsStorageFile(path()), S_OK);
        ASSERT_EQ(writeStream(root.get(), "S", "direct"), S_OK);
    }
    EXPECT_EQ(contents(path()), (Contents{{"S", "direct"}}));
}

TEST_F(CompoundFile, ReleasingTheRootClosesTheFileForWhatIsStillHeld)
{
    makeSample(path());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
    StoragePtr sub;
    ASSERT_EQ(root->OpenStorage("Sub", OpenRW, &sub), S_OK);
    StreamPtr inner;
    ASSERT_EQ(sub->OpenStream("Inner", OpenRW, &inner), S_OK);
    sub.reset();
    // A sub-storage's release leaves its streams usable.
    char buffer[5];
    ULONG got = 0;
    EXPECT_EQ(inner->Read(buffer, 5, &got), S_OK);
    EXPECT_EQ(got, 5u);
    root.reset();
    EXPECT_EQ(inner->Read(buffer, 5, &got), STG_E_REVERTED);
    // And the file is free again.
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
}

TEST_F(CompoundFile, ElementOperationsAnswerTheirCodes)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW | STGM_TRANSACTED, &root), S_OK);
    ASSERT_EQ(writeStream(root.get(), "Stream", "s"), S_OK);
    StoragePtr store;
    ASSERT_EQ(root->CreateStorage("Store", CreateRW, &store), S_OK);
    store.reset();
    StreamPtr stream;
    StoragePtr storage;
    const QString longName(32, QLatin1Char('n'));

    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"open missing stream", [&] { return root->OpenStream("Missing", OpenR, &stream); }, STG_E_FILENOTFOUND},
        {"open storage as stream", [&] { return root->OpenStream("Store", OpenR, &stream); }, STG_E_FILENOTFOUND},
        {"open stream as storage", [&] { return root->OpenStorage("Stream", OpenR, &storage); }, STG_E_FILENOTFOUND},
        {"create existing", [&] { return root->CreateStream("STREAM", OpenRW, &stream); }, STG_E_FILEALREADYEXISTS},
        {"create existing storage", [&] { return root->CreateStorage("store", OpenRW, &storage); },
         STG_E_FILEALREADYEXISTS},
        {"empty name", [&] { return root->CreateStream("", CreateRW, &stream); }, STG_E_INVALIDNAME},
        {"32 characters", [&] { return root->CreateStream(longName, CreateRW, &stream); }, STG_E_INVALIDNAME},
        {"slash", [&] { return root->CreateStream("a/b", CreateRW, &stream); }, STG_E_INVALIDNAME},
        {"backslash", [&] { return root->CreateStorage("a\\b", CreateRW, &storage); }, STG_E_INVALIDNAME},
        {"colon", [&] { return root->CreateStream("a:b", CreateRW, &stream); }, STG_E_INVALIDNAME},
        {"exclamation mark", [&] { return root->CreateStream("a!", CreateRW, &stream); }, STG_E_INVALIDNAME},
        {"not share-exclusive",
         [&] { return root->OpenStream("Stream", STGM_READ | STGM_SHARE_DENY_WRITE, &stream); }, STG_E_INVALIDFLAG},
        {"transacted sub-storage",
         [&] { return root->OpenStorage("Store", OpenRW | STGM_TRANSACTED, &storage); }, STG_E_INVALIDFLAG},
        {"create read-only", [&] { return root->CreateStream("R", OpenR, &stream); }, STG_E_INVALIDFLAG},
        {"destroy missing", [&] { return root->DestroyElement("Missing"); }, STG_E_FILENOTFOUND},
        {"rename missing", [&] { return root->RenameElement("Missing", "X"); }, STG_E_FILENOTFOUND},
        {"rename onto existing", [&] { return root->RenameElement("Stream", "STORE"); }, STG_E_FILEALREADYEXISTS},
        {"rename to bad name", [&] { return root->RenameElement("Stream", "a:b"); }, STG_E_INVALIDNAME},
        {"move onto itself", [&] { return root->MoveElementTo("Stream", root.get(), "stream", STGMOVE_COPY); },
         STG_E_ACCESSDENIED},
        {"move into itself",
         [&] {
             StoragePtr inside;
             root->OpenStorage("Store", OpenRW, &inside);
             return root->MoveElementTo("Store", inside.get(), "Again", STGMOVE_COPY);
         },
         STG_E_ACCESSDENIED},
        {"copy into own child",
         [&] {
             StoragePtr inside;
             root->OpenStorage("Store", OpenRW, &inside);
             return root->CopyTo(inside.get());
         },
         STG_E_ACCESSDENIED},
        {"move onto existing", [&] { return root->MoveElementTo("Stream", root.get(), "Store", STGMOVE_COPY); },
         STG_E_FILEALREADYEXISTS},
        {"bad move flag", [&] { return root->MoveElementTo("Stream", root.get(), "Z", 2); }, STG_E_INVALIDFLAG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(CompoundFile, AnOpenElementCannotBeOpenedAgainOrRenamedAndIsRevertedWhenDestroyed)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW | STGM_TRANSACTED, &root), S_OK);
    ASSERT_EQ(writeStream(root.get(), "S", "s"), S_OK);
    StreamPtr first;
    StreamPtr second;
    ASSERT_EQ(root->OpenStream("S", OpenRW, &first), S_OK);
    EXPECT_EQ(root->OpenStream("s", OpenR, &second), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement("S", "T"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream("S", CreateRW, &second), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->DestroyElement("S"), S_OK);
    EXPECT_EQ(first->Write("x", 1, nullptr), STG_E_REVERTED);
    first.reset();
    EXPECT_EQ(root->OpenStream("S", OpenR, &second), STG_E_FILENOTFOUND);
}

TEST_F(CompoundFile, NamesCompareWithoutCaseAndEnumerateInTheFormatsOrder)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW | STGM_TRANSACTED, &root), S_OK);
    for (const char* name : {"BB", "a", "B", "@Header", "ccc", "\xc3\xa9t\xc3\xa9"})
        ASSERT_EQ(writeStream(root.get(), QString::fromUtf8(name), name), S_OK);
    EXPECT_EQ(readStream(root.get(), "@HEADER"), QByteArray("@Header"));
    EXPECT_EQ(readStream(root.get(), QString::fromUtf8("\xc3\x89T\xc3\x89")), QByteArray("\xc3\xa9t\xc3\xa9"));
    ASSERT_EQ(root->RenameElement("bb", "Bb"), S_OK);  // a change of case only
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();

    ASSERT_EQ(StgOpenStorage(path(), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    std::vector<STATSTG> elements;
    ASSERT_EQ(root->EnumElements(&elements), S_OK);
    QStringList names;
    for (const STATSTG& e : elements)
        names << e.name;
    // Shorter names first, then by upper-cased UTF-16 units; each keeps its own case.
    EXPECT_EQ(names, QStringList({"a", "B", "Bb", "ccc", QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "@Header"}));
}

TEST_F(CompoundFile, StreamsReadWriteSeekResizeAndCopy)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW | STGM_TRANSACTED, &root), S_OK);
    StreamPtr s;
    ASSERT_EQ(root->CreateStream("S", CreateRW, &s), S_OK);
    ULONG count = 0;
    ASSERT_EQ(s->Write("abc", 3, &count), S_OK);
    ULONGLONG position = 0;
    // Seeking past the end is allowed; writing there fills the gap with zeros.
    ASSERT_EQ(s->Seek(2, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 5u);
    ASSERT_EQ(s->Write("Z", 1, &count), S_OK);
    EXPECT_EQ(s->Seek(-7, STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(0, 9, &position), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[16];
    ASSERT_EQ(s->Read(buffer, 16, &count), S_OK);
    EXPECT_EQ(QByteArray(buffer, int(count)), QByteArray("abc\0\0Z", 6));
    ASSERT_EQ(s->Read(buffer, 16, &count), S_OK);
    EXPECT_EQ(count, 0u);

    ASSERT_EQ(s->SetSize(2), S_OK);
    ASSERT_EQ(s->SetSize(4), S_OK);
    STATSTG stat;
    ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.name, QStringLiteral("S"));
    EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
    EXPECT_EQ(stat.size, 4u);

    StreamPtr t;
    ASSERT_EQ(root->CreateStream("T", CreateRW, &t), S_OK);
    ASSERT_EQ(s->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    ULONGLONG read = 0;
    ULONGLONG written = 0;
    ASSERT_EQ(s->CopyTo(t.get(), 100, &read, &written), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(written, 3u);
    s.reset();
    t.reset();
    EXPECT_EQ(readStream(root.get(), "S"), QByteArray("ab\0\0", 4));
    EXPECT_EQ(readStream(root.get(), "T"), QByteArray("b\0\0", 3));
}

// Small reads of a record's fields come from bytes read ahead: what the stream's own writes
// and resizes change is read back changed, in a stream read from the file and in a new one.
TEST_F(CompoundFile, SmallReadsSeeEveryChangeMadeSince)
{
    const QByteArray original = pattern(7, 20000);
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path(), CreateRW, &root), S_OK);
        ASSERT_EQ(writeStream(root.get(), "S", original), S_OK);
    }
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
    StreamPtr s;
    ASSERT_EQ(root->OpenStream("S", OpenRW, &s), S_OK);
    const auto readAt = [&](LONGLONG at, ULONG size) {
        char buffer[16] = {};
        ULONG count = 0;
        EXPECT_EQ(s->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(s->Read(buffer, size, &count), S_OK);
        return QByteArray(buffer, int(count));
    };
    EXPECT_EQ(readAt(100, 4), original.mid(100, 4));
    EXPECT_EQ(readAt(104, 4), original.mid(104, 4));

    ULONG count = 0;
    ASSERT_EQ(s->Seek(102, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("WXYZ", 4, &count), S_OK);
    EXPECT_EQ(readAt(100, 8), original.mid(100, 2) + "WXYZ" + original.mid(106, 2));

    ASSERT_EQ(s->SetSize(103), S_OK);
    EXPECT_EQ(readAt(100, 8), original.mid(100, 2) + "W");
    ASSERT_EQ(s->SetSize(106), S_OK);
    EXPECT_EQ(readAt(100, 8), original.mid(100, 2) + QByteArray("W\0\0\0", 4));
}

TEST_F(CompoundFile, ShrinkingAStreamReadFromTheFileKeepsItsHead)
{
    makeSample(path());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), JobRW, &root), S_OK);
    StreamPtr big;
    ASSERT_EQ(root->OpenStream("Big", OpenRW, &big), S_OK);
    ASSERT_EQ(big->SetSize(5000), S_OK);
    big.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    EXPECT_EQ(contents(path()).at("Big"), pattern(1, 9000).left(5000));
}

TEST_F(CompoundFile, ReadOnlyStoragesRefuseChanges)
{
    makeSample(path());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path(), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    StreamPtr s;
    StoragePtr sub;
    EXPECT_EQ(root->OpenStream("A", OpenRW, &s), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream("X", CreateRW, &s), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement("A"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->SetClass(CLSID()), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream("A", OpenR, &s), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
    STATSTG stat;
    ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.mode & STGM_READWRITE, 0u);
    EXPECT_TRUE(stat.name.isEmpty());
}

TEST_F(CompoundFile, CopyToMergesIntoAnotherFileAndMoveElementToCopiesOrMoves)
{
    makeSample(path());
    StoragePtr target;
    ASSERT_EQ(StgCreateDocfile(path("copy.wkz"), CreateRW, &target), S_OK);
    ASSERT_EQ(writeStream(target.get(), "A", "replaced by the copy"), S_OK);
    ASSERT_EQ(writeStream(target.get(), "Kept", "kept"), S_OK);
    {
        StoragePtr sub;
        ASSERT_EQ(target->CreateStorage("Sub", CreateRW, &sub), S_OK);
        ASSERT_EQ(writeStream(sub.get(), "Own", "own"), S_OK);
    }
    CLSID clsid;
    clsid.Data1 = 0x12345678;
    clsid.Data4[7] = 9;
    {
        StoragePtr source;
        ASSERT_EQ(StgOpenStorage(path(), JobRW, &source), S_OK);
        ASSERT_EQ(source->SetClass(clsid), S_OK);
        // The copy takes the current state, committed or not.
        ASSERT_EQ(source->CopyTo(target.get()), S_OK);
    }
    target.reset();  // direct: written now
    Contents expected = contents(path());
    expected["Kept"] = "kept";
    expected["Sub/Own"] = "own";
    EXPECT_EQ(contents(path("copy.wkz")), expected);

    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path("copy.wkz"), JobRW, &root), S_OK);
    STATSTG stat;
    ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.clsid, clsid);
    EXPECT_EQ(stat.name, QFileInfo(path("copy.wkz")).canonicalFilePath());
    EXPECT_NE(stat.mode & STGM_READWRITE, 0u);
    ASSERT_EQ(root->MoveElementTo("Sub", root.get(), "SubCopy", STGMOVE_COPY), S_OK);
    StoragePtr sub;
    ASSERT_EQ(root->OpenStorage("Sub", OpenRW, &sub), S_OK);
    ASSERT_EQ(root->MoveElementTo("Big", sub.get(), "BigMoved", STGMOVE_MOVE), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    const Contents after = contents(path("copy.wkz"));
    EXPECT_EQ(after.at("SubCopy/Inner"), QByteArray("inner"));
    EXPECT_EQ(after.at("Sub/BigMoved"), pattern(1, 9000));
    EXPECT_EQ(after.count("Big"), 0u);
}

TEST_F(CompoundFile, StorageTimesAndClassSurviveACommit)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW | STGM_TRANSACTED, &root), S_OK);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage("Sub", CreateRW, &sub), S_OK);
    CLSID clsid;
    clsid.Data2 = 0xBEEF;
    ASSERT_EQ(sub->SetClass(clsid), S_OK);
    sub.reset();
    const QDateTime created(QDate(2020, 2, 29), QTime(12, 30, 1), Qt::UTC);
    const QDateTime modified(QDate(2021, 1, 2), QTime(3, 4, 5), Qt::UTC);
    ASSERT_EQ(root->SetElementTimes("Sub", created, QDateTime(), modified), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    ASSERT_EQ(StgOpenStorage(path(), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    std::vector<STATSTG> elements;
    ASSERT_EQ(root->EnumElements(&elements), S_OK);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].type, DWORD(STGTY_STORAGE));
    EXPECT_EQ(elements[0].clsid, clsid);
    EXPECT_EQ(elements[0].created, created);
    EXPECT_EQ(elements[0].modified, modified);
}

TEST_F(CompoundFile, RootModesAndPathsAnswerTheirCodes)
{
    makeSample(path());
    StoragePtr root;
    EXPECT_EQ(StgOpenStorage(path("missing.wkz"), JobRW, &root), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgOpenStorage(path("no/such/folder.wkz"), JobRW, &root), STG_E_PATHNOTFOUND);
    EXPECT_EQ(StgCreateDocfile(path("no/such/folder.wkz"), CreateRW, &root), STG_E_PATHNOTFOUND);
    EXPECT_EQ(StgCreateDocfile(path(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgCreateDocfile(path("r.wkz"), STGM_CREATE | STGM_READ, &root), STG_E_INVALIDFLAG);
    EXPECT_EQ(StgOpenStorage(path(), STGM_READWRITE | STGM_WRITE, &root), STG_E_INVALIDFLAG);
    EXPECT_EQ(StgOpenStorage(m_dir.path(), STGM_READ, &root), STG_E_ACCESSDENIED);
    EXPECT_EQ(StgIsStorageFile(path("missing.wkz")), STG_E_FILENOTFOUND);
    writeFileBytes(path("plain.txt"), "plain text");
    EXPECT_EQ(StgIsStorageFile(path("plain.txt")), S_FALSE);
    EXPECT_EQ(StgIsStorageFile(path()), S_OK);

    // STGM_CREATE replaces an existing file with an empty one.
    ASSERT_EQ(StgCreateDocfile(path(), CreateRW, &root), S_OK);
    root.reset();
    EXPECT_TRUE(contents(path()).empty());
}

TEST_F(CompoundFile, ByteArraysHoldCompoundFilesToo)
{
    QByteArray bytes;
    auto lockBytes = std::make_shared<CBytes_ILockBytes>(&bytes);
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(lockBytes, CreateRW | STGM_TRANSACTED, &root), S_OK);
    ASSERT_EQ(bytes.size(), 1536);  // header, directory and allocation table
    ASSERT_EQ(writeStream(root.get(), "Small", "small"), S_OK);
    ASSERT_EQ(writeStream(root.get(), "Large", pattern(7, 70000)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Streams read from the old bytes stay right while a second commit rewrites them.
    StreamPtr large;
    ASSERT_EQ(root->OpenStream("Large", OpenR, &large), S_OK);
    ASSERT_EQ(writeStream(root.get(), "Added", pattern(8, 5000)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    QByteArray head(100, '\0');
    ASSERT_EQ(large->Read(head.data(), 100, nullptr), S_OK);
    EXPECT_EQ(head, pattern(7, 70000).left(100));
    large.reset();
    root.reset();

    ASSERT_EQ(StgOpenStorageOnILockBytes(lockBytes, STGM_SHARE_DENY_WRITE, &root), S_OK);
    Contents read;
    ASSERT_EQ(contentsOf(root.get(), &read), S_OK);
    EXPECT_EQ(read, (Contents{{"Small", "small"}, {"Large", pattern(7, 70000)}, {"Added", pattern(8, 5000)}}));
    // The same bytes as a file.
    writeFileBytes(path("fromarray.wkz"), bytes);
    EXPECT_EQ(contents(path("fromarray.wkz")), read);

    QByteArray garbage("not a compound file at all");
    EXPECT_EQ(StgOpenStorageOnILockBytes(std::make_shared<CBytes_ILockBytes>(&garbage), STGM_READ, &root),
              STG_E_INVALIDHEADER);
    EXPECT_EQ(StgCreateDocfileOnILockBytes(std::make_shared<CBytes_ILockBytes>(&garbage), STGM_READWRITE, &root),
              STG_E_FILEALREADYEXISTS);
}
