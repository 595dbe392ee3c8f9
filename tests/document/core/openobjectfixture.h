#pragma once

// The fixture of the tests that open the job of an object found in the job database: two
// jobs with images, subjects and an order, the first job open, and the selections seen.

#include "document/store/selectevents.h"
#include "document/store/documentevents.h"
#include "sqljobfixture.h"

#include <map>
#include <string>
#include <vector>

namespace openobjecttest {

using sqljobtest::SqlJobTest;

// The SQL store with the match table and the subjects' primary images answered from maps,
// as those topics answer them.
class StoreWithMatches : public CTheDocumentSQL {
public:
    using CTheDocumentSQL::CTheDocumentSQL;
    std::map<CStringW, CStringW> matchedSubjects; // image to subject
    std::map<CStringW, CStringW> primaryImages;   // subject to image

    bool HasImageMatchEntry(const CObjectID& image) override { return matchedSubjects.count(image.text()) != 0; }
    CObjectID GetImageMatchEntry(const CObjectID& image) override { return image; }
    bool IsMatchedToItem(const CObjectID& entry) override { return !matchedSubjects[entry.text()].empty(); }
    CObjectID GetMatchItem(const CObjectID& entry) override { return CObjectID(matchedSubjects[entry.text()]); }
    CObjectID GetItemPrimaryImage(const CObjectID& item) override
    {
        const auto found = primaryImages.find(item.text());
        return found == primaryImages.end() ? CObjectID() : CObjectID(found->second);
    }
};

// Records the selection events with their ids and modes, and the opens.
class Selections : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        if (auto* image = EventCast<ImageSelectEvent>(event))
            seen.push_back("image " + QString::fromStdU16String(image->id.text()).toStdString() + "/" +
                           std::to_string(image->mode));
        else if (auto* item = EventCast<ItemSelectEvent>(event))
            seen.push_back("subject " + QString::fromStdU16String(item->id.text()).toStdString() + "/" +
                           std::to_string(item->mode));
        else if (auto* order = EventCast<OrderSelectEvent>(event))
            seen.push_back("order " + QString::fromStdU16String(order->id.text()).toStdString() + "/" +
                           std::to_string(order->mode));
        else if (IsEvent<FileOpenEvent>(event))
            seen.push_back("open");
        return 0;
    }
    std::vector<std::string> seen;
};

class OpenObjectJobTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           auto* store = new StoreWithMatches(m_connection, owner);
                                           m_store = store;
                                           return QSharedPointer<CTheDocumentImpl>(store);
                                       },
                                       &StoreWithMatches::staticMetaObject, [] { return true; }});
        m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('KEYAAAA2','School A'),('KEYBBBB3','School B')");
        m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (1,-2,1,'a1'),(2,-2,1,'b1'),(2,-2,2,'b2')");
        m_db->Exec("INSERT INTO Subjects (JobID,SubjectKey) VALUES (1,'SUBJ0001'),(2,'SUBJ0002'),(2,'SUBJ0003')");
        m_db->Exec("INSERT INTO Orders (JobID,OrderKey) VALUES (2,'ORDER002')");
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        ASSERT_TRUE(m_document->OpenFile(u"SQL::KEYAAAA2", 9));
        m_store->matchedSubjects[u"2"] = u"2";
        m_store->primaryImages[u"2"] = u"3";
        m_document->Subscribe(&m_seen);
    }
    void TearDown() override
    {
        m_document.reset();
        SqlJobTest::TearDown();
    }

    StoreWithMatches* m_store = nullptr;
    std::unique_ptr<CTheDocument> m_document;
    Selections m_seen;
};

} // namespace openobjecttest
