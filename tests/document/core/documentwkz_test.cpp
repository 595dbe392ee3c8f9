// The job-file store's lifecycle: new, open, save, save as, close, compact, copy and delete,
// the read-only and in-use opens, and the events of each step.

#include "busyrecorder.h"
#include "documentwkz_testing.h"

#include "document/store/documentevents.h"
#include "document/store/jobinfo.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "support/answeringprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace wkztest;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

// The message of the failure `body` raises, with its code.
template <class F>
std::pair<HRESULT, QString> FailureOf(F&& body)
{
    // Another kind of exception passes through. If nothing is raised, the test is marked failed
    // but goes on, and S_OK keeps the callers' comparisons from matching a failure code. As the
    // exception ends here, callers can put a replaced file system back on the next line.
    try {
        body();
    } catch (const CMyException& error) {
        return {error.code, QString::fromLocal8Bit(error.what())};
    }
    ADD_FAILURE() << "nothing was raised";
    return {S_OK, QString()};
}

QStringList TemporaryFiles(const QString& folder)
{
    // Untitled jobs live in files whose names start with ~ov. The tests count them to see when one
    // appears, is moved away or is removed.
    return QDir(folder).entryList({QStringLiteral("~ov*")}, QDir::Files);
}

// A job-file store that refuses to close, as one does when its save on close fails.
class RefusingStore : public CTheDocumentWKZ {
public:
    using CTheDocumentWKZ::CTheDocumentWKZ;
    // With `refuse` set the base close is not reached at all, so the job, its file and its unsaved
    // notes stay as they are.
    bool CloseFile() override { return !refuse && CTheDocumentWKZ::CloseFile(); }
    bool refuse = false;
};

} // namespace

class JobFileLifecycle : public JobFileTest {};

TEST_F(JobFileLifecycle, NewStoreHasNoJob)
{
    // The store exists from construction on, but without a job: the names are empty and there is
    // no root storage. The draft size already has its default of 512 * 1024 = 524288.
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
    CTheDocumentWKZ& store = Store(document);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.IsReadOnly());
    EXPECT_FALSE(store.IsModified());
    EXPECT_TRUE(store.GetPathName().empty());
    EXPECT_TRUE(store.GetJobName().empty());
    EXPECT_TRUE(store.GetTitle().empty());
    EXPECT_FALSE(store.GetRootStorage());
    EXPECT_EQ(store.GetDraftImageSize(ImageTypeIndividual), 512 * 1024);
}

TEST_F(JobFileLifecycle, OpeningAPathBuildsTheJobFileStore)
{
    MakeJobFile(path("made.wkz"));
    // With StoreNone there is no store to pass the open to, so OpenFile has to choose and build
    // the job-file store itself.
    CTheDocument document(CTheDocument::StoreNone);
    ASSERT_FALSE(document.HasStore());
    ASSERT_TRUE(document.OpenFile(W(path("made.wkz")), 0));
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
    EXPECT_TRUE(document.IsOpen());
}

TEST_F(JobFileLifecycle, UntitledJobLivesInATemporaryFileUntilSavedAs)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, true));
    CTheDocumentWKZ& store = Store(document);
    EXPECT_TRUE(store.IsOpen());
    // The path is reported as empty although a temporary file exists. The GID text has 22
    // characters because 16 bytes are 128 bits and a base64 character holds 6 of them, which takes
    // 22 without padding.
    EXPECT_TRUE(store.IsUntitled());
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(store.GetJobName(), u"<untitled>");
    EXPECT_EQ(store.GetTitle(), u"<untitled>");
    EXPECT_TRUE(store.GetPathName().empty());
    EXPECT_EQ(store.GetFileGeneration(), 1);
    EXPECT_EQ(store.GetJobKey().size(), 8u);
    EXPECT_EQ(store.GetJobGID().size(), 22u);
    ASSERT_EQ(TemporaryFiles(m_dir.path()).size(), 1);

    store.SetJobNotes(u"Class photos on Monday");
    // Key and GID are copied before the save, since the reader at the end must find the same ones:
    // naming a job does not make a new job of it.
    const CStringW key = store.GetJobKey();
    const CStringA gid = store.GetJobGID();
    Choose(path("Spring 2024.wkz"));
    ASSERT_TRUE(store.SaveFile()); // untitled: asks for a path
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].title, QStringLiteral("New job"));
    EXPECT_TRUE(m_requests[0].save);
    EXPECT_EQ(m_requests[0].folder, m_dir.path());
    EXPECT_FALSE(store.IsUntitled());
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(store.GetPathName(), W(path("Spring 2024.wkz")));
    EXPECT_EQ(store.GetJobName(), u"Spring 2024");
    EXPECT_EQ(store.GetTitle(), u"Spring 2024.wkz");
    EXPECT_TRUE(TemporaryFiles(m_dir.path()).isEmpty());
    // The job has to be closed before the reader opens the file, as a file open in another
    // document counts as in use.
    ASSERT_TRUE(store.CloseFile());

    CTheDocument reader(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reader.OpenFile(W(path("Spring 2024.wkz")), 9));
    EXPECT_EQ(reader.GetJobNotes(), u"Class photos on Monday");
    EXPECT_EQ(reader.GetJobKey(), key);
    EXPECT_EQ(reader.GetJobGID(), gid);
    EXPECT_EQ(Store(reader).GetFileGeneration(), 2); // saved as 1, raised by the open
}

