// Opening the job that holds an image, subject or order of the job database, and announcing
// the object as selected.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentdialogs.h"
#include "document/store/framehooks.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/statement.h"
#include "sql/statementcache.h"


namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/core/openobjectjob.statements.def"
#undef STATEMENT

// The flags of the file commands: designs loaded from the template folders.
constexpr int kOpenFlags = 9;
constexpr int kImageMode = 1;
constexpr int kSubjectMode = 2;
constexpr int kMatchedSubjectMode = 3;
constexpr int kOrderMode = 2;

int JobOf(CTheDocumentSQL& store, const sql::Statement& select, const sql::Value& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = sql::Prepare(store.Statements(), select);
    statement->Bind(0, key);
    const std::unique_ptr<sql::Result> result = statement->Execute();
    const sql::Value job = sql::Result::GetSingleValue(result.get());
    return job.IsNull() ? 0 : job.ToInt();
}

sql::Value NumericIdValue(const CObjectID& id)
{
    return sql::Value(std::int32_t(QString::fromStdU16String(id.text()).toInt()));
}

// Connects to the server, lets the user find the number of an image or subject with the
// dialog, and goes to it.
bool LookupByNumber(CTheDocumentSQL& store,
                    bool (DocumentDialogs::*find)(QWidget*, std::shared_ptr<sql::Server>, int&),
                    bool (CTheDocumentSQL::*goTo)(const CObjectID&))
{
    if (!sql::ConnectSqlServer(FindMainWindow()))
        return false;
    int number = 0;
    if (!(GetDocumentDialogs().*find)(FindMainWindow(), store.Connection(), number))
        return false;
    return (store.*goTo)(CObjectID(QString::number(number)));
}

} // namespace

int CTheDocumentSQL::GetJobOfImage(const CObjectID& image) { return JobOf(*this, kJobOfImage, NumericIdValue(image)); }
int CTheDocumentSQL::GetJobOfSubject(const CObjectID& subject) { return JobOf(*this, kJobOfSubject, NumericIdValue(subject)); }
int CTheDocumentSQL::GetJobOfOrder(const CStringW& orderKey) { return JobOf(*this, kJobOfOrder, sql::Value(orderKey)); }
bool CTheDocumentSQL::OrderKeyExists(const CStringW& orderKey)
{
    return !sql::RunForValue(Statements(), kOrderByKey, {sql::Value(orderKey)}).IsNull();
}

bool CTheDocumentSQL::OpenScannedKey(const CStringW& key)
{
    const sql::Value subject = sql::RunForValue(Statements(), kSubjectByKey, {sql::Value(key)});
    if (!subject.IsNull())
        return GoToSubject(CObjectID(subject.ToCString()));
    const sql::Value image = sql::RunForValue(Statements(), kImageByKey, {sql::Value(key)});
    if (!image.IsNull())
        return GoToImage(CObjectID(image.ToCString()));
    return OrderKeyExists(key) && GoToOrder(key);
}

namespace {

// Subscribed to the store's document for the store's life; a store that left its document
// opens nothing.
class ScannedKeySink : public EventSink {
public:
    explicit ScannedKeySink(CTheDocumentSQL& store) : m_store(store)
    {
        if (CTheDocument* document = store.GetOwner())
            document->Subscribe(this);
    }
    long OnEvent(EventSource*, Event& event) override
    {
        const auto* scanned = EventCast<BCKeyEvent>(event);
        if (!scanned || !m_store.GetOwner() || !sql::ConnectSqlServer(FindMainWindow()))
            return 0;
        m_store.OpenScannedKey(scanned->text);
        return 0;
    }

private:
    CTheDocumentSQL& m_store;
};

} // namespace

std::unique_ptr<EventSink> CTheDocumentSQL::MakeScannedKeySink(CTheDocumentSQL& store)
{
    return std::make_unique<ScannedKeySink>(store);
}

bool CTheDocumentSQL::SelectJob(int jobId)
{
    if (jobId == 0)
        return false;
    if (m_open && m_jobId == jobId)
        return true;
    if (m_open)
        CloseFile();
    ResetCaches();
    if (!OpenFile(GetJobPath(jobId), kOpenFlags))
        return false;
    SetFrameTitleSuffix(GetTitle());
    return true;
}

bool CTheDocumentSQL::CanLookupImage() { return true; }
bool CTheDocumentSQL::CanLookupSubject() { return true; }

bool CTheDocumentSQL::LookupImage()
{
    return LookupByNumber(*this, &DocumentDialogs::FindImage, &CTheDocumentSQL::GoToImage);
}

bool CTheDocumentSQL::LookupSubject()
{
    return LookupByNumber(*this, &DocumentDialogs::FindSubject, &CTheDocumentSQL::GoToSubject);
}

bool CTheDocumentSQL::GoToImage(const CObjectID& image)
{
    if (!SelectJob(GetJobOfImage(image)))
        return false;
    FireEvent(ImageSelectEvent(image, kImageMode));
    if (HasImageMatchEntry(image)) {
        const CObjectID entry = GetImageMatchEntry(image);
        if (IsMatchedToItem(entry))
            FireEvent(ItemSelectEvent(GetMatchItem(entry), kMatchedSubjectMode));
    }
    return true;
}

bool CTheDocumentSQL::GoToSubject(const CObjectID& subject)
{
    if (!SelectJob(GetJobOfSubject(subject)))
        return false;
    FireEvent(ItemSelectEvent(subject, kSubjectMode));
    const CObjectID primary = GetItemPrimaryImage(subject);
    if (!primary.IsEmpty())
        FireEvent(ImageSelectEvent(primary, kImageMode));
    return true;
}

bool CTheDocumentSQL::GoToOrder(const CStringW& orderKey)
{
    if (!SelectJob(GetJobOfOrder(orderKey)))
        return false;
    FireEvent(OrderSelectEvent(0, CObjectID(orderKey), {}, kOrderMode));
    return true;
}
