#pragma once

// A new job open in a document of its own, as a job file or as an SQL job on the private
// server, with a profile and options of its own: what the tests of the modes start from.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"
#include "support/damagedpictures.h"
#include "support/optionsscope.h"
#include "support/testsupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace storetest {

struct StoreKind {
    const char* name;
    int kind; // CTheDocument::StoreKind
};

inline void PrintTo(const StoreKind& store, std::ostream* out)
{
    *out << store.name;
}

inline const StoreKind kJobFile{"JobFile", CTheDocument::StoreJobFile};
inline const StoreKind kSqlJob{"SqlJob", CTheDocument::StoreSql};

class JobOfStore {
public:
    // database names the SQL job's private database.
    JobOfStore(const StoreKind& store, const QString& database) : m_kind(store.kind)
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        if (m_kind == CTheDocument::StoreSql) {
            InstallSqlStore();
            m_db = std::make_unique<sqltest::TestDatabase>(database);
            m_previousConnection = sql::GetMySqlServer();
            sql::GetMySqlServer() = m_db->Connect();
        } else {
            InstallJobFileStore();
        }
        m_document = std::make_unique<CTheDocument>(m_kind);
        CStringW path = m_kind == CTheDocument::StoreSql ? CStringW(u"SQL:Job")
                                                         : m_dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new job");
    }

    virtual ~JobOfStore()
    {
        m_document.reset();
        if (m_db) {
            sql::GetMySqlServer() = m_previousConnection;
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
    }

    JobOfStore(const JobOfStore&) = delete;
    JobOfStore& operator=(const JobOfStore&) = delete;

    CTheDocument& Document() { return *m_document; }
    bool IsSql() const { return m_kind == CTheDocument::StoreSql; }
    // The SQL job's database; only on an SQL job.
    sqltest::TestDatabase& Database() { return *m_db; }

    // Gives the subjects the name fields "First" and "Last" and the further text fields.
    void SetNameFields(const QStringList& further = {})
    {
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        for (const QString& name : further)
            fields.Add(CDetailsField(CObjectID(), name));
        m_document->SetItemDetailFields(fields);
    }

    // The job as a later session finds it: saved, closed and opened again.
    void Reopen()
    {
        const CStringW path = m_document->GetPathName();
        if (m_kind == CTheDocument::StoreJobFile && !m_document->SaveFile())
            throw std::runtime_error("the job file does not save");
        if (!m_document->CloseFile() || !m_document->OpenFile(path, 0))
            throw std::runtime_error("the job does not open again");
    }

    // The stored pictures of a mask (its draft and its whole picture) or of a background (its
    // preview) damaged as the store keeps them: the job is closed, the pictures damaged, and
    // the job opened again.
    void DamageStoredMask(const CObjectID& mask)
    {
        DamageStored([&] { damagetest::CutStoredMask(*m_db, mask.toQString()); },
                     {QStringLiteral("@Masks"), QLatin1Char('-') + mask.toQString()}, testsupport::Damaged::Both);
    }
    void DamageStoredBackgroundPreview(const CObjectID& background)
    {
        DamageStored([&] { damagetest::CutBlob(*m_db, "Backgrounds", "Image", "BackgroundID=?", background.toQString()); },
                     {QStringLiteral("@Backgrounds"), QLatin1Char('-') + background.toQString()},
                     testsupport::Damaged::Preview);
    }

protected:
    // The SQL job's rows cut short, or the job file's bitmap record at the start of the stream
    // damaged; the job opened again.
    void DamageStored(const std::function<void()>& cutRows, const QStringList& stream, testsupport::Damaged which)
    {
        const CStringW path = m_document->GetPathName();
        if (m_kind == CTheDocument::StoreSql) {
            cutRows();
            Reopen();
            return;
        }
        if (!m_document->SaveFile() || !m_document->CloseFile())
            throw std::runtime_error("the job file does not close");
        testsupport::damageBitmapRecord(QString::fromStdU16String(path), stream, 0, which);
        if (!m_document->OpenFile(path, 0))
            throw std::runtime_error("the job does not open again");
    }

    const int m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_previousConnection;
    std::unique_ptr<CTheDocument> m_document;
};

} // namespace storetest
