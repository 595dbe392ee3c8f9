/*
 * Checks how the store goes to an image, subject or order by its key, opening the job that holds
 * it when another job is open. Each test calls the store and compares the log of opens and
 * selections, in order, with the expected one. The log accumulates, so a test clears it between
 * steps.
 */
#include "openobjectfixture.h"

#include "platform/prompt.h"

#include <QMainWindow>

using openobjecttest::OpenObjectJobTest;

namespace {

TEST_F(OpenObjectJobTest, AnImageOfAnotherJobOpensItsJobAndSelectsItsSubject)
{
    QMainWindow window;
    EXPECT_TRUE(m_store->GoToImage(CObjectID(u"2")));
    EXPECT_EQ(m_document->GetJobName(), CStringW(u"School B"));
    EXPECT_EQ(m_seen.seen, (std::vector<std::string>{"open", "image 2/1", "subject 2/3"}));
    EXPECT_EQ(window.windowTitle(), ApplicationTitle() + QStringLiteral(" - School B"));

    // The open job's own image: no open, no caption, the selection alone.
    window.setWindowTitle(QStringLiteral("untouched"));
    // Without this the three entries of the first jump would still stand before the two expected
    // here.
    m_seen.seen.clear();
    EXPECT_TRUE(m_store->GoToImage(CObjectID(u"3")));
    EXPECT_EQ(m_seen.seen, (std::vector<std::string>{"image 3/1", "subject 2/3"}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("untouched"));
}

// Only the first jump logs "open": it leaves the job of subject 2 open, and subject 3 and ORDER002
// are then found there.
TEST_F(OpenObjectJobTest, SubjectsAndOrdersSelectTheirJob)
{
    EXPECT_TRUE(m_store->GoToSubject(CObjectID(u"2")));
    EXPECT_EQ(m_seen.seen, (std::vector<std::string>{"open", "subject 2/2", "image 3/1"}));
    m_seen.seen.clear();
    EXPECT_TRUE(m_store->GoToSubject(CObjectID(u"3")));
    EXPECT_EQ(m_seen.seen, std::vector<std::string>{"subject 3/2"});
    m_seen.seen.clear();
    EXPECT_TRUE(m_store->GoToOrder(u"ORDER002"));
    EXPECT_EQ(m_seen.seen, std::vector<std::string>{"order ORDER002/2"});
}

// A failed lookup must return false before the open job is closed, so School A stays open and
// nothing is logged.
TEST_F(OpenObjectJobTest, AnUnknownObjectChangesNothing)
{
    EXPECT_FALSE(m_store->GoToImage(CObjectID(u"99")));
    EXPECT_FALSE(m_store->GoToSubject(CObjectID(u"99")));
    EXPECT_FALSE(m_store->GoToOrder(u"NOSUCHKY"));
    EXPECT_FALSE(m_store->SelectJob(0));
    EXPECT_TRUE(m_seen.seen.empty());
    EXPECT_EQ(m_document->GetJobName(), CStringW(u"School A"));
    EXPECT_TRUE(m_document->IsOpen());
}

} // namespace
