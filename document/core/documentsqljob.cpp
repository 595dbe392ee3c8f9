// The life of an SQL job in the SQL store: create, open, reopen, refresh, close, delete,
// activate, and the job's key and global id.

#include "document/core/documentsql.h"

#include "document/core/auxiliary.h"
#include "designer/designs.h"
#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "document/core/documentfile.h"
#include "document/store/documentguards.h"
#include "document/store/documentruntime.h"
#include "document/store/framehooks.h"
#include "document/core/sqljobpath.h"
#include "document/details/details.h"
#include "document/resources/graphicfiles.h"
#include "document/store/graphictypes.h"
#include "foundation/comerror.h"
#include "foundation/explainederror.h"
#include "foundation/base64.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "platform/ansi.h"
#include "platform/guid.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/transaction.h"

#include <QFile>

#include <exception>
#include <stdexcept>
#include <string>

namespace {

// The statements named with a leading k below, such as kInsertJob and kOpenJob, come from this
// table. Most run through m_statements, which keeps to the job database; DeleteJob and
// SetJobActive hand theirs to the connection with RunOnce.
#define QUILLMAR_STATEMENT_TABLE "document/core/documentsqljob.statements.def"
#include "sql/statementtable.h"

// OpenJob compares the stored setting names with this one. SetMonitorMismatched writes the same
// word as its own literal, so the two have to change together.
constexpr const char* kMonitorMismatchedKey = "MonitorMismatched";

// Whether the failure of a write means that the job's server cannot be reached any more.
bool ServerIsGone(const std::exception_ptr& failure)
{
    // Rethrowing is the way to get at the type behind an exception_ptr, which must not be null
    // here. A failure that is not an sql::MySql::Error counts as passing, so CloseFile then keeps
    // the job open.
    try {
        std::rethrow_exception(failure);
    } catch (const sql::MySql::Error& error) {
        return error.IsConnectionLost();
    } catch (...) {
        return false;
    }
}

// A close refused since what waits to be written could not be written for now; the job
// stays open with it.
class JobKeptOpenError : public std::runtime_error, public ExplainedError {
public:
    // Both texts are drawn from the failure at once, so the error carries plain strings and does
    // not hold on to the original exception. what() gives the technical text, UserText() the words
    // for the user.
    JobKeptOpenError(const QString& job, const std::exception_ptr& failure)
        : std::runtime_error(TextOf(failure)), m_job(job), m_why(WordsOfFailure(failure))
    {
    }
    QString UserText() const override
    {
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // two chained calls, a "%2" inside the job's name would be taken for a marker.
        return QStringLiteral("The job \"%1\" was not closed: its last changes could not be written to the "
                              "database server yet.\n\n%2\n\nThe changes are kept and the job stays open with "
                              "them. Close it again in a moment to write them.")
            .arg(m_job, m_why);
    }

private:
    static std::string TextOf(const std::exception_ptr& failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
            return "unknown failure";
        }
    }
    static QString WordsOfFailure(const std::exception_ptr& failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // The failure is caught as std::exception, and the cast asks whether the same object
            // is also an ExplainedError. If so, its own user words are used; otherwise what() is
            // read as UTF-8 and goes through UserErrorText.
            if (const auto* explained = dynamic_cast<const ExplainedError*>(&error))
                return explained->UserText();
            return UserErrorText(QString::fromUtf8(error.what()));
        } catch (...) {
            return GetUnexpectedErrorText();
        }
    }

    QString m_job;
    QString m_why;
};

// Deleting, in this order, in one transaction.
constexpr sql::Statement kDeleteJob[] = {kDeleteJobOrders,          kDeleteJobSubjectPreOrders,
                                         kDeleteJobFamilyPreOrders, kDeleteJobFolderPreOrders,
                                         kClearJobOffer,            kDeleteJobRow};

