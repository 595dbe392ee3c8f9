// The match contract run on the job-file store, and what only the job file does: entries
// named by image number, blank entries, the table lock, unknown keys refused, the job
// marked modified; with the document's lookups over it.

#include "matchcontract.h"
#include "document/match/matchobjects.h"

#include "wkzmatchmaker.h"

#include <stdexcept>

namespace matchtest {

// Runs the shared typed match tests against the job-file store, then checks the behaviour special
// to that store through a fixture of its own. A test changes the match table through the store,
// takes the events the log has gathered, and compares them and the table's text with the expected
// ones. Taking the log empties it, so a comparison covers just the events since the previous one.
// Entries are named once the starting table stands, and an entry made later shows up in an event
// as "new".
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, MatchContract, ::testing::Types<WkzMatchMaker>);

// The store reference is bound to the maker's document, so the maker has to be declared before it:
// members are initialised in the order of their declaration. The log is attached in SetUp, before
// a test body makes its first change.
class MatchJobFile : public ::testing::Test {
protected:
    void SetUp() override { log.Attach(maker.Document()); }

    // The table as one text: each entry's image number ("-" for none), then ":" and its
    // subject's id when it is matched to one.
    QString Numbers()
    {
        // A match to a family, a folder or a text adds nothing to the part, so an entry matched
        // that way reads like an unmatched one: "3" may stand for either.
        QStringList parts;
        for (const CObjectID& key : store.GetMatchEntries()) {
            const int number = store.GetMatchImageNumber(key);
            QString part = number < 0 ? QStringLiteral("-") : QString::number(number);
            if (store.IsMatchedToItem(key))
                part += QLatin1Char(':') + store.GetMatchItem(key).toQString();
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }
    // Names the entries E1, E2 ... in table order for the log.
    QList<CObjectID> NameEntries()
    {
        // A name belongs to the key and not to the position. The entry of number 3 named E2 is
        // still E2 after another entry has been put in front of it.
        const QList<CObjectID> keys = store.GetMatchEntries();
        for (int i = 0; i < keys.size(); ++i)
            log.Name(keys[i], QStringLiteral("E%1").arg(i + 1));
        return keys;
    }
    // A blank entry at the end.
    CObjectID AddBlank()
    {
        // The empty key makes the store append a new entry, which is why last() finds it. Taking
        // its match away again leaves an entry with neither image nor match.
        store.MatchWithItem(CObjectID(), CObjectID(u"X"));
        const CObjectID key = store.GetMatchEntries().last();
        store.RemoveMatchObject(key);
        return key;
    }

    WkzMatchMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    MatchEventLog log;
};

// Follows one table through the choices made for a number: its own entry if there is one, else a
// blank entry just before its place, else a new entry at that place. The entry names are given
// once, at "1:S1 3:S3 - -", and hold to the end.
TEST_F(MatchJobFile, MatchToANumberTakesItsEntryOrMakesAPlaceWhereTheNumberBelongs)
{
    store.MatchToItem(1, CObjectID(u"S1"));
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,)"}));
    store.MatchToItem(3, CObjectID(u"S3"));
    AddBlank();
    AddBlank();
    // The entry of number 3 is E2 and the two blanks are E3 and E4. The naming must come before
    // the next changes, or their events would show "new" for these entries.
    QList<CObjectID> e = NameEntries();
    log.Take();
    ASSERT_EQ(Numbers(), QStringLiteral("1:S1 3:S3 - -"));

