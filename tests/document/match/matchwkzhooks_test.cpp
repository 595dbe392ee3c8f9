// The job-file match table following the individual images: what the image part tells it
// (an image added, numbered anew, replaced, removed, the numbers made dense again, the table
// rebuilt) and the events it sends. A match part of its own over a context on a real
// job-file document is told directly, as the image part tells the store's own part.

#include "matchcontract.h"

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/match/matchwkz.h"
#include "document/store/wkzstorecontext.h"
#include "platform/profile.h"

#include <QTemporaryDir>

namespace matchtest {
namespace {

// Tells a match part directly what happens to the images of a job, and checks the events it sends
// and the table it leaves. The fixture makes a new job file in a temporary folder, sets a store
// context over it and a match part over the context, and attaches the log to the document. A test
// builds a table, calls the part's image hooks in the order the image part would, and compares the
// log and the layout. No images are added to the document: the hooks get bare numbers.
class MatchHooks : public ::testing::Test {
protected:
    MatchHooks()
    {
        // The profile override comes first, so that the document is made with the temporary
        // profile in place. The factory in use is kept for the destructor, and a failed NewFile
        // throws because gtest's ASSERT macros cannot be used in a constructor.
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QStringLiteral("hooks.wkz")).toStdU16String();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
        m_context = std::make_unique<CWkzStoreContext>(m_document->Impl());
        match = std::make_unique<CMatchWkz>(*m_context);
        log.Attach(*m_document);
    }
    ~MatchHooks() override
    {
        // Taken down against the order of making: the part clears its pointer in the context, so
        // the context must still exist, and the context works on the document's store. The former
        // factory returns once the document is gone.
        match.reset();
        m_context.reset();
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }

    // Entries of image numbers (0 for none) matched to the subjects given, named E1, E2 ...
    QList<CObjectID> Build(std::initializer_list<std::pair<LONG, const char16_t*>> entries)
    {
        // The numbers should be given in ascending order with the zeros last, so that the names
        // follow the list: {1, S1}, {2, S2}, {0, S3} gives E1, E2 and E3 as "1:S1 2:S2 -:S3".
        for (const auto& entry : entries) {
            if (entry.first != 0)
                match->MatchToItem(entry.first, CObjectID(entry.second));
            else
                match->MatchWithItem(CObjectID(), CObjectID(entry.second));
        }
        const QList<CObjectID> keys = match->GetMatchEntries();
        for (int i = 0; i < keys.size(); ++i)
            log.Name(keys[i], QStringLiteral("E%1").arg(i + 1));
        // Drops the events of the building, so a test sees just its own.
        log.Take();
        return keys;
    }
    // Each entry as "number:subject", "-" for no image.
    QString Layout()
    {
        QStringList parts;
        for (const CObjectID& key : match->GetMatchEntries()) {
            const int number = match->GetMatchImageNumber(key);
            QString part = number < 0 ? QStringLiteral("-") : QString::number(number);
            if (match->IsMatchedToItem(key))
                part += QLatin1Char(':') + match->GetMatchItem(key).toQString();
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
    std::unique_ptr<CWkzStoreContext> m_context;
    std::unique_ptr<CMatchWkz> match;
    MatchEventLog log;
};

TEST_F(MatchHooks, ThePartIsTheContextsImageMatchForItsLife)
{
    EXPECT_EQ(m_context->imageMatch, match.get());
    // The fixture's destructor resets the pointer again, which does nothing on an empty
    // unique_ptr.
    match.reset();
    EXPECT_EQ(m_context->imageMatch, nullptr);
}

TEST_F(MatchHooks, AnAddedImageFillsTheEntryWaitingAtTheEnd)
{
    Build({{1, u"S1"}, {2, u"S2"}, {0, u"S3"}});
    // E3 holds S3 and has no image yet, so number 3 goes into it and no entry is added. The event
    // for the entry comes before the one for the image.
    match->MatchImageAdded(3);
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E3)", "MatchImageAddedEvent(3)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3:S3"));
    EXPECT_TRUE(m_context->IsDirty());
}

TEST_F(MatchHooks, AnAddedImageWithoutAPlaceGetsANewEntryAtTheEnd)
{
    Build({{1, u"S1"}, {2, u"S2"}});
    match->MatchImageAdded(3);
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,)", "MatchImageAddedEvent(3)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3"));
}

TEST_F(MatchHooks, AnImageInsertedInFrontMovesTheImagesAlongTheMatches)
{
    // The arguments of the renumbering are the new number, then the old. Going from the highest
    // down keeps two entries from holding 3 at once, and leaves "1:S1 3:S2 4:S3 -:S4".
    Build({{1, u"S1"}, {2, u"S2"}, {3, u"S3"}, {0, u"S4"}});
    // The image part moves the numbers behind the new image first, highest first.
    match->MatchImageRenumbered(4, 3);
    match->MatchImageRenumbered(3, 2);
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E3)", "MatchChangedEvent(E2)"}));
    match->MatchImageAdded(2);
    // The matches stay in their entries and the images move one entry on: 2 goes into E2, 3 into
    // E3, and 4 ends in E4, which was waiting for an image. The moving and moved events enclose
    // the changes.
    EXPECT_EQ(log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchChangedEvent(E3)",
                                       "MatchChangedEvent(E4)", "MatchMovedEvent", "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3:S3 4:S4"));
}

