#include "document/core/documentwkz.h"

#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "document/core/documentfile.h"
#include "document/core/jobpaths.h"
#include "document/core/workspaces.h"
#include "document/store/busyindicator.h"
#include "document/store/documentguards.h"
#include "document/store/documentruntime.h"
#include "document/store/jobinfo.h"
#include "document/images/imagetypes.h"
#include "foundation/archive.h"
#include "foundation/archivecounted.h"
#include "foundation/base64.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "foundation/systemhelpers.h"
#include "platform/storage/filemode.h"
#include "platform/guid.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QFile>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// "@Header": the magic, then a schema word of major 1 or 2.
const BYTE kHeaderMagic[6] = {'@', 'w', 'k', 'z', '@', 0};
constexpr WORD kSchema1 = 0x0100;
constexpr WORD kSchema2 = 0x0200;

// The open and create modes of the job file.
constexpr DWORD kWritableJob = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;
constexpr DWORD kReadOnlyJob = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kForcedReadOnlyJob = STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kNewFile = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kExclusiveRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

// NewFile flags.
constexpr int kNewNotIndexed = 1;      // bit 0 clears the indexed flag
constexpr int kNewFullSizeBitmaps = 2; // bit 1 sets the bitmap budget to 0
constexpr int kNewDirect = 4;          // not transacted
// OpenFile flags.
constexpr int kOpenReadOnly = 2;
constexpr int kOpenNoColorSpaces = 4;
constexpr int kOpenDesigns = 8;

HRESULT LastError()
{
    return HResultFromErrno(errno);
}

HRESULT MoveFileReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return S_OK;
    if (errno != EXDEV)
        return LastError();
    // Another file system: copy beside the target, then put the copy in its place in one step.
    const QString copy = to + QStringLiteral(".~mv");
    QFile::remove(copy);
    if (!QFile::copy(from, copy))
        return HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE);
    if (::rename(QFile::encodeName(copy).constData(), target.constData()) != 0) {
        const HRESULT hr = LastError();
        QFile::remove(copy);
        return hr;
    }
    if (::unlink(source.constData()) != 0)
        return LastError();
    return S_OK;
}

HRESULT DeleteFileNow(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return LastError();
    return S_OK;
}

CTheDocumentWKZ::FileSystem& InstalledFileSystem()
{
    static CTheDocumentWKZ::FileSystem fileSystem = CTheDocumentWKZ::DefaultFileSystem();
    return fileSystem;
}

// The system's text for a code, without its final line break, naming the file where it
// has an insert.
QString SystemText(HRESULT hr, const QString& file)
{
    return HResultMessage(hr).isEmpty() ? QString() : FormatSystemMessage(DWORD(hr), {file});
}

// "<what failed> Error: <the system's text>"
QString FailureText(const char* text, HRESULT hr, const QString& file)
{
    return QString::fromLatin1(text) + QLatin1Char(' ') + QLatin1String(JobFileText::Error) +
           QStringLiteral(": ") + SystemText(hr, file);
}

const VARIANT* FindParameter(const NewJobParameters* parameters, const char16_t* name)
{
    if (!parameters)
        return nullptr;
    const auto found = parameters->find(CStringW(name));
    return found == parameters->end() ? nullptr : &found->second;
}

VARIANT ConvertParameter(const VARIANT& value, VARTYPE type)
{
    VARIANT converted;
    CHECK_HR(VariantChangeType(&converted, &value, 0, type));
    return converted;
}

bool BoolParameter(const NewJobParameters* parameters, const char16_t* name, bool fallback)
{
    const VARIANT* value = FindParameter(parameters, name);
    return value ? ConvertParameter(*value, VT_BOOL).boolVal != VARIANT_FALSE : fallback;
}

// Two paths name the same file: the same text, or the same existing file reached another way.
bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

// The file system

CTheDocumentWKZ::FileSystem CTheDocumentWKZ::DefaultFileSystem()
{
    FileSystem fileSystem;
    fileSystem.openStorage = &StgOpenStorage;
    fileSystem.createStorage = &StgCreateDocfile;
    fileSystem.moveFile = &MoveFileReplacing;
    fileSystem.deleteFile = &DeleteFileNow;
    return fileSystem;
}