// Goes into the exception that makes CreateJobRows roll back; the next two begin a question that
// OpenJob puts to the user, with the file name after them and kContinueWithout at the end.
constexpr const char* kCannotCreateAuxiliary = "Cannot create auxiliary file: ";
constexpr const char* kCannotFindAuxiliary = "Cannot find auxiliary file: ";
constexpr const char* kCannotOpenAuxiliary = "Cannot open auxiliary file: ";
constexpr const char* kContinueWithout = "\n\nDo you want to continue without it?";

// These two are bound as the image type when CreateJobRows copies the scope's image trims and head
// guides into a new job.
constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;

using sql::AsQString;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The companion database refused the user: the job opens without it, and the user hears
// which database it was and what goes missing.
QString CompanionRefusedText(const sql::MySql::Error& error, const sql::Server& connection, const QString& job)
{
    // Only a MySql connection can name its user and database; for another kind of server both
    // strings stay empty.
    QString user;
    QString database;
    if (const auto* server = dynamic_cast<const sql::MySql*>(&connection)) {
        user = QString::fromStdU16String(server->Params().user);
        database = QString::fromStdU16String(server->GetDatabaseName());
    }
    const QString companion = AsQString(GetAuxiliaryDatabaseName(database.toStdU16String()));
    // The user "studio" gives: The user "studio". Without a known user the sentence begins with
    // "This user".
    const QString who = user.isEmpty() ? QStringLiteral("This user") : QStringLiteral("The user %1").arg(Quoted(user));
    const QString server = error.ServerName().isEmpty() ? QStringLiteral("the database server")
                                                        : QStringLiteral("the database server %1").arg(Quoted(error.ServerName()));
    // The marker %2 stands twice and both places get the companion's name. One arg() call with all
    // values keeps a percent sign in a name from being read as a marker.
    return QStringLiteral("%1 may not read the auxiliary database %2 on %3, which keeps the preview renditions of the "
                          "job %4. The job opens without it: its pictures are shown from their drafts, and pictures "
                          "imported now get no preview renditions.\n\nThe server's administrator gives the user %5 the "
                          "rights on both the job database %6 and its companion %2; the job then opens with it again.")
        .arg(who, Quoted(companion), server, Quoted(job), Quoted(user), Quoted(database));
}

// Compares without regard to case, so "filekey" is found as "FileKey", and the first match wins.
// The result points into the caller's parameters and is null when there are none or the name is
// absent. Callers use that to tell an absent value from an empty one.
const VARIANT* FindParameter(const NewJobParameters* parameters, const char* name)
{
    if (!parameters)
        return nullptr;
    for (const auto& entry : *parameters) {
        if (AsQString(entry.first).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return &entry.second;
    }
    return nullptr;
}

// Lets callers pass a parameter in whatever type they have: the text "12" becomes the number 12
// for VT_I4. A value that cannot be converted is a failed HRESULT for CHECK_HR, not a silent
// default.
VARIANT Converted(const VARIANT& value, VARTYPE type)
{
    VARIANT converted;
    CHECK_HR(VariantChangeType(&converted, &value, 0, type));
    return converted;
}

// An absent parameter gives 0, the same as a parameter that is 0; CreateJobRows passes such ids on
// through IdOrNull.
int IntParameter(const NewJobParameters* parameters, const char* name)
{
    const VARIANT* value = FindParameter(parameters, name);
    return value ? int(Converted(*value, VT_I4).lVal) : 0;
}

// The fallback is taken only for an absent parameter. The comparison is with VARIANT_FALSE since a
// true VARIANT_BOOL is -1, not 1.
bool BoolParameter(const NewJobParameters* parameters, const char* name, bool fallback)
{
    const VARIANT* value = FindParameter(parameters, name);
    return value ? Converted(*value, VT_BOOL).boolVal != VARIANT_FALSE : fallback;
}

// Absent and empty both give an empty string; where the difference matters, as for the job's key,
// the caller asks FindParameter as well.
CStringW TextParameter(const NewJobParameters* parameters, const char* name)
{
    const VARIANT* value = FindParameter(parameters, name);
    return value ? VariantToQString(Converted(*value, VT_BSTR)).toStdU16String() : CStringW();
}

} // namespace

// Creating

