/*
 * Binds a document to the store that holds its job, either an SQL job or a job file, and decides
 * which commands are enabled and who runs them. Stores are made by registered factories; OpenFile
 * and SetStoreType swap them, and most other methods forward through Impl, which throws when there
 * is no store. Commands are rows of one constant table: UpdateCommand evaluates a row's rule,
 * HasCommandHandler tells whether anyone runs it, and OnCommand and OnFileCommand run it.
 * Factories and installed handlers are shared by all documents, while the busy object belongs to
 * one document and blocks its opening and closing.
 */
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

// One slot per store kind, empty until SetStoreFactory fills it. An empty slot means that
// documents cannot build a store of that kind.
struct StoreFactories {
    CTheDocument::StoreFactory sql;
    CTheDocument::StoreFactory jobFile;
};

StoreFactories& Factories()
{
    // Made on first use, so a factory can be registered during static initialisation of another
    // source file without depending on the order of initialisation.
    static StoreFactories factories;
    return factories;
}

CTheDocument::StoreFactory* FactoryOf(int kind)
{
    // Returns the slot itself, not a copy, because SetStoreFactory writes through the pointer.
    // StoreNone and unknown kinds have no slot and give null.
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
    // Compares the exact class: an instance of a class derived from storeClass does not match.
    if (factory && factory->storeClass)
        return store.metaObject() == factory->storeClass;
    // Without a registered class the Qt class name decides. Every kind but StoreSql is compared
    // with the job file's class, which suffices because GetStoreType asks for these two kinds
    // only.
    const char* name = kind == CTheDocument::StoreSql ? "CTheDocumentSQL" : "CTheDocumentWKZ";
    return qstrcmp(store.metaObject()->className(), name) == 0;
}