CTheDocumentWKZ::FileSystem CTheDocumentWKZ::SetFileSystem(FileSystem fileSystem)
{
    const FileSystem defaults = DefaultFileSystem();
    if (!fileSystem.openStorage)
        fileSystem.openStorage = defaults.openStorage;
    if (!fileSystem.createStorage)
        fileSystem.createStorage = defaults.createStorage;
    if (!fileSystem.moveFile)
        fileSystem.moveFile = defaults.moveFile;
    if (!fileSystem.deleteFile)
        fileSystem.deleteFile = defaults.deleteFile;
    FileSystem previous = std::move(InstalledFileSystem());
    InstalledFileSystem() = std::move(fileSystem);
    return previous;
}

// Construction

CTheDocumentWKZ::CTheDocumentWKZ(CTheDocument* owner)
    : CTheDocumentPending(owner), m_imageCache(DocumentImageCache::ImageEntryLimit)
{
    m_primaryImageFirst = GetOptions().PrimaryIsFirst;
    m_monitorMismatched = GetOptions().MonitorMismatched;
    m_draftSize = DWORD(GetOptions().DefaultDraftSize);
    InstallGraphicHooks();
}

CTheDocumentWKZ::~CTheDocumentWKZ()
{
    ReleaseRoot();
    // Nothing can reach an untitled job's file once its store is gone.
    if (!m_temporaryPath.empty())
        InstalledFileSystem().deleteFile(AsQString(m_temporaryPath));
}

// Job lifecycle and identity

bool CTheDocumentWKZ::NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                              bool applyDesigns)
{
    if (IsBusy())
        return false;
    FileSystem& fileSystem = InstalledFileSystem();

    QString file;
    bool named = true;
    if (path && !path->empty()) {
        file = AsQString(*path);
    } else if (GetOptions().FileOnNew) {
        if (!RunJobFileDialog(nullptr, QString::fromLatin1(JobFileText::NewJob), true, file,
                              MakeJobFileDialog(true)))
            return false;
    } else {
        file = MakeTemporaryFile();
        named = false;
    }

    const CStringW previousTemplatesFolder = m_templatesFolder;
    // A close that was refused keeps the open job; the new one is not made.
    try {
        if (m_open && !CloseFile()) {
            if (!named)
                fileSystem.deleteFile(file);
            return false;
        }
    } catch (...) {
        if (!named)
            fileSystem.deleteFile(file);
        throw;
    }

    ReleaseRoot();
    DWORD mode = kNewFile;
    if (!(flags & kNewDirect))
        mode |= STGM_TRANSACTED;
    StoragePtr root;
    const HRESULT hr = fileSystem.createStorage(file, mode, &root);
    if (FAILED(hr)) {
        if (!named)
            fileSystem.deleteFile(file);
        throw CMyException(hr, FailureText(JobFileText::CannotCreate, hr, file));
    }
    m_context.SetRootStorage(root);

    try {
        m_workspaceCode.clear();
        m_templatesFolder.clear();
        const CWorkspace* workspace = nullptr;
        if (const VARIANT* code = FindParameter(parameters, kWorkspaceParameter))
            workspace = GetWorkspaces().Find(VariantToQString(*code));
        SetUpNewJob(applyDesigns, BoolParameter(parameters, u"Empty", false), workspace);
        ApplyDefaultColorSpaces(true);
        ApplyNewJobParameters(flags, parameters);
        m_graphics.UpdateReferencedGraphics();

        const VARIANT* key = FindParameter(parameters, u"FileKey");
        m_key = key ? AsCString(VariantToQString(*key)) : MakeRandomKey();
        CHECK_HR(CoCreateGuid(&m_gid));
        m_headerSchema = kSchema1;
        m_headerReserved = 0;
        m_headerReserved2 = 0;
        m_fileGeneration = 1;
        m_open = true;
        m_context.SetReadOnly(false);
        if (named)
            m_path = AsCString(file);
        else
            m_temporaryPath = AsCString(file);
        if (GetOptions().FileOnNew)
            SaveFile();
    } catch (...) {
        ResetJobFile(); // releases the file and deletes a temporary one
        if (named)
            fileSystem.deleteFile(file);
        throw;
    }

    JobReady(FileNewEvent(), previousTemplatesFolder);
    return true;
}

void CTheDocumentWKZ::JobReady(Event&& event, const CStringW& previousTemplatesFolder)
{
    m_context.SetDirty(false);
    FireEvent(event);
    FireEvent(QueuesSelectedEvent(CStringW()));
    if (m_templatesFolder != previousTemplatesFolder)
        FireEvent(TemplateFolderEvent(m_templatesFolder));
}

