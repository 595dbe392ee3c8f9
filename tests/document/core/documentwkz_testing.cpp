/*
 * Reads and writes compound files for the job-file store tests and runs the fixture around them.
 * The readers flatten a storage tree into a map of paths to bytes, so a test can compare whole
 * files. The fixture swaps the store factory in its constructor, and the file system and the file
 * chooser in SetUp, and puts each previous one back in the destructor or TearDown. File dialogs
 * are answered from a queue the test fills beforehand.
 */
#include "documentwkz_testing.h"

#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "foundation/archive.h"
#include "foundation/options.h"

#include <QFile>

namespace wkztest {

namespace {

// Structured storage wants elements inside a storage opened with exclusive sharing; only a root
// file can be opened with the looser mode FileContents uses.
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

// Walks depth first, carrying the path so far in the prefix: stream "c" in storage "b" of storage
// "a" is reached with prefix "a/b/" and stored under "a/b/c".
void Collect(IStorage* storage, const QString& prefix, Contents& contents)
{
    std::vector<STATSTG> elements;
    EXPECT_EQ(storage->EnumElements(&elements), S_OK);
    for (const STATSTG& element : elements) {
        const QString name = prefix + element.name;
        if (element.type == STGTY_STREAM) {
            contents[name] = ReadStream(storage, element.name);
            continue;
        }
        // The storage gets an entry of its own, so an empty one still shows in a comparison; the
        // slash keeps it apart from an empty stream.
        contents[name + QLatin1Char('/')] = QByteArray();
        StoragePtr child;
        EXPECT_EQ(storage->OpenStorage(element.name, kRead, &child), S_OK);
        if (child)
            Collect(child.get(), name + QLatin1Char('/'), contents);
    }
}

} // namespace

Contents ContentsOf(IStorage* storage)
{
    Contents contents;
    Collect(storage, QString(), contents);
    return contents;
}

Contents FileContents(const QString& file)
{
    StoragePtr root;
    EXPECT_EQ(StgOpenStorage(file, STGM_SHARE_DENY_NONE | STGM_READ, &root), S_OK) << file.toStdString();
    return root ? ContentsOf(root.get()) : Contents();
}

QByteArray ReadStream(IStorage* storage, const QString& name)
{
    StreamPtr stream;
    EXPECT_EQ(storage->OpenStream(name, kRead, &stream), S_OK) << name.toStdString();
    // EXPECT records the failure but lets the function go on, so the null stream has to be caught
    // here.
    if (!stream)
        return QByteArray();
    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    QByteArray bytes(int(stat.size), Qt::Uninitialized);
    ULONG got = 0;
    EXPECT_EQ(stream->Read(bytes.data(), ULONG(bytes.size()), &got), S_OK);
    // The buffer starts uninitialized, so bytes that a short read did not fill are cut off.
    bytes.truncate(int(got));
    return bytes;
}

void WriteStream(IStorage* storage, const QString& name, const QByteArray& bytes)
{
    StreamPtr stream;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray Record(const std::function<void(Archive&)>& write)
{
    ArchiveMemory ar(256);
    write(ar);
    // Copies the bytes, since the archive's buffer does not outlive this function.
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

JobFileTest::JobFileTest()
{
    m_profile = std::make_unique<ProfileFileOverride>(path(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = m_dir.path();
    // Clears the factory and keeps the earlier one for the destructor; this has to come before the
    // job-file store is installed.
    m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
    InstallJobFileStore();
}

JobFileTest::~JobFileTest()
{
    CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
}

void JobFileTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_previousFileSystem = CTheDocumentWKZ::SetFileSystem(CTheDocumentWKZ::DefaultFileSystem());
    // Each request is logged, then takes the next answer in the queue. An empty queue fails the
    // test and acts as a cancel. The lambda holds this fixture, so it must not stay installed
    // after TearDown.
    m_previousChooser = SetJobFileChooser([this](const JobFileRequest& request, QStringList& chosen) {
        m_requests.push_back(request);
        if (m_choices.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
            return false;
        }
        const std::optional<QString> answer = m_choices.front();
        m_choices.pop_front();
        if (!answer)
            return false;
        // ChooseMany joins its files with line breaks, so "a\nb" becomes two paths here, while a
        // single path gives a list of one.
        chosen = answer->split(QLatin1Char('\n'));
        return true;
    });
}

void JobFileTest::TearDown()
{
    SetJobFileChooser(std::move(m_previousChooser));
    CTheDocumentWKZ::SetFileSystem(std::move(m_previousFileSystem));
    EXPECT_TRUE(m_choices.empty()) << "file dialogs not shown";
}

CTheDocumentWKZ& JobFileTest::Store(CTheDocument& document)
{
    auto* store = qobject_cast<CTheDocumentWKZ*>(&document.Impl());
    // ASSERT needs a void function, and there is no reference to return here, so a wrong store
    // ends the test by exception.
    if (!store)
        throw std::logic_error("not a job-file store");
    return *store;
}

void JobFileTest::MakeJobFile(const QString& file, const CStringW& notes)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW target = file.toStdU16String();
    ASSERT_TRUE(document.NewFile(&target, 0, nullptr, false));
    if (!notes.empty())
        document.SetJobNotes(notes);
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
}

std::unique_ptr<CTheDocument> JobFileTest::NewJob(const QString& name)
{
    auto document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    const CStringW file = path(name).toStdU16String();
    EXPECT_TRUE(document->NewFile(&file, 0, nullptr, false));
    return document;
}

std::unique_ptr<CTheDocument> JobFileTest::OpenJob(const QString& name)
{
    auto document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    EXPECT_TRUE(document->OpenFile(path(name).toStdU16String(), 0));
    return document;
}

void JobFileTest::DropFromJobFile(CTheDocument& document, const QString& name, const QString& storage,
                                  const QString& element)
{
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    const QString file = path(name);
    {
        // The inner scope releases both storages before the document reopens the file, as the root
        // is held exclusively. If an ASSERT fails here, the document stays closed.
        StoragePtr root;
        StoragePtr child;
        ASSERT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        ASSERT_EQ(root->OpenStorage(storage, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &child), S_OK);
        ASSERT_EQ(child->DestroyElement(element), S_OK);
        child.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_TRUE(document.OpenFile(file.toStdU16String(), 0));
}

} // namespace wkztest