bool SqlConnectionOpen()
{
    const CTheDocument::StoreFactory& factory = Factories().sql;
    // A probe supplied with the factory takes precedence, and the shared server connection is then
    // not looked at.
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

// The conditions are in the switch of UpdateCommand. A rule added here needs a case there, or its
// commands fall out of the switch and are reported as unknown.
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

// Who runs a command of the document, as its row names it: a runner of the document's own,
// a handler the program installs from above at start-up by the command's id (the reports,
// the portal, the import, the export, the main window's print run), or a mode's own pane (the
// document holds only the rule; elsewhere the command shows grey).
using Runner = void (*)(CTheDocument& document, QWidget* parent);
// OnCommand calls the row's own runner for Document and searches the installed handlers for the
// other two. A Mode row therefore does nothing through the document unless a handler was installed
// for its id.
enum class RunBy { Document, Installed, Mode };

// A command of the document: what enables it and who runs it. A File menu item runs through
// OnFileCommand as well; a File handler of the job's (FileRow) runs through it alone.
struct CommandEntry {
    int id;
    CommandRule rule;
    RunBy by;
    // Must be set in every Document row, since it is called without a null check; the other rows
    // leave it null.
    Runner run = nullptr;
    bool fileMenu = false;
    // Makes OnCommand refuse the command, so that it runs through OnFileCommand alone.
    bool fileOnly = false;
};

// The handler is a template argument, so every member function gets a plain function of its own
// whose address fits Runner and can stand in a constexpr table. The parent widget is dropped, as
// these handlers take none.
template <void (CTheDocument::*handler)()>
void RunMember(CTheDocument& document, QWidget*)
{
    (document.*handler)();
}

// Leaves fileOnly false: with fileMenu set, both OnCommand and OnFileCommand run the command.
constexpr CommandEntry Row(int id, CommandRule rule, Runner run, bool fileMenu = false)
{
    return {id, rule, RunBy::Document, run, fileMenu};
}

template <void (CTheDocument::*handler)()>
constexpr CommandEntry FileRow(int id, CommandRule rule)
{
    // Sets fileMenu and fileOnly together; fileOnly without fileMenu would leave a command that
    // neither path runs.
    return {id, rule, RunBy::Document, &RunMember<handler>, true, true};
}

constexpr CommandEntry InstalledRow(int id, CommandRule rule, bool fileMenu = false)
{
    // The runner stays null because the handler is looked up by id at the moment the command runs.
    // It may thus be installed, replaced or removed at any time.
    return {id, rule, RunBy::Installed, nullptr, fileMenu};
}

constexpr CommandEntry ModeRow(int id, CommandRule rule)
{
    return {id, rule, RunBy::Mode};
}

void RunLookupSubject(CTheDocument& document, QWidget*)
{
    // Impl throws without a store, but OnCommand has tested the row's rule before it calls a
    // runner, and that rule requires a store.
    document.Impl().LookupSubject();
}

void RunLookupImage(CTheDocument& document, QWidget*)
{
    document.Impl().LookupImage();
}

void RunIndividualImagePreviews(CTheDocument& document, QWidget*)
{
    // Serves two rows: the general previews command opens the same editor as the one for
    // individual images.
    document.Impl().EditImagePreviews(ImageTypeIndividual);
}

void RunGroupImagePreviews(CTheDocument& document, QWidget*)
{
    document.Impl().EditImagePreviews(ImageTypeGroup);
}

void RunDetailFields(CTheDocument& document, QWidget*)
{
    document.OnDetailsFields();
}

void RunAspectRatios(CTheDocument& document, QWidget* parent)
{
    // The handlers that need a parent for their dialog have a runner of their own, since RunMember
    // would drop it.
    document.EditAspectRatios(parent);
}

void RunCheckImages(CTheDocument& document, QWidget* parent)
{
    GetDocumentDialogs().CheckImages(parent, document);
}

// Print setup is the printer dialog's business: the document has nothing to do.
void RunPrintSetup(CTheDocument&, QWidget*) {}

void RunJobNotes(CTheDocument& document, QWidget* parent)
{
    // Whether the user cancelled is of no interest here; the document is changed only on
    // acceptance.
    EditJobNotes(document, parent);
}

void RunProperties(CTheDocument& document, QWidget* parent)
{
    document.Impl().EditProperties(parent);
}

void RunMerge(CTheDocument& document, QWidget* parent)
{
    GetMergeEngine().OnFileMerge(document, parent);
}

void RunMergeJobFile(CTheDocument& document, QWidget* parent)
{
    GetMergeEngine().OnFileMergeJobFile(document, parent);
}

void RunMergeSqlJob(CTheDocument& document, QWidget* parent)
{
    GetMergeEngine().OnFileMergeSqlJob(document, parent);
}

void RunPackages(CTheDocument& document, QWidget* parent)
{
    document.OnPackagesCommand(parent);
}

using namespace WindowCommand;

// Each id should have one row: the search stops at the first match, so a second row for the same
// id would have no effect. The choice of row function fixes who runs the command and by which
// path.
constexpr CommandEntry kCommands[] = {
    // The File menu.
    FileRow<&CTheDocument::OnFileNew>(FileNew, CommandRule::Always),
    InstalledRow(NewFromRuroCd, CommandRule::Always, true),
    FileRow<&CTheDocument::OnFileNewFromJobFile>(NewFromJobFile, CommandRule::Always),
    FileRow<&CTheDocument::OnFileOpen>(FileOpen, CommandRule::Always),
    FileRow<&CTheDocument::OnFileNewJobFile>(NewJobFile, CommandRule::Always),
    FileRow<&CTheDocument::OnFileOpenJobFile>(OpenJobFile, CommandRule::Always),
    FileRow<&CTheDocument::OnFileNewSqlJob>(NewSqlJob, CommandRule::Always),
    FileRow<&CTheDocument::OnFileOpenSqlJob>(OpenSqlJob, CommandRule::Always),
    Row(LookupSubject, CommandRule::LookupSubject, RunLookupSubject),
    Row(LookupImage, CommandRule::LookupImage, RunLookupImage),
    FileRow<&CTheDocument::OnFileClose>(FileClose, CommandRule::Job),
    FileRow<&CTheDocument::OnFileCloseCompact>(CloseAndCompact, CommandRule::JobFile),
    FileRow<&CTheDocument::OnFileDelete>(DeleteJob, CommandRule::SqlJob),
    Row(Merge, CommandRule::Job, RunMerge, true),
    Row(MergeJobFile, CommandRule::Job, RunMergeJobFile, true),
    Row(MergeSqlJob, CommandRule::Job, RunMergeSqlJob, true),
    InstalledRow(ImportTextFile, CommandRule::ImportTextFile),
    FileRow<&CTheDocument::OnFileImportJobFile>(ImportJobFile, CommandRule::Always),
    FileRow<&CTheDocument::OnFileSave>(FileSave, CommandRule::JobFile),
    FileRow<&CTheDocument::OnFileSaveAs>(FileSaveAs, CommandRule::JobFile),
    Row(PrintSetup, CommandRule::Always, RunPrintSetup),
    InstalledRow(Print, CommandRule::Job),
    InstalledRow(Upload, CommandRule::Upload),
    InstalledRow(Export, CommandRule::Job),
    FileRow<&CTheDocument::OnFileExportToJobFile>(ExportToJobFile, CommandRule::SqlJob),
    Row(JobNotes, CommandRule::Job, RunJobNotes),
    Row(Properties, CommandRule::Job, RunProperties),
    Row(ImagePreviews, CommandRule::ImagePreviews, RunIndividualImagePreviews),
    Row(IndividualImagePreviews, CommandRule::ImagePreviews, RunIndividualImagePreviews),
    Row(GroupImagePreviews, CommandRule::ImagePreviews, RunGroupImagePreviews),
    Row(DetailFields, CommandRule::Job, RunDetailFields),
    Row(AspectRatios, CommandRule::Job, RunAspectRatios),
    Row(Packages, CommandRule::Packages, RunPackages),
    // The topics' commands on the modes' menus.
    InstalledRow(DocumentCommand::ImportSubjectDetails, CommandRule::Job),
    ModeRow(DocumentCommand::ExportImages, CommandRule::Job),
    Row(DocumentCommand::CheckImages, CommandRule::Job, RunCheckImages),
    ModeRow(DocumentCommand::PurgeImages, CommandRule::Job),
    InstalledRow(DocumentCommand::OrderStatistics, CommandRule::Job),
    InstalledRow(DocumentCommand::FolderOrders, CommandRule::FolderOrders),
    InstalledRow(DocumentCommand::Comments, CommandRule::Job),
    InstalledRow(DocumentCommand::CheckedAndDelivered, CommandRule::Job),
    InstalledRow(DocumentCommand::GroupCount, CommandRule::Job),
    InstalledRow(DocumentCommand::UnphotographedSubjects, CommandRule::Job),
    InstalledRow(DocumentCommand::NamesLink, CommandRule::Job),
    InstalledRow(DocumentCommand::NamesCheck, CommandRule::Job),
    ModeRow(DocumentCommand::ExportGroupNames, CommandRule::Job),
    InstalledRow(DocumentCommand::ImportGroupNames, CommandRule::Job),
    InstalledRow(DocumentCommand::DownloadOnlineOrders, CommandRule::DownloadOnline),
    InstalledRow(DocumentCommand::DownloadOnlinePoses, CommandRule::DownloadOnline),
    InstalledRow(DocumentCommand::ExportDownloadedOrders, CommandRule::ExportDownloaded),
};

const CommandEntry* FindCommandEntry(int id)
{
    // Null for an id without a row; callers have to allow for that unless UpdateCommand has
    // already answered true for the id.
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

CTheDocument::FileBusyObject::~FileBusyObject() = default;

void CTheDocument::ChromaKeyUndoRing::Clear()
{
    // Empties the steps but keeps the slots of the ring; with all three positions back at 0 there
    // is nothing left to undo or redo.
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
    // The old factory is handed back so that a caller can replace it for a while and restore it
    // afterwards. An unknown kind changes nothing and returns an empty factory.
    StoreFactory previous = std::move(*slot);
    *slot = std::move(factory);
    return previous;
}

CTheDocument::CTheDocument(int storeKind)
    : CInfoSource(this)
    , m_defaultStoreKind(StoreKindOfJobTypes(GetOptions().JobTypes))
{
    // Runs in the body, when the members are initialised, because the factory receives this
    // document. Without a factory for the kind the document starts with no store, a state that the
    // methods testing HasStore allow for.
    if (auto store = BuildStore(storeKind))
        SetImpl(store);
}

bool CTheDocument::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    // Answers false without a store, where Impl would throw.
    if (!HasStore())
        return false;
    return GetStoreInfoValue(Impl(), object, field, flags, value, mode);
}

bool EditJobNotes(CTheDocument& document, QWidget* parent)
{
    // The dialog edits a copy, so cancelling leaves the document's notes untouched.
    QString notes = QString::fromStdU16String(document.GetJobNotes());
    if (!GetDocumentDialogs().EditJobNotes(parent, notes))
        return false;
    document.SetJobNotes(notes.toStdU16String());
    return true;
}

CTheDocument::~CTheDocument()
{
    // The busy object goes first, while the store still exists, because its work concerns the open
    // job. The store is released last.
    m_busyObject.reset();
    m_chromaKeyUndo.Clear();
    ReleaseImpl();
}

QSharedPointer<CTheDocumentImpl> CTheDocument::BuildStore(int kind)
{
    const StoreFactory* factory = FactoryOf(kind);
    // An empty pointer means the kind is unknown or has no factory yet; callers then keep the
    // store they have.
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
    // StoreNone can also mean that a store is set but belongs to neither class, so it must not be
    // read as "no store".
    return StoreNone;
}

bool CTheDocument::SetStoreType(int kind)
{
    // Asking for the current kind succeeds without building anything, so the existing store and
    // its state are kept. This also accepts StoreNone when that is the current answer; any other
    // switch to it is refused below.
    if (kind == GetStoreType())
        return true;
    if (kind != StoreSql && kind != StoreJobFile)
        return false;
    try {
        // An SQL store is built only over an open connection. OpenFile makes no such test.
        if (kind == StoreSql && !SqlConnectionOpen())
            return false;
        // The new store is built completely before SetImpl replaces the old one, so a failure up
        // to here leaves the document as it was.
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
    // Turns a missing store into an exception instead of a null dereference. Methods that may run
    // without a store test HasStore first.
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
    // The path alone decides the kind. A store that already has that kind is used again; otherwise
    // a new one takes its place before the open is tried, and it stays even if the open then
    // fails.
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
    // A false answer from the store means the job stays open, so the undo steps and order
    // definitions must survive it.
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
    // The steps refer to images of the closed job and must not be applied in the next one.
    m_chromaKeyUndo.Clear();
    // Scanned defaults belong to the job they were scanned for.
    COrderCode::ClearDefinitions();
}

bool CTheDocument::IsBusy()
{
    // Either source is enough: work attached to the document, or the store's own. OpenFile and
    // CloseFile look at the attached work only.
    if (m_busyObject && m_busyObject->IsBusy())
        return true;
    return HasStore() && Impl().IsBusy();
}

void CTheDocument::SetBusyObject(std::unique_ptr<FileBusyObject> busyObject)
{
    // Destroys the object set before. Passing null ends the document's part in being busy.
    m_busyObject = std::move(busyObject);
}

// Detail-field lists and tag sets

CDetailsFields CTheDocument::GetFileDetailFields()
{
    // Like the other field and tag getters below, it needs a store, since Impl throws without one;
    // they do not test HasStore.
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
    // The "::" is required: the member of the same name hides the free function that does the
    // work.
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
    // Kinds that are not people, such as customers, have no match status and give a default one
    // instead of an error. GetObjectImagePoses treats them the same way with an empty set.
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    return kind ? GetMatchStatus(*kind, object.key) : MatchStatus();
}

CPoseSet CTheDocument::GetObjectImagePoses(const CObjectRef& object)
{
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    return kind ? GetPoses(*kind, object.key) : CPoseSet();
}

CStringW CTheDocument::GetObjectDisplayName(const CObjectRef& object)
{
    // Customers and images have their own sources for a name and are handled before the people
    // kinds. A kind that fits none of them gives an empty name.
    if (object.kind == COrderObject::Customer)
        return GetCustomer(object.key).Username;
    if (object.kind == COrderObject::Image)
        return GetImageDisplayName(object.key);
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    return kind ? GetDisplayName(*kind, object.key) : CStringW();
}

CObjectRef CTheDocument::FindObjectByKey(const CStringW& key)
{
    // The order is the rule for ambiguous keys: subject, family, folder, then image. A key shared
    // by a subject and a folder finds the subject. Without any match the result is a default
    // reference.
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
    // UpdateCommand tests this value: mode 0 disables the upload and both download commands as
    // well as the export of downloaded orders.
    return sql::GetPortalSettings().PortalMode();
}

std::optional<bool> CTheDocument::UpdateCommand(int id)
{
    // The answer has three states: true and false for a command of the table, and no value for an
    // id that is not one, so that a caller can pass it on to someone else.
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
            // HasStore comes first in these rules because a menu is updated without a job too, and
            // Impl would throw then.
            return HasStore() && Impl().CanLookupSubject();
        case CommandRule::LookupImage:
            return HasStore() && Impl().CanLookupImage();
        case CommandRule::ImagePreviews:
            return HasStore() && Impl().CanEditImagePreviews();
        case CommandRule::ImportTextFile:
            // The import's own work may still be running as the busy object; a second import has
            // to wait until it is done.
            return IsOpen() && !(m_busyObject && m_busyObject->IsBusy());
        case CommandRule::Upload:
            // An untitled job cannot be uploaded, nor can an SQL job; a portal mode must be set as
            // well.
            return IsOpen() && !IsUntitled() && GetStoreType() == StoreJobFile && GetPortalType() != 0;
        case CommandRule::Packages:
            return OnUpdatePackages();
        case CommandRule::FolderOrders:
            return IsOpen() && IsSqlJob();
        case CommandRule::DownloadOnline: {
            const int portal = GetPortalType();
            // Mode 1 serves both kinds of job, mode 2 job files only: an open SQL job with mode 2
            // gives false, an open job file with mode 2 gives true.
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
    // One map for the whole program, made on first use, so handlers can be installed before any
    // document exists.
    static std::map<int, CTheDocument::CommandHandler> handlers;
    return handlers;
}

} // namespace

void CTheDocument::SetCommandHandler(int id, CommandHandler handler)
{
    // An empty handler removes the entry instead of storing it. Every stored handler can therefore
    // be called, and a count in the map is enough to know that one exists.
    if (handler)
        InstalledHandlers()[id] = std::move(handler);
    else
        InstalledHandlers().erase(id);
}

bool CTheDocument::HasCommandHandler(int id)
{
    // An installed handler counts whatever the table says of the id. Otherwise only Document rows
    // qualify, as they carry their own runner.
    if (InstalledHandlers().count(id) != 0)
        return true;
    const CommandEntry* entry = FindCommandEntry(id);
    return entry && entry->by == RunBy::Document;
}

bool CTheDocument::OnFileCommand(UINT id)
{
    const CommandEntry* entry = FindCommandEntry(int(id));
    // The result tells whether the id belongs to this path, not whether it ran: a disabled command
    // of the document returns true. Installed File items return false here and are left to
    // OnCommand.
    if (!entry || !entry->fileMenu || entry->by != RunBy::Document)
        return false;
    // The rule is evaluated again at this moment, since the state may have changed after the menu
    // was last updated.
    if (OnUpdateFileCommand(id).value_or(false))
        entry->run(*this, FindMainWindow());
    return true;
}

std::optional<bool> CTheDocument::OnUpdateFileCommand(UINT id)
{
    const CommandEntry* entry = FindCommandEntry(int(id));
    if (!entry || !entry->fileMenu)
        return std::nullopt;
    // A File item shows enabled only if its rule holds and someone can run it, so an installed
    // item stays grey until its handler is there. No value means that the id is not on the File
    // menu.
    return UpdateCommand(int(id)).value_or(false) && HasCommandHandler(int(id));
}

bool CTheDocument::CanRunCommand(int id)
{
    // Stricter than UpdateCommand: even a command with the rule Always gives false while the
    // document has no store.
    return HasStore() && UpdateCommand(id).value_or(false) && HasCommandHandler(id);
}

bool CTheDocument::OnCommand(int id, QWidget* parent)
{
    // This also rejects ids without a row, so the entry found below cannot be null.
    if (!UpdateCommand(id).value_or(false))
        return false;
    const CommandEntry* entry = FindCommandEntry(id);
    // File-only commands are refused even when enabled, leaving them to OnFileCommand.
    if (entry->fileOnly)
        return false;
    if (!parent)
        parent = FindMainWindow();
    if (entry->by == RunBy::Document) {
        entry->run(*this, parent);
        return true;
    }
    // Reached by Installed and Mode rows. Without a handler the result is false, which tells the
    // caller that nothing was run.
    const auto installed = InstalledHandlers().find(id);
    if (installed == InstalledHandlers().end())
        return false;
    // A copy: the handler may be replaced while it runs.
    const CommandHandler handler = installed->second;
    handler(*this, parent);
    return true;
}

void CTheDocument::OnDetailsFields()
{
    Impl().SetDetailFieldSets(FindMainWindow());
}

// Operations that add to their forward

bool CTheDocument::ImageExists(const CObjectID& image)
{
    // An empty id is answered without touching the store, so that question does not throw when
    // there is none.
    return !image.IsEmpty() && Impl().ImageExists(image);
}

CObjectID CTheDocument::AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                                        const CStringW& customerKey, const CObjectID& set)
{
    // Marked before the call is forwarded, so the flag is set even if the store throws after part
    // of the work. The two methods below keep the same order.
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