void CTheDocumentWKZ::ApplyNewJobParameters(int flags, const NewJobParameters* parameters)
{
    if (const VARIANT* draftSize = FindParameter(parameters, u"DraftSize"))
        m_draftSize = DWORD(ConvertParameter(*draftSize, VT_INT).intVal);
    else
        m_draftSize = DWORD(GetOptions().DefaultDraftSize);
    m_primaryImageFirst = BoolParameter(parameters, u"PrimaryIsFirst", GetOptions().PrimaryIsFirst);
    m_monitorMismatched = BoolParameter(parameters, u"MonitorMismatched", GetOptions().MonitorMismatched);
    if (flags & kNewNotIndexed)
        m_indexedImages = false;
    if (flags & kNewFullSizeBitmaps)
        m_finalBitmapBudget = 0;
}

QString CTheDocumentWKZ::MakeTemporaryFile()
{
    QString path;
    if (GetTempFileName(GetOptions().FilesPath, QStringLiteral("~ov"), 0, path) && !path.isEmpty())
        return path;
    if (GetTempFileName(QString(), QStringLiteral("~ov"), 0, path) && !path.isEmpty())
        return path;
    THROW_LAST_ERROR();
}

bool CTheDocumentWKZ::OpenFile(const CStringW& path, int flags)
{
    if (IsBusy())
        return false;
    ReleaseRoot();

    FileSystem& fileSystem = InstalledFileSystem();
    const QString file = AsQString(path);
    StoragePtr root;
    bool readOnly = true;
    HRESULT hr;
    if (flags & kOpenReadOnly) {
        hr = fileSystem.openStorage(file, kForcedReadOnlyJob, &root);
    } else {
        hr = fileSystem.openStorage(file, kWritableJob, &root);
        readOnly = false;
        if (hr == STG_E_ACCESSDENIED) {
            hr = fileSystem.openStorage(file, kReadOnlyJob, &root);
            readOnly = true;
        }
    }
    if (FAILED(hr)) {
        if (hr == STG_E_LOCKVIOLATION)
            throw CMyException(hr, JobFileText::InUse);
        throw CMyException(hr, FailureText(JobFileText::CannotOpen, hr, file));
    }
    m_context.SetRootStorage(root);
    m_context.SetReadOnly(readOnly);

    const WaitCursor waitCursor;
    const CStringW previousTemplatesFolder = m_templatesFolder;
    try {
        LoadJobFile();
    } catch (...) {
        ResetJobFile();
        throw;
    }
    ++m_fileGeneration;

    const CStringW ownTemplates = CombinePath(GetPathFolder(path), GetPathFileTitle(path)) + u"#templates";
    m_jobTemplatesFolder = QFileInfo::exists(AsQString(ownTemplates)) ? ownTemplates : CStringW();

    CheckOpenedWorkspace();
    if (flags & kOpenDesigns)
        SetUpDesigns();

    m_open = true;
    m_path = path;
    JobReady(FileOpenEvent(), previousTemplatesFolder);
    // After the ready job is marked unchanged: a default given now is a change to save.
    if (!(flags & kOpenNoColorSpaces))
        ApplyDefaultColorSpaces(false);
    return true;
}

bool CTheDocumentWKZ::ReopenFile(int flags)
{
    if (!m_open)
        return false;
    const CStringW path = m_path;
    if (!CloseFile())
        return false;
    return OpenFile(path, flags);
}

bool CTheDocumentWKZ::SaveFile()
{
    if (IsBusy() || !m_open)
        return false;
    if (m_context.IsReadOnly())
        return true;
    if (m_path.empty() && !GetOptions().FileOnNew)
        return SaveFileAs();

    const FrozenSection frozen(*this);
    FireEvent(FileSavingEvent());
    const WaitCursor waitCursor;
    const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(JobFileText::Saving));
    SaveJobFile();
    m_context.SetDirty(false);
    FireEvent(FileSavedEvent());
    return true;
}

HRESULT CTheDocumentWKZ::OpenWritableJobFile(const QString& path, StoragePtr* storage)
{
    return InstalledFileSystem().openStorage(path, kWritableJob, storage);
}

