#pragma once

// The SQL maker of the contract suites: while it lives, a document with a new job in a fresh
// database on the private server, with a profile of its own. The job has a text field of
// folders ("room"), subjects ("grade"), families ("phone") and images ("backdrop"); its
// detail fields are rows of the Fields table, whose ids they take. Every suite that runs on the SQL store makes its
// documents through it.

#include "sqljobfixture.h"

#include "platform/profile.h"
#include "sql/value.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class SqlJobMaker {
public:
    static std::string Missing()
    {
        return sqltest::FindPrivateServer() ? std::string() : std::string(sqltest::NoServerMessage());
    }

    SqlJobMaker() : SqlJobMaker(true) {}

protected:
    // A job whose detail setup is the store's own, read from its tables, with no fields.
    struct StoreFieldSetup {};
    explicit SqlJobMaker(StoreFieldSetup) : SqlJobMaker(false) {}

private:
    // A document on a connection of its own, started by start while the store factory hands
    // out that connection.
    template <class Start>
    std::unique_ptr<CTheDocument> Elsewhere(const Start& start, const char* failure)
    {
        const std::shared_ptr<sql::MySql> own = m_connection;
        m_connection = m_db->Connect();
        auto other = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        const bool started = start(*other);
        m_connection = own;
        if (!started)
            throw std::runtime_error(failure);
        return other;
    }

    explicit SqlJobMaker(bool fielded)
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("job"));
        m_connection = m_db->Connect();
        m_previousFactory = CTheDocument::SetStoreFactory(
            CTheDocument::StoreSql, {[this, fielded](CTheDocument* owner) {
                                         return fielded ? QSharedPointer<CTheDocumentImpl>(new sqljobtest::FieldedSqlStore(
                                                              m_connection, owner, m_setup))
                                                        : QSharedPointer<CTheDocumentImpl>(
                                                              new CTheDocumentSQL(m_connection, owner));
                                     },
                                     &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        CStringW path = u"SQL:Job";
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new SQL job");
        if (!fielded)
            return;

        m_setup.FolderFields.Add(NewField(CDetailsSql::FieldSetFolders, CDetailsField({}, QStringLiteral("Room"))));
        m_setup.ItemFields.Add(NewField(CDetailsSql::FieldSetSubjects, CDetailsField({}, QStringLiteral("Grade"))));
        m_setup.FamilyFields.Add(
            NewField(CDetailsSql::FieldSetFamilies, CDetailsField({}, QStringLiteral("Phone"))));
        m_setup.ImageFields.Add(NewField(CDetailsSql::FieldSetImages, CDetailsField({}, QStringLiteral("Backdrop"))));
        m_fields["room"] = m_setup.FolderFields.GetAt(0).Id;
        m_fields["grade"] = m_setup.ItemFields.GetAt(0).Id;
        m_fields["phone"] = m_setup.FamilyFields.GetAt(0).Id;
        m_fields["backdrop"] = m_setup.ImageFields.GetAt(0).Id;
    }

public:
    ~SqlJobMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(m_previousFactory));
        m_db->Exec("DROP DATABASE IF EXISTS " +
                   m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
    }

    CTheDocument& Document() { return *m_document; }
    CTheDocumentSQL& Store() { return *qobject_cast<CTheDocumentSQL*>(m_document->GetImpl().data()); }
    sqltest::TestDatabase& Database() { return *m_db; }
    // The job as a later session finds it: closed and opened again, which drops every cache
    // of the store.
    void Reopen()
    {
        const CStringW path = Store().GetJobPath(Store().GetJobId());
        if (!m_document->CloseFile() || !m_document->OpenFile(path, 0))
            throw std::runtime_error("the SQL job does not open again");
    }

    // The job as another workstation opens it: a document of its own on a connection of its
    // own, which has read nothing of the job before.
    std::unique_ptr<CTheDocument> OpenElsewhere()
    {
        const CStringW path = Store().GetJobPath(Store().GetJobId());
        return Elsewhere([&](CTheDocument& other) { return other.OpenFile(path, 0); },
                         "the SQL job does not open on a second connection");
    }
    // Another job of the same database, made by another workstation as OpenElsewhere opens
    // this one.
    std::unique_ptr<CTheDocument> NewJobElsewhere(CStringW path)
    {
        return Elsewhere([&](CTheDocument& other) { return other.NewFile(&path, 0, nullptr, false); },
                         "no second SQL job");
    }

    CObjectID FieldId(const char* name) { return m_fields.at(name); }
    CDetailsFields SetItemFields(const CDetailsFields& fields)
    {
        m_setup.ItemFields = NewFields(CDetailsSql::FieldSetSubjects, fields);
        Store().ResetPeopleCaches();
        return m_setup.ItemFields;
    }
    CDetailsFields SetFamilyFields(const CDetailsFields& fields)
    {
        m_setup.FamilyFields = NewFields(CDetailsSql::FieldSetFamilies, fields);
        Store().ResetPeopleCaches();
        return m_setup.FamilyFields;
    }
    // The job's image fields made these, as the store reads them from now on (its caches
    // are kept, as when another workstation changes the fields). A field defined for all
    // jobs is a column of ImageDetails, which the test adds as a site would.
    CDetailsFields SetImageFields(const CDetailsFields& fields)
    {
        m_setup.ImageFields = NewFields(CDetailsSql::FieldSetImages, fields);
        return m_setup.ImageFields;
    }
    // A field of the images renamed as the job's field setup does it: its id stays.
    void RenameImageField(const CObjectID& id, const QString& name)
    {
        const std::unique_ptr<sql::PreparedStmt> rename =
            m_db->Admin().Prepare("UPDATE Fields SET Name=? WHERE FieldID=?", 2);
        rename->Bind(0, sql::Value(name.toStdU16String()));
        rename->Bind(1, sql::Value(id.text()));
        rename->Execute();
        CDetailsFields renamed;
        for (int i = 0; i < m_setup.ImageFields.GetCount(); ++i) {
            CDetailsField field = m_setup.ImageFields.GetAt(i);
            if (field.Id == id)
                field.Name = name;
            renamed.Add(field);
        }
        m_setup.ImageFields = renamed;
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
        field.Id = CObjectID(QString::number(m_db->Admin().GetLastInsertId()));
        if (field.Scope != DetailScopeAllJobs)
            field.Scope = DetailScopeJob;
        return field;
    }

    CDetailsFields NewFields(int fieldSet, const CDetailsFields& fields)
    {
        CDetailsFields given;
        for (int i = 0; i < fields.GetCount(); ++i)
            given.Add(NewField(fieldSet, fields.GetAt(i)));
        return given;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;
    CTheDocument::StoreFactory m_previousFactory;
    CDetailsSetup m_setup;
    std::map<std::string, CObjectID> m_fields;
    std::unique_ptr<CTheDocument> m_document;
};