bool CTheDocumentSQL::NewFile(const CStringW* path, int, const NewJobParameters* parameters, bool loadTemplates)
{
    // Without a path nothing is created and the job that is open stays as it is, yet the answer is
    // true.
    if (!path)
        return true;
    // Only the name half of the path counts here, since the new job gets its key in CreateJobRows.
    // OpenFile does the reverse and uses only the key half.
    const CStringW name = SplitSqlJobPath(*path).first;
    if (IsBusy())
        return false;
    if (m_open)
        CloseFile();
    ResetCaches();
    ForgetAuxiliary();

    // These options must be read before CreateJobRows, which stores m_primaryImageFirst in the
    // job's row and adds a setting row when m_monitorMismatched is true.
    m_primaryImageFirst = GetOptions().PrimaryIsFirst;
    m_monitorMismatched = GetOptions().MonitorMismatched;
    m_payments->SetJobPrePaid(true);

    // Kept so that the folder can be compared after LoadJobFolders; listeners hear of a templates
    // folder only when it really changed.
    const CStringW previousTemplatesFolder = m_templatesFolder;
    CreateJobRows(name, parameters);
    ApplyDefaultColorSpaces(true);

    LoadJobFolders(loadTemplates);
    if (loadTemplates)
        GetOrCreateDesigns()->SetDefaultFolders();
    m_created = CJobStampInfo();
    m_saved = CJobStampInfo();
    // Set only once the rows are committed and the folders loaded. An exception before this point
    // leaves no job open, as the earlier one was closed above.
    m_open = true;
    m_readOnly = false;
    ApplyJobDetailDefaults();

    FireEvent(FileNewEvent());
    FireEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_templatesFolder != previousTemplatesFolder)
        FireEvent(TemplateFolderEvent(m_templatesFolder));
    return true;
}

// Gives the new job the default values of its file detail fields. A plain default is converted to
// the field's type and skipped if that yields VT_EMPTY. A graphic default names a file: the
// picture is loaded, added as a graphic of the job, and the field then holds the graphic's id, not
// the file name.
void CTheDocumentSQL::ApplyJobDetailDefaults()
{
    const CDetailsFields fields = GetDetailFieldSets().FileFields;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        if (field.Value.isEmpty())
            continue;
        if (field.Type != DetailTypeGraphic) {
            const VARIANT value = ConvertDetailValue(VariantFromQString(field.Value), field.Type);
            if (value.vt != VT_EMPTY)
                SetJobDetailValue(field.Id, value);
            continue;
        }
        const CStringW name = field.Value.toStdU16String();
        // The default may name a graphic that cannot be found on this machine; the field is then
        // left without a value and the loop goes on.
        const CStringW file = LookupGraphicFile(*this, name);
        if (file.empty())
            continue;
        ovuImage::ImagePtr picture;
        const HRESULT hr = ovuImage::CreateImage(&picture);
        // A call that succeeds but hands back no picture is raised as E_POINTER, so the code below
        // can rely on the picture.
        if (FAILED(hr) || !picture)
            ThrowComError(FAILED(hr) ? hr : E_POINTER, ovuImage::IID_IImage);
        picture->SetOption(0);
        picture->SetStreamOptions(1, 0);
        // A file that does not load leaves the field without a value.
        if (picture->LoadFile(AsQString(file), 0) != S_OK)
            continue;
        const CObjectID graphic = AddGraphic(CGraphicValue(picture, GraphicKey()), name);
        SetJobDetailValue(field.Id, VariantFromQString(graphic.toQString()));
    }
}

