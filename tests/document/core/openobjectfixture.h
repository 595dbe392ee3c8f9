#pragma once

// The fixture of the tests that open the job of an object found in the job database: two
// jobs with images, matched subjects and an order, the first job open, and the selections
// seen.

#include "document/store/selectevents.h"
#include "document/store/documentevents.h"
#include "document/store/framehooks.h"
#include "platform/prompt.h"
#include "sqljobfixture.h"

#include <QApplication>
#include <QMainWindow>

#include <map>
#include <string>
#include <vector>

namespace openobjecttest {

using sqljobtest::SqlJobTest;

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
                                           auto* store = new CTheDocumentSQL(m_connection, owner);
                                           m_store = store;
                                           return QSharedPointer<CTheDocumentImpl>(store);
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('KEYAAAA2','School A'),('KEYBBBB3','School B')");
        m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (1,-2,1,'a1'),(2,-2,1,'b1'),(2,-2,2,'b2')");
        m_db->Exec("INSERT INTO Subjects (JobID,SubjectKey) VALUES (1,'SUBJ0001'),(2,'SUBJ0002'),(2,'SUBJ0003')");
        m_db->Exec("INSERT INTO Orders (JobID,OrderKey) VALUES (2,'ORDER002')");
        // Both images of School B show its first subject; the second is the subject's primary.
        m_db->Exec("INSERT INTO ImageMatches (ImageID,SubjectID,IsPrimary) VALUES (2,2,0),(3,2,1)");
        // The caption goes to the test's main window, as the program's frame sets its own.
        FrameHooks hooks;
        hooks.setTitleSuffix = [](const CStringW& title) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<QMainWindow*>(widget))
                    window->setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + QString::fromStdU16String(title));
            }
        };
        m_previousFrame = SetFrameHooks(std::move(hooks));
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        ASSERT_TRUE(m_document->OpenFile(u"SQL::KEYAAAA2", 9));
        m_document->Subscribe(&m_seen);
    }
    void TearDown() override
    {
        m_document.reset();
        SetFrameHooks(std::move(m_previousFrame));
        SqlJobTest::TearDown();
    }

    CTheDocumentSQL* m_store = nullptr;
    std::unique_ptr<CTheDocument> m_document;
    Selections m_seen;
    FrameHooks m_previousFrame;
};

} // namespace openobjecttest
