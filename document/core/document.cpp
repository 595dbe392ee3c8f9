#include "document/core/document.h"

#include "document/core/jobnotes.h"
#include "document/core/mergeengine.h"

#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "document/store/documentruntime.h"
#include "document/store/framehooks.h"
#include "foundation/commandids.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/core/sqljobpath.h"
#include "document/details/details.h"
#include "document/details/objectvalue.h"
#include "document/orders/customer.h"
#include "document/orders/order.h"
#include "document/people/storeinfo.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sql/portalsettings.h"

#include <QMetaObject>
#include <QString>

namespace {

struct StoreFactories {
    CTheDocument::StoreFactory sql;
    CTheDocument::StoreFactory jobFile;
};

StoreFactories& Factories()
{
    static StoreFactories factories;
    return factories;
}

CTheDocument::StoreFactory* FactoryOf(int kind)
{
    switch (kind) {
    case CTheDocument::StoreSql:
        return &Factories().sql;
    case CTheDocument::StoreJobFile:
        return &Factories().jobFile;
    default:
        return nullptr;
    }
}

bool IsStoreOfKind(const CTheDocumentImpl& store, int kind)
{
    const CTheDocument::StoreFactory* factory = FactoryOf(kind);
    if (factory && factory->storeClass)
        return store.metaObject() == factory->storeClass;
    const char* name = kind == CTheDocument::StoreSql ? "CTheDocumentSQL" : "CTheDocumentWKZ";
    return qstrcmp(store.metaObject()->className(), name) == 0;
}

bool SqlConnectionOpen()
{
    const CTheDocument::StoreFactory& factory = Factories().sql;
    if (factory.connectionOpen)
        return factory.connectionOpen();
    const std::shared_ptr<sql::MySql>& connection = sql::GetMySqlServer();
    return connection && connection->IsOpen();
}

// The option "JobTypes": 0 and 2 use SQL jobs first, 1 and 3 job files first.
int StoreKindOfJobTypes(int jobTypes)
{
    switch (jobTypes) {
    case 0:
    case 2:
        return CTheDocument::StoreSql;
    case 1:
    case 3:
        return CTheDocument::StoreJobFile;
    default:
        return CTheDocument::StoreNone;
    }
}

enum class CommandRule {
    Always,
    Job,
    JobFile,
    SqlJob,
    LookupSubject,
    LookupImage,
    ImagePreviews,
    ImportTextFile,
    Upload,
    Packages,
    FolderOrders,
    DownloadOnline,
    ExportDownloaded,
};

// Who runs a command the document enables: the document itself (OnCommand's switch, or the
// File handler the row names), or a handler the program installs from above at start-up (the
// reports, the portal, the import and the export). Without that handler the document runs
// nothing and the menus show the command grey, unless the main window or a mode runs it
// before the document is asked (print, export images, export group names); purge images and
// the job tool button have no handler anywhere.
enum class Handler { Document, Installed };

// A command of the document: what enables it and who runs it. A File command whose work the
// job does names its handler here; the main window's File menu runs it through OnFileCommand.
struct CommandEntry {
    int id;
    CommandRule rule;
    Handler handler = Handler::Document;
    void (CTheDocument::*fileHandler)() = nullptr;
    // An item of the File menu that OnFileCommand answers (the merges run OnCommand's).
    bool fileMenu = false;
};

constexpr CommandEntry FileRow(int id, CommandRule rule, void (CTheDocument::*handler)())
{
    return {id, rule, Handler::Document, handler, true};
}

using namespace WindowCommand;

constexpr CommandEntry kCommands[] = {
    // The File menu.
    FileRow(FileNew, CommandRule::Always, &CTheDocument::OnFileNew),
    {NewFromRuroCd, CommandRule::Always, Handler::Installed, nullptr, true},
    FileRow(NewFromJobFile, CommandRule::Always, &CTheDocument::OnFileNewFromJobFile),
    FileRow(FileOpen, CommandRule::Always, &CTheDocument::OnFileOpen),
    FileRow(NewJobFile, CommandRule::Always, &CTheDocument::OnFileNewJobFile),
    FileRow(OpenJobFile, CommandRule::Always, &CTheDocument::OnFileOpenJobFile),
    FileRow(NewSqlJob, CommandRule::Always, &CTheDocument::OnFileNewSqlJob),
    FileRow(OpenSqlJob, CommandRule::Always, &CTheDocument::OnFileOpenSqlJob),
    {LookupSubject, CommandRule::LookupSubject},
    {LookupImage, CommandRule::LookupImage},
    FileRow(FileClose, CommandRule::Job, &CTheDocument::OnFileClose),
    FileRow(CloseAndCompact, CommandRule::JobFile, &CTheDocument::OnFileCloseCompact),
    FileRow(DeleteJob, CommandRule::SqlJob, &CTheDocument::OnFileDelete),
    {Merge, CommandRule::Job, Handler::Document, nullptr, true},
    {MergeJobFile, CommandRule::Job, Handler::Document, nullptr, true},
    {MergeSqlJob, CommandRule::Job, Handler::Document, nullptr, true},
    {ImportTextFile, CommandRule::ImportTextFile, Handler::Installed},
    FileRow(ImportJobFile, CommandRule::Always, &CTheDocument::OnFileImportJobFile),
    FileRow(FileSave, CommandRule::JobFile, &CTheDocument::OnFileSave),
    FileRow(FileSaveAs, CommandRule::JobFile, &CTheDocument::OnFileSaveAs),
    {PrintSetup, CommandRule::Always},
    // The main window prints.
    {Print, CommandRule::Job, Handler::Installed},
    {Upload, CommandRule::Upload, Handler::Installed},
    {Export, CommandRule::Job, Handler::Installed},
    FileRow(ExportToJobFile, CommandRule::SqlJob, &CTheDocument::OnFileExportToJobFile),
    {JobNotes, CommandRule::Job},
    {Properties, CommandRule::Job},
    {ImagePreviews, CommandRule::ImagePreviews},
    {IndividualImagePreviews, CommandRule::ImagePreviews},
    {GroupImagePreviews, CommandRule::ImagePreviews},
    {DetailFields, CommandRule::Job},
    {AspectRatios, CommandRule::Job},
    {Packages, CommandRule::Packages},
    // The topics' commands on the modes' menus.
    {DocumentCommand::ImportSubjectDetails, CommandRule::Job, Handler::Installed},
    {DocumentCommand::ExportImages, CommandRule::Job, Handler::Installed},
    {DocumentCommand::CheckImages, CommandRule::Job},
    {DocumentCommand::PurgeImages, CommandRule::Job, Handler::Installed},
    {DocumentCommand::OrderStatistics, CommandRule::Job, Handler::Installed},
    {DocumentCommand::FolderOrders, CommandRule::FolderOrders, Handler::Installed},
    {DocumentCommand::Comments, CommandRule::Job, Handler::Installed},
    {DocumentCommand::CheckedAndDelivered, CommandRule::Job, Handler::Installed},
    {DocumentCommand::GroupCount, CommandRule::Job, Handler::Installed},
    {DocumentCommand::UnphotographedSubjects, CommandRule::Job, Handler::Installed},
    {DocumentCommand::NamesLink, CommandRule::Job, Handler::Installed},
    {DocumentCommand::NamesCheck, CommandRule::Job, Handler::Installed},
    {DocumentCommand::ExportGroupNames, CommandRule::Job, Handler::Installed},
    {DocumentCommand::ImportGroupNames, CommandRule::Job, Handler::Installed},
    {DocumentCommand::DownloadOnlineOrders, CommandRule::DownloadOnline, Handler::Installed},
    {DocumentCommand::DownloadOnlinePoses, CommandRule::DownloadOnline, Handler::Installed},
    {DocumentCommand::ExportDownloadedOrders, CommandRule::ExportDownloaded, Handler::Installed},
};

const CommandEntry* FindCommandEntry(int id)
{
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// The document's operations of each kind of object a reference names; a null one: the kind
// has none.
struct ObjectKindOps {
    int kind;
    MatchStatus (CTheDocument::*matchStatus)(const CObjectID&);
    CPoseSet (CTheDocument::*imagePoses)(const CObjectID&);
    CStringW (CTheDocument::*displayName)(const CObjectID&);
};

const ObjectKindOps kObjectKindOps[] = {
    {COrderObject::Folder, &CTheDocument::GetFolderMatchStatus, &CTheDocument::GetFolderImagePoses,
     &CTheDocument::GetFolderDisplayName},
    {COrderObject::Subject, &CTheDocument::GetItemMatchStatus, &CTheDocument::GetItemImagePoses,
     &CTheDocument::GetItemDisplayName},
    {COrderObject::Family, &CTheDocument::GetFamilyMatchStatus, &CTheDocument::GetFamilyImagePoses,
     &CTheDocument::GetFamilyDisplayName},
    {COrderObject::Image, nullptr, nullptr, &CTheDocument::GetImageDisplayName},
};

template <class R>
using ObjectOp = R (CTheDocument::*)(const CObjectID&);

// The object's answer to the operation of its kind; R() where the kind has none.
template <class R>
R AskObject(CTheDocument& document, const CObjectRef& object, ObjectOp<R> ObjectKindOps::*op)
{
    const ObjectKindOps* ops = RowOfKind(kObjectKindOps, object);
    return ops && ops->*op ? (document.*(ops->*op))(object.key) : R();
}

} // namespace

CTheDocument::FileBusyObject::~FileBusyObject() = default;

void CTheDocument::ChromaKeyUndoRing::Clear()
{
    for (auto& step : steps)
        step.clear();
    oldest = 0;
    end = 0;
    current = 0;
}

CTheDocument::StoreFactory CTheDocument::SetStoreFactory(int kind, StoreFactory factory)
{
    StoreFactory* slot = FactoryOf(kind);
    if (!slot)
        return StoreFactory();
    StoreFactory previous = std::move(*slot);
    *slot = std::move(factory);
    return previous;
}

CTheDocument::CTheDocument(int storeKind)
    : CInfoSource(this)
    , m_defaultStoreKind(StoreKindOfJobTypes(GetOptions().JobTypes))
{
    if (auto store = BuildStore(storeKind))
        SetImpl(store);
}

bool CTheDocument::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (!HasStore())
        return false;
    return GetStoreInfoValue(Impl(), object, field, flags, value, mode);
}