    // The first of the blank entries just before the place takes the number.
    store.MatchToItem(5, CObjectID(u"S5"));
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E3)"}));
    EXPECT_EQ(Numbers(), QStringLiteral("1:S1 3:S3 5:S5 -"));

    // In front of the entry of the next number.
    store.MatchToItem(2, CObjectID(u"S2"));
    // Number 2 belongs between 1 and 3, and the entry before that place is matched, so no blank
    // can take it. The second part of the event names the entry that the new one stands in front
    // of; it is empty for an entry at the end.
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,E2)"}));
    EXPECT_EQ(Numbers(), QStringLiteral("1:S1 2:S2 3:S3 5:S5 -"));

    store.MatchToItem(12, CObjectID(u"S12"));
    // One blank, E4, is still left at the end and takes 12. With no blank remaining, 20 has to get
    // an entry of its own.
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E4)"}));
    store.MatchToItem(20, CObjectID(u"S20"));
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,)"}));
    EXPECT_EQ(Numbers(), QStringLiteral("1:S1 2:S2 3:S3 5:S5 12:S12 20:S20"));

    // A number's own entry takes the match and loses its lock; no matched-with event.
    store.SetMatchLocked(e[1], true);
    // The primary mark is set beside the lock to show that the two part ways: the new match clears
    // the lock and keeps the mark.
    store.SetMatchPrimary(e[1], true);
    log.Take();
    store.MatchToFamily(3, CObjectID(u"F1"));
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E2)"}));
    EXPECT_FALSE(store.IsMatchLocked(e[1]));
    EXPECT_TRUE(store.IsMatchPrimary(e[1]));
    EXPECT_EQ(store.GetMatchFamily(e[1]), CObjectID(u"F1"));
    store.ClearMatch(3);
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E2)"}));
    EXPECT_FALSE(store.IsMatched(e[1]));
    // Clearing a match does not give up the image: the entry keeps number 3 and can be matched
    // again by it.
    EXPECT_EQ(store.GetMatchImageNumber(e[1]), 3);
}

TEST_F(MatchJobFile, BlankEntriesAreRemovedAndEntriesWithAnImageOrAMatchStay)
{
    store.MatchToItem(1, CObjectID(u"S1"));
    AddBlank();
    store.MatchWithItem(CObjectID(), CObjectID(u"S2"));
    AddBlank();
    // This matched entry stands between the blank made before it and the place of number 5.
    // Without it ClearMatch(5) would have a blank just before its place to fill, and no entry of
    // its own would be made.
    store.MatchWithItem(CObjectID(), CObjectID(u"S3"));
    // Clearing a number that has no entry yet makes one, unmatched, so the table gets an entry
    // with an image and no match.
    store.ClearMatch(5);
    AddBlank();
    const QList<CObjectID> e = NameEntries();
    log.Take();
    ASSERT_EQ(Numbers(), QStringLiteral("1:S1 - -:S2 - -:S3 5 -"));

    // The three entries that stay are one with image and match (E1), one with a match alone (E3)
    // and one with an image alone (E6). A refusal is a false return without an event, not a
    // failure.
    EXPECT_FALSE(store.RemoveBlankMatch(e[0]));
    EXPECT_FALSE(store.RemoveBlankMatch(e[2]));
    EXPECT_FALSE(store.RemoveBlankMatch(e[5]));
    EXPECT_TRUE(log.Take().isEmpty());
    EXPECT_TRUE(store.RemoveBlankMatch(e[1]));
    EXPECT_EQ(log.Take(), QStringList({"MatchRemovedEvent(E2)"}));

    store.RemoveBlankMatches();
    // E2 is already gone, so the sweep finds E4 and E7 and reports them one by one in table order.
    EXPECT_EQ(log.Take(), QStringList({"MatchRemovedEvent(E4)", "MatchRemovedEvent(E7)"}));
    EXPECT_EQ(store.GetMatchEntries(), QList<CObjectID>({e[0], e[2], e[4], e[5]}));
    store.RemoveBlankMatches();
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(MatchJobFile, RemoveMatchImageKeepsTheMatchAndDropsFlagsAndPoses)
{
    store.MatchToItem(4, CObjectID(u"S1"));
    const CObjectID key = NameEntries().first();
    store.SetMatchLocked(key, true);
    store.SetMatchPrimary(key, true);
    log.Take();
    EXPECT_TRUE(store.HasMatchImage(key));
    EXPECT_EQ(store.GetMatchImageNumber(key), 4);

    store.RemoveMatchImage(key);
    // Number, lock and primary mark go together under a single event, while the match and the way
    // back from the subject to the entry remain.
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E1)"}));
    EXPECT_FALSE(store.HasMatchImage(key));
    EXPECT_EQ(store.GetMatchImageNumber(key), -1);
    EXPECT_EQ(store.GetMatchImage(key), CObjectID());
    EXPECT_EQ(store.GetMatchItem(key), CObjectID(u"S1"));
    EXPECT_FALSE(store.IsMatchLocked(key));
    EXPECT_FALSE(store.IsMatchPrimary(key));
    EXPECT_EQ(maker.Document().Impl().GetItemMatches(CObjectID(u"S1")), QList<CObjectID>({key}));
}

