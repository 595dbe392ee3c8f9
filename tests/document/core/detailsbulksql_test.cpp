// The bulk details commands on the SQL store: a new job in a fresh database on the private
// server, with subject fields of the job whose ids are rows of the Fields table; and a change
// of case over thousands of subjects written in one transaction.

#include "detailsbulkcontract.h"

#include "sqljobfixture.h"

#include "platform/profile.h"
#include "sql/value.h"

#include <QTemporaryDir>

namespace bulktest {

// Replaces the program's SQL store factory for as long as it lives, so two makers must not
// overlap. The document's store is a FieldedSqlStore that shares m_connection and reads its
// details setup from m_setup.
class SqlBulkMaker {
public:
    // An empty text means a server was found; otherwise it is the reason to give when skipping.
    // Ask before constructing a maker, which needs the server at once.
    static std::string Missing()
    {
        return sqltest::FindPrivateServer() ? std::string() : std::string(sqltest::NoServerMessage());
    }

    SqlBulkMaker()
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("bulk"));
        m_connection = m_db->Connect();
        // The factory must be in place before the document below asks for its store. The lambda
        // captures this, so it must not be called after the maker is gone; the destructor puts the
        // previous factory back.
        m_previousFactory = CTheDocument::SetStoreFactory(
            CTheDocument::StoreSql, {[this](CTheDocument* owner) {
                                         return QSharedPointer<CTheDocumentImpl>(
                                             new sqljobtest::FieldedSqlStore(m_connection, owner, m_setup));
                                     },
                                     &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        CStringW path = u"SQL:Bulk";
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // is raised as an exception.
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new SQL job");
    }

    // The document goes first because its store uses the connection and the setup. Only then is
    // the factory restored and the second database, named after the first with _aux, dropped
    // through the admin connection, while m_db still exists.
    ~SqlBulkMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(m_previousFactory));
        m_db->Exec("DROP DATABASE IF EXISTS " +
                   m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
    }

    CTheDocument& Document() { return *m_document; }
    // The cast result is dereferenced unchecked. That holds because the factory set in the
    // constructor makes the store.
    CTheDocumentSQL& Store() { return *dynamic_cast<CTheDocumentSQL*>(m_document->GetImpl().data()); }
    sqltest::TestDatabase& Database() { return *m_db; }

    // Callers must go on with the returned fields, whose ids are the new rows and not those passed
    // in. The caches are reset after the setup has changed, so that the store does not work on
    // with what it kept for the old fields.
    CDetailsFields SetItemFields(const CDetailsFields& fields)
    {
        CDetailsFields given;
        for (int i = 0; i < fields.GetCount(); ++i)
            given.Add(NewField(CTheDocumentSQL::FieldSetSubjects, fields.GetAt(i)));
        m_setup.ItemFields = given;
        Store().ResetPeopleCaches();
        return given;
    }

private:
    // The field as a new field of the job: a Fields row, whose id it takes.
    CDetailsField NewField(int fieldSet, CDetailsField field)
    {
        const std::unique_ptr<sql::PreparedStmt> insert = m_db->Admin().Prepare(
            "INSERT INTO Fields (JobID,FieldSet,Name,Type,Special) VALUES (?,?,?,?,?)", 5);
        insert->Bind(0, sql::Value(std::int32_t(Store().GetJobId())));
        insert->Bind(1, sql::Value(std::int16_t(fieldSet)));
        insert->Bind(2, sql::Value(field.Name.toStdU16String()));
        insert->Bind(3, sql::Value(std::int16_t(field.Type)));
        insert->Bind(4, sql::Value(std::int16_t(field.Special)));
        insert->Execute();
        // The last insert id belongs to a connection, so it must be read from the same admin
        // connection that ran the insert, before another insert there.
        field.Id = CObjectID(QString::number(m_db->Admin().GetLastInsertId()));
        field.Scope = DetailScopeJob;
        return field;
    }

    // Members are destroyed in reverse order, so the directory outlives the profile file in it and
    // the setup outlives the document.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;
    CTheDocument::StoreFactory m_previousFactory;
    CDetailsSetup m_setup;
    std::unique_ptr<CTheDocument> m_document;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, DetailsBulkContract, ::testing::Types<SqlBulkMaker>);

// Counts, through a second connection, the subjects whose last name is already upper case
// when the store announces the last change: none may be visible before the commit.
class CommitWatch : public EventSink {
public:
    CommitWatch(sqltest::TestDatabase& db, const CObjectID& field, const CObjectID& lastItem)
        : m_db(db), m_field(field), m_lastItem(lastItem)
    {
    }
    long OnEvent(EventSource*, Event& event) override
    {
        auto* change = EventCast<ChangeItemEvent>(event);
        // The test for a negative count keeps the first announcement of the last item; a later
        // one, perhaps after the commit, would overwrite it.
        if (change && change->id == m_lastItem && seenBeforeCommit < 0)
            seenBeforeCommit = Count();
        return 0;
    }
    // BINARY makes the comparison case-sensitive, so "subject 12" does not count and "SUBJECT 12"
    // does. The admin connection is not the one the store writes through, so it sees uncommitted
    // rows only if the isolation fails.
    int Count()
    {
        const std::unique_ptr<sql::Result> result = m_db.Admin().Query(
            "SELECT COUNT(*) FROM SubjectExtras WHERE FieldID=" + m_field.toQString().toStdString() +
            " AND BINARY TextValue LIKE 'SUBJECT %'");
        return int(sql::Result::GetSingleValue(result.get()).ToQString().toInt());
    }
    // Stays -1 until the last item is announced, which tells "never announced" from "announced,
    // with nothing visible".
    int seenBeforeCommit = -1;

private:
    sqltest::TestDatabase& m_db;
    CObjectID m_field;
    CObjectID m_lastItem;
};

TEST(DetailsBulkSql, ChangeCaseOfThousandsOfSubjectsIsOneTransaction)
{
    if (!SqlBulkMaker::Missing().empty())
        GTEST_SKIP() << SqlBulkMaker::Missing();
    SqlBulkMaker maker;
    BulkFields fields;
    fields.GiveTo(maker);
    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"All", CDetailsValues());
    QList<CObjectID> ids;
    constexpr int kSubjects = 5000;
    for (int i = 0; i < kSubjects; ++i) {
        CDetailsValues values;
        // Numbering starts at 0 like the list, so ids[1234] holds "subject 1234" and must end as
        // "SUBJECT 1234".
        values.SetValue(fields.last, VariantFromQString(QStringLiteral("subject %1").arg(i)));
        ids << document.AddItemWithValues(folder, u"", values);
    }
    ChangeCaseSettings settings;
    settings.Field = QStringLiteral("Last Name");
    settings.Type = 0;
    SetChangeCaseSettings(DetailsKindSubjects, settings);

    CommitWatch watch(maker.Database(), fields.last, ids.last());
    document.Subscribe(&watch);
    document.ChangeItemFieldCase(ids);
    document.Unsubscribe(&watch);

    // Expecting exactly 0 also proves that the event arrived, since an unannounced last item would
    // leave -1.
    EXPECT_EQ(watch.seenBeforeCommit, 0) << "another connection saw writes before the commit";
    EXPECT_EQ(watch.Count(), kSubjects) << "all of them after it";
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(ids[1234], fields.last)), QStringLiteral("SUBJECT 1234"));
}

} // namespace bulktest