bool EditJobNotes(CTheDocument& document, QWidget* parent)
{
    QString notes = QString::fromStdU16String(document.GetJobNotes());
    if (!GetDocumentDialogs().EditJobNotes(parent, notes))
        return false;
    document.SetJobNotes(notes.toStdU16String());
    return true;
}

CTheDocument::~CTheDocument()
{
    m_busyObject.reset();
    m_chromaKeyUndo.Clear();
    ReleaseImpl();
}

QSharedPointer<CTheDocumentImpl> CTheDocument::BuildStore(int kind)
{
    const StoreFactory* factory = FactoryOf(kind);
    if (!factory || !factory->create)
        return {};
    return factory->create(this);
}

int CTheDocument::GetStoreType() const
{
    const QSharedPointer<CTheDocumentImpl>& store = GetImpl();
    if (!store)
        return StoreNone;
    if (IsStoreOfKind(*store, StoreSql))
        return StoreSql;
    if (IsStoreOfKind(*store, StoreJobFile))
        return StoreJobFile;
    return StoreNone;
}

bool CTheDocument::SetStoreType(int kind)
{
    if (kind == GetStoreType())
        return true;
    if (kind != StoreSql && kind != StoreJobFile)
        return false;
    try {
        if (kind == StoreSql && !SqlConnectionOpen())
            return false;
        QSharedPointer<CTheDocumentImpl> store = BuildStore(kind);
        if (!store)
            return false;
        SetImpl(store);
    } catch (...) {
        // The callers report a failed switch themselves; the current store stays.
        return false;
    }
    return true;
}