void CTheDocumentWKZ::ThrowSaveFailure(HRESULT hr, const QString& file)
{
    throw CMyException(hr, FailureText(JobFileText::CannotSave, hr, file));
}

bool CTheDocumentWKZ::SaveFileAs()
{
    if (IsBusy() || !m_open)
        return false;
    QString chosen;
    if (!RunJobFileDialog(nullptr, QString::fromLatin1(JobFileText::NewJob), true, chosen,
                          MakeJobFileDialog(true)))
        return false;
    // Linux names are case-sensitive: only the same file is saved in place.
    if (!m_path.empty() && SameFile(chosen, AsQString(m_path))) {
        m_path = AsCString(chosen);
        return SaveFile();
    }

    FileSystem& fileSystem = InstalledFileSystem();
    const FrozenSection frozen(*this);
    FireEvent(FileSavingAsEvent());
    const WaitCursor waitCursor;
    const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(JobFileText::Saving));

    const bool untitled = m_path.empty();
    StoragePtr root;
    HRESULT hr = S_OK;
    if (untitled) {
        SaveJobFile();
        ReleaseRoot();
        const QString temporary = AsQString(m_temporaryPath);
        hr = fileSystem.moveFile(temporary, chosen);
        if (SUCCEEDED(hr)) {
            // The temporary file was the user's alone; a saved job file is shared as any
            // other. A file system without permissions keeps its own.
            (void)StgSetNewFileMode(chosen);
            m_temporaryPath.clear();
            m_path = AsCString(chosen); // the job lives there now, whatever the reopen gives
            hr = OpenWritableJobFile(chosen, &root);
        } else {
            // The job stays in the temporary file: it is opened again when it can be.
            StoragePtr temporaryRoot;
            if (SUCCEEDED(OpenWritableJobFile(temporary, &temporaryRoot)))
                m_context.SetRootStorage(temporaryRoot);
        }
    } else {
        StoragePtr target;
        hr = fileSystem.createStorage(chosen, kNewFile, &target);
        if (SUCCEEDED(hr)) {
            const StoragePtr& current = GetRootStorage();
            hr = current ? current->CopyTo(target.get()) : E_POINTER;
            if (SUCCEEDED(hr))
                hr = target->Commit(STGC_DEFAULT);
            target.reset();
            if (SUCCEEDED(hr))
                hr = OpenWritableJobFile(chosen, &root);
            if (FAILED(hr)) {
                root.reset();
                fileSystem.deleteFile(chosen);
            }
        }
    }
    if (FAILED(hr))
        ThrowSaveFailure(hr, chosen);

    m_context.SetRootStorage(root);
    m_path = AsCString(chosen);
    m_context.SetReadOnly(false);
    if (!untitled)
        SaveJobFile();
    m_context.SetDirty(false);
    FireEvent(FileSavingAsEvent());
    return true;
}

bool CTheDocumentWKZ::CloseFile()
{
    if (!m_open)
        return true;
    const FrozenSection frozen(*this);
    if (GetOptions().FileOnNew && m_context.IsDirty() && !SaveFile())
        return false;
    FireEvent(FileClosingEvent());
    emit fileClosing();
    ResetJobFile();
    FireEvent(FileCloseEvent());
    emit fileClosed();
    return true;
}

