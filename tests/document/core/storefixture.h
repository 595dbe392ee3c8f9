#pragma once

// The fixture of the document tests: a profile of its own and store factories that build
// the test stores for both kinds of store.

#include "document/core/document.h"
#include "platform/profile.h"
#include "fakestore.h"
#include "support/documenteventlog.h"
#include "support/optionsscope.h"
#include "support/testsupport.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

// While it lives, kind 1 builds a FakeSqlStore and kind 2 a FakeJobFileStore.
class ScopedFakeStores {
public:
    ScopedFakeStores()
    {
        m_previousSql = CTheDocument::SetStoreFactory(
            CTheDocument::StoreSql,
            {[this](CTheDocument* owner) { return Build<FakeSqlStore>(owner); }, &FakeSqlStore::staticMetaObject,
             [this] { return sqlConnectionOpen; }});
        m_previousJobFile = CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[this](CTheDocument* owner) { return Build<FakeJobFileStore>(owner); },
             &FakeJobFileStore::staticMetaObject, {}});
    }
    ~ScopedFakeStores()
    {
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, m_previousSql);
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, m_previousJobFile);
    }
    ScopedFakeStores(const ScopedFakeStores&) = delete;
    ScopedFakeStores& operator=(const ScopedFakeStores&) = delete;

    bool sqlConnectionOpen = true;
    bool failBuilding = false;
    int built = 0;

private:
    template <class Store>
    QSharedPointer<CTheDocumentImpl> Build(CTheDocument* owner)
    {
        if (failBuilding)
            throw std::runtime_error("store cannot be built");
        ++built;
        return QSharedPointer<CTheDocumentImpl>(new Store(owner));
    }

    CTheDocument::StoreFactory m_previousSql;
    CTheDocument::StoreFactory m_previousJobFile;
};

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() : m_profile(m_dir.filePath(QStringLiteral("profile.ini"))) {}

    // The store of a document as the test store it is.
    static RecordingStore& StoreOf(const CTheDocument& document)
    {
        auto* store = qobject_cast<RecordingStore*>(document.GetImpl().data());
        if (!store)
            throw std::logic_error("the document has no test store");
        return *store;
    }

    QTemporaryDir m_dir;
    ProfileFileOverride m_profile;
    testsupport::OptionsScope m_options;
    ScopedFakeStores m_stores;
};