CTheDocumentImpl& CTheDocument::Impl() const
{
    const QSharedPointer<CTheDocumentImpl>& store = GetImpl();
    if (!store)
        THROW_HR(E_UNEXPECTED);
    return *store;
}

bool CTheDocument::IsOpen()
{
    return HasStore() && Impl().IsOpen();
}

bool CTheDocument::OpenFile(const CStringW& path, int flags)
{
    // Work still going on the open job (the text import's pictures) keeps it open.
    if (m_busyObject && m_busyObject->IsBusy())
        return false;
    // Keeps the current store alive while it may be replaced.
    const QSharedPointer<CTheDocumentImpl> current = GetImpl();
    const int needed = IsSqlJobPath(path) ? StoreSql : StoreJobFile;
    if (GetStoreType() != needed) {
        QSharedPointer<CTheDocumentImpl> store = BuildStore(needed);
        if (!store)
            return false;
        SetImpl(store);
    }
    return Impl().OpenFile(path, flags);
}

bool CTheDocument::CloseFile()
{
    if (m_busyObject && m_busyObject->IsBusy())
        return false;
    bool closed = false;
    try {
        closed = Impl().CloseFile();
    } catch (...) {
        // A store may close and then report what it could not write.
        if (!IsOpen())
            ClearJobState();
        throw;
    }
    if (!closed)
        return false;
    ClearJobState();
    return true;
}

void CTheDocument::ClearJobState()
{
    m_chromaKeyUndo.Clear();
    // Scanned defaults belong to the job they were scanned for.
    COrderCode::ClearDefinitions();
}

bool CTheDocument::IsBusy()
{
    if (m_busyObject && m_busyObject->IsBusy())
        return true;
    return HasStore() && Impl().IsBusy();
}

