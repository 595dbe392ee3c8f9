// The File menu of the document: new, open, close, save, compact and delete a job, the
// export of a job into a job file, the import of a job file into the job database, and a
// new job made from a job file.

#include "document/core/document.h"

#include "document/core/documentfile.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/core/mergeengine.h"
#include "document/core/sqljobpath.h"
#include "document/core/workspaces.h"
#include "document/images/imagetypes.h"
#include "document/orders/offer.h"
#include "document/store/documentdialogs.h"
#include "document/store/framehooks.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "sql/connection.h"
#include "sql/mysql.h"

#include <QDir>

#include <memory>

namespace {

constexpr const char* kNewJob = "New job";   // 561
constexpr const char* kOpenJob = "Open job"; // 562
constexpr const char* kSaveJob = "Save job"; // 563
constexpr const char* kReadOnly =
    "This file is read only. You can perform any function except import or edit images.\n"
    "Any changes that you make, however, cannot be saved."; // 564
constexpr const char* kDeleteQuestion =
    "Are you sure you wish to delete this job?\n\nIf you continue you will be prompted to save to a backup WKZ "
    "file. You must save to a WKZ file before the job can be deleted from the SQL database.";
constexpr const char* kBackupTitle = "WKZ backup file";
constexpr const char* kImportTitle = "Import file";
constexpr const char* kExporting = "Exporting file ... please wait."; // 908
constexpr const char* kImporting = "Importing file ... please wait."; // 904

// Open flags: the commands set up the job's designs; a source job that is only read is
// opened read-only and keeps its colour spaces as they are.
constexpr int kOpenForUser = 9;
constexpr int kOpenSource = 7;
// The new job file of an export: not indexed, written directly.
constexpr int kNewExportFile = 5;
// The new SQL job of a new job from a job file.
constexpr int kNewFromFileSql = 3;
// Every part of a job, for the merge engine.
constexpr int kAllParts = 255;
constexpr int kPartImages = 1;
constexpr int kPartPreOrders = 2;
constexpr int kPartOffer = 4;

// Answers of the import dialogs.
constexpr int kMergeAssociated = 900;
constexpr int kMergeOpen = 901;
constexpr int kNewIndependent = 902;
constexpr int kNewKeepKeys = 903;
constexpr int kNewNewKeys = 904;

bool SamePathNoCase(const CStringW& a, const CStringW& b)
{
    return AsQString(a).compare(AsQString(b), Qt::CaseInsensitive) == 0;
}

void MakeFolderCurrent(const CStringW& path)
{
    const CStringW folder = GetPathFolder(path);
    if (!folder.empty())
        QDir::setCurrent(AsQString(folder));
}

bool IsAbort()
{
    try {
        throw;
    } catch (const CMyException& error) {
        return error.code == E_ABORT;
    } catch (...) {
        return false;
    }
}

// The job file at the path, opened read-only in a document of its own; none, after the
// store's message or "Cannot open file.", when it does not open. The storage's checks
// refuse a damaged file and one of a newer version here, before anything else changes.
std::unique_ptr<CTheDocument> OpenSourceJobFile(const CStringW& path)
{
    auto source = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    try {
        if (!source->OpenFile(path, kOpenSource)) {
            AfxMessageBox(QString::fromLatin1(JobFileText::CannotOpen), MB_OK);
            return nullptr;
        }
    } catch (...) {
        ReportCurrentException();
    }
    if (!source->IsOpen())
        return nullptr;
    return source;
}

// New jobs made from a file take their draft size from the file, so the program's
// default is 0 while the job is made; it is back afterwards however the creation ends.
class NoDefaultDraftSize {
public:
    NoDefaultDraftSize() : m_saved(GetOptions().DefaultDraftSize) { GetOptions().DefaultDraftSize = 0; }
    ~NoDefaultDraftSize() { GetOptions().DefaultDraftSize = m_saved; }
    NoDefaultDraftSize(const NoDefaultDraftSize&) = delete;
    NoDefaultDraftSize& operator=(const NoDefaultDraftSize&) = delete;

private:
    int m_saved;
};

} // namespace

// What the handlers share

void CTheDocument::UpdateFrameTitle()
{
    SetFrameTitleSuffix(HasStore() ? GetTitle() : CStringW());
}

void CTheDocument::ShowReadOnlyMessage()
{
    if (HasStore() && Impl().IsOpen() && Impl().IsReadOnly())
        AfxMessageBox(QString::fromLatin1(kReadOnly), MB_OK);
}

