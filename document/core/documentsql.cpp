/*
 * Keeps a job in a MySQL database behind the store interface that the document uses. The store
 * divides its work among parts, one for each topic, and gives them a common context through which
 * they reach the statements, the job's ids and events, and tell one another of changes. Changes
 * can wait in the context's queues and be written later; the destructor writes what is still
 * waiting while the parts exist. The store itself looks up the texts of the job's scope, expands
 * placeholders in paths and answers information fields, and a factory makes it known to the
 * document.
 */
#include "document/core/documentsql.h"

#include "document/core/auxiliary.h"
#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/people/storeinfo.h"
#include "document/core/sqljobpath.h"
#include "document/details/defaultdetailssetup.h"
#include "document/store/graphictypes.h"
#include "document/store/documentevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "platform/clock.h"
#include "platform/variant.h"
#include "sql/connection.h"
#include "sql/connectionsubject.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <QFileInfo>

#include <cstring>
#include <set>
#include <stdexcept>

namespace {

// Turns each entry of the included list into a constant of this file. It is undefined right after,
// so that the name is free for another list.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/core/documentsql.statements.def"
#undef STATEMENT

// The code lookup of each kind of the scope.
const sql::Statement& CodeLookup(const char* kind)
{
    static constexpr struct {
        const char* kind;
        sql::Statement lookup;
    } kLookups[] = {{"Season", kLookupSeasonCode},
                    {"Workspace", kLookupWorkspaceCode},
                    {"Account", kLookupAccountCode},
                    {"Offer", kLookupOfferCode}};
    // The entry must stay a reference into the static table. With a copy, the function would
    // return a reference to something that is gone on return.
    for (const auto& entry : kLookups) {
        if (std::strcmp(entry.kind, kind) == 0)
            return entry.lookup;
    }
    // The kinds come from literals in this file, so an unknown one is a programming error and is
    // not answered with an empty text.
    throw std::invalid_argument(std::string("no code lookup for ") + kind);
}

using sql::AsCString;
using sql::AsQString;

// Compares the whole texts, not a prefix: "Season" equals "season" but not "seasoncode".
bool SameNoCase(const CStringW& a, const char* b)
{
    return AsQString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

int GetDefaultDraftImageSize(int imageType)
{
    // Type -1 gets eight times the size of the other types: 0x80000 is 524288, 0x10000 is 65536.
    return imageType == -1 ? 0x80000 : 0x10000;
}

// The context of the parts: the store's statements, job and events, and what one topic
// tells the others.

class CTheDocumentSQL::PartContext final : public CSqlStoreContext {
public:
    // Runs inside the store's initialiser list, before the parts exist. It therefore keeps only
    // the reference, and each method looks up its part when it is called.
    explicit PartContext(CTheDocumentSQL& store) : m_store(store) {}

    sql::StatementCache& Statements() override { return m_store.Statements(); }
    // Needs a store that has a connection. The store can be built without one, and its constructor
    // and destructor test for that case.
    sql::Server& Connection() override { return *m_store.Connection(); }
    int GetJobId() const override { return m_store.GetJobId(); }
    int GetSeasonId() const override { return m_store.GetSeasonId(); }
    int GetWorkspaceId() const override { return m_store.GetWorkspaceId(); }
    int GetAccountId() const override { return m_store.GetAccountId(); }
    int GetOfferId() const override { return m_store.GetOfferId(); }
    // The offer read so far was the previous one's.
    void SetOfferId(int offer) override
    {
        m_store.SetOfferId(offer);
        m_store.m_offer->MarkOfferStale();
    }
    CTheDocumentImpl& Store() override { return m_store; }
    bool HasAuxiliary() const override { return m_store.HasAuxiliary(); }
    std::unique_ptr<CSqlAuxiliary> OpenAuxiliary(bool create) override
    {
        return m_store.OpenAuxiliary(true, create);
    }
    QStringList GetGraphicFolders() const override { return m_store.GetGraphicFolders(); }
    QStringList GetBackgroundFolders() const override { return m_store.GetBackgroundFolders(); }
    CStringW FindImageFile(const CStringW& path) override { return m_store.FindGraphicImageFile(path); }
    void FireEvent(Event& event) override { m_store.FireEvent(event); }

    // Sort names and identifying texts follow the fields and tags of their kind.
    void DetailFieldsChanged(int fieldSet) override
    {
        // Subjects have cached texts and families an index of ids that depend on the fields. Other
        // field sets have nothing to drop here.
        if (fieldSet == CDetailsSql::FieldSetSubjects)
            m_store.m_people->DropItemTextCaches();
        else if (fieldSet == CDetailsSql::FieldSetFamilies)
            m_store.m_people->ResetFamilyIdIndex();
    }
    void DetailTagSetChanged(int fieldSet) override
    {
        // A change of tags touches the subjects' texts only; the index of family ids stays as it
        // is.
        if (fieldSet == CDetailsSql::FieldSetSubjects)
            m_store.m_people->DropItemTextCaches();
    }

    // The parts do not call one another for this: the removal is reported to the context, which
    // has the matches of the object dropped, so that none is left for an id that is gone.
    void SubjectRemoved(const CObjectID& item) override { m_store.m_match->DropObjectMatches(MatchType::Item, item); }
    void FamilyRemoved(const CObjectID& family) override
    {
        m_store.m_match->DropObjectMatches(MatchType::Family, family);
    }
    void FolderRemoved(const CObjectID& folder) override
    {
        // A folder has two parts to tell, the matches and the groups, where a subject or family
        // has only the first.
        m_store.m_match->DropObjectMatches(MatchType::Folder, folder);
        m_store.m_groups->FolderRemoved(folder);
    }

    void ImageAdded(const CObjectID& image) override { m_store.m_match->ImageAdded(image); }
    void ImageRemoved(const CObjectID& image) override { m_store.m_match->ImageRemoved(image); }
    void CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source) override
    {
        m_store.m_match->CopyMatchWithoutPrimary(target, source);
    }

protected:
    bool WriteMatchBatch() override { return m_store.m_match->FlushMatchWrites(); }

private:
    CTheDocumentSQL& m_store;
};

// Construction and destruction

CTheDocumentSQL::CTheDocumentSQL(std::shared_ptr<sql::Server> connection, CTheDocument* owner)
    : CTheDocumentPending(owner),
      m_statements(std::make_unique<CStatementCache>(std::move(connection))),
      m_primaryImageFirst(GetOptions().PrimaryIsFirst),
      m_monitorMismatched(GetOptions().MonitorMismatched),
      m_imageCache(DocumentImageCache::ImageEntryLimit),
      m_context(std::make_unique<PartContext>(*this)),
      m_details(std::make_unique<CDetailsSql>(*m_context)),
      m_match(std::make_unique<CMatchSql>(*m_context)),
      m_people(std::make_unique<CSqlPeopleTopic>(*m_context, *m_match)),
      m_imageRecords(std::make_unique<CImageRecordsSql>(
          *m_context, [this] { return GetDetailFieldSets().ImageFields; })),
      m_images(std::make_unique<CImagesSql>(*m_context, *m_imageRecords, m_imageCache, MakeImagesJob())),
      m_pictures(std::make_unique<CImagePicturesSql>(*m_context, *m_imageRecords, *m_images, m_imageCache,
                                                     MakePicturesJob())),
      m_imageAttributes(std::make_unique<CImageAttributesSql>(*m_context, *m_imageRecords, m_imageCache,
                                                              [this](int imageType) {
                                                                  // The trim is read on every call and not copied at
                                                                  // construction, so a later change of the aspect
                                                                  // ratios takes effect at once.
                                                                  const CImageTrim& trim =
                                                                      GetAspectRatios(imageType).ImageTrim;
                                                                  return ImageTrimSides{trim.IsOn, trim.X, trim.Y};
                                                              })),
      m_offer(std::make_unique<COfferSql>(*m_context)),
      m_packages(std::make_unique<CPackagesSql>(*m_context)),
      m_payments(std::make_unique<CPaymentsSql>(*m_context)),
      m_customers(std::make_unique<CCustomersSql>(*m_context)),
      m_orders(std::make_unique<COrdersSql>(*m_context)),
      m_orderIdentify(std::make_unique<COrderIdentifySql>(*m_context, *m_orders)),
      m_orderTexts(std::make_unique<COrderTextsSql>(*m_context, *m_orders)),
      m_orderedProducts(std::make_unique<COrderedProductsSql>(*m_context)),
      m_preOrders(std::make_unique<CPreOrdersSql>(*m_context, *m_orders, *m_orderedProducts)),
      m_retouches(std::make_unique<CRetouchesSql>(*m_context)),
      m_groups(std::make_unique<CGroupsSql>(*m_context)),
      m_aspectRatios(std::make_unique<CAspectRatiosSql>(*m_context)),
      m_backgrounds(std::make_unique<CBackgroundsSql>(*m_context)),
      m_masks(std::make_unique<CMasksSql>(*m_context)),
      m_graphics(std::make_unique<CGraphicsSql>(*m_context)),
      m_colorProfiles(std::make_unique<CColorProfilesSql>(*m_context))
{
    // The pre-orders are built from the orders, so the way back from the orders to them can only
    // be set once both exist.
    m_orders->SetPreOrdersChanged([this] { m_preOrders->PreOrdersChanged(); });
    // The maps are built when the pre-orders ask for them, not now, while the store is still being
    // constructed.
    m_preOrders->SetDesignKeyMaps([this] { return BuildDesignKeyMaps(GetOrCreateDesigns()); });
    // Orders can refer to the removed customer, so what was read of them no longer holds, and the
    // pre-orders that rest on them are told as well.
    m_customers->SetCustomerRemoved([this] {
        m_orders->MarkStale();
        m_preOrders->PreOrdersChanged();
    });
    // New match entries of an SQL job are new blank individual images.
    m_match->SetBlankImageAdder([this](int position) { return AddImage(-2, position, CNewImageInfo(), 0, nullptr); });
    // The store's address is the key under which the destructor takes this back. The name is asked
    // for at the time of use, so a job opened later is still named correctly.
    if (Connection())
        sql::SetConnectionSubject(*Connection(), this, [this] { return GetJobName(); });
    // A job open on the program's shared connection closes here when its server is found gone.
    m_onSharedConnection = Connection() && Connection() == std::static_pointer_cast<sql::Server>(sql::GetMySqlServer());
    // Only a store on the shared connection listens for its loss. The flag is kept so that the
    // destructor removes exactly what was registered here.
    if (m_onSharedConnection)
        sql::SetConnectionLostListener(this, [this] { return CloseOnLostConnection(); });
}

// Detaches the store from everything that could still call it: first the timer, then the queued
// writes, then the connection's subject and the listener. The writes must come before the members
// go, as they need the parts and the connection.
CTheDocumentSQL::~CTheDocumentSQL()
{
    // The timer must never reach a store that is gone; what it had queued is written now,
    // so that leaving the program loses no change.
    CancelDeferredFlush(this);
    if (HasPendingChanges()) {
        try {
            FlushDeferredChanges(this);
        } catch (...) {
            // A destructor cannot pass the failure on; the user is told what was not written.
            ReportCurrentException();
        }
        // Changes may still be queued after a failed write, so the timer is cancelled once more in
        // case the attempt has set it again.
        CancelDeferredFlush(this);
    }
    if (Connection())
        sql::ForgetConnectionSubject(*Connection(), this);
    // A null listener takes the registration back. Left in place, it would call into a destroyed
    // store when the connection is lost.
    if (m_onSharedConnection)
        sql::SetConnectionLostListener(this, nullptr);
}

// Scope lookups

CStringW CTheDocumentSQL::LookupCodeDescription(const char* kind, int id, CodeText& text, bool description)
{
    // Code and description are read together and kept until the text is marked stale, so asking
    // for one and then the other costs one query. The caller must pass the cache that belongs to
    // the kind and id, because neither is compared with what the cache holds.
    if (text.stale) {
        const std::shared_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_statements, CodeLookup(kind));
        statement->Bind(0, sql::JobValue(id));
        const std::unique_ptr<sql::Result> result = statement->Execute();
        // Both texts are emptied before the read, so an id without a row does not keep the texts
        // of the id before it.
        text.code.clear();
        text.description.clear();
        if (result->Next()) {
            text.code = sql::ReadText(*result, 0);
            text.description = sql::ReadText(*result, 1);
        }
        // Reached also when there was no row, so a missing row is not asked for again. If the
        // query throws, the mark stays and the next call tries anew.
        text.stale = false;
    }
    return description ? text.description : text.code;
}