// The job's row, the scope's defaults and the auxiliary database, all or nothing: a failure
// rolls the rows back and removes an auxiliary file made for the job.
void CTheDocumentSQL::CreateJobRows(const CStringW& name, const NewJobParameters* parameters)
{
    CStringW key = TextParameter(parameters, "FileKey");
    // The test is for the parameter's presence, not its content: a random key is made only when no
    // "FileKey" was passed, and a passed empty one stays empty.
    if (!FindParameter(parameters, "FileKey"))
        key = MakeRandomKey();
    CStringA gid;
    if (FindParameter(parameters, "GlobalID")) {
        gid = ansi::fromUnicode(AsQString(TextParameter(parameters, "GlobalID"))).toStdString();
    } else {
        GUID guid;
        CHECK_HR(CoCreateGuid(&guid));
        gid = GidFromGuid(guid);
    }
    const int season = IntParameter(parameters, "Season");
    const int workspace = IntParameter(parameters, "Workspace");
    const int account = IntParameter(parameters, "Account");
    const int offer = IntParameter(parameters, "Offer");
    const int subSample = IntParameter(parameters, "SubSample");
    const CStringW auxiliaryName = TextParameter(parameters, "AuxiliaryName");
    const CStringW auxiliaryFolder = TextParameter(parameters, "AuxiliaryPath");
    const bool active = BoolParameter(parameters, "Active", true);

    CStringW auxiliaryPath;
    sql::Server& connection = *Connection();
    try {
        sql::InTransaction(connection, [&] {
            // The values stand in the order of the statement's placeholders, so a change to the
            // order or number here needs the same change in the statement table.
            sql::Run(*m_statements, kInsertJob,
                     {sql::Value(key), sql::Value::TextOrNull(gid), sql::Value(name), sql::IdOrNull(season),
                      sql::IdOrNull(workspace), sql::IdOrNull(account), sql::IdOrNull(offer),
                      sql::Value::TextOrNull(auxiliaryName), sql::Value(std::int16_t(1)),
                      sql::Value(std::int16_t(m_primaryImageFirst ? 1 : 0)), sql::Value(std::int16_t(active ? 1 : 0))});

            m_jobName = name;
            // Read straight after the insert, before the copies below add rows of their own, since
            // a later insert on the session could replace the last id. The copies are bound to
            // this id.
            m_jobId = int(std::stol(AsQString(m_statements->GetLastInsertId()).toStdString()));
            m_seasonId = season;
            m_workspaceId = workspace;
            m_accountId = account;
            m_offerId = offer;
            m_offer->MarkOfferStale();
            const sql::Value jobId = sql::JobValue(m_jobId);

            // The scope condition is put into the statement text itself, while job id and image
            // type are bound. Two image types with two statements each make four copies.
            const sql::Hole scope{"scope", BuildScopeCondition(season, workspace, 0, 0)};
            for (const int imageType : {kIndividualImages, kGroupImages}) {
                for (const sql::Statement* copyOne : {&kCopyImageTrim, &kCopyHeadGuide}) {
                    // The number after the text matches the values bound below: two here, job id
                    // and image type, but one for the tags, which do not depend on an image type.
                    const std::shared_ptr<sql::PreparedStmt> copy =
                        m_statements->Prepare(sql::FillHoles(copyOne->Text(), {scope}), 2);
                    copy->Bind(0, jobId);
                    copy->Bind(1, sql::Value(std::int32_t(imageType)));
                    copy->Execute();
                }
            }
            const std::shared_ptr<sql::PreparedStmt> tags =
                m_statements->Prepare(sql::FillHoles(kCopyTags.Text(), {scope}), 1);
            tags->Bind(0, jobId);
            tags->Execute();

            if (m_monitorMismatched)
                sql::Run(*m_statements, kInsertMonitorMismatched, {jobId});

            // No auxiliary name means that the job's renditions go to the companion database; a
            // name means a file of its own, made inside the transaction so that its failure also
            // takes back the rows.
            if (auxiliaryName.empty()) {
                CreateAuxiliary(CStringW(), CStringW(), subSample);
            } else {
                CStringW folder = ExpandJobPath(auxiliaryFolder).second;
                // The separator is added only to a folder that is there: D:\Aux and the name Job
                // give D:\Aux\Job plus the extension, while an empty folder leaves just the file
                // name.
                if (!folder.empty())
                    folder = AddTrailingBackslash(folder);
                auxiliaryPath = folder + auxiliaryName + GetAuxiliaryExtension();
                if (!CreateAuxiliary(auxiliaryName, auxiliaryPath, subSample))
                    throw CMyException(E_CANNOT_CREATE_AUXILIARY,
                                       QString::fromLatin1(kCannotCreateAuxiliary) + AsQString(auxiliaryPath));
            }
        });
    } catch (...) {
        // A rollback undoes rows, but neither a file on disk nor the members set inside the
        // lambda, so both are cleared by hand. An empty path means that the failure came before a
        // file was asked for, or that the job uses the companion database.
        if (m_auxiliaryConfigured && !auxiliaryPath.empty())
            QFile::remove(AsQString(auxiliaryPath));
        m_jobId = 0;
        m_jobName.clear();
        m_seasonId = m_workspaceId = m_accountId = m_offerId = 0;
        ResetCaches();
        ForgetAuxiliary();
        throw;
    }
}