namespace {

// Runs a handler's steps; a failure is reported and, unless the handler says otherwise, the
// caption is updated after it too.
template <class F>
void RunFileCommand(CTheDocument& document, bool captionAfterFailure, F&& steps)
{
    if (RunCommand(std::forward<F>(steps)) || !captionAfterFailure)
        return;
    RunCommand([&] { document.UpdateFrameTitle(); });
}

// The job-file dialog over the main window; the chosen path, or false on Cancel.
bool ChooseJobFile(const char* title, const CJobFileDialog& dialog, CStringW& path)
{
    QString chosen;
    if (!RunJobFileDialog(FindMainWindow(), QString::fromLatin1(title), dialog.save, chosen, dialog))
        return false;
    path = AsCString(chosen);
    return true;
}

bool SaveModifiedFirst(CTheDocument& document)
{
    return !document.HasStore() || document.Impl().SaveModified();
}

// The workspace of a new job file, when workspaces are on; false on Cancel.
bool ChooseNewJobWorkspace(NewJobParameters& options)
{
    if (!GetWorkspaces().enabled)
        return true;
    CStringW code;
    if (!GetDocumentDialogs().ChooseWorkspace(FindMainWindow(), code))
        return false;
    options[kWorkspaceParameter] = VariantFromQString(AsQString(code));
    return true;
}

// What the chooser calls before it takes the connection to another server or user: the SQL
// job open on it closes first, its changes written.
std::function<bool()> LeaveServer(CTheDocument& document)
{
    return [&document] {
        if (document.GetStoreType() != CTheDocument::StoreSql || !document.IsOpen())
            return true;
        const bool closed = document.CloseFile();
        document.UpdateFrameTitle();
        return closed;
    };
}

// The name and parameters of a new SQL job; false on Cancel.
bool ChooseNewSqlJob(CTheDocument& document, CStringW& path, NewJobParameters& options)
{
    return GetDocumentDialogs().ChooseSqlJob(FindMainWindow(), QString::fromLatin1(kNewJob), true, path, &options,
                                             LeaveServer(document));
}

bool ChooseSqlJobToOpen(CTheDocument& document, CStringW& path)
{
    return GetDocumentDialogs().ChooseSqlJob(FindMainWindow(), QString::fromLatin1(kOpenJob), false, path, nullptr,
                                             LeaveServer(document));
}

// New and Open for a store kind (StoreSql or StoreJobFile): the store's own dialog, then the
// open job closed and the new or chosen one put in its place.
void NewJob(CTheDocument& document, int kind)
{
    const bool sqlJob = kind == CTheDocument::StoreSql;
    RunFileCommand(document, true, [&] {
        if (!SaveModifiedFirst(document))
            return;
        CStringW path;
        NewJobParameters options;
        const bool wasOpen = document.IsOpen();
        if (!(sqlJob ? ChooseNewSqlJob(document, path, options) : ChooseNewJobWorkspace(options))) {
            // The chooser closes a job whose server it found gone.
            if (wasOpen && !document.IsOpen())
                document.UpdateFrameTitle();
            return;
        }
        if (document.IsOpen() && !document.CloseFile())
            return;
        // A new job file stays untitled until it is saved.
        if (!document.SetStoreType(kind) || !document.Impl().NewFile(sqlJob ? &path : nullptr, 0, &options, true))
            return;
        const CStringW name = document.GetPathName();
        if (sqlJob)
            AddToRecentFileList(name);
        else if (!name.empty())
            MakeFolderCurrent(name);
        document.UpdateFrameTitle();
    });
}

void OpenJob(CTheDocument& document, int kind)
{
    const bool sqlJob = kind == CTheDocument::StoreSql;
    RunFileCommand(document, true, [&] {
        if (!SaveModifiedFirst(document))
            return;
        CStringW path;
        const bool wasOpen = document.IsOpen();
        if (!(sqlJob ? ChooseSqlJobToOpen(document, path) : ChooseJobFile(kOpenJob, MakeJobFileDialog(false), path))) {
            if (wasOpen && !document.IsOpen())
                document.UpdateFrameTitle();
            return;
        }
        // The job already open stays as it is, with its unsaved changes; an SQL job is read
        // afresh, with what other workstations changed since. SQL job names compare without
        // case.
        if (document.GetStoreType() == kind && document.IsOpen() &&
            (sqlJob ? SamePathNoCase(document.GetPathName(), path) : SameFilePath(document.GetPathName(), path))) {
            if (sqlJob)
                document.Impl().Refresh();
            return;
        }
        if (document.HasStore() && !document.CloseFile())
            return;
        if (!document.SetStoreType(kind) || !document.OpenFile(path, kOpenForUser))
            return;
        if (!sqlJob) {
            MakeFolderCurrent(path);
            document.ShowReadOnlyMessage();
        }
        document.ProcessPendingPreOrders(true);
        AddToRecentFileList(path);
        document.UpdateFrameTitle();
    });
}

} // namespace