bool CTheDocumentWKZ::SaveModified()
{
    if (!m_open)
        return true;
    if (IsBusy())
        return false;
    const FrozenSection frozen(*this);
    if (!m_context.IsDirty() || GetOptions().FileOnNew)
        return true;
    switch (AfxMessageBox(QString::fromLatin1(JobFileText::SaveNow), MB_YESNOCANCEL)) {
    case IDYES:
        return SaveFile();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CTheDocumentWKZ::CompactFile()
{
    const QString path = AsQString(m_path);
    if (!m_open)
        return false;
    // An untitled job has no file to rewrite: it stays open, and the user is told how to go on.
    if (path.isEmpty()) {
        AfxMessageBox(QString::fromLatin1(JobFileText::CompactUntitled), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!CloseFile())
        return false;

    FileSystem& fileSystem = InstalledFileSystem();
    const WaitCursor waitCursor;
    const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(JobFileText::Compacting));
    StoragePtr source;
    CHECK_HR_NAMED(fileSystem.openStorage(path, kExclusiveRead, &source), path);
    const QString compacted = path + QStringLiteral(".cmp");
    StoragePtr target;
    CHECK_HR_NAMED(fileSystem.createStorage(compacted, kNewFile, &target), compacted);
    HRESULT hr = source->CopyTo(target.get());
    if (SUCCEEDED(hr))
        hr = target->Commit(STGC_DEFAULT);
    source.reset();
    target.reset();
    if (FAILED(hr)) {
        fileSystem.deleteFile(compacted);
        CHECK_HR(hr);
    }
    // The compacted copy replaces the original in one step: the original stays until then.
    hr = fileSystem.moveFile(compacted, path);
    if (FAILED(hr)) {
        fileSystem.deleteFile(compacted);
        CHECK_HR(hr);
    }
    return true;
}

bool CTheDocumentWKZ::DeleteJob()
{
    const CStringW path = m_path;
    m_context.SetDirty(false);
    if (!CloseFile())
        return false;
    if (path.empty())
        return true; // an untitled job's file went with the close
    CHECK_HR(InstalledFileSystem().deleteFile(AsQString(path)));
    return true;
}

bool CTheDocumentWKZ::SaveCopyAs(const CStringW& path)
{
    const StoragePtr& root = GetRootStorage();
    if (!root)
        THROW_HR(E_POINTER);
    FileSystem& fileSystem = InstalledFileSystem();
    StoragePtr target;
    CHECK_HR_NAMED(fileSystem.createStorage(AsQString(path), kNewFile, &target), AsQString(path));
    HRESULT hr = root->CopyTo(target.get());
    if (SUCCEEDED(hr))
        hr = target->Commit(STGC_DEFAULT);
    target.reset();
    if (FAILED(hr)) {
        fileSystem.deleteFile(AsQString(path));
        CHECK_HR(hr);
    }
    return true;
}

bool CTheDocumentWKZ::IsOpen() { return m_open; }
bool CTheDocumentWKZ::IsUntitled() { return m_path.empty(); }
bool CTheDocumentWKZ::IsReadOnly() { return m_context.IsReadOnly(); }
bool CTheDocumentWKZ::IsRemoteJob() { return false; }
bool CTheDocumentWKZ::IsBusy() { return false; }
bool CTheDocumentWKZ::IsModified() { return m_context.IsDirty(); }

CStringW CTheDocumentWKZ::GetOrCreateJobKey()
{
    if (m_key.empty()) {
        m_key = MakeRandomKey();
        m_context.SetDirty();
    }
    return m_key;
}

CStringW CTheDocumentWKZ::RenewJobKey()
{
    m_key = MakeRandomKey();
    m_context.SetDirty();
    return m_key;
}

CStringW CTheDocumentWKZ::GetJobKey() { return m_key; }

CStringA CTheDocumentWKZ::GetJobGID()
{
    const QByteArray bytes = GuidToBytes(m_gid);
    return ToBase64UrlId(reinterpret_cast<const unsigned char*>(bytes.constData()));
}

// Job settings and capabilities

bool CTheDocumentWKZ::HasIndexedImages(int imageType)
{
    return imageType == ImageTypeIndividual && m_indexedImages;
}

bool CTheDocumentWKZ::IsPrimaryImageFirst() { return m_primaryImageFirst; }

CStringW CTheDocumentWKZ::GetPathName() { return m_open ? m_path : CStringW(); }

CStringW CTheDocumentWKZ::GetJobName() { return NameOfJob(&GetPathFileTitle); }
CStringW CTheDocumentWKZ::GetTitle() { return NameOfJob(&GetPathFileName); }

CStringW CTheDocumentWKZ::NameOfJob(CStringW (*nameOfPath)(const CStringW&)) const
{
    if (!m_open)
        return CStringW();
    if (m_path.empty())
        return AsCString(QString::fromLatin1(JobFileText::Untitled));
    return nameOfPath(m_path);
}

// Images: the settings the job file keeps for them

CImagesWkzJob CTheDocumentWKZ::MakeImagesJob()
{
    CImagesWkzJob job;
    job.draftBudget = [this](int imageType) { return DWORD(GetDraftImageSize(imageType)); };
    job.finalBudget = [this] { return m_finalBitmapBudget; };
    job.indexedImages = [this](int imageType) { return HasIndexedImages(imageType); };
    job.followImportedImages = [] { return GetProfileInt(QStringLiteral("Images Import"), QStringLiteral("FollowImages"), 0) != 0; };
    job.jobPath = [this] { return m_open ? m_path : CStringW(); };
    job.imageSearchPaths = [] { return ImageSearchPaths()[0] + ImageSearchPaths()[1]; };
    return job;
}

int CTheDocumentWKZ::GetDraftImageSize(int) { return int(m_draftSize); }
bool CTheDocumentWKZ::GetPrimaryImageFirst() { return m_primaryImageFirst; }

void CTheDocumentWKZ::SetMonitorMismatched(bool monitor)
{
    if (monitor != m_monitorMismatched) {
        m_monitorMismatched = monitor;
        m_context.SetDirty();
    }
    FireEvent(MonitorMismatchedChanged());
}

void CTheDocumentWKZ::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{
    CTheDocumentPending::ResetBitmapCache(provider);
    m_imageCache.Clear();
}

// Templates folder

void CTheDocumentWKZ::SetTemplatesFolder(const CStringW& folder)
{
    if (folder == m_templatesFolder)
        return;
    m_templatesFolder = folder;
    m_context.SetDirty(); // the folder is kept in "@Attributes"
    FireEvent(TemplateFolderEvent(folder));
}

const CStringW& CTheDocumentWKZ::GetTemplatesFolderRef() { return m_templatesFolder; }

// Caches

void CTheDocumentWKZ::ReleaseCachedDraftBitmaps() { m_imageCache.ReleaseDerived(); }

void CTheDocumentWKZ::ClearGraphicCaches()
{
    m_graphics.ClearFullCache();
    m_masks.ClearFullCache();
}

// Job attributes

int CTheDocumentWKZ::GetFileGeneration() { return int(m_fileGeneration); }
CJobStampInfo CTheDocumentWKZ::GetCreatedInfo() { return m_created; }
CJobStampInfo CTheDocumentWKZ::GetSavedInfo() { return m_saved; }
CStringW CTheDocumentWKZ::GetWorkspaceCode() { return m_workspaceCode; }
CStringW CTheDocumentWKZ::GetTemplatesFolder() { return m_templatesFolder; }
CDesigns* CTheDocumentWKZ::GetOrCreateDesigns() { return GetOrCreateJobDesigns(m_designs); }
CStringW CTheDocumentWKZ::GetCompositeGroupsTemplatesFolder() { return m_compositeGroupsTemplatesFolder; }
CStringW CTheDocumentWKZ::GetTraditionalGroupsTemplatesFolder() { return m_traditionalGroupsTemplatesFolder; }

// The container: load, save and reset

void CTheDocumentWKZ::LoadJobFile()
{
    try {
        for (const FilePart& part : FileParts())
            if (part.load)
                part.load();
    } catch (const Archive::BadSchema&) {
        throw CMyException(E_FILE_INVALID, JobFileText::NewerVersion);
    } catch (const Archive::EndOfFile&) {
        throw CMyException(E_FILE_INVALID, JobFileText::Invalid);
    }
}

void CTheDocumentWKZ::SaveJobFile()
{
    for (const FilePart& part : FileParts())
        if (part.save)
            part.save();
    CHECK_HR(GetRootStorage()->Commit(STGC_DEFAULT));
}

void CTheDocumentWKZ::ResetJobFile()
{
    for (const FilePart& part : FileParts())
        if (part.reset)
            part.reset();

    ReleaseRoot();
    m_primaryImageFirst = false;
    m_monitorMismatched = false;
    m_open = false;
    m_context.SetReadOnly(false);
    m_path.clear();
    if (!m_temporaryPath.empty()) {
        // A temporary file left behind holds nothing anyone can open as a job.
        InstalledFileSystem().deleteFile(AsQString(m_temporaryPath));
        m_temporaryPath.clear();
    }
    m_context.SetDirty(false);
}

// "@Header" (major 1 / major 2):
//   magic "@wkz@\0" | u16 schema | (major 2: 4 opaque bytes) | GID 16 bytes | 2 opaque bytes |
//   key (string) | u32 file generation
void CTheDocumentWKZ::ReadHeader()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Header(), false));
    BYTE magic[sizeof(kHeaderMagic)];
    if (ar.Read(magic, sizeof(magic)) != sizeof(magic) || std::memcmp(magic, kHeaderMagic, sizeof(magic)) != 0)
        throw CMyException(E_FILE_INVALID, JobFileText::Invalid);
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major != 1 && major != 2)
        throw CMyException(E_FILE_INVALID, JobFileText::NewerVersion);
    DWORD reserved = 0;
    if (major == 2)
        ar >> reserved;
    BYTE gid[16];
    if (ar.Read(gid, sizeof(gid)) != sizeof(gid))
        ARCHIVE_EOF();
    WORD reserved2 = 0;
    CStringW key;
    DWORD generation = 0;
    ar >> reserved2 >> key >> generation;

    m_headerSchema = WORD(major << 8);
    m_headerReserved = reserved;
    m_headerReserved2 = reserved2;
    m_gid = GuidFromBytes(gid);
    m_key = key;
    m_fileGeneration = generation;
}

