#pragma once

// A store context of a test's own over an SQL job, for testing one topic part alone: the
// statements go through a cache of the given connection, the store answers the part's
// questions, and events and the other topics' notices go nowhere.

#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"
#include "sql/statementcache.h"

#include <memory>

class SqlPartContext final : public CSqlStoreContext {
public:
    SqlPartContext(std::shared_ptr<sql::Server> connection, int job, CTheDocumentImpl& store)
        : m_statements(std::move(connection)), m_job(job), m_store(store)
    {
    }
    sql::StatementCache& Statements() override { return m_statements; }
    sql::Server& Connection() override { return *m_statements.GetConnection(); }
    int GetJobId() const override { return m_job; }
    int GetSeasonId() const override { return 0; }
    int GetWorkspaceId() const override { return 0; }
    int GetAccountId() const override { return 0; }
    int GetOfferId() const override { return 0; }
    void SetOfferId(int) override {}
    CTheDocumentImpl& Store() override { return m_store; }
    bool HasAuxiliary() const override { return false; }
    std::unique_ptr<CSqlAuxiliary> OpenAuxiliary(bool) override { return nullptr; }
    QStringList GetGraphicFolders() const override { return {}; }
    QStringList GetBackgroundFolders() const override { return {}; }
    CStringW FindImageFile(const CStringW&) override { return CStringW(); }
    void FireEvent(Event&) override {}
    void SubjectRemoved(const CObjectID&) override {}
    void FamilyRemoved(const CObjectID&) override {}
    void FolderRemoved(const CObjectID&) override {}
    void ImageAdded(const CObjectID&) override {}
    void ImageRemoved(const CObjectID&) override {}
    void CopyMatchWithoutPrimary(const CObjectID&, const CObjectID&) override {}
    void DetailFieldsChanged(int) override {}
    void DetailTagSetChanged(int) override {}

private:
    sql::StatementCache m_statements;
    int m_job;
    CTheDocumentImpl& m_store;
};