void CTheDocument::SetBusyObject(std::unique_ptr<FileBusyObject> busyObject)
{
    m_busyObject = std::move(busyObject);
}

// Detail-field lists and tag sets

CDetailsFields CTheDocument::GetFileDetailFields()
{
    return Impl().GetDetailFieldSets().FileFields;
}

CDetailsFields CTheDocument::GetFolderDetailFields()
{
    return Impl().GetDetailFieldSets().FolderFields;
}

CDetailsFields CTheDocument::GetItemDetailFields()
{
    return Impl().GetDetailFieldSets().ItemFields;
}

CDetailsFields CTheDocument::GetFamilyDetailFields()
{
    return Impl().GetDetailFieldSets().FamilyFields;
}

CDetailsFields CTheDocument::GetImageDetailFields()
{
    return Impl().GetDetailFieldSets().ImageFields;
}

CDetailsTagSet CTheDocument::GetFolderTagSet()
{
    return Impl().GetDetailFieldSets().FolderTags;
}

CDetailsTagSet CTheDocument::GetItemTagSet()
{
    return Impl().GetDetailFieldSets().ItemTags;
}

CDetailsTagSet CTheDocument::GetFamilyTagSet()
{
    return Impl().GetDetailFieldSets().FamilyTags;
}

CDetailsTagSet CTheDocument::GetImageTagSet()
{
    return Impl().GetDetailFieldSets().ImageTags;
}

// Objects by reference

CObjectID CTheDocument::GetObjectFolder(const CObjectRef& object)
{
    return ::GetObjectFolder(Impl(), object);
}

bool CTheDocument::HasObjectFolder(const CObjectRef& object)
{
    // Other kinds have no folder.
    return !GetObjectFolder(object).IsEmpty();
}

CStringW CTheDocument::GetObjectKey(const CObjectRef& object)
{
    return ::GetObjectKey(Impl(), object);
}

MatchStatus CTheDocument::GetObjectMatchStatus(const CObjectRef& object)
{
    return AskObject(*this, object, &ObjectKindOps::matchStatus);
}

CPoseSet CTheDocument::GetObjectImagePoses(const CObjectRef& object)
{
    return AskObject(*this, object, &ObjectKindOps::imagePoses);
}

CStringW CTheDocument::GetObjectDisplayName(const CObjectRef& object)
{
    if (object.kind == COrderObject::Customer)
        return GetCustomer(object.key).Username;
    return AskObject(*this, object, &ObjectKindOps::displayName);
}

CObjectRef CTheDocument::FindObjectByKey(const CStringW& key)
{
    CObjectID id = FindItemByKey(key);
    if (!id.IsEmpty())
        return CObjectRef(COrderObject::Subject, id);
    id = FindFamilyByKey(key);
    if (!id.IsEmpty())
        return CObjectRef(COrderObject::Family, id);
    id = FindFolderByKey(key);
    if (!id.IsEmpty())
        return CObjectRef(COrderObject::Folder, id);
    id = FindImageByKey(key);
    if (!id.IsEmpty())
        return CObjectRef(COrderObject::Image, id);
    return CObjectRef();
}

void CTheDocument::FirePostPrintEvent()
{
    FireEvent(PostPrintEvent());
}

int CTheDocument::GetHeightFromText(const CStringW& text)
{
    return HeightFromText(text, GetHeightSettings());
}

// Commands

int CTheDocument::GetPortalType()
{
    return sql::GetPortalSettings().PortalMode();
}

std::optional<bool> CTheDocument::UpdateCommand(int id)
{
    if (const CommandEntry* entry = FindCommandEntry(id)) {
        switch (entry->rule) {
        case CommandRule::Always:
            return true;
        case CommandRule::Job:
            return IsOpen();
        case CommandRule::JobFile:
            return HasStore() && GetStoreType() == StoreJobFile && IsOpen();
        case CommandRule::SqlJob:
            return HasStore() && GetStoreType() == StoreSql && IsOpen();
        case CommandRule::LookupSubject:
            return HasStore() && Impl().CanLookupSubject();
        case CommandRule::LookupImage:
            return HasStore() && Impl().CanLookupImage();
        case CommandRule::ImagePreviews:
            return HasStore() && Impl().CanEditImagePreviews();
        case CommandRule::ImportTextFile:
            return IsOpen() && !(m_busyObject && m_busyObject->IsBusy());
        case CommandRule::Upload:
            return IsOpen() && !IsUntitled() && GetStoreType() == StoreJobFile && GetPortalType() != 0;
        case CommandRule::Packages:
            return OnUpdatePackages();
        case CommandRule::FolderOrders:
            return IsOpen() && IsSqlJob();
        case CommandRule::DownloadOnline: {
            const int portal = GetPortalType();
            return IsOpen() && (portal == 1 || (GetStoreType() == StoreJobFile && portal == 2));
        }
        case CommandRule::ExportDownloaded:
            return IsOpen() && GetStoreType() == StoreJobFile && GetPortalType() != 0;
        }
    }
    return std::nullopt;
}