// The four getters differ only in kind, id and cache, and these three must be changed together.
CStringW CTheDocumentSQL::GetAccountText(bool description)
{
    return LookupCodeDescription("Account", m_accountId, m_accountText, description);
}

CStringW CTheDocumentSQL::GetWorkspaceText(bool description)
{
    return LookupCodeDescription("Workspace", m_workspaceId, m_workspaceText, description);
}

CStringW CTheDocumentSQL::GetSeasonText(bool description)
{
    return LookupCodeDescription("Season", m_seasonId, m_seasonText, description);
}

CStringW CTheDocumentSQL::GetOfferText(bool description)
{
    return LookupCodeDescription("Offer", m_offerId, m_offerText, description);
}

// Paths and names

CStringW CTheDocumentSQL::FindFileInPaths(const CStringW& fileName)
{
    // Tries the folders that the database lists for the job's scope, in the order the query
    // returns them. The first full path that exists is the answer, and an empty text means that
    // none does.
    const CStringA sql = sql::FillHoles(
        kAuxiliaryPaths.Text(), {{"scope", BuildScopeCondition(m_seasonId, m_workspaceId, m_accountId, 0)}});
    // The condition is part of the statement's text, which differs from scope to scope, so it is
    // prepared on the connection and not through the statement cache.
    const std::unique_ptr<sql::PreparedStmt> statement = Connection()->Prepare(sql, -1);
    const std::unique_ptr<sql::Result> result = statement->Execute();
    while (result->Next()) {
        // Only the expanded text is used. A folder with an unanswered placeholder is still tried,
        // with nothing in the placeholder's place.
        CStringW folder = ExpandJobPath(sql::ReadText(*result, 0)).second;
        // An empty folder gets no backslash, as that would point to the root. The bare file name
        // is then looked for in the current directory.
        if (!folder.empty())
            folder = AddTrailingBackslash(folder);
        const CStringW full = folder + fileName;
        if (QFileInfo::exists(AsQString(full)))
            return full;
    }
    return CStringW();
}