TEST_F(JobFileLifecycle, ClosingAnUntitledJobDeletesItsTemporaryFile)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, true));
    ASSERT_EQ(TemporaryFiles(m_dir.path()).size(), 1);
    document.SetJobNotes(u"never saved");
    ASSERT_TRUE(document.CloseFile()); // the caller asks first; the close itself does not
    EXPECT_TRUE(TemporaryFiles(m_dir.path()).isEmpty());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_TRUE(document.GetJobNotes().empty());
}

TEST_F(JobFileLifecycle, LifecycleSendsItsEventsInOrder)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    // The log is cleared between steps, so each comparison sees the events of one step.
    // SetJobNotes adds no entry itself. Saving and closing run between a freeze and an unfreeze
    // event; making and opening a job do not.
    EventLog log(document);
    const CStringW file = W(path("events.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    EXPECT_EQ(log.names, QStringList({"FileNewEvent", "QueuesSelectedEvent"}));

    log.names.clear();
    document.SetJobNotes(u"x");
    ASSERT_TRUE(document.SaveFile());
    EXPECT_EQ(log.names,
              QStringList({"FileFreezeEvent", "FileSavingEvent", "FileSavedEvent", "FileUnfreezeEvent"}));

    log.names.clear();
    ASSERT_TRUE(document.CloseFile());
    EXPECT_EQ(log.names, QStringList({"FileFreezeEvent", "FileClosingEvent", "fileClosing", "FileCloseEvent",
                                      "fileClosed", "FileUnfreezeEvent"}));

    log.names.clear();
    ASSERT_TRUE(document.OpenFile(file, 9));
    EXPECT_EQ(log.names, QStringList({"FileOpenEvent", "QueuesSelectedEvent"}));

    log.names.clear();
    // Holds the job's modified flag as each event went out, one entry per name. It is true for the
    // freeze and the first FileSavingAsEvent and false for the second and the unfreeze, so a
    // listener can tell the start of a save as from its end.
    log.modifiedWhenSent.clear();
    document.SetJobNotes(u"y");
    Choose(path("events2.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    EXPECT_EQ(log.names, QStringList({"FileFreezeEvent", "FileSavingAsEvent", "FileSavingAsEvent",
                                      "FileUnfreezeEvent"}));
    // The second one comes after the flag was cleared.
    EXPECT_EQ(log.modifiedWhenSent, std::vector<bool>({true, true, false, false}));
}

TEST_F(JobFileLifecycle, SaveCommitsAndReopenReadsEverythingBack)
{
    const CStringW file = W(path("job.wkz"));
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        document.SetJobNotes(u"first");
        ASSERT_TRUE(document.SaveFile());
        document.SetJobNotes(u"second, not saved");
        // The close drops the second text without asking, and the end of the block destroys the
        // document, so what is read below can come only from the file.
        ASSERT_TRUE(document.CloseFile());
    }
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(file, 9));
    EXPECT_EQ(document.GetJobNotes(), u"first");
    EXPECT_FALSE(document.IsModified());
    // The open raises the generation in memory, not in the file. With 1 in the file the first open
    // gives 2, and the reopen reads 1 again and gives 2 again. The raise does not mark the job
    // modified.
    const int generation = Store(document).GetFileGeneration();
    ASSERT_TRUE(document.ReopenFile(9));
    EXPECT_EQ(Store(document).GetFileGeneration(), generation); // not saved in between
    EXPECT_TRUE(document.IsOpen());
}