namespace {

std::map<int, CTheDocument::CommandHandler>& InstalledHandlers()
{
    static std::map<int, CTheDocument::CommandHandler> handlers;
    return handlers;
}

} // namespace

void CTheDocument::SetCommandHandler(int id, CommandHandler handler)
{
    if (handler)
        InstalledHandlers()[id] = std::move(handler);
    else
        InstalledHandlers().erase(id);
}

bool CTheDocument::HasCommandHandler(int id)
{
    if (InstalledHandlers().count(id) != 0)
        return true;
    const CommandEntry* entry = FindCommandEntry(id);
    return entry && entry->handler == Handler::Document;
}

bool CTheDocument::OnFileCommand(UINT id)
{
    const CommandEntry* entry = FindCommandEntry(int(id));
    if (!entry || !entry->fileMenu || entry->handler == Handler::Installed)
        return false;
    if (!entry->fileHandler)
        return OnCommand(int(id), FindMainWindow());
    if (OnUpdateFileCommand(id).value_or(false))
        (this->*entry->fileHandler)();
    return true;
}

std::optional<bool> CTheDocument::OnUpdateFileCommand(UINT id)
{
    const CommandEntry* entry = FindCommandEntry(int(id));
    if (!entry || !entry->fileMenu)
        return std::nullopt;
    return UpdateCommand(int(id)).value_or(false) && HasCommandHandler(int(id));
}

bool CTheDocument::CanRunCommand(int id)
{
    return HasStore() && UpdateCommand(id).value_or(false) && HasCommandHandler(id);
}

bool CTheDocument::OnCommand(int id, QWidget* parent)
{
    if (!UpdateCommand(id).value_or(false))
        return false;
    switch (id) {
    case WindowCommand::LookupSubject:
        Impl().LookupSubject();
        return true;
    case WindowCommand::LookupImage:
        Impl().LookupImage();
        return true;
    case WindowCommand::ImagePreviews:
    case WindowCommand::IndividualImagePreviews:
        Impl().EditImagePreviews(ImageTypeIndividual);
        return true;
    case WindowCommand::GroupImagePreviews:
        Impl().EditImagePreviews(ImageTypeGroup);
        return true;
    case WindowCommand::DetailFields:
        OnDetailsFields();
        return true;
    case DocumentCommand::CheckImages:
        GetDocumentDialogs().CheckImages(parent ? parent : FindMainWindow(), *this);
        return true;
    case WindowCommand::PrintSetup:
        return true; // print setup does nothing at the document
    case WindowCommand::JobNotes:
        EditJobNotes(*this, parent);
        return true;
    case WindowCommand::Properties:
        Impl().EditProperties(parent);
        return true;
    case WindowCommand::Merge:
        GetMergeEngine().OnFileMerge(*this, parent);
        return true;
    case WindowCommand::MergeJobFile:
        GetMergeEngine().OnFileMergeJobFile(*this, parent);
        return true;
    case WindowCommand::MergeSqlJob:
        GetMergeEngine().OnFileMergeSqlJob(*this, parent);
        return true;
    case WindowCommand::Packages:
        OnPackagesCommand(parent);
        return true;
    default: {
        const auto installed = InstalledHandlers().find(id);
        if (installed == InstalledHandlers().end())
            return false;
        // A copy: the handler may be replaced while it runs.
        const CommandHandler handler = installed->second;
        handler(*this, parent ? parent : FindMainWindow());
        return true;
    }
    }
}

void CTheDocument::OnDetailsFields()
{
    Impl().SetDetailFieldSets(FindMainWindow());
}

// Operations that add to their forward

bool CTheDocument::ImageExists(const CObjectID& image)
{
    return !image.IsEmpty() && Impl().ImageExists(image);
}

CObjectID CTheDocument::AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                                        const CStringW& customerKey, const CObjectID& set)
{
    m_preOrdersPending = true;
    return Impl().AddPreOrderItem(object, code, customerKey, set);
}

void CTheDocument::SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object)
{
    m_preOrdersPending = true;
    Impl().SetOrderItemIdentified(itemKey, status, object);
}

void CTheDocument::AddOrder(const COrder& order)
{
    m_preOrdersPending = true;
    Impl().AddOrder(order);
}