// Replaces "@+" by the file-safe job name and "@<name>" by the value of that field; for a job
// named "A/B", "jobs/@+" becomes "jobs/A_B". The first part of the result turns false when a
// placeholder was replaced by an empty value, while the second still holds the text with that
// value left out.
std::pair<bool, CStringW> CTheDocumentSQL::ExpandJobPath(const CStringW& text)
{
    bool complete = true;
    QString result = AsQString(text);
    if (result.contains(QLatin1String("@+"))) {
        const QString safeName = AsQString(GetFileSafeJobName());
        result.replace(QLatin1String("@+"), safeName);
        complete = !safeName.isEmpty();
    }

    int at = result.indexOf(QLatin1String("@<"));
    while (at >= 0) {
        const int end = result.indexOf(QLatin1Char('>'), at + 2);
        // Without a closing bracket there is no name to look up, so the text is cut at the
        // placeholder: "a@<b" becomes "a".
        if (end < 0) {
            result.truncate(at);
            break;
        }
        // Takes what lies between the brackets: for "@<season>" at position 0 the closing bracket
        // is at 8, so six characters from position 2 are read.
        const QString name = result.mid(at + 2, end - at - 2);
        QString value;
        if (name.compare(QLatin1String("jobname"), Qt::CaseInsensitive) == 0) {
            value = AsQString(GetFileSafeJobName());
        } else {
            VARIANT answer;
            try {
                // A field that is not answered leaves the value empty, which is treated below like
                // an answered but empty one.
                if (GetStoreInfoValue(*this, nullptr, AsCString(name), 0, answer, 0))
                    value = VariantToQString(answer);
            } catch (const CMyException& error) {
                // The job's detail values are not available in this build: the field is
                // unanswered, as a field the job does not have.
                if (error.code != E_NOTIMPL)
                    throw;
            }
        }
        if (value.isEmpty())
            complete = false;
        // The length covers both ends of the placeholder: 8 - 0 + 1 makes the 9 characters of
        // "@<season>".
        result.replace(at, end - at + 1, value);
        // The search goes on behind the inserted value, so a value that itself contains "@<" is
        // not expanded and cannot keep the loop running.
        at = result.indexOf(QLatin1String("@<"), at + value.size());
    }
    return {complete, AsCString(result)};
}