// New and open

void CTheDocument::OnFileNew()
{
    const int kind = GetDefaultStoreType();
    if (kind == StoreSql || kind == StoreJobFile)
        NewJob(*this, kind);
}

void CTheDocument::OnFileOpen()
{
    const int kind = GetDefaultStoreType();
    if (kind == StoreSql || kind == StoreJobFile)
        OpenJob(*this, kind);
}

void CTheDocument::OnFileNewJobFile()
{
    NewJob(*this, StoreJobFile);
}

void CTheDocument::OnFileOpenJobFile()
{
    OpenJob(*this, StoreJobFile);
}

void CTheDocument::OnFileNewSqlJob()
{
    NewJob(*this, StoreSql);
}

void CTheDocument::OnFileOpenSqlJob()
{
    OpenJob(*this, StoreSql);
}

// Close, save, delete

void CTheDocument::OnFileClose()
{
    RunFileCommand(*this, true, [&] {
        // With FileOnNew the store saves on close by itself.
        if (!GetOptions().FileOnNew && !SaveModifiedFirst(*this))
            return;
        if (CloseFile())
            UpdateFrameTitle();
    });
}

void CTheDocument::OnFileCloseCompact()
{
    RunFileCommand(*this, true, [&] {
        if (!GetOptions().FileOnNew && !SaveModifiedFirst(*this))
            return;
        // The compaction closes the job before it rewrites the file: what belonged to the job
        // goes as with a close, also when the rewrite then fails (an untitled job has no file
        // to rewrite).
        bool compacted = false;
        try {
            compacted = Impl().CompactFile();
        } catch (...) {
            if (!IsOpen())
                ClearJobState();
            throw;
        }
        if (!IsOpen())
            ClearJobState();
        if (compacted)
            UpdateFrameTitle();
    });
}