void CTheDocumentWKZ::WriteHeader()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Header(), true));
    ar.Seek(0, 0);
    ar.Write(kHeaderMagic, sizeof(kHeaderMagic));
    ar.WriteSchema(m_headerSchema);
    if (m_headerSchema == kSchema2)
        ar << m_headerReserved;
    const QByteArray gid = GuidToBytes(m_gid);
    ar.Write(gid.constData(), DWORD(gid.size()));
    ar << m_headerReserved2 << m_key << m_fileGeneration;
    ar.Truncate();
}

// "@Attributes": u16 schema (major in the high byte; bit 0 primary image first, bit 1
//   monitor mismatched) | major >= 2: workspace code, templates folder | major 3: composite
//   and traditional groups templates folders, a reserved text | u8 indexed images |
//   u32 final bitmap budget | u32 draft size | the aspect-ratio settings
void CTheDocumentWKZ::ReadAttributes()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Attributes(), false));
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major < 1 || major > 3)
        THROW_BAD_SCHEMA();
    m_primaryImageFirst = (schema & 1) != 0;
    m_monitorMismatched = (schema & 2) != 0;
    m_workspaceCode.clear();
    m_templatesFolder.clear();
    m_compositeGroupsTemplatesFolder.clear();
    m_traditionalGroupsTemplatesFolder.clear();
    if (major >= 2)
        ar >> m_workspaceCode >> m_templatesFolder;
    if (major >= 3) {
        CStringW reserved;
        ar >> m_compositeGroupsTemplatesFolder >> m_traditionalGroupsTemplatesFolder >> reserved;
    }
    BYTE indexed = 0;
    ar >> indexed >> m_finalBitmapBudget >> m_draftSize;
    m_indexedImages = indexed != 0;
    ReadAttributesAspectRatios(ar);
}