// Opening

bool CTheDocumentSQL::OpenFile(const CStringW& path, int flags)
{
    // The job is found by key alone, so a path with an outdated job name still leads to it. For an
    // unknown key FindJobByKey gives the id 0.
    const CStringW key = SplitSqlJobPath(path).second;
    return OpenJob(FindJobByKey(key).second, flags);
}

// The open job is closed before the new one is looked up, so a false from below that point leaves
// no job open. CloseFile may also throw, and then the earlier job can still be open and this one
// is not read.
bool CTheDocumentSQL::OpenJob(int jobId, int flags)
{
    if (IsBusy())
        return false;
    if (m_open)
        CloseFile();

    // A cluster node applies what other nodes committed before, so that the job is read with it.
    if (auto* server = dynamic_cast<sql::MySql*>(Connection().get()))
        server->CatchUpWithCluster();
    const std::unique_ptr<sql::Result> result = sql::Run(*m_statements, kOpenJob, {sql::JobValue(jobId)});
    if (!result->Next())
        return false;

    // The reset comes after the row is found and before its values are stored, so that what is set
    // below, such as the pre-paid mark, is not reset again.
    ResetCaches();
    ForgetAuxiliary();
    m_jobName = sql::ReadText(*result, 0);
    m_jobId = jobId;
    m_seasonId = sql::ReadInt(*result, 1);
    m_workspaceId = sql::ReadInt(*result, 2);
    m_accountId = sql::ReadInt(*result, 3);
    m_offerId = sql::ReadInt(*result, 4);
    const CStringW auxiliaryName = sql::ReadText(*result, 5);
    m_offer->MarkOfferStale();
    m_payments->SetJobPrePaid(sql::ReadInt(*result, 6) != 0);
    m_primaryImageFirst = sql::ReadInt(*result, 7) != 0;
    // The user's option is only the default: a setting stored with the job replaces it below. With
    // the option on and a stored 0, the job does not monitor.
    m_monitorMismatched = GetOptions().MonitorMismatched;
    // The job's own columns were taken from the first row; each row may also carry one setting,
    // with its name in column 8 and its value in column 10. The test stands at the end since
    // Next() has already moved to the first row, which a plain while loop would skip.
    do {
        sql::Value keyName;
        if (result->GetColumn(8, keyName) && keyName.ToStdString() == kMonitorMismatchedKey)
            m_monitorMismatched = sql::ReadInt(*result, 10) != 0;
    } while (result->Next());

    if (!(flags & OpenNoAuxiliary)) {
        if (auxiliaryName.empty()) {
            try {
                LoadAuxiliary(CStringW(), CStringW());
            } catch (const sql::MySql::Error& error) {
                // Only a refusal of the user's rights lets the job open without its companion.
                // Other errors go on to the caller, with m_open still false.
                if (!error.IsAccessDenied())
                    throw;
                ForgetAuxiliary();
                AfxMessageBox(CompanionRefusedText(error, *Connection(), AsQString(m_jobName)), MB_OK | MB_ICONWARNING);
            }
        } else {
            const CStringW fileName = auxiliaryName + GetAuxiliaryExtension();
            const CStringW found = FindFileInPaths(fileName);
            // Stays null when the file was found and loaded. LoadAuxiliary is tried only with a
            // found path, so the user is asked one question at most.
            const char* question = nullptr;
            if (found.empty())
                question = kCannotFindAuxiliary;
            else if (!LoadAuxiliary(auxiliaryName, found))
                question = kCannotOpenAuxiliary;
            // Any answer but Yes gives up the open. m_open is still false then, although the job's
            // name and ids are already in the members.
            if (question &&
                AfxMessageBox(QString::fromLatin1(question) + AsQString(fileName) + QString::fromLatin1(kContinueWithout),
                              MB_YESNO) != IDYES)
                return false;
        }
        m_auxiliaryName = auxiliaryName;
    }

    const WaitCursor wait;
    const CStringW previousTemplatesFolder = m_templatesFolder;
    LoadJobFolders((flags & OpenTemplates) != 0);
    if (flags & OpenTemplates)
        GetOrCreateDesigns()->SetDefaultFolders();
    if (!(flags & OpenNoColorSpaces))
        ApplyDefaultColorSpaces(false);

    // Set before the events, so that a listener asking IsOpen() while it handles them gets true.
    m_open = true;
    FireEvent(FileOpenEvent());
    FireEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_templatesFolder != previousTemplatesFolder)
        FireEvent(TemplateFolderEvent(m_templatesFolder));
    return true;
}

