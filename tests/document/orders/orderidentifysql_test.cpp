// The identification of downloaded order items in an SQL job: the candidates contract, the
// rows the office's decision writes (status, object, retouch requests, pack pages), the
// remembered identifications, and the searches on detail fields of every storage.

#include "orderscontract.h"
#include "ordersstoremakers.h"

#include "document/core/documentsql.h"
#include "sql/rows.h"
#include "sqltest/testdatabase.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace orderstest {
namespace {

// An SQL job, with what the tests read and write on the admin connection: rows as another
// workstation or the portal's download writes them.
class SqlIdentifyMaker : public SqlOrdersStoreMaker {
public:
    // Runs a statement with the values bound in order; answers the id it inserted.
    QString Insert(const CStringA& statement, const std::vector<sql::Value>& values = {})
    {
        // Prepare is told the number of placeholders, so the values must match the question marks
        // in the statement one for one.
        const std::unique_ptr<sql::PreparedStmt> prepared = Database().Admin().Prepare(statement, int(values.size()));
        for (unsigned i = 0; i < values.size(); ++i)
            prepared->Bind(i, values[i]);
        prepared->Execute();
        // The id is read on the admin connection that ran the statement, because the database
        // keeps the last inserted id per connection. Callers that write to a table without a
        // generated id ignore the result.
        return QString::number(Database().Admin().GetLastInsertId());
    }
    // Every row of a query, its cells joined by "|" ("NULL" for NULL).
    QStringList Select(const CStringA& query, const std::vector<sql::Value>& values = {})
    {
        const std::unique_ptr<sql::PreparedStmt> prepared = Database().Admin().Prepare(query, int(values.size()));
        for (unsigned i = 0; i < values.size(); ++i)
            prepared->Bind(i, values[i]);
        const std::unique_ptr<sql::Result> result = prepared->Execute();
        QStringList rows;
        // The null check lets a statement without a result set come back as an empty list.
        while (result && result->Next()) {
            QStringList cells;
            for (unsigned column = 0; column < result->GetColumnCount(); ++column)
                cells << (result->GetColumn(column, nullptr) ? sql::ReadQString(*result, column)
                                                             : QStringLiteral("NULL"));
            rows << cells.join('|');
        }
        return rows;
    }
    // Asks the store on each call and keeps no copy of the id, so it also fits the store that is
    // open after Reopen().
    sql::Value Job() { return sql::Value(std::int32_t(Store().GetJobId())); }
};

// Runs the shared candidates contract against SQL with the plain maker. The admin helpers above
// serve only the tests written for SQL in the rest of this code.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, OrdersCandidates, ::testing::Types<SqlOrdersStoreMaker>);

// Row ids travel through these tests as text, the form Insert returns them in. They are bound as
// text too and the database converts them for the numeric columns.
sql::Value Text(const QString& text) { return sql::Value(text.toStdU16String()); }
sql::Value Text(const CObjectID& id) { return sql::Value(id.text()); }

// ---- remembered identifications -----------------------------------------------------------

class IdentifySql : public OrdersContract<SqlIdentifyMaker> {
protected:
    SqlIdentifyMaker& Maker() { return *m_maker; }
    QStringList LookupRows()
    {
        return Maker().Select("SELECT IdentifyKey,SubjectID,FamilyID,FolderID FROM IdentifiedLookups WHERE JobID=? "
                            "ORDER BY IdentifyKey",
                            {Maker().Job()});
    }
};

// Three calls leave two rows: "b" goes to the subject, "B" counts as a different signature and
// goes to the family, and the second "b" with the folder changes nothing. Both the store's map and
// the table must agree on this, and no event may be logged for remembering.
TEST_F(IdentifySql, ARepeatedSignatureKeepsItsFirstTargetAndLetterCaseCounts)
{
    CTheDocumentImpl& store = Store();
    EXPECT_TRUE(store.GetIdentifiedLookups().empty());
    store.AddIdentifiedLookup(u"b", subject);
    store.AddIdentifiedLookup(u"B", family);
    store.AddIdentifiedLookup(u"b", folder);
    const CIdentifiedLookups expected = {{u"B", family}, {u"b", subject}};
    EXPECT_EQ(store.GetIdentifiedLookups(), expected);
    EXPECT_EQ(LookupRows(), QStringList({"B|NULL|" + family.key.toQString() + "|NULL",
                                         "b|" + subject.key.toQString() + "|NULL|NULL"}));
    EXPECT_EQ(log.Take(), QStringList());
}

struct NoObjectCase {
    const char* name;
    int kind;
    bool withId;
};

// Such a target is not refused. The signature gets its row with all three object columns NULL and
// reads back as a default COrderObject, so a caller can find a signature in the map that leads to
// no object.
TEST_F(IdentifySql, ATargetThatIsNoSubjectFamilyOrFolderIsRememberedWithoutObject)
{
    const NoObjectCase cases[] = {
        {"None", COrderObject::None, true},
        {"Ticket", COrderObject::Ticket, true},
        {"Image", COrderObject::Image, true},
        {"KindEight", 8, true},
        {"SubjectWithoutId", COrderObject::Subject, false},
    };
    for (const NoObjectCase& c : cases) {
        // The case name doubles as the signature. With one signature for all cases the first row
        // would win, and the later cases would only test that row again.
        const CStringW signature = W(c.name);
        Store().AddIdentifiedLookup(signature, COrderObject(c.kind, c.withId ? subject.key : CObjectID()));
        EXPECT_EQ(Store().GetIdentifiedLookups().at(signature), COrderObject()) << c.name;
        EXPECT_TRUE(LookupRows().contains(QString::fromUtf8(c.name) + "|NULL|NULL|NULL")) << c.name;
    }
}

// The same signature may exist once per job. The row of the other job is written past the store,
// so the store has to filter by job both when it reads and when it checks for a repetition.
TEST_F(IdentifySql, OnlyTheOpenJobsLookupsAreRead)
{
    const QString other = Maker().Insert("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHER','Other job')");
    Maker().Insert("INSERT INTO IdentifiedLookups (JobID,IdentifyKey,FolderID) VALUES (?,'sig',NULL)", {Text(other)});
    EXPECT_TRUE(Store().GetIdentifiedLookups().empty());
    // The other job's signature does not hold this job's back.
    Store().AddIdentifiedLookup(u"sig", folder);
    EXPECT_EQ(Store().GetIdentifiedLookups(), (CIdentifiedLookups{{u"sig", folder}}));
    // Opens the job again so that the lookups come from the table and not from what the store
    // holds in memory.
    Reopen();
    EXPECT_EQ(Store().GetIdentifiedLookups(), (CIdentifiedLookups{{u"sig", folder}}));
}

// ---- candidates ---------------------------------------------------------------------------

// Every candidate of an identification as "kind:text", in the iterator's order; the iterator
// itself is never missing.
QStringList Walk(CTheDocumentImpl& store, const COrderItemIdentifiyObject& identification,
                 QList<COrderObject>* objects = nullptr)
{
    // A null iterator becomes the text "null", which no expected list contains, so it fails as a
    // plain mismatch instead of a crash.
    const std::unique_ptr<COrderItemIdentifyIterator> it = store.CreateOrderItemIdentifyIterator(identification);
    if (!it)
        return {"null"};
    QStringList texts;
    while (it->Next()) {
        texts << Q(it->GetCandidateText());
        // Filled in step with the texts: the object at an index belongs to the text at the same
        // index.
        if (objects)
            objects->append(it->GetCandidate());
    }
    // Used up: no candidate any more.
    EXPECT_EQ(it->GetCandidate(), COrderObject());
    EXPECT_EQ(Q(it->GetCandidateText()), "");
    return texts;
}

// The job of the candidates contract: subject fields for last name, first name and ID, kept
// as the job's own fields.
class CandidatesSql : public OrdersCandidates<SqlIdentifyMaker> {
protected:
    QStringList Candidates(const COrderItemIdentifiyObject& identification, QList<COrderObject>* objects = nullptr)
    {
        return Walk(Store(), identification, objects);
    }
    // Members are added in the order given. An empty set id makes a family without a set, whose
    // candidate text then has no bracket.
    CObjectID FamilyOf(const char* name, const CObjectID& set, std::initializer_list<CObjectID> members)
    {
        const CObjectID family = Store().AddFamily(set, CObjectID(), W(name), CDetailsValues());
        for (const CObjectID& member : members)
            Store().AddFamilyItem(family, member);
        return family;
    }
};

// Smithers has no first name, so the text goes from the comma straight to the ID: "Smithers, (7)
// [Class 3B]". Smith shows no folder bracket. The search text "Smi" finds both, so a last name
// matches by its beginning.
TEST_F(CandidatesSql, ASubjectShowsOnlyTheColumnsThatHoldAValue)
{
    this->Subject("Smith", "Anna", "1042", false);
    CDetailsValues noFirst;
    noFirst.SetValue(m_last, VariantFromQString(QStringLiteral("Smithers")));
    noFirst.SetValue(m_id, VariantFromQString(QStringLiteral("7")));
    Store().AddItemWithValues(m_class3b, u"", noFirst);
    EXPECT_EQ(Candidates(COrderItemIdentifiySubject(u"Smi", u"", u"", u"", u"")),
              QStringList({"Smith, Anna (1042)", "Smithers, (7) [Class 3B]"}));
}

TEST_F(CandidatesSql, TwinsGoInTheOrderOfTheirIds)
{
    const CObjectID a = this->Subject("Smith", "Anna", "1042", false);
    const CObjectID b = this->Subject("Smith", "Anna", "1042", false);
    QList<COrderObject> objects;
    EXPECT_EQ(Candidates(COrderItemIdentifiySubject(u"Smith", u"", u"", u"", u""), &objects),
              QStringList({"Smith, Anna (1042)", "Smith, Anna (1042)"}));
    // The ids are compared with min and max instead of assuming that the subject added first has
    // the lower one.
    EXPECT_EQ(objects, (QList<COrderObject>{COrderObject(2, std::min(a, b)), COrderObject(2, std::max(a, b))}));
}

// Neither the extra text nor a family's member text is searched for. An identification holding
// only these must give an empty list and not every subject or family of the job, which a query
// without a condition would return.
TEST_F(CandidatesSql, AnIdentificationWithoutSearchTextsGivesAnEmptyIterator)
{
    this->Subject("Smith", "Anna", "1042");
    EXPECT_EQ(Candidates(COrderItemIdentifiySubject(u"", u"", u"", u"", u"extra only")), QStringList());
    EXPECT_EQ(Candidates(COrderItemIdentifiyFamily(u"", u"members", u"", u"", u"")), QStringList());
    EXPECT_EQ(Candidates(COrderItemIdentifiyNone::Shared()), QStringList());
}

struct PatternCase {
    const char* name;
    const char* last;
    const char* first;
    const char* candidates;
};

// Each text is chosen so that a wildcard would find more than the expected names. As a pattern,
// "Sm_th" would also find Smith and Smyth, "%nna" would find Anna and Hanna, and "5_" would find
// "50%" besides "5_0". The quote and the backslash check that the text reaches the query unharmed.
TEST_F(CandidatesSql, PercentUnderscoreBackslashAndQuotesInATextMatchOnlyThemselves)
{
    this->Subject("Smith", "Anna", "1");
    this->Subject("Smyth", "Hanna", "2");
    this->Subject("Sm_th", "Bo", "3");
    this->Subject("O'Hara", "50%", "4");
    this->Subject("O\\Hara", "5_0", "5");
    const PatternCase cases[] = {
        {"Underscore", "Sm_th", "", "Sm_th"},
        {"Percent", "%th", "", ""},
        {"PercentInside", "", "%nna", ""},
        {"PercentAtTheEnd", "", "50%", "O'Hara"},
        {"UnderscoreNotForAnyCharacter", "", "5_", "O\\Hara"},
        {"Quote", "O'", "", "O'Hara"},
        {"Backslash", "O\\", "", "O\\Hara"},
        {"Plain", "Smy", "", "Smyth"},
    };
    for (const PatternCase& c : cases) {
        QStringList lastNames;
        // The part before the first comma is the last name, which is enough to tell the five
        // subjects apart. No candidates join to an empty text, as the two cases with a leading
        // percent sign expect.
        for (const QString& text : Candidates(COrderItemIdentifiySubject(W(c.last), W(c.first), u"", u"", u"")))
            lastNames << text.section(',', 0, 0);
        EXPECT_EQ(lastNames.join(' '), c.candidates) << c.name;
    }
}

// The families here have no ID field, so the ID 99 is left out of the search and "Lee" alone
// decides. It matches Lee, Leeds and Leeson, which come sorted by name. Members are joined by " /
// ", and a family without members shows no dash.
TEST_F(CandidatesSql, AFamilyShowsItsMembersAndSetAndIgnoresAnIdWithoutIdField)
{
    const CObjectID set = Store().AddFamilySet(u"Set A");
    const CObjectID ann = this->Subject("Lee", "Ann", "1");
    const CObjectID bo = this->Subject("Lee", "Bo", "2");
    const CObjectID lee = FamilyOf("Lee", set, {ann, bo});
    FamilyOf("Leeds", CObjectID(), {});
    // A member without name values shows as its key.
    const CObjectID unnamed = Store().AddItemWithValues(m_class3b, u"", CDetailsValues());
    Store().SetItemKey(unnamed, u"K9");
    FamilyOf("Leeson", CObjectID(), {unnamed});

    QList<COrderObject> objects;
    EXPECT_EQ(Candidates(COrderItemIdentifiyFamily(u"Lee", u"", u"99", u"", u""), &objects),
              QStringList({"Lee - Ann Lee / Bo Lee [Set A]", "Leeds", "Leeson - K9"}));
    EXPECT_EQ(objects.value(0), COrderObject(COrderObject::Family, lee));
    // The folder text is compared with the family set's name.
    EXPECT_EQ(Candidates(COrderItemIdentifiyFamily(u"", u"", u"", u"Set", u"")),
              QStringList({"Lee - Ann Lee / Bo Lee [Set A]"}));
    // An ID alone gives no condition without an ID field of the families.
    EXPECT_EQ(Candidates(COrderItemIdentifiyFamily(u"", u"", u"99", u"", u"")), QStringList());
}

// "Class 3" finds Group 1 through its parent Class 3B, while Group 2 has no parent and drops out.
// The name text is compared with the folder's own name only: "Class" finds the two classes but not
// Group 1, although that lies inside one of them.
TEST_F(CandidatesSql, AFolderMatchesItsFolderTextAgainstItsParentsName)
{
    const CObjectID group = Store().AddFolder(m_class3b, u"Group 1", CDetailsValues());
    Store().AddFolder(CObjectID(), u"Group 2", CDetailsValues());
    // Another job's folders are no candidates.
    const QString other = m_maker->Insert("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHER','Other job')");
    m_maker->Insert("INSERT INTO Folders (JobID,Name) VALUES (?,'Group 3')", {Text(other)});
    QList<COrderObject> objects;
    // Group 3 of the other job would appear in the later search for "Group", so that search checks
    // the job filter too.
    EXPECT_EQ(Candidates(COrderItemIdentifiyFolder(u"", u"", u"Class 3", u""), &objects),
              QStringList({"Group 1 [Class 3B]"}));
    EXPECT_EQ(objects, QList<COrderObject>({COrderObject(COrderObject::Folder, group)}));
    EXPECT_EQ(Candidates(COrderItemIdentifiyFolder(u"Group", u"", u"", u"")),
              QStringList({"Group 1 [Class 3B]", "Group 2"}));
    EXPECT_EQ(Candidates(COrderItemIdentifiyFolder(u"Class", u"", u"", u"")), QStringList({"Class 1", "Class 3B"}));
}

// A job whose subjects have no name or ID fields at all.
class CandidatesWithoutFieldsSql : public IdentifySql {};

// A text whose field does not exist is dropped from the search, and if no other text is left the
// result is empty. With the folder text "Class" added the search runs on the folder alone, and the
// subject shows as "[Class 1]" because it has no name to display.
TEST_F(CandidatesWithoutFieldsSql, ALastNameWithoutLastNameFieldGivesNoCondition)
{
    EXPECT_EQ(Walk(Store(), COrderItemIdentifiySubject(u"Ann", u"", u"", u"", u"")), QStringList());
    // The folder is always there to compare; the other columns read NULL.
    QList<COrderObject> objects;
    EXPECT_EQ(Walk(Store(), COrderItemIdentifiySubject(u"Ann", u"", u"", u"Class", u""), &objects),
              QStringList({"[Class 1]"}));
    EXPECT_EQ(objects, QList<COrderObject>({subject}));
}

// A field for all jobs is a column of SubjectDetails named as the user named the field.
TEST_F(CandidatesWithoutFieldsSql, AFieldForAllJobsIsReadFromItsColumnHoweverItIsNamed)
{
    // Backticks, blanks and a question mark in one name: the column must be quoted wherever it
    // appears in a query, and the question mark must not be counted as a placeholder for a value.
    const QString name = QStringLiteral("Nom `de` famille?");
    sqltest::AddSiteDetailColumn(Maker().Database(), "SubjectDetails", name);
    Maker().Insert("INSERT INTO Fields (FieldSet,Name,Type,Special) VALUES (3,?,0,3)", {Text(name)});
    const CStringA column = Maker().Database().Admin().QuoteIdentifier(name.toStdU16String());
    // Inserts the detail row or updates it, since a subject may already have one. The column name
    // cannot be bound as a value, so it is joined into the statement in its quoted form, while the
    // id and the text are bound.
    const auto setName = [&](const CObjectID& id, const QString& value) {
        Maker().Insert("INSERT INTO SubjectDetails (SubjectID," + column + ") VALUES (?,?) ON DUPLICATE KEY UPDATE "
                         + column + "=VALUES(" + column + ")",
                     {Text(id), Text(value)});
    };
    setName(subject.key, QString::fromUtf8("Garc\u00eda"));
    const CObjectID other = Store().AddItemWithValues(CObjectID(), u"", CDetailsValues());
    setName(other, QStringLiteral("Garcia?"));

    // Letter accents aside, García sorts before Garcia?; the second has no folder.
    QList<COrderObject> objects;
    EXPECT_EQ(Walk(Store(), COrderItemIdentifiySubject(u"Garc", u"", u"", u"", u""), &objects),
              QStringList({"Garc\u00eda, [Class 1]", "Garcia?,"}));
    EXPECT_EQ(objects, QList<COrderObject>({subject, COrderObject(COrderObject::Subject, other)}));
}

// ---- the office's decision ----------------------------------------------------------------

// Orders as the portal's download leaves them, written on the admin connection.
class IdentifiedItemsSql : public IdentifySql {
protected:
    QString OrderRow(const char* key)
    {
        return Maker().Insert("INSERT INTO Orders (OrderKey,JobID,Source,OrderCreated) VALUES (?,?,1,NOW())",
                            {Text(QString::fromUtf8(key)), Maker().Job()});
    }
    // With ofJob false the item gets a NULL job, which changes what the store names as its target
    // when no object is set.
    QString ItemRow(const QString& order, const char* key, bool ofJob = true)
    {
        return Maker().Insert("INSERT INTO OrderItems (OrderID,OrderItemKey,JobID) VALUES (?,?,?)",
                            {Text(order), Text(QString::fromUtf8(key)), ofJob ? Maker().Job() : sql::Value()});
    }
    QString ProductRow(const char* key, int type)
    {
        return Maker().Insert("INSERT INTO Products (ProductKey,Code,Type) VALUES (?,?,?)",
                            {Text(QString::fromUtf8(key)), Text(QString::fromUtf8(key)), sql::Value(std::int32_t(type))});
    }
    QString ComponentRow(const QString& item, const QString& product)
    {
        return Maker().Insert("INSERT INTO OrderComponents (OrderItemID,ProductID,Status) VALUES (?,?,1)",
                            {Text(item), Text(product)});
    }
    QString PackPageRow(const QString& component)
    {
        return Maker().Insert("INSERT INTO PackPages (QueueID,OrderComponentID) VALUES (3,?)", {Text(component)});
    }
    QString RetouchRow(const QString& order, const QString& product)
    {
        return Maker().Insert("INSERT INTO Retouches (RetouchDate,OrderID,ProductID) VALUES (NOW(),?,?)",
                            {Text(order), Text(product)});
    }
    // The item's status rows, and its object columns.
    QStringList StatusRows(const QString& item)
    {
        // Returns all status rows of the item, so a second row left beside the new one would show
        // up as a longer list.
        return Maker().Select("SELECT Status FROM OrderItemIdentifyStatus WHERE OrderItemID=?", {Text(item)});
    }
    QString ObjectColumns(const QString& item)
    {
        return Maker()
            .Select("SELECT SubjectID,FamilyID,FolderID,TicketID FROM OrderItems WHERE OrderItemID=?", {Text(item)})
            .value(0);
    }
    // Reads target kind, key and status as the store reports them. The kind has its own numbering
    // here: a subject is 0 although its COrderObject kind is 2, a folder is 1, a family 4, the job
    // 3, and -1 means no target.
    QString Cached(const char* itemKey)
    {
        const COrderItem item = Store().GetOrderItem(W(itemKey));
        return QStringLiteral("%1/%2/%3").arg(item.TargetKind).arg(Q(item.TargetKey)).arg(item.IdentifyStatus);
    }
    // Builds the line the event log is expected to hold. It carries the object's kind and id,
    // unlike Cached(), which shows the store's target kind and the object's key.
    QString Identified(const char* order, const char* item, int status, const COrderObject& object)
    {
        return QStringLiteral("OrderItemIdentified(%1,%2,%3,%4,%5)")
            .arg(QString::fromUtf8(order), QString::fromUtf8(item))
            .arg(status)
            .arg(object.kind)
            .arg(object.key.toQString());
    }
    QString Id(const COrderObject& object) { return object.key.toQString(); }
};

TEST_F(IdentifiedItemsSql, TheStatusRowIsReplacedAndTheItemTakesItsTarget)
{
    const QString item = ItemRow(OrderRow("O1"), "I1");
    // Loads the orders into the cache first and then empties the log, so that only the events of
    // the calls below are compared.
    Store().GetOrders();
    log.Take();

    Store().SetOrderItemIdentified(u"I1", 2, family);
    EXPECT_EQ(StatusRows(item), QStringList({"2"}));
    EXPECT_EQ(ObjectColumns(item), "NULL|" + Id(family) + "|NULL|NULL");
    EXPECT_EQ(log.Take(), QStringList({Identified("O1", "I1", 2, family)}));
    EXPECT_EQ(Cached("I1"), "4/KF/2");

    // The same decision twice still leaves a single status row, but each call sends its event. The
    // family column set before must be NULL again, as an item points to one object at a time.
    Store().SetOrderItemIdentified(u"I1", 1, subject);
    Store().SetOrderItemIdentified(u"I1", 1, subject);
    EXPECT_EQ(StatusRows(item), QStringList({"1"}));
    EXPECT_EQ(ObjectColumns(item), Id(subject) + "|NULL|NULL|NULL");
    EXPECT_EQ(log.Take(), QStringList({Identified("O1", "I1", 1, subject), Identified("O1", "I1", 1, subject)}));
    EXPECT_EQ(Cached("I1"), "0/KS/1");

    Store().SetOrderItemIdentified(u"I1", 3, folder);
    EXPECT_EQ(ObjectColumns(item), "NULL|NULL|" + Id(folder) + "|NULL");
    EXPECT_EQ(Cached("I1"), "1/KD/3");
    // What the store wrote is what a later session reads.
    Reopen();
    EXPECT_EQ(Q(Store().GetOrderItem(u"I1").TargetKey), "KD");
}

struct OutsideCase {
    const char* name;
    int status;
    int kind;
    bool withId;
};

// These targets are accepted with their status, but no object column is filled. The item then
// falls back to its job as target, or to none if it belongs to no job.
TEST_F(IdentifiedItemsSql, KindsOutsideFolderSubjectFamilyAndTicketStoreNoObject)
{
    const QString order = OrderRow("O1");
    const QString ofJob = ItemRow(order, "I1");
    const QString ofNothing = ItemRow(order, "I2", false);
    const CStringW jobKey = Maker().Select("SELECT JobKey FROM Jobs WHERE JobID=?", {Maker().Job()}).value(0).toStdU16String();
    const OutsideCase cases[] = {
        {"DeferredWithoutTarget", 2, COrderObject::None, false},
        {"UnidentifiedWithoutTarget", 0, COrderObject::None, false},
        {"VoidWithNoneKind", 3, COrderObject::None, true},
        {"KindThree", 1, COrderObject::Miscellaneous, true},
        {"Image", 1, COrderObject::Image, true},
        {"Customer", 1, COrderObject::Customer, true},
        {"KindEight", 1, 8, true},
        {"SubjectWithoutId", 1, COrderObject::Subject, false},
    };
    for (const OutsideCase& c : cases) {
        const COrderObject target(c.kind, c.withId ? subject.key : CObjectID());
        for (const char* key : {"I1", "I2"}) {
            // Puts a family on the item before each case. The NULLs checked afterwards therefore
            // come from the second call clearing the columns and not from a row that was empty all
            // along.
            Store().SetOrderItemIdentified(W(key), 2, family);
            Store().SetOrderItemIdentified(W(key), c.status, target);
        }
        EXPECT_EQ(ObjectColumns(ofJob), "NULL|NULL|NULL|NULL") << c.name;
        EXPECT_EQ(ObjectColumns(ofNothing), "NULL|NULL|NULL|NULL") << c.name;
        // An item of the job then names the job.
        EXPECT_EQ(Cached("I1"), QStringLiteral("3/%1/%2").arg(Q(jobKey)).arg(c.status)) << c.name;
        EXPECT_EQ(Cached("I2"), QStringLiteral("-1//%1").arg(c.status)) << c.name;
    }
}

TEST_F(IdentifiedItemsSql, TheItemsPackPagesGoOnEveryCall)
{
    const QString order = OrderRow("O1");
    const QString item = ItemRow(order, "I1");
    const QString other = ItemRow(order, "I2");
    const QString product = ProductRow("PR", 1);
    const QString first = ComponentRow(item, product);
    const QString second = ComponentRow(item, product);
    PackPageRow(first);
    PackPageRow(second);
    // A page of another item in the same order, which shows that the deletion goes by item and not
    // by order or product.
    const QString kept = PackPageRow(ComponentRow(other, product));
    const auto pages = [&] { return Maker().Select("SELECT PackPageID FROM PackPages ORDER BY PackPageID"); };

    // The pages go whatever the status is, with or without a target. The first round removes pages
    // of two components; each round then adds a new page so that the next one has something to
    // delete.
    for (const int status : {2, 0, 3, 1}) {
        Store().SetOrderItemIdentified(u"I1", status, status == 1 ? subject : COrderObject());
        EXPECT_EQ(pages(), QStringList({kept})) << status;
        PackPageRow(first);
    }
    // The components themselves stay.
    EXPECT_EQ(Maker().Select("SELECT COUNT(*) FROM OrderComponents WHERE OrderItemID=?", {Text(item)}),
              QStringList({"2"}));
}

// Only status 1 passes the object on to retouch requests, and only to those of the item's order
// whose product is a retouch product among the item's components. The requests for the print
// product and for the other order are there to catch a condition that is too wide.
TEST_F(IdentifiedItemsSql, ConfirmingRepointsTheOrdersRetouchRequestsOfRetouchProducts)
{
    const QString order = OrderRow("O1");
    const QString item = ItemRow(order, "I1");
    const QString retouchProduct = ProductRow("RETOUCH", 5);
    const QString print = ProductRow("PRINT", 1);
    ComponentRow(item, retouchProduct);
    ComponentRow(item, print);
    const QString asked = RetouchRow(order, retouchProduct);
    const QString ofPrint = RetouchRow(order, print);
    const QString otherOrder = OrderRow("O2");
    ComponentRow(ItemRow(otherOrder, "I9"), retouchProduct);
    const QString ofOtherOrder = RetouchRow(otherOrder, retouchProduct);
    const auto objects = [&](const QString& retouch) {
        return Maker()
            .Select("SELECT SubjectID,FamilyID,FolderID FROM Retouches WHERE RetouchID=?", {Text(retouch)})
            .value(0);
    };

    Store().SetOrderItemIdentified(u"I1", 2, subject);
    EXPECT_EQ(objects(asked), "NULL|NULL|NULL");

    Store().SetOrderItemIdentified(u"I1", 1, subject);
    EXPECT_EQ(objects(asked), Id(subject) + "|NULL|NULL");
    EXPECT_EQ(objects(ofPrint), "NULL|NULL|NULL");
    EXPECT_EQ(objects(ofOtherOrder), "NULL|NULL|NULL");

    // Confirming again with another kind moves the request: the family is set and the subject from
    // the first confirmation goes back to NULL.
    Store().SetOrderItemIdentified(u"I1", 1, family);
    EXPECT_EQ(objects(asked), "NULL|" + Id(family) + "|NULL");
    // Deferring again leaves the requests where confirming put them.
    Store().SetOrderItemIdentified(u"I1", 2, COrderObject());
    EXPECT_EQ(objects(asked), "NULL|" + Id(family) + "|NULL");
}

TEST_F(IdentifiedItemsSql, AFailingWriteLeavesStatusObjectCacheAndEventsAsTheyWere)
{
    const QString item = ItemRow(OrderRow("O1"), "I1");
    Store().SetOrderItemIdentified(u"I1", 2, family);
    log.Take();

    // The object write fails on a subject that does not exist: the status written before it
    // in the same transaction goes back too.
    EXPECT_ANY_THROW(Store().SetOrderItemIdentified(u"I1", 1, COrderObject(COrderObject::Subject, u"999999")));
    EXPECT_EQ(StatusRows(item), QStringList({"2"}));
    EXPECT_EQ(ObjectColumns(item), "NULL|" + Id(family) + "|NULL|NULL");
    EXPECT_EQ(Cached("I1"), "4/KF/2");

    // An unknown item key throws too. The count of 1 is the status row of I1 from the start of the
    // test, so nothing was written for the unknown key.
    EXPECT_ANY_THROW(Store().SetOrderItemIdentified(u"no such item", 1, subject));
    EXPECT_EQ(Maker().Select("SELECT COUNT(*) FROM OrderItemIdentifyStatus"), QStringList({"1"}));
    EXPECT_EQ(log.Take(), QStringList());
}

// A key missing from the cache makes the store read its orders again before it gives up. Only a
// key that is still missing then is an error, as the test above shows.
TEST_F(IdentifiedItemsSql, AnItemTheCacheDoesNotHoldYetIsReadAgainNotRefused)
{
    ItemRow(OrderRow("O1"), "I1");
    // Reading I1 fills the cache while O2 does not exist yet. Without this step the first load
    // would already contain I2 and the test would prove nothing.
    EXPECT_EQ(Q(Store().GetOrderItem(u"I1").OrderKey), "O1");
    log.Take();
    // Downloaded at another workstation after this one read its orders.
    ItemRow(OrderRow("O2"), "I2");

    Store().SetOrderItemIdentified(u"I2", 1, subject);
    // The event names order O2, which the store can only know from reading again, as the call
    // passes just the item key.
    EXPECT_EQ(log.Take(), QStringList({Identified("O2", "I2", 1, subject)}));
    EXPECT_EQ(Cached("I2"), "0/KS/1");
}

} // namespace
} // namespace orderstest