TEST_F(JobFileLifecycle, SavingAndCompactingRunUnderTheBusyIndicator)
{
    // The recorder is in place before the new job is made, which must log nothing. A save as logs
    // one pair, just as a plain save does, and the compact of an unmodified job logs its own pair
    // and no saving pair.
    BusyRecorder busy;
    const QStringList saving = {"begin Saving file ... please wait. 1", "end Saving file ... please wait."};
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW file = W(path("busy.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    ASSERT_TRUE(busy.log.isEmpty());
    document.SetJobNotes(u"x");
    ASSERT_TRUE(document.SaveFile());
    EXPECT_EQ(busy.log, saving);

    busy.log.clear();
    Choose(path("busy2.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    EXPECT_EQ(busy.log, saving);

    busy.log.clear();
    ASSERT_TRUE(document.CompactFile());
    EXPECT_EQ(busy.log, QStringList({"begin Compacting file ... please wait. 1",
                                     "end Compacting file ... please wait."}));
}

TEST_F(JobFileLifecycle, AFailedCompactEndsItsBusyIndicator)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW file = W(path("gone.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    ASSERT_TRUE(document.SaveFile());
    // Taking the file away from under the open job makes the compact raise; this needs a system
    // that lets an open file be deleted. The end of the indicator must be logged on the way out
    // through the exception, or the busy state would outlive the failed call.
    ASSERT_TRUE(QFile::remove(path("gone.wkz")));
    BusyRecorder busy;
    FailureOf([&] { document.CompactFile(); });
    EXPECT_EQ(busy.log, QStringList({"begin Compacting file ... please wait. 1",
                                     "end Compacting file ... please wait."}));
}

TEST_F(JobFileLifecycle, NamesComeFromTheFileName)
{
    const QString folder = path("Jobs");
    ASSERT_TRUE(QDir().mkpath(folder));
    MakeJobFile(folder + QStringLiteral("/Spring 2024.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(folder + QStringLiteral("/Spring 2024.wkz")), 9));
    EXPECT_EQ(document.GetJobName(), u"Spring 2024");
    EXPECT_EQ(document.GetTitle(), u"Spring 2024.wkz");
    EXPECT_EQ(document.GetPathName(), W(folder + QStringLiteral("/Spring 2024.wkz")));
}

TEST_F(JobFileLifecycle, TheJobsOwnTemplatesFolderIsTheOneBesideTheFile)
{
    MakeJobFile(path("School.wkz"));
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        ASSERT_TRUE(document.OpenFile(W(path("School.wkz")), 9));
        // The folder's name is built from the job's: School.wkz looks for School#templates beside
        // it. While there is no such folder the result is empty, not a path to something missing.
        EXPECT_TRUE(Store(document).GetJobTemplatesFolder().empty());
    }
    ASSERT_TRUE(QDir().mkpath(path("School#templates")));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("School.wkz")), 9));
    EXPECT_EQ(Store(document).GetJobTemplatesFolder(), W(path("School#templates")));
}

TEST_F(JobFileLifecycle, TemplatesFolderChangesAnnounceThemselves)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW file = W(path("templates.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    EventLog log(document);
    CTheDocumentWKZ& store = Store(document);
    store.SetTemplatesFolder(u"/designs/School");
    store.SetTemplatesFolder(u"/designs/School"); // the same: nothing
    store.SetTemplatesFolder(u"/designs/school"); // letter case counts
    EXPECT_EQ(log.names, QStringList({"TemplateFolderEvent", "TemplateFolderEvent"}));
    EXPECT_EQ(store.GetTemplatesFolderRef(), u"/designs/school");
    EXPECT_TRUE(store.IsModified());
    ASSERT_TRUE(store.SaveFile());
    ASSERT_TRUE(store.CloseFile());

    // A job with another folder announces it when it becomes current.
    log.names.clear();
    // The store keeps the folder across the close, so opening a job with the same folder is no
    // change and sends no TemplateFolderEvent.
    ASSERT_TRUE(store.OpenFile(file, 9));
    EXPECT_EQ(store.GetTemplatesFolder(), u"/designs/school");
    EXPECT_EQ(log.names, QStringList({"FileOpenEvent", "QueuesSelectedEvent"})); // unchanged folder
    ASSERT_TRUE(store.CloseFile());
    log.names.clear();
    // The new job has no templates folder, which differs from the one still held, so the event is
    // sent, after the two that announce the job.
    ASSERT_TRUE(store.NewFile(nullptr, 0, nullptr, false));
    EXPECT_EQ(log.names, QStringList({"FileNewEvent", "QueuesSelectedEvent", "TemplateFolderEvent"}));
    EXPECT_TRUE(store.GetTemplatesFolder().empty());
}

TEST_F(JobFileLifecycle, NewJobTakesItsParametersAndFlags)
{
    // The option supplies the draft size when no parameter does, so the first job gets 300000. For
    // the second job the DraftSize text "123456" is converted to a number and wins.
    GetOptions().DefaultDraftSize = 300000;
    CTheDocument document(CTheDocument::StoreJobFile);
    CTheDocumentWKZ& store = Store(document);
    const CStringW file = W(path("parameters.wkz"));

    ASSERT_TRUE(store.NewFile(&file, 0, nullptr, false));
    EXPECT_EQ(store.GetDraftImageSize(ImageTypeGroup), 300000);
    EXPECT_FALSE(store.IsPrimaryImageFirst());
    ASSERT_TRUE(store.CloseFile());

    NewJobParameters parameters;
    parameters[u"DraftSize"] = VariantFromQString(QStringLiteral("123456"));
    parameters[u"PrimaryIsFirst"] = VariantFromBool(true);
    parameters[u"FileKey"] = VariantFromQString(QStringLiteral("ABCD2345"));
    ASSERT_TRUE(store.NewFile(&file, 1 | 2, &parameters, false));
    EXPECT_EQ(store.GetDraftImageSize(ImageTypeIndividual), 123456);
    EXPECT_TRUE(store.IsPrimaryImageFirst());
    EXPECT_TRUE(store.GetPrimaryImageFirst());
    EXPECT_EQ(store.GetJobKey(), u"ABCD2345");
    EXPECT_FALSE(store.HasIndexedImages(ImageTypeIndividual));
    EXPECT_EQ(store.GetFinalBitmapBudget(), 0u);
}

TEST_F(JobFileLifecycle, JobKeysMarkTheJobModified)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    NewJobParameters parameters;
    // An empty FileKey gives a job without a key. With no FileKey at all a new job gets one of 8
    // characters, as the untitled job above does.
    parameters[u"FileKey"] = VariantFromQString(QString());
    const CStringW file = W(path("keys.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, &parameters, false));
    EXPECT_TRUE(document.GetJobKey().empty());
    const CStringW made = document.GetOrCreateJobKey();
    EXPECT_EQ(made.size(), 8u);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.SaveFile());
    // Asking again returns the same key and leaves the job unmodified; only the call that has to
    // make a key marks a change. RenewJobKey replaces a key that is already there.
    EXPECT_EQ(document.GetOrCreateJobKey(), made);
    EXPECT_FALSE(document.IsModified());
    const CStringW renewed = document.RenewJobKey();
    EXPECT_NE(renewed, made);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(JobFileLifecycle, NewJobStopsWhenTheOpenJobRefusesToClose)
{
    CTheDocument document(CTheDocument::StoreNone);
    // The shared pointer owns the store. The raw pointer is kept to reach `refuse` and is valid
    // while the document holds this store.
    auto* refusing = new RefusingStore(&document);
    document.SetImpl(QSharedPointer<CTheDocumentImpl>(refusing));
    const CStringW first = W(path("first.wkz"));
    ASSERT_TRUE(refusing->NewFile(&first, 0, nullptr, false));
    refusing->SetJobNotes(u"unsaved");
    refusing->refuse = true;

    const CStringW second = W(path("second.wkz"));
    // NewFile has to close the open job before it can take over, and returns false when that is
    // refused. Whatever file it made for the new job must not stay, neither second.wkz nor a
    // temporary one, and the first job keeps its path and its unsaved notes.
    EXPECT_FALSE(refusing->NewFile(&second, 0, nullptr, false));
    EXPECT_FALSE(refusing->NewFile(nullptr, 0, nullptr, false)); // untitled: its file goes again
    EXPECT_TRUE(refusing->IsOpen());
    EXPECT_EQ(refusing->GetPathName(), first);
    EXPECT_EQ(refusing->GetJobNotes(), u"unsaved");
    EXPECT_FALSE(QFile::exists(path("second.wkz")));
    EXPECT_TRUE(TemporaryFiles(m_dir.path()).isEmpty());
    refusing->refuse = false;
}

TEST_F(JobFileLifecycle, FileOnNewNamesANewJobAndSavesOnClose)
{
    GetOptions().FileOnNew = true;
    CTheDocument document(CTheDocument::StoreJobFile);
    // With FileOnNew set, a new job without a path asks for one instead of starting in a temporary
    // file. After a cancel NewFile returns false and the document has no job.
    Cancel();
    EXPECT_FALSE(document.NewFile(nullptr, 0, nullptr, false));
    EXPECT_FALSE(document.IsOpen());

    Choose(path("named.wkz"));
    EventLog log(document);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, false));
    EXPECT_EQ(document.GetPathName(), W(path("named.wkz")));
    // Saved at once, before the new job is announced.
    EXPECT_EQ(log.names, QStringList({"FileFreezeEvent", "FileSavingEvent", "FileSavedEvent", "FileUnfreezeEvent",
                                      "FileNewEvent", "QueuesSelectedEvent"}));
    document.SetJobNotes(u"kept without asking");
    EXPECT_TRUE(document.SaveModified()); // no prompt with FileOnNew
    ASSERT_TRUE(document.CloseFile());

    CTheDocument reader(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reader.OpenFile(W(path("named.wkz")), 9));
    EXPECT_EQ(reader.GetJobNotes(), u"kept without asking");
}

TEST_F(JobFileLifecycle, SaveModifiedAsksOnlyForChangedJobs)
{
    const CStringW file = W(path("ask.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    EXPECT_TRUE(document.SaveModified()); // no job
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    EXPECT_TRUE(document.SaveModified()); // nothing changed: no box

    ScriptedPrompts prompts;
    // Each box takes the next answer. Cancel returns false, which tells the caller to stop. No
    // returns true but leaves the modified flag set, which is why the next call asks again. Yes
    // saves and clears the flag.
    prompts.answer({IDCANCEL, IDNO, IDYES});
    document.SetJobNotes(u"changed");
    EXPECT_FALSE(document.SaveModified());
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.SaveModified()); // No: drop the changes
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.SaveModified()); // Yes: saved
    EXPECT_FALSE(document.IsModified());
    ASSERT_EQ(prompts.asked().size(), 3u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Job file has not been saved. Save it now?"));
    // MB_TYPEMASK keeps the button bits of the style, so the check does not depend on the icon or
    // the default button.
    EXPECT_EQ(prompts.asked()[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
}

TEST_F(JobFileLifecycle, SaveAsCopiesTheWholeFileAndMakesItCurrent)
{
    MakeJobFile(path("original.wkz"), u"notes");
    {
        // Plants a storage by going to the file directly. The substorage is released before the
        // root is committed, and the root goes with the block; held any longer, its exclusive open
        // would keep the document from opening the file.
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(path("original.wkz"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        StoragePtr extra;
        ASSERT_EQ(root->CreateStorage(QStringLiteral("@Orders2"),
                                      STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &extra),
                  S_OK);
        WriteStream(extra.get(), QStringLiteral("@Sets"), QByteArray("order set bytes"));
        extra.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // Taken after the extra storage is in place and before the job is opened. The later comparison
    // therefore covers both the open and the save as: not a byte of the original may change, its
    // generation included.
    const QByteArray originalBytes = FileBytes(path("original.wkz"));

    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("original.wkz")), 9));
    document.SetJobNotes(u"changed in the copy");
    Choose(path("copy.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    EXPECT_EQ(document.GetPathName(), W(path("copy.wkz")));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(FileBytes(path("original.wkz")), originalBytes);

    const Contents copy = FileContents(path("copy.wkz"));
    ASSERT_TRUE(copy.count(QStringLiteral("@Orders2/@Sets")));
    EXPECT_EQ(copy.at(QStringLiteral("@Orders2/@Sets")), QByteArray("order set bytes"));
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(W(path("copy.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"changed in the copy");
}

TEST_F(JobFileLifecycle, SaveAsToTheSameFileSavesInPlace)
{
    MakeJobFile(path("same.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("same.wkz")), 9));
    EventLog log(document);
    document.SetJobNotes(u"in place");
    // The extra /./ makes the text differ from the current path while it names the same file. The
    // store has to recognise this and save in place, so the events are those of a plain save,
    // without a FileSavingAsEvent.
    Choose(m_dir.path() + QStringLiteral("/./same.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    EXPECT_EQ(log.names, QStringList({"FileFreezeEvent", "FileSavingEvent", "FileSavedEvent", "FileUnfreezeEvent"}));
    EXPECT_FALSE(document.IsModified());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(W(path("same.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"in place");
}

TEST_F(JobFileLifecycle, CancelledSaveAsChangesNothing)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, false));
    document.SetJobNotes(u"x");
    Cancel();
    // An untitled job has no path, so SaveFile opens the dialog. The cancel comes back as false
    // with the job still untitled, modified and in its temporary file, so the save can be tried
    // again.
    EXPECT_FALSE(document.SaveFile());
    EXPECT_TRUE(document.IsUntitled());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(TemporaryFiles(m_dir.path()).size(), 1);
}

TEST_F(JobFileLifecycle, FailedSaveAsKeepsTheCurrentFile)
{
    MakeJobFile(path("kept.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("kept.wkz")), 9));
    document.SetJobNotes(u"still saved here");
    EventLog log(document);

    // A copy of the default file system with one function replaced. SetFileSystem is static and
    // returns the one in use before, which has to be put back right after the call under test, or
    // the later save and the tests that follow would run on the failing one.
    CTheDocumentWKZ::FileSystem failing = CTheDocumentWKZ::DefaultFileSystem();
    failing.createStorage = [](const QString&, DWORD, StoragePtr*) { return STG_E_MEDIUMFULL; };
    const auto previous = CTheDocumentWKZ::SetFileSystem(failing);
    Choose(path("full.wkz"));
    const auto [code, text] = FailureOf([&] { document.SaveFileAs(); });
    CTheDocumentWKZ::SetFileSystem(previous);
    EXPECT_EQ(code, STG_E_MEDIUMFULL);
    EXPECT_EQ(text, QStringLiteral("Cannot save file. Error: There is insufficient disk space to complete operation."));
    // The freeze sent at the start needs its unfreeze even when the save as raises, or listeners
    // would stay frozen. Path and modified flag are kept, so the plain save that follows still has
    // the notes to write.
    EXPECT_EQ(log.names.back(), QStringLiteral("FileUnfreezeEvent"));
    EXPECT_EQ(document.GetPathName(), W(path("kept.wkz")));
    EXPECT_TRUE(document.IsModified());

    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(W(path("kept.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"still saved here");
}

TEST_F(JobFileLifecycle, FailedMoveOfAnUntitledJobKeepsItsTemporaryFile)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, false));
    document.SetJobNotes(u"untitled work");

    CTheDocumentWKZ::FileSystem failing = CTheDocumentWKZ::DefaultFileSystem();
    // Save as moves an untitled job's temporary file to the chosen path, so the failure is placed
    // in moveFile, not in createStorage as above. The job must stay untitled with its temporary
    // file in place, and the second try with the real move must find the notes intact.
    failing.moveFile = [](const QString&, const QString&) { return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); };
    const auto previous = CTheDocumentWKZ::SetFileSystem(failing);
    Choose(path("moved.wkz"));
    const auto [code, text] = FailureOf([&] { document.SaveFileAs(); });
    CTheDocumentWKZ::SetFileSystem(previous);
    EXPECT_EQ(code, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot save file. Error: ")));
    EXPECT_TRUE(document.IsUntitled());
    EXPECT_EQ(TemporaryFiles(m_dir.path()).size(), 1);

    Choose(path("moved.wkz"));
    ASSERT_TRUE(document.SaveFileAs());
    EXPECT_TRUE(TemporaryFiles(m_dir.path()).isEmpty());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(W(path("moved.wkz")), 9));
    EXPECT_EQ(document.GetJobNotes(), u"untitled work");
}

TEST_F(JobFileLifecycle, RefusedWriteAccessOpensReadOnlyAndSavesNothing)
{
    MakeJobFile(path("locked.wkz"), u"original notes");
    const QByteArray before = FileBytes(path("locked.wkz"));
    std::vector<DWORD> modes;
    CTheDocumentWKZ::FileSystem refusing = CTheDocumentWKZ::DefaultFileSystem();
    refusing.openStorage = [&modes](const QString& file, DWORD mode, StoragePtr* storage) {
        modes.push_back(mode);
        // STGM_READ is 0 and cannot be tested as a bit, so a write request is recognised by the
        // two other access bits. The store is expected to answer STG_E_ACCESSDENIED with one more
        // try, this time with STGM_READ.
        if (mode & (STGM_WRITE | STGM_READWRITE))
            return STG_E_ACCESSDENIED;
        return StgOpenStorage(file, mode, storage);
    };
    const auto previous = CTheDocumentWKZ::SetFileSystem(refusing);

    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("locked.wkz")), 9));
    EXPECT_EQ(modes, std::vector<DWORD>({STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE,
                                         STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ}));
    EXPECT_TRUE(document.IsReadOnly());
    EXPECT_EQ(document.GetJobNotes(), u"original notes");
    document.SetJobNotes(u"cannot be kept");
    // Saving a read-only job returns true but writes nothing, and the modified flag stays set. The
    // return value alone is therefore no proof that the changes are in the file.
    EXPECT_TRUE(document.SaveFile());
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.CloseFile());
    CTheDocumentWKZ::SetFileSystem(previous);
    EXPECT_EQ(FileBytes(path("locked.wkz")), before);
}

TEST_F(JobFileLifecycle, ForcedReadOnlyOpensDirect)
{
    MakeJobFile(path("forced.wkz"), u"read me");
    std::vector<DWORD> modes;
    CTheDocumentWKZ::FileSystem recording = CTheDocumentWKZ::DefaultFileSystem();
    recording.openStorage = [&modes](const QString& file, DWORD mode, StoragePtr* storage) {
        modes.push_back(mode);
        return StgOpenStorage(file, mode, storage);
    };
    const auto previous = CTheDocumentWKZ::SetFileSystem(recording);
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("forced.wkz")), 7));
    CTheDocumentWKZ::SetFileSystem(previous);
    // With 7 there is a single open, read-only from the start and direct: STGM_TRANSACTED is
    // absent, unlike in the two opens seen with 9. The replaced function refers to `modes`, so it
    // has to be uninstalled before that vector goes away.
    EXPECT_EQ(modes, std::vector<DWORD>({STGM_SHARE_DENY_WRITE | STGM_READ}));
    EXPECT_TRUE(document.IsReadOnly());
    EXPECT_EQ(document.GetJobNotes(), u"read me");
}

TEST_F(JobFileLifecycle, AFileOpenElsewhereIsInUse)
{
    MakeJobFile(path("shared.wkz"));
    CTheDocument first(CTheDocument::StoreJobFile);
    ASSERT_TRUE(first.OpenFile(W(path("shared.wkz")), 9));
    // Both documents are in one process and still collide, because the first keeps its storage
    // open. The lock code gets a text of its own instead of the general one with the system's
    // message.
    CTheDocument second(CTheDocument::StoreJobFile);
    const auto [code, text] = FailureOf([&] { second.OpenFile(W(path("shared.wkz")), 9); });
    EXPECT_EQ(code, STG_E_LOCKVIOLATION);
    EXPECT_EQ(text, QStringLiteral("Cannot open file as it is in use."));
    EXPECT_FALSE(second.IsOpen());
}

TEST_F(JobFileLifecycle, MissingFileCannotBeOpened)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const auto [code, text] = FailureOf([&] { document.OpenFile(W(path("absent.wkz")), 9); });
    EXPECT_TRUE(FAILED(code));
    // Just the start is compared, as the rest depends on the system's text for the code.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot open file. Error: "))) << text.toStdString();
    EXPECT_FALSE(document.IsOpen());
}

TEST_F(JobFileLifecycle, CompactRewritesTheFileAndClosesTheJob)
{
    MakeJobFile(path("compact.wkz"), u"compact me");
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("compact.wkz")), 9));
    // Read while the job is open, so it shows the file as saved, without the raised generation.
    // The contents are equal afterwards, "@Header" included, so compacting an unmodified job does
    // not write that generation. The .cmp file beside the job must not be left over.
    const Contents before = FileContents(path("compact.wkz"));
    ASSERT_TRUE(document.CompactFile());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_FALSE(QFile::exists(path("compact.wkz.cmp")));
    EXPECT_EQ(FileContents(path("compact.wkz")), before);
}

TEST_F(JobFileLifecycle, CompactKeepsTheOriginalWhenTheCopyCannotReplaceIt)
{
    MakeJobFile(path("stays.wkz"), u"keep");
    const QByteArray before = FileBytes(path("stays.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("stays.wkz")), 9));

    CTheDocumentWKZ::FileSystem failing = CTheDocumentWKZ::DefaultFileSystem();
    // The compacted copy takes the original's place by a move, so when the move is refused the
    // original must still be there byte for byte. The copy is removed, and the job ends up closed
    // just as after a compact that works.
    failing.moveFile = [](const QString&, const QString&) { return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); };
    const auto previous = CTheDocumentWKZ::SetFileSystem(failing);
    const auto [code, text] = FailureOf([&] { document.CompactFile(); });
    CTheDocumentWKZ::SetFileSystem(previous);
    EXPECT_EQ(code, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(FileBytes(path("stays.wkz")), before);
    EXPECT_FALSE(QFile::exists(path("stays.wkz.cmp")));
}

// An untitled job has no file to compact: it stays open, unclosed, and the user is told to
// save it first.
TEST_F(JobFileLifecycle, CompactOfAnUntitledJobKeepsItOpenAndSaysToSaveFirst)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.NewFile(nullptr, 0, nullptr, false));
    document.SetJobNotes(u"unsaved notes");
    testsupport::AnsweringPrompt prompt;
    // This refusal is a return value, not an exception: the call gives false, shows one message
    // and leaves the unsaved notes in place.
    EXPECT_FALSE(document.CompactFile());
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("Save the job first"))) << prompt.texts[0].toStdString();
    EXPECT_TRUE(document.IsOpen());
    EXPECT_EQ(document.GetJobNotes(), u"unsaved notes");
}

TEST_F(JobFileLifecycle, CopyHoldsTheUnsavedStateOfTheStorage)
{
    MakeJobFile(path("source.wkz"), u"saved notes");
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("source.wkz")), 9));
    ASSERT_TRUE(document.SaveCopyAs(W(path("backup.wkz"))));
    // Nothing was changed after the open, so copy and source match element by element. "@Header"
    // is among them, so the copy does not have the generation raised by the open.
    EXPECT_EQ(FileContents(path("backup.wkz")), FileContents(path("source.wkz")));
    EXPECT_EQ(document.GetPathName(), W(path("source.wkz"))); // the job stays where it is

    const auto [code, text] = FailureOf([&] { document.SaveCopyAs(W(path("no such folder/backup.wkz"))); });
    EXPECT_TRUE(FAILED(code));
}