bool CTheDocumentSQL::ReopenFile(int flags)
{
    if (!m_open)
        return false;
    // Taken before the close, so that the reopening does not depend on what closing leaves in the
    // member. If CloseFile throws, the job is not reopened.
    const int jobId = m_jobId;
    CloseFile();
    return OpenJob(jobId, flags);
}

// Closing, refreshing, deleting

bool CTheDocumentSQL::CloseFile()
{
    if (!m_open)
        return true;
    // The job closes also when what waits to be written cannot reach its server any more:
    // that goes with the job, and the failure is raised once the job is closed, so that the
    // user hears what was not saved. A failure that passes (a row another workstation held
    // too long) keeps the job open with what waits, for a later close to write.
    std::exception_ptr unsaved;
    // The base class is called by name on purpose: this class's FreezeFile also writes the
    // deferred changes, and a failure there would escape the try block below.
    CTheDocumentPending::FreezeFile(0);
    try {
        FlushPendingBeforeClose();
    } catch (...) {
        unsaved = std::current_exception();
        if (!ServerIsGone(unsaved)) {
            // Matches the freeze above. Nothing has been reset yet, so the job goes on with its
            // waiting changes, and only the exception tells the caller that it did not close.
            UnfreezeFile(0);
            throw JobKeptOpenError(AsQString(m_jobName), unsaved);
        }
    }
    // Listeners hear of the closing while the caches and the auxiliary are still there.
    // ResetCaches then drops what is pending, which is why the flush had to come first.
    FireEvent(FileClosingEvent());
    emit fileClosing();
    ResetCaches();
    if (m_designs)
        m_designs->Reset();
    ClearJobFolders();
    ForgetAuxiliary();
    FireEvent(FileCloseEvent());
    emit fileClosed();
    // Set after the close events, so a listener that asks during them is still told that the job
    // is open.
    m_open = false;
    try {
        UnfreezeFile(0);
    } catch (...) {
        // The job is closed; the unfreeze only tells listeners what they no longer show.
    }
    // The caller gets an exception here although the job is closed and IsOpen() is false, unlike
    // JobKeptOpenError, after which it is still open.
    if (unsaved)
        std::rethrow_exception(unsaved);
    return true;
}

// Tries at most twice. A return means that the flush went through; a failure of the second try
// goes to CloseFile, which decides whether the job may close.
void CTheDocumentSQL::FlushPendingBeforeClose()
{
    try {
        FlushDeferredChanges(this);
    } catch (const sql::MySql::Error& error) {
        // A session lost outside a transaction is opened anew where its server answers: the
        // writes go there. Not a write whose answer never came: the server may still carry
        // it out, and a second sending could store it twice.
        if (!error.IsConnectionLost() || error.IsOutcomeUnknown())
            throw;
        FlushDeferredChanges(this);
    }
}