TEST_F(MatchHooks, AnImageInsertedInFrontStopsInFrontOfALockedEntry)
{
    const QList<CObjectID> e = Build({{1, u"S1"}, {2, u"S2"}, {3, u"S3"}, {0, u"S4"}});
    // The lock stops the chain: 2 goes into E2, but the 3 pushed out of it cannot enter E3. It
    // gets a new unmatched entry in front of E3, and S4 goes on waiting for an image.
    match->SetMatchLocked(e[2], true);
    match->MatchImageRenumbered(4, 3);
    match->MatchImageRenumbered(3, 2);
    log.Take();
    match->MatchImageAdded(2);
    EXPECT_EQ(log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchAddedEvent(new,E3)",
                                       "MatchMovedEvent", "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3 4:S3 -:S4"));
}

TEST_F(MatchHooks, ADuplicateGetsAnUnmatchedEntryInFrontOfTheNextImage)
{
    Build({{1, u"S1"}, {2, u"S2"}});
    match->MatchImageRenumbered(3, 2);
    log.Take();
    // While the flag is set, an added image moves no others. Number 2 gets an entry in front of
    // E2, which keeps image 3 and S2. The flag is cleared again afterwards, since it would hold
    // for later additions too.
    match->SetDuplicating(true);
    match->MatchImageAdded(2);
    match->SetDuplicating(false);
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,E2)", "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2 3:S2"));
}

TEST_F(MatchHooks, ARemovedImageTakesItsEntryAndTheRestAreNumberedAgain)
{
    Build({{1, u"S1"}, {2, u"S2"}, {3, u"S3"}, {0, u"S4"}});
    // Removing the image leaves a gap in the numbers, 1 and then 3, until RenumberMatchImages
    // closes it.
    match->MatchImageRemoved(2);
    EXPECT_EQ(log.Take(), QStringList({"MatchRemovedEvent(E2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 3:S3 -:S4"));
    EXPECT_TRUE(match->GetItemMatches(CObjectID(u"S2")).isEmpty());

    match->RenumberMatchImages();
    // E1 is reported although its number stays 1; E4 has no image and is not reported.
    EXPECT_EQ(log.Take(), QStringList({"MatchMultipleBeginEvent", "MatchChangedEvent(E1)", "MatchChangedEvent(E3)",
                                       "MatchMultipleEndEvent"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S3 -:S4"));
    // The numbers are found again under their new values.
    match->MatchImageChanged(2);
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E3)"}));
    // After the renumbering no entry holds 3, so these three calls find nothing and send nothing.
    match->MatchImageChanged(3);
    match->MatchImageRemoved(3);
    match->MatchImageRenumbered(5, 3);
    EXPECT_TRUE(log.Take().isEmpty()) << "numbers no entry holds are passed over";
}

TEST_F(MatchHooks, RebuildingGivesEveryImageAnUnmatchedEntryAndUnlocksWithoutEvents)
{
    Build({{1, u"S1"}, {0, u"S2"}});
    match->SetMatchTableLocked(true);
    log.Take();
    // The count is supplied here because the document has no images of its own. Three images give
    // the entries 1, 2 and 3, and the matches to S1 and S2 are gone.
    m_context->hooks.individualImageCount = [] { return 3; };
    // Building and locking have already marked the context dirty; cleared here, the mark checked
    // at the end must come from the rebuilding.
    m_context->SetDirty(false);
    match->RebuildMatchTable();
    EXPECT_TRUE(log.Take().isEmpty());
    EXPECT_EQ(Layout(), QStringLiteral("1 2 3"));
    EXPECT_FALSE(match->IsMatchTableLocked());
    EXPECT_TRUE(m_context->IsDirty());
}

} // namespace
} // namespace matchtest