TEST_F(JobFileLifecycle, DeleteClosesTheJobAndRemovesItsFile)
{
    MakeJobFile(path("delete.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("delete.wkz")), 9));
    document.SetJobNotes(u"dropped");
    EventLog log(document);
    // The job is closed as part of the delete, so listeners get their close event, and the unsaved
    // notes are dropped without a question.
    ASSERT_TRUE(document.DeleteJob());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_FALSE(QFile::exists(path("delete.wkz")));
    EXPECT_TRUE(log.names.contains(QStringLiteral("FileCloseEvent")));
}

TEST_F(JobFileLifecycle, DeleteReportsAFileThatStays)
{
    MakeJobFile(path("undeletable.wkz"));
    CTheDocument document(CTheDocument::StoreJobFile);
    ASSERT_TRUE(document.OpenFile(W(path("undeletable.wkz")), 9));
    CTheDocumentWKZ::FileSystem failing = CTheDocumentWKZ::DefaultFileSystem();
    // Only the removal fails here. The caller gets the error with the job already closed and the
    // file still on disk, so a new attempt has to start by opening the file again.
    failing.deleteFile = [](const QString&) { return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); };
    const auto previous = CTheDocumentWKZ::SetFileSystem(failing);
    const auto [code, text] = FailureOf([&] { document.DeleteJob(); });
    CTheDocumentWKZ::SetFileSystem(previous);
    EXPECT_EQ(code, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(document.IsOpen());
    EXPECT_TRUE(QFile::exists(path("undeletable.wkz")));
}

TEST_F(JobFileLifecycle, TheJobsDesignsAreMadeOnFirstUseAndKept)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW file = W(path("designs.wkz"));
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    // The first call makes the designs, and GetDesigns must then return the same object, not
    // another one. The design key maps stay empty.
    CDesigns* designs = document.GetOrCreateDesigns();
    ASSERT_NE(designs, nullptr);
    EXPECT_EQ(document.GetDesigns(), designs);
    EXPECT_TRUE(document.GetDesignKeyMaps().items.empty());
}

TEST_F(JobFileLifecycle, MonitoringMismatchedFacesIsAJobAttributeKeptBySaving)
{
    const CStringW file = W(path("monitor.wkz"));
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
        EventLog log(document);
        // The store announces the value on each call but marks the job modified only when the
        // value differs from the one it holds.
        Store(document).SetMonitorMismatched(true);
        EXPECT_EQ(log.names, QStringList({"MonitorMismatchedChanged"}));
        EXPECT_TRUE(document.IsModified());
        ASSERT_TRUE(document.SaveFile());
        // Setting the same value announces itself again but leaves the job unchanged.
        log.names.clear();
        Store(document).SetMonitorMismatched(true);
        EXPECT_EQ(log.names, QStringList({"MonitorMismatchedChanged"}));
        EXPECT_FALSE(document.IsModified());
        // The document keeps its own monitoring off whatever the job holds.
        EXPECT_FALSE(document.GetMonitorMismatched());
    }
    CTheDocument document(CTheDocument::StoreJobFile);
    // The first document went away with the block, which frees the file for this open. The value
    // is asked of the store, because the document's own getter stays false.
    ASSERT_TRUE(document.OpenFile(file, 9));
    EXPECT_TRUE(Store(document).GetMonitorMismatched());
}