// Replaces the characters that Windows does not allow in file names, one underscore for each, so
// "a/b:c" becomes "a_b_c" and the length stays the same. It reads the stored name directly and,
// unlike GetJobName, does not depend on the job being open.
CStringW CTheDocumentSQL::GetFileSafeJobName()
{
    CStringW name = m_jobName;
    for (char16_t& c : name) {
        switch (c) {
        case u'"': case u'\\': case u'/': case u':': case u'|': case u'>': case u'<': case u'?': case u'*':
            c = u'_';
            break;
        default:
            break;
        }
    }
    return name;
}

// Information fields

bool CTheDocumentSQL::GetFileInfo(const CStringW& field, VARIANT& value, int mode)
{
    // The scope fields are answered in mode 0 only; in another mode even "season" goes on to the
    // base class.
    if (mode == 0) {
        struct ScopeField {
            const char* name;
            CStringW (CTheDocumentSQL::*text)(bool);
            bool description;
        };
        // The table holds member pointers and not texts, so that the database is asked only for
        // the field that matches. Names ending in "code" give the code, the others the
        // description.
        static const ScopeField fields[] = {
            {"seasoncode", &CTheDocumentSQL::GetSeasonText, false},
            {"season", &CTheDocumentSQL::GetSeasonText, true},
            {"workspacecode", &CTheDocumentSQL::GetWorkspaceText, false},
            {"workspace", &CTheDocumentSQL::GetWorkspaceText, true},
            {"accountcode", &CTheDocumentSQL::GetAccountText, false},
            {"account", &CTheDocumentSQL::GetAccountText, true},
            {"offercode", &CTheDocumentSQL::GetOfferText, false},
            {"offer", &CTheDocumentSQL::GetOfferText, true},
        };
        for (const ScopeField& scope : fields) {
            if (SameNoCase(field, scope.name)) {
                value = VariantFromQString(AsQString((this->*scope.text)(scope.description)));
                return true;
            }
        }
    }
    return CTheDocumentPending::GetFileInfo(field, value, mode);
}