void CTheDocument::OnFileDelete()
{
    RunFileCommand(*this, true, [&] {
        if (AfxMessageBox(QString::fromLatin1(kDeleteQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CStringW path;
        if (!ChooseJobFile(kBackupTitle, MakeJobFileDialog(true), path))
            return;
        // The backup holds the images and pre-orders, not the offer nor the job's orders.
        if (!SaveCopyToJobFile(path, true, true, false))
            return;
        if (!Impl().DeleteJob())
            return;
        ClearJobState();
        UpdateFrameTitle();
    });
}

void CTheDocument::OnFileSave()
{
    RunFileCommand(*this, true, [&] {
        if (IsBusy() || !Impl().SaveFile())
            return;
        AddToRecentFileList(GetPathName());
        UpdateFrameTitle();
    });
}

void CTheDocument::OnFileSaveAs()
{
    RunFileCommand(*this, true, [&] {
        if (IsBusy() || !Impl().SaveFileAs())
            return;
        const CStringW path = GetPathName();
        if (!path.empty()) {
            MakeFolderCurrent(path);
            AddToRecentFileList(path);
        }
        UpdateFrameTitle();
    });
}

// Export to a job file

bool CTheDocument::SaveCopyToJobFile(const CStringW& path, bool images, bool orders, bool offer)
{
    if (IsBusy())
        return false;
    CTheDocument copy(StoreJobFile);
    try {
        NewJobParameters options;
        VARIANT draftSize;
        draftSize.vt = VT_INT;
        draftSize.intVal = Impl().GetDraftImageSize(ImageTypeIndividual);
        options[u"DraftSize"] = draftSize;
        options[u"PrimaryIsFirst"] = VariantFromBool(Impl().GetPrimaryImageFirst());
        options[u"Empty"] = VariantFromBool(true);
        // The file keeps the job's identity.
        options[u"FileKey"] = VariantFromQString(AsQString(Impl().GetJobKey()));
        if (!copy.HasStore() || !copy.Impl().NewFile(&path, kNewExportFile, &options, false)) {
            AfxMessageBox(QString::fromLatin1(JobFileText::CannotCreate), MB_OK);
            return false;
        }
    } catch (...) {
        ReportCurrentException();
        return false;
    }

    const BusyFrame busy(QString::fromLatin1(kExporting));
    try {
        const int parts = (images ? kPartImages : 0) | (orders ? kPartPreOrders : 0) | (offer ? kPartOffer : 0);
        copy.CopyFrom(*this, false, false, offer, true, parts);
        if (copy.Impl().SaveFile())
            return true;
        // A copy that was not saved is no backup: the caller must not take it for one.
        AfxMessageBox(QString::fromLatin1(JobFileText::CannotSave), MB_OK);
        return false;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

void CTheDocument::OnFileExportToJobFile()
{
    RunFileCommand(*this, false, [&] {
        CStringW path;
        if (!ChooseJobFile(kSaveJob, MakeExportToJobFileDialog(), path))
            return;
        const COptions& options = GetOptions();
        if (!SaveCopyToJobFile(path, options.ExportToWKZIncludeImages, options.ExportToWKZIncludeOrders,
                               options.ExportToWKZIncludeOffer))
            return;
        const QString pictures = options.ExportToWKZIncludeImages
                                     ? QStringLiteral("%1 pictures").arg(Impl().GetImageCount(ImageTypeIndividual))
                                     : QStringLiteral("no pictures");
        AfxMessageBox(QStringLiteral("The job was exported to %1: %2 subjects, %3.")
                          .arg(QDir::toNativeSeparators(AsQString(path)))
                          .arg(GetItems().size())
                          .arg(pictures),
                      MB_OK | MB_ICONINFORMATION);
    });
}

// Import of a job file

bool CTheDocument::ImportJobFile(const CStringW& path)
{
    if (IsBusy())
        return false;
    std::unique_ptr<CTheDocument> source = OpenSourceJobFile(path);
    if (!source)
        return false;
    QWidget* window = FindMainWindow();
    if (!sql::ConnectSqlServer(window))
        return false;

    CTheDocumentSQL lookup(sql::GetMySqlServer(), nullptr);
    const bool hasOffer = source->Impl().GetOffer().Present;

    // The SQL job the file came from: by the job's key, else by a key of its subjects,
    // families or folders, in that order.
    int associated = lookup.FindJobByKey(source->Impl().GetJobKey()).second;
    const auto findBy = [&](const QList<CObjectID>& objects, CStringW (CTheDocument::*keyOf)(const CObjectID&),
                            CPeopleSql::Kind kind) {
        for (const CObjectID& object : objects) {
            if (associated != 0)
                return;
            const CStringW key = (source.get()->*keyOf)(object);
            if (key.empty())
                continue;
            const CObjectID found = lookup.People().FindByKeyInAnyJob(kind, key);
            if (!found.IsEmpty())
                associated = lookup.People().GetJobOf(kind, found);
        }
    };
    if (associated == 0)
        findBy(source->GetItems(), &CTheDocument::GetItemKey, CPeopleSql::Kind::Subject);
    if (associated == 0)
        findBy(source->GetFamilies(), &CTheDocument::GetFamilyKey, CPeopleSql::Kind::Family);
    if (associated == 0)
        findBy(source->GetFolders(), &CTheDocument::GetFolderKey, CPeopleSql::Kind::Folder);

    const auto mergeIntoOpenJob = [&] {
        const MergeImportChoices choices = GetMergeEngine().GetImportChoices();
        return MergeFile(path, false, false, choices.matchImageKeys, choices.importOffer, choices.importAspectRatios);
    };
    const auto newJob = [&](bool independent) {
        source.reset();
        if (IsOpen())
            CloseFile();
        if (!SetStoreType(StoreSql))
            return false;
        return NewFromJobFile(path, independent);
    };

    bool done = false;
    if (associated == 0) {
        switch (GetDocumentDialogs().ChooseJobFileImport(window, false, IsOpen(), hasOffer)) {
        case kMergeOpen:
            done = mergeIntoOpenJob();
            break;
        case kNewKeepKeys:
            done = newJob(false);
            break;
        case kNewNewKeys:
            done = newJob(true);
            break;
        default:
            return false;
        }
    } else {
        const CStringW associatedPath = lookup.GetJobPath(associated);
        const bool associatedOpen = IsOpen() && GetPathName() == associatedPath;
        switch (GetDocumentDialogs().ChooseJobFileImport(window, true, IsOpen() && !associatedOpen, hasOffer)) {
        case kMergeAssociated:
            if (!associatedOpen && !OpenFile(associatedPath, kOpenForUser))
                return false;
            done = mergeIntoOpenJob();
            break;
        case kMergeOpen:
            done = mergeIntoOpenJob();
            break;
        case kNewIndependent:
            done = newJob(true);
            break;
        default:
            return false;
        }
    }
    if (!done)
        return false;
    UpdateFrameTitle();
    return true;
}

void CTheDocument::OnFileImportJobFile()
{
    RunFileCommand(*this, false, [&] {
        if (GetStoreType() == StoreJobFile && IsOpen()) {
            // A job file takes another job file by a merge.
            GetMergeEngine().OnFileMergeJobFile(*this, FindMainWindow());
            return;
        }
        if (!SaveModifiedFirst(*this))
            return;
        CStringW path;
        if (!ChooseJobFile(kImportTitle, MakeJobFileDialog(false), path))
            return;
        if (!ImportJobFile(path))
            return;
        ProcessPendingPreOrders(true);
        Impl().SaveFile();
        Impl().ReopenFile(kOpenForUser);
    });
}

// New job from a job file

bool CTheDocument::NewFromJobFile(const CStringW& path, bool independent)
{
    if (IsBusy())
        return false;
    std::unique_ptr<CTheDocument> source = OpenSourceJobFile(path);
    if (!source)
        return false;
    return NewFromSource(*source, path, independent);
}

bool CTheDocument::NewFromSource(CTheDocument& source, const CStringW& path, bool independent)
{
    const MergeImportChoices choices = GetMergeEngine().GetImportChoices();
    NewJobParameters options;
    if (choices.importOffer && source.Impl().GetOffer().Present)
        options[u"NoOffer"] = VariantFromBool(true);

    const int kind = GetStoreType();
    CStringW newPath = GetPathFileTitle(path);
    if (kind == StoreSql &&
        !GetDocumentDialogs().ChooseSqlJob(FindMainWindow(), QString::fromLatin1(kNewJob), true, newPath, &options))
        return false;
    if (IsOpen())
        CloseFile();
    if (kind != StoreSql && kind != StoreJobFile)
        return false;

    const BusyFrame busy(QString::fromLatin1(kImporting));
    bool created = false;
    try {
        if (!independent)
            options[u"FileKey"] = VariantFromQString(AsQString(source.Impl().GetJobKey()));
        options[u"Active"] = VariantFromBool(false);
        {
            const NoDefaultDraftSize noDraftSize;
            const NewJobParameters none;
            created = kind == StoreSql ? Impl().NewFile(&newPath, kNewFromFileSql, &options, true)
                                       : Impl().NewFile(nullptr, 0, &none, true);
        }
        if (!created)
            return false;
        CopyFrom(source, independent, choices.matchImageKeys, choices.importOffer, choices.importAspectRatios,
                 kAllParts);
        Impl().SetJobActive(true);
        UpdateFrameTitle();
        return true;
    } catch (...) {
        // A cancelled merge needs no message; no half-made job stays either way.
        if (!IsAbort())
            ReportCurrentException();
        if (created)
            RunCommand([&] {
                Impl().DeleteJob();
                ClearJobState();
            });
        return false;
    }
}

void CTheDocument::OnFileNewFromJobFile()
{
    RunFileCommand(*this, true, [&] {
        if (!SaveModifiedFirst(*this))
            return;
        CStringW path;
        if (!ChooseJobFile(kOpenJob, MakeOpenForNewJobDialog(), path))
            return;
        if (IsBusy())
            return;
        // The file is read before the open job closes, so a file that is refused leaves it;
        // the open job's own file is held by it, and is read as saved once the job is closed.
        if (IsOpen() && GetStoreType() == StoreJobFile && SameFilePath(GetPathName(), path))
            CloseFile();
        std::unique_ptr<CTheDocument> source = OpenSourceJobFile(path);
        if (!source)
            return;
        if (IsOpen())
            CloseFile();
        if (!SetStoreType(GetDefaultStoreType()))
            return;
        if (!NewFromSource(*source, path, GetOptions().JobIndependentFromFrom))
            return;
        ProcessPendingPreOrders(true);
        AddToRecentFileList(GetPathName());
        UpdateFrameTitle();
    });
}