TEST_F(MatchJobFile, TheTableLockChangesOnlyWhenItDiffers)
{
    EXPECT_FALSE(store.IsMatchTableLocked());
    // Setting the value the table already has sends no event, so a caller need not compare first.
    store.SetMatchTableLocked(false);
    EXPECT_TRUE(log.Take().isEmpty());
    store.SetMatchTableLocked(true);
    EXPECT_EQ(log.Take(), QStringList({"MatchTableLockEvent"}));
    EXPECT_TRUE(store.IsMatchTableLocked());
    store.SetMatchTableLocked(true);
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(MatchJobFile, UnknownKeysAreRefusedWhereTheEntryIsReadOrChanged)
{
    store.MatchToItem(1, CObjectID(u"S1"));
    log.Take();
    const CObjectID unknown(u"no-such-entry");
    // The calls are kept as functions beside their names, so one loop can run them all and a
    // failed comparison tells which call it was.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"HasMatchImage", [&] { store.HasMatchImage(unknown); }},
        {"IsMatchedToItem", [&] { store.IsMatchedToItem(unknown); }},
        {"IsMatchedToFamily", [&] { store.IsMatchedToFamily(unknown); }},
        {"IsMatchedToFolder", [&] { store.IsMatchedToFolder(unknown); }},
        {"IsMatchedToMiscellaneous", [&] { store.IsMatchedToMiscellaneous(unknown); }},
        {"IsMatchLocked", [&] { store.IsMatchLocked(unknown); }},
        {"IsMatchPrimary", [&] { store.IsMatchPrimary(unknown); }},
        {"GetMatchImageNumber", [&] { store.GetMatchImageNumber(unknown); }},
        {"GetMatchImage", [&] { store.GetMatchImage(unknown); }},
        {"GetMatchItem", [&] { store.GetMatchItem(unknown); }},
        {"GetMatchText", [&] { store.GetMatchText(unknown); }},
        {"SetMatchText", [&] { store.SetMatchText(unknown, W("x")); }},
        {"MatchWithItem", [&] { store.MatchWithItem(unknown, CObjectID(u"S2")); }},
        {"RemoveMatchImage", [&] { store.RemoveMatchImage(unknown); }},
        {"RemoveMatchObject", [&] { store.RemoveMatchObject(unknown); }},
        {"SetMatchLocked", [&] { store.SetMatchLocked(unknown, true); }},
        {"SetMatchPrimary", [&] { store.SetMatchPrimary(unknown, true); }},
        {"RemoveBlankMatch", [&] { store.RemoveBlankMatch(unknown); }},
    };
    for (const auto& call : calls)
        EXPECT_EQ(FailureOf(call.second), E_INVALIDARG) << call.first;
    EXPECT_TRUE(log.Take().isEmpty()) << "a refused call sends nothing";
    // IsMatched is the exception among the queries: it answers false for an unknown key instead of
    // failing.
    EXPECT_FALSE(store.IsMatched(unknown));

    // The moves take an unknown key for the end.
    EXPECT_FALSE(store.CanShiftMatches(unknown, MatchShift::MoveRight));
    EXPECT_FALSE(store.ShiftMatches(unknown, MatchShift::MoveRight));
    EXPECT_TRUE(store.CanShiftMatches(unknown, MatchShift::MoveLeft));
    EXPECT_TRUE(store.ShiftMatches(unknown, MatchShift::SlideLeft));
    // Sliding left from the end takes S1 off image 1 and past the front of the table. A new entry
    // without an image receives it there, and image 1 is left unmatched: "1:S1" becomes "-:S1 1".
    EXPECT_EQ(Numbers(), QStringLiteral("-:S1 1"));
}