// Job settings and capabilities

bool CTheDocumentSQL::HasIndexedImages(int) { return false; }
// Answers with the value taken from the options when the store was built, not with the option as
// it stands now.
bool CTheDocumentSQL::IsPrimaryImageFirst() { return m_primaryImageFirst; }

// The job has no file of its own, so a path is made from its name and key. An empty path means
// that no job is open.
CStringW CTheDocumentSQL::GetPathName()
{
    if (!m_open)
        return CStringW();
    return MakeSqlJobPath(m_jobName, GetJobKey());
}

CStringW CTheDocumentSQL::GetJobName() { return m_open ? m_jobName : CStringW(); }
CStringW CTheDocumentSQL::GetTitle() { return GetJobName(); }
bool CTheDocumentSQL::IsSqlJob() { return true; }
bool CTheDocumentSQL::SupportsOrderSets() { return true; }

// Templates folder

void CTheDocumentSQL::SetTemplatesFolder(const CStringW& folder)
{
    // Setting the same folder again must not fire an event, as nothing has changed for the
    // listeners.
    if (folder == m_templatesFolder)
        return;
    // Stored before the event is fired, so that a listener asking for the folder already gets the
    // new one.
    m_templatesFolder = folder;
    FireEvent(TemplateFolderEvent(folder));
}