class JobFileDialogs : public JobFileTest {};

TEST_F(JobFileDialogs, ChosenFoldersBecomeTheFilesPath)
{
    EXPECT_EQ(GetJobFileFilter(), QStringLiteral("Orvalline Lumo Job Files  (*.wkz)|*.wkz|All Files (*.*)|*.*||"));
    const CJobFileDialog save = MakeJobFileDialog(true);
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("wkz"));

    Choose(path("jobs/2024/School.wkz"));
    QString chosen;
    ASSERT_TRUE(RunJobFileDialog(nullptr, QStringLiteral("Open job"), false, chosen, MakeJobFileDialog(false)));
    EXPECT_EQ(chosen, path("jobs/2024/School.wkz"));
    // The folder of the chosen file becomes FilesPath. Nothing checks here that it exists, as
    // jobs/2024 is not made by this test. A cancel leaves both the caller's path and FilesPath as
    // they were.
    EXPECT_EQ(GetOptions().FilesPath, path("jobs/2024"));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].folder, m_dir.path()); // started in the folder before
    EXPECT_FALSE(m_requests[0].save);

    Cancel();
    EXPECT_FALSE(RunJobFileDialog(nullptr, QStringLiteral("Open job"), false, chosen, MakeJobFileDialog(false)));
    EXPECT_EQ(chosen, path("jobs/2024/School.wkz"));
    EXPECT_EQ(GetOptions().FilesPath, path("jobs/2024"));
}

TEST_F(JobFileDialogs, SeveralFilesComeBackSorted)
{
    // This chooser answers in place of a dialog and gives the names unsorted. They come back in
    // code order, where B (0x42) is before a (0x61) and b (0x62); a sort that ignored case would
    // put a.wkz first.
    SetJobFileChooser([this](const JobFileRequest& request, QStringList& chosen) {
        EXPECT_TRUE(request.multiple);
        chosen = QStringList{path("b.wkz"), path("B.wkz"), path("a.wkz")};
        return true;
    });
    QStringList paths;
    ASSERT_TRUE(RunJobFilesDialog(nullptr, QStringLiteral("Import"), paths, MakeJobFileDialog(false)));
    EXPECT_EQ(paths, QStringList({path("B.wkz"), path("a.wkz"), path("b.wkz")}));
    EXPECT_EQ(GetOptions().FilesPath, m_dir.path());
}
