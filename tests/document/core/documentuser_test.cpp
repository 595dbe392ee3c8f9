// The document's watchers: subscribed for their whole life, whichever of them and the
// document goes first.

#include "storefixture.h"

#include "document/store/documentevents.h"
#include "document/core/documentuser.h"

#include <algorithm>

namespace {

class Watcher : public CTheDocumentUser {
public:
    using CTheDocumentUser::CTheDocumentUser;
    long OnEvent(EventSource*, Event& event) override
    {
        received += IsEvent<FileOpenEvent>(event) ? 1 : 0;
        return 0;
    }
    int received = 0;
};

using DocumentUserTest = DocumentTest;

TEST_F(DocumentUserTest, AUserIsSubscribedFromConstructionToDestruction)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    {
        Watcher watcher(&document);
        EXPECT_EQ(watcher.GetTheDocument(), &document);
        ASSERT_EQ(document.Sinks().size(), 1u);
        StoreOf(document).FireEvent(FileOpenEvent());
        EXPECT_EQ(watcher.received, 1);
    }
    EXPECT_TRUE(document.Sinks().empty());
    StoreOf(document).FireEvent(FileOpenEvent());
}

TEST_F(DocumentUserTest, AUserWithoutDocumentSubscribesNowhere)
{
    CTheDocumentUser user(nullptr);
    EXPECT_EQ(user.GetTheDocument(), nullptr);
    EXPECT_TRUE(user.Sources().empty());
    FileOpenEvent event;
    EXPECT_EQ(user.OnEvent(nullptr, event), 0);
}

TEST_F(DocumentUserTest, AUserLeavesItsOtherSourcesToo)
{
    CTheDocument document(0);
    EventSource other;
    {
        CTheDocumentUser user(&document);
        other.Subscribe(&user);
        EXPECT_EQ(user.Sources().size(), 2u);
    }
    EXPECT_TRUE(document.Sinks().empty());
    EXPECT_TRUE(other.Sinks().empty());
}

TEST_F(DocumentUserTest, AUserOutlivingItsDocumentDoesNotTouchIt)
{
    auto document = std::make_unique<CTheDocument>(0);
    auto user = std::make_unique<CTheDocumentUser>(document.get());
    document.reset();
    EXPECT_TRUE(user->Sources().empty());
    user.reset(); // must not reach the deleted document
}

} // namespace
