#pragma once

// The fixture of the tests of an SQL job's properties: a job database with seasons, a
// workspace, an offer, sub-samples and a path, and a new job "Original" of season 1 and offer
// 1 whose events are kept.

#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "platform/variant.h"
#include "sqljobfixture.h"

namespace jobpropertiestest {

using sqljobtest::SqlJobTest;

class JobPropertiesTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description) VALUES ('s1','Spring'),('s2','Autumn')");
        m_db->Exec("INSERT INTO Workspaces (WorkspaceKey,Description) VALUES ('w1','Studio')");
        m_db->Exec("INSERT INTO Offers (OfferKey,Description) VALUES ('o1','Standard')");
        m_db->Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'small',1),(-2,'large',0)");
        m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,320,80),(2,1280,90)");
        m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + m_dir.path().toStdString() + "')");
        NewJobParameters parameters;
        parameters[u"Season"] = VariantFromI4(1);
        parameters[u"Offer"] = VariantFromI4(1);
        m_document = MakeDocument();
        CStringW path = u"SQL:Original";
        ASSERT_TRUE(m_document->NewFile(&path, 0, &parameters, false));
        m_document->Subscribe(&m_events);
    }
    void TearDown() override
    {
        m_document.reset();
        SqlJobTest::TearDown();
    }

    // What the properties form answers when the user changes nothing.
    CSqlJobChoice Unchanged()
    {
        CTheDocumentSQL& store = Store(*m_document);
        CSqlJobChoice choice;
        choice.name = store.GetJobName();
        choice.season = choice.workspace = choice.account = choice.subSample = choice.offer = -1;
        choice.auxiliary = !store.GetAuxiliaryName().empty();
        choice.auxiliaryName = store.GetAuxiliaryName();
        return choice;
    }

    std::string Row() { return Single("SELECT CONCAT_WS(',',Name,IFNULL(SeasonID,'-'),IFNULL(WorkspaceID,'-'),"
                                      "IFNULL(OfferID,'-'),IFNULL(Auxiliary,'-')) FROM Jobs"); }

    std::unique_ptr<CTheDocument> m_document;
    EventLog m_events;
};

} // namespace jobpropertiestest