// The reference follows later changes of the folder and ends with the store; GetTemplatesFolder
// returns a copy to keep.
const CStringW& CTheDocumentSQL::GetTemplatesFolderRef() { return m_templatesFolder; }
CStringW CTheDocumentSQL::GetTemplatesFolder() { return m_templatesFolder; }
CDesigns* CTheDocumentSQL::GetOrCreateDesigns() { return GetOrCreateJobDesigns(m_designs); }
CStringW CTheDocumentSQL::GetCompositeGroupsTemplatesFolder() { return m_compositeGroupsTemplatesFolder; }
CStringW CTheDocumentSQL::GetTraditionalGroupsTemplatesFolder() { return m_traditionalGroupsTemplatesFolder; }
CJobStampInfo CTheDocumentSQL::GetCreatedInfo() { return m_created; }
CJobStampInfo CTheDocumentSQL::GetSavedInfo() { return m_saved; }

// Caches

void CTheDocumentSQL::ReleaseCachedDraftBitmaps() { m_imageCache.ReleaseDerived(); }

// Empties the caches of the graphics and masks only. Pictures in the image cache stay and are
// released separately.
void CTheDocumentSQL::ClearGraphicCaches()
{
    m_graphics->ClearFullCache();
    m_masks->ClearFullCache();
}

// Deferred writing: the context's queues

void CTheDocumentSQL::QueueMatchChange(DeferredWrite write) { m_context->QueueMatchChange(std::move(write)); }

void CTheDocumentSQL::QueueImageChange(const CObjectID& image, DeferredWrite write)
{
    m_context->QueueImageChange(image, std::move(write));
}

bool CTheDocumentSQL::HasPendingChanges() const { return m_context->HasDeferredWrites(); }

bool CTheDocumentSQL::IsDeferringImageChanges() const { return m_context->IsDeferringImageChanges(); }

// Discards the changes without writing them. The image attributes hold pending changes outside the
// context's queues, so both places must be emptied, or some would still be written later.
void CTheDocumentSQL::DropPendingChanges()
{
    m_context->DropDeferredWrites();
    m_imageAttributes->DropPendingChanges();
}

void CTheDocumentSQL::FlushDeferredChanges(CTheDocumentSQL* store) { store->m_context->FlushDeferredWrites(); }

void CTheDocumentSQL::CancelDeferredFlush(CTheDocumentSQL* store) { store->m_context->CancelDeferredFlush(); }

bool CTheDocumentSQL::IsFlushScheduled(const CTheDocumentSQL* store) { return store->m_context->IsFlushScheduled(); }

// Takes no store, unlike the calls above: the context class itself must know whose flush is due.
void CTheDocumentSQL::RunDeferredFlush() { CSqlStoreContext::RunDeferredFlush(); }

// The facade's store of kind 1

void InstallSqlStore()
{
    // Has to run before the document first needs an SQL store, since the factory is what creates
    // one.
    CTheDocument::StoreFactory factory;
    factory.create = [](CTheDocument* owner) {
        // The connection is fetched for each new store and not once at installation, so installing
        // this factory does not yet need a server.
        std::shared_ptr<sql::Server> connection = sql::GetMySqlServer();
        return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(std::move(connection), owner));
    };
    factory.storeClass = &CTheDocumentSQL::staticMetaObject;
    CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(factory));
}

// The setup of the SQL kind is read from the database. A store without owner or open job is built
// just for this question and is gone on return, so the setup is handed out by value.
CDetailsSetup GetDefaultDetailsSetup(int storeType)
{
    if (storeType == CTheDocument::StoreSql) {
        CTheDocumentSQL store(sql::GetMySqlServer(), nullptr);
        return store.Details().GetGlobalDetailsSetup();
    }
    return GetJobFileDefaultDetailsSetup();
}