void CTheDocumentWKZ::WriteAttributes()
{
    int major = 1;
    if (!m_compositeGroupsTemplatesFolder.empty() || !m_traditionalGroupsTemplatesFolder.empty())
        major = 3;
    else if (!m_workspaceCode.empty() || !m_templatesFolder.empty())
        major = 2;
    const WORD schema = WORD(major << 8) | (m_primaryImageFirst ? 1 : 0) | (m_monitorMismatched ? 2 : 0);

    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Attributes(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(schema);
    if (major >= 2)
        ar << m_workspaceCode << m_templatesFolder;
    if (major >= 3)
        ar << m_compositeGroupsTemplatesFolder << m_traditionalGroupsTemplatesFolder << CStringW();
    ar << BYTE(m_indexedImages ? 1 : 0) << m_finalBitmapBudget << m_draftSize;
    WriteAttributesAspectRatios(ar);
    ar.Truncate();
}

// "@ImageViews": u16 schema 0x0100 | u32 count | count x (code string, CObjectID)
void CTheDocumentWKZ::ReadImageViews()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::ImageViews(), false));
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    ReadCountedPairs<DWORD, CStringW, CObjectID>(
        ar, [this](const CStringW& code, const CObjectID& id) { m_imageLists.GetViewSets()[code] = id; });
}

void CTheDocumentWKZ::WriteImageViews()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::ImageViews(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(kSchema1);
    ar << DWORD(m_imageLists.GetViewSets().size());
    for (const auto& [code, id] : m_imageLists.GetViewSets())
        ar << code << id;
}

// The facade's store of kind 2

void InstallJobFileStore()
{
    CTheDocument::StoreFactory factory;
    factory.create = [](CTheDocument* owner) {
        return QSharedPointer<CTheDocumentImpl>(new CTheDocumentWKZ(owner));
    };
    factory.storeClass = &CTheDocumentWKZ::staticMetaObject;
    CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(factory));
}
