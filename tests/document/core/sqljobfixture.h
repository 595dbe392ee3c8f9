#pragma once

// The fixture of the SQL store tests: a fresh job database on the private server, made from
// the program's schema and nothing else, documents whose SQL store runs on a connection of
// the test's own, and a profile of its own.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "platform/profile.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"
#include "support/documenteventlog.h"
#include "support/optionsscope.h"

#include <QSharedPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace sqljobtest {

using sqltest::AddSiteDetailColumn;

// Rows that a test's matches and order items hang on: individual images of the job,
// numbered by their ids (an id the job has already is left as it is), and an order of the
// job, whose id is answered.
inline void AddImageRows(sqltest::TestDatabase& db, const std::string& job, std::initializer_list<int> ids)
{
    for (int id : ids)
        db.Exec("INSERT IGNORE INTO Images (ImageID,JobID,Type,Number) VALUES (" + std::to_string(id) + "," + job +
                ",-2," + std::to_string(id) + ")");
}

inline std::string AddOrderRow(sqltest::TestDatabase& db, const std::string& job)
{
    db.Exec("INSERT INTO Orders (OrderKey,JobID) VALUES (RandomUserKey()," + job + ")");
    const std::unique_ptr<sql::Result> id = db.Admin().Query("SELECT LAST_INSERT_ID()");
    return sql::Result::GetSingleValue(id.get()).ToQString().toStdString();
}

// An SQL store whose detail-field setup is the test's own instead of the Fields table's.
class FieldedSqlStore : public CTheDocumentSQL {
public:
    FieldedSqlStore(std::shared_ptr<sql::Server> connection, CTheDocument* owner, const CDetailsSetup& setup)
        : CTheDocumentSQL(std::move(connection), owner), m_setup(setup)
    {
    }
    const CDetailsSetup& GetDetailFieldSets() override { return m_setup; }

private:
    const CDetailsSetup& m_setup;
};

class SqlJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("sqljob"));
        m_connection = m_db->Connect();
        m_previousFactory = CTheDocument::SetStoreFactory(
            CTheDocument::StoreSql,
            {[this](CTheDocument* owner) {
                 return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(m_nextConnection, owner));
             },
             &CTheDocumentSQL::staticMetaObject, [] { return true; }});
    }

    void TearDown() override
    {
        if (!m_db)
            return;
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, m_previousFactory);
        m_db->Exec("DROP DATABASE IF EXISTS " + m_db->Admin().QuoteIdentifier((m_db->Name() + "_aux").toStdU16String()));
    }

    // Documents made from now on run an SQL store whose detail-field setup is the test's own.
    void UseFieldSetup(const CDetailsSetup& setup)
    {
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this, &setup](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new FieldedSqlStore(m_nextConnection, owner, setup));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
    }

    // A document whose SQL store runs on the connection (the fixture's when none is given).
    std::unique_ptr<CTheDocument> MakeDocument(std::shared_ptr<sql::Server> connection = nullptr)
    {
        m_nextConnection = connection ? std::move(connection) : m_connection;
        return std::make_unique<CTheDocument>(CTheDocument::StoreSql);
    }

    // A document on the test's own job of that name: the first call makes the job, later
    // ones open it (on the connection given, as another workstation would).
    std::unique_ptr<CTheDocument> OpenOwnJob(const CStringW& name, std::shared_ptr<sql::Server> connection = nullptr)
    {
        std::unique_ptr<CTheDocument> document = MakeDocument(std::move(connection));
        if (m_ownJobKey.empty()) {
            CStringW path = u"SQL:" + name;
            EXPECT_TRUE(document->NewFile(&path, 0, nullptr, false));
            m_ownJobKey = document->GetJobKey();
        } else {
            EXPECT_TRUE(document->OpenFile(u"SQL:" + name + u":" + m_ownJobKey, 0));
        }
        return document;
    }

    static CTheDocumentSQL& Store(CTheDocument& document)
    {
        return *qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
    }

    // The first column of the first row as text; "NULL" for NULL, "" for no row.
    std::string Single(const CStringA& sql)
    {
        const std::unique_ptr<sql::Result> result = m_db->Admin().Query(sql);
        if (!result->Next())
            return std::string();
        sql::Value value;
        return result->GetColumn(0, value) ? value.ToQString().toStdString() : std::string("NULL");
    }

    QString AuxiliaryDatabase() const { return m_db->Name() + QStringLiteral("_aux"); }

    QTemporaryDir m_dir;
    CStringW m_ownJobKey;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;
    std::shared_ptr<sql::Server> m_nextConnection;
    CTheDocument::StoreFactory m_previousFactory;
};

// The test's own job open as this workstation's document, whose events the log keeps, and
// the same job as another workstation sees it: a document on a connection of its own. A
// derived SetUp puts the store and the job's fields in place, then calls OpenJob.
template <class Log = EventLog>
class SqlWorkstationsTest : public SqlJobTest {
protected:
    void OpenJob(const CStringW& name)
    {
        m_jobName = name;
        m_document = Open();
        m_document->Subscribe(&m_events);
    }

    void TearDown() override
    {
        if (m_document)
            m_document->Unsubscribe(&m_events);
        m_document.reset();
        m_other.reset();
        SqlJobTest::TearDown();
    }

    // A document on the test's job; the first call makes the job.
    std::unique_ptr<CTheDocument> Open(std::shared_ptr<sql::Server> connection = nullptr)
    {
        return OpenOwnJob(m_jobName, std::move(connection));
    }

    // The job as another workstation sees it, opened once.
    CTheDocument& OtherDocument()
    {
        if (!m_other)
            m_other = Open(m_db->Connect());
        return *m_other;
    }
    CTheDocumentImpl& Other() { return OtherDocument().Impl(); }
    // The other workstation opens the job again, so that it reads everything afresh.
    CTheDocumentImpl& OtherAfresh()
    {
        m_other = Open(m_db->Connect());
        return m_other->Impl();
    }

    // This workstation's document opened again, so that it reads the job anew.
    void Reopen()
    {
        m_document->Unsubscribe(&m_events);
        m_document = Open();
        m_document->Subscribe(&m_events);
    }

    CStringW m_jobName;
    Log m_events;
    std::unique_ptr<CTheDocument> m_document;
    std::unique_ptr<CTheDocument> m_other;
};

} // namespace sqljobtest