// Returns the name of the job that was closed, or an empty string when none was open. The name is
// the same whether or not CloseFile throws.
QString CTheDocumentSQL::CloseOnLostConnection()
{
    if (!m_open)
        return QString();
    const QString name = AsQString(m_jobName);
    // Nothing can reach the server any more: what waited to be written goes with the job.
    DropPendingChanges();
    try {
        CloseFile();
    } catch (...) {
        // Only writes can fail here, and the user is told that the last change was not saved.
    }
    SetFrameTitleSuffix(GetTitle());
    return name;
}

void CTheDocumentSQL::SetMonitorMismatched(bool monitor)
{
    // The row is written first: if that fails, the member keeps its old value and no listener is
    // told of a change.
    sql::Run(*m_statements, kSetMonitorMismatched,
             {sql::JobValue(m_jobId), sql::Value(CStringW(u"MonitorMismatched")), sql::Value(monitor ? 1 : 0)});
    m_monitorMismatched = monitor;
    FireEvent(MonitorMismatchedChanged());
}

// Freezing through this override also writes what is deferred, so a failing write reaches the
// caller. CloseFile avoids it for that reason.
void CTheDocumentSQL::FreezeFile(int kind)
{
    CTheDocumentPending::FreezeFile(kind);
    FlushDeferredChanges(this);
}

void CTheDocumentSQL::Refresh()
{
    FileOkToRefreshEvent request;
    // The event goes out as a named object, so a listener's refusal can be read from it
    // afterwards. A refusal comes before any write and leaves caches and waiting changes as they
    // are.
    FireEvent(request);
    if (request.refuse)
        return;
    // What the user changed is written before the job is read again, never dropped.
    FlushDeferredChanges(this);
    // On a cluster node, what other nodes committed before is applied here first, so that
    // the job is read with it.
    if (auto* server = dynamic_cast<sql::MySql*>(Connection().get()))
        server->CatchUpWithCluster();
    FireEvent(FileRefreshBeginEvent());
    // The caches must be empty before FileRefreshEvent, or listeners that read the job again would
    // be given the old values. The begin and end events enclose this.
    ResetCaches();
    FireEvent(FileRefreshEvent());
    FireEvent(FileRefreshEndEvent());
}

bool CTheDocumentSQL::DeleteJob()
{
    if (!m_open)
        return false;
    // Copied before the close, which forgets the auxiliary, since both are needed after it. If the
    // close throws, nothing has been deleted.
    const CStringW auxiliaryName = m_auxiliaryName;
    const CStringW auxiliaryPath = m_auxiliaryPath;
    CloseFile();

    const sql::Value jobId = sql::JobValue(m_jobId);
    sql::InTransaction(*Connection(), [&] {
        // Each statement gets the job id as its one value. A failure in any of them rolls back
        // those before it, so the job is never left half deleted.
        for (const sql::Statement& statement : kDeleteJob)
            sql::RunOnce(*Connection(), statement, {jobId});
        // Without a file of its own the job has its sizes in the companion database, and only its
        // rows there are deleted. A job with a file has the whole file removed after the commit.
        if (auxiliaryName.empty()) {
            const std::unique_ptr<sql::PreparedStmt> statement =
                OpenCompanionAuxiliary(Connection())->Prepare(kDeleteCompanionSizes.Text());
            sql::Execute(*statement, kDeleteCompanionSizes, {jobId});
        }
    });
    // Only a committed delete takes the file with it; a failing removal leaves a stray file.
    if (!auxiliaryPath.empty())
        QFile::remove(AsQString(auxiliaryPath));
    return true;
}

void CTheDocumentSQL::SetJobActive(bool active)
{
    // Changes only the stored row: no member keeps the state and no event is fired.
    sql::RunOnce(*Connection(), kSetJobActive, {sql::Value(std::int16_t(active ? 1 : 0)), sql::JobValue(m_jobId)});
}