TEST_F(MatchJobFile, ChangesOfTheTableMarkTheJobModified)
{
    CTheDocument& document = maker.Document();
    // The order matters, because the changes work on one table: SetMatchLocked takes the first
    // entry, which exists because the calls before it have made entries. The lock is toggled, as
    // setting the same value again would change nothing.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"SetMatchTableLocked", [&] { store.SetMatchTableLocked(!store.IsMatchTableLocked()); }},
        {"MatchToItem", [&] { store.MatchToItem(7, CObjectID(u"S7")); }},
        {"MatchWithItem", [&] { store.MatchWithItem(CObjectID(), CObjectID(u"S8")); }},
        {"ShiftMatches MoveLeft", [&] { store.ShiftMatches(CObjectID(), MatchShift::MoveLeft); }},
        {"SetMatchLocked", [&] { store.SetMatchLocked(store.GetMatchEntries().first(), true); }},
        {"RemoveBlankMatches", [&] { store.RemoveBlankMatches(); }},
    };
    for (const auto& change : changes) {
        // Saving clears the modified mark before each change, so the mark found afterwards comes
        // from that change alone.
        ASSERT_TRUE(document.SaveFile());
        ASSERT_FALSE(store.IsModified());
        change.second();
        EXPECT_TRUE(store.IsModified()) << change.first;
    }
}

TEST_F(MatchJobFile, TheTableSurvivesSaveAndOpen)
{
    // The three entries differ in kind: image with subject, image with text, and a subject without
    // an image.
    store.MatchToItem(1, CObjectID(u"S1"));
    store.MatchToMiscellaneous(2, W("Staff"));
    store.MatchWithItem(CObjectID(), CObjectID(u"S3"));
    const QList<CObjectID> keys = store.GetMatchEntries();
    store.SetMatchLocked(keys[0], true);
    store.SetMatchTableLocked(true);
    CTheDocument& document = maker.Document();
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(maker.Path(), 9));

    // The store is asked for again after the file is opened; the fixture's reference was bound
    // before the document was closed.
    CTheDocumentImpl& reopened = document.Impl();
    // The same keys come back in the same order, which lets the checks below use the keys taken
    // before the save.
    EXPECT_EQ(reopened.GetMatchEntries(), keys);
    EXPECT_TRUE(reopened.IsMatchTableLocked());
    EXPECT_TRUE(reopened.IsMatchLocked(keys[0]));
    EXPECT_EQ(reopened.GetMatchItem(keys[0]), CObjectID(u"S1"));
    EXPECT_EQ(reopened.GetMatchText(keys[1]), W("Staff"));
    EXPECT_EQ(reopened.GetMatchImageNumber(keys[2]), -1);
    EXPECT_EQ(reopened.GetItemMatches(CObjectID(u"S3")), QList<CObjectID>({keys[2]}));
}

// The document's lookups

TEST_F(MatchJobFile, LookupsRefuseObjectKindsTheyDoNotServe)
{
    CTheDocument& document = maker.Document();
    const CObjectRef text(COrderObject::Miscellaneous, CObjectID(u"x"));
    const CObjectRef image(COrderObject::Image, CObjectID(u"img7"));
    // Only an invalid_argument is turned into its text. Another exception passes through and fails
    // the test, and a call that succeeds gives "no failure", which matches none of the expected
    // texts.
    const auto message = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no failure";
    };
    EXPECT_EQ(message([&] { document.GetMatchesForObject(text); }), "Invalid object type in GetMatchesForObject()");
    EXPECT_EQ(message([&] { match::GetObjectImage(document.Impl(), image); }), "Invalid object type in GetObjectImage()");
    EXPECT_EQ(message([&] { document.GetObjectImages(text); }), "Invalid object type in GetObjectImages()");
    EXPECT_EQ(message([&] { match::GetImageForObject(document.Impl(), text, W("Smile")); }),
              "Invalid object type in GetImageForObject()");
    // The expected text names GetObjectImages(), the lookup whose refusal a caller of
    // IsObjectMismatched() gets to see.
    EXPECT_EQ(message([&] { document.IsObjectMismatched(text); }), "Invalid object type in GetObjectImages()");

    // An image stands for itself; a folder has its primary image whatever the pose.
    EXPECT_EQ(match::GetImageForObject(document.Impl(), image, W("Smile")), CObjectID(u"img7"));
    const CObjectID folder = store.AddFolder(CObjectID(), W("Class"), CDetailsValues());
    EXPECT_EQ(match::GetImageForObject(document.Impl(), CObjectRef(COrderObject::Folder, folder), W("Smile")),
              document.GetFolderPrimaryImage(folder));
    // An empty reference, or a subject without an id, is answered with false and not refused.
    EXPECT_FALSE(document.IsObjectMismatched(CObjectRef()));
    EXPECT_FALSE(document.IsObjectMismatched(CObjectRef(COrderObject::Subject, CObjectID())));
}

} // namespace matchtest