// Empties what was read for the current job. Changes still waiting are dropped, not written, so a
// caller that wants them kept must flush first, as CloseFile and Refresh do. The scheduled flush
// is cancelled before that, so that none stays due for changes that are gone.
void CTheDocumentSQL::ResetCaches()
{
    CancelDeferredFlush(this);
    DropPendingChanges();
    for (CodeText* text : {&m_accountText, &m_workspaceText, &m_seasonText, &m_offerText})
        *text = CodeText();
    m_offer->Reset();
    m_packages->Reset();
    m_payments->Reset();
    m_customers->Reset();
    m_orders->Reset();
    m_orderIdentify->Reset();
    m_orderedProducts->Reset();
    m_preOrders->Reset();
    m_retouches->Reset();
    m_groups->Reset();
    m_aspectRatios->Reset();
    m_backgrounds->Reset();
    m_masks->Reset();
    m_graphics->Reset();
    m_colorProfiles->Reset();
    m_imageCache.Clear();
    m_selectedQueue.clear();
    ResetPeopleCaches();
}

// Saving: an SQL job has nothing to save.

bool CTheDocumentSQL::SaveFile() { return true; }
bool CTheDocumentSQL::SaveFileAs() { return !IsBusy(); }
bool CTheDocumentSQL::CompactFile() { return true; }
bool CTheDocumentSQL::SaveModified() { return true; }
bool CTheDocumentSQL::IsOpen() { return m_open; }
bool CTheDocumentSQL::IsUntitled() { return false; }
bool CTheDocumentSQL::IsReadOnly() { return m_readOnly; }
bool CTheDocumentSQL::IsRemoteJob() { return false; }
// NewFile, OpenJob and SaveFileAs ask this first; with false they go ahead.
bool CTheDocumentSQL::IsBusy() { return false; }
// False even while deferred changes wait. Those are written by the flushes in FreezeFile, Refresh
// and CloseFile, not by a save.
bool CTheDocumentSQL::IsModified() { return false; }

// Key and global id

CStringW CTheDocumentSQL::GetJobKey()
{
    const std::unique_ptr<sql::Result> result = sql::Run(*m_statements, kSelectJobKey, {sql::JobValue(m_jobId)});
    return result->Next() ? sql::ReadText(*result, 0) : CStringW();
}

// Nothing is created here: CreateJobRows stores a key with the job's row.
CStringW CTheDocumentSQL::GetOrCreateJobKey() { return GetJobKey(); }

// Only the job id is passed, so the new key arises in the statement and has to be read back for
// the caller.
CStringW CTheDocumentSQL::RenewJobKey()
{
    sql::Run(*m_statements, kRenewJobKey, {sql::JobValue(m_jobId)});
    return GetJobKey();
}

CStringA CTheDocumentSQL::GetJobGID()
{
    const std::unique_ptr<sql::Result> result = sql::Run(*m_statements, kSelectJobGid, {sql::JobValue(m_jobId)});
    return GidFromText(result->Next() ? sql::ReadText(*result, 0) : CStringW());
}

// Works for any job id, not just the open job's, and gives an empty path when there is no such
// row.
CStringW CTheDocumentSQL::GetJobPath(int jobId)
{
    const std::unique_ptr<sql::Result> result = sql::Run(*m_statements, kSelectJobPath, {sql::JobValue(jobId)});
    if (!result->Next())
        return CStringW();
    return MakeSqlJobPath(sql::ReadText(*result, 0), sql::ReadText(*result, 1));
}

// Returns the job's path and id, or an empty path and 0 for an unknown key. The path is built from
// the stored name and the key as it was passed in.
std::pair<CStringW, int> CTheDocumentSQL::FindJobByKey(const CStringW& key)
{
    const std::unique_ptr<sql::Result> result = sql::Run(*m_statements, kFindJobByKey, {sql::Value(key)});
    if (!result->Next())
        return {CStringW(), 0};
    const int jobId = sql::ReadInt(*result, 0);
    return {MakeSqlJobPath(sql::ReadText(*result, 1), key), jobId};
}
