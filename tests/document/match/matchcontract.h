/*
 * Runs the same calls against each store and compares two things after them: the events the
 * document sent and the table written out as one line of text. The fixture asks the maker whether
 * the store can run, builds a small job, notes its objects by short names and only then attaches
 * the log. A test makes its entries, empties the log, calls the store and takes the log again;
 * taking also clears it, so each check sees just the events since the last one. Where the stores
 * differ around a new entry, EventsByStore picks the expected list. The names given to entry keys
 * let the expected texts hold for any numbering of keys.
 */
#pragma once

// The contract of the match operations of the store interface, as one typed suite that
// every store runs. A store's test file defines a maker and instantiates the suite:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, MatchContract, ::testing::Types<WkzMatchMaker>);
//
// A maker is default-constructible; while it lives it holds a document with an empty job
// open in its store and the profile pointed at a file of its own, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   CObjectID AddBlankImage(int type);  // a blank image at the end of the type's images
//
// The suite builds its entries with the match-with operations on the empty key (a new
// entry at the end in every store), matches them to subjects, families and folders the job
// really has, and checks answers and the exact match events in their order. It uses only
// behaviour both stores share, except for the events around a new entry: a maker whose
// store keeps its entries as images says so with
//   static constexpr bool kEntriesAreImages = true;
// and the suite then expects them as such a store sends them (EventsByStore).

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/images/imagetypes.h"
#include "document/match/matchobjects.h"
#include "document/match/matchtable.h"
#include "document/store/documentimpl.h"
#include "document/store/matchevents.h"
#include "document/store/peopletypes.h"
#include "foundation/event.h"
#include "foundation/myexception.h"
#include "support/documenteventlog.h"
#include "support/optionsscope.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace matchtest {

// Turns UTF-8 text into the UTF-16 string that the store's calls take for names, texts and poses.
inline CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// The match events a document sends, as "Class(key,...)" texts in the order they came;
// entry keys are shown by the names a test gave them, other keys as "new".
class MatchEventLog : public DocumentEventLog {
public:
    // Shows a key by a name of the test's.
    void Name(const CObjectID& key, const QString& name) { m_names[key] = name; }
    // An empty key gives an empty text, so "MatchAddedEvent(new,)" reads as an entry added with
    // none named behind it, and "MatchAddedEvent(new,E2)" as one added in front of E2.
    QString NameOf(const CObjectID& key) const
    {
        if (key.IsEmpty())
            return QString();
        const auto found = m_names.find(key);
        return found == m_names.end() ? QStringLiteral("new") : found->second;
    }

protected:
    // Turns an event into the text the tests expect. The classes are tried one after the other and
    // the first that fits gives the text, so the order of the tests counts.
    QString Describe(Event& event) override
    {
        const auto one = [](const char* name, const QString& a) { return QStringLiteral("%1(%2)").arg(QLatin1String(name), a); };
        if (auto* e = EventCast<MatchAddedEvent>(event))
            return QStringLiteral("MatchAddedEvent(%1,%2)").arg(NameOf(e->key), NameOf(e->before));
        if (auto* e = EventCast<MatchChangedEvent>(event))
            return one("MatchChangedEvent", NameOf(e->key));
        if (auto* e = EventCast<MatchRemovedEvent>(event))
            return one("MatchRemovedEvent", NameOf(e->key));
        if (auto* e = EventCast<MatchedWithEvent>(event))
            return one("MatchedWithEvent", NameOf(e->key));
        if (auto* e = EventCast<UnmatchingWithEvent>(event))
            return one("UnmatchingWithEvent", NameOf(e->key));
        // This event carries an image number and not a key, so the number itself is shown, as in
        // "MatchImageAddedEvent(6)".
        if (auto* e = EventCast<MatchImageAddedEvent>(event))
            return one("MatchImageAddedEvent", QString::number(e->number));
// For events shown without a key. The class name is turned into the text, so the log cannot drift
// from the name in the code; the macro returns from Describe and is undefined again after its last
// use.
#define MATCH_EVENT_0(Class)                                                                 \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
        MATCH_EVENT_0(MatchMovingEvent)
        MATCH_EVENT_0(MatchMovedEvent)
        MATCH_EVENT_0(MatchMultipleBeginEvent)
        MATCH_EVENT_0(MatchMultipleEndEvent)
        MATCH_EVENT_0(MatchTableLockEvent)
        MATCH_EVENT_0(MonitorMismatchedChanged)
#undef MATCH_EVENT_0
        if (auto* e = EventCast<MatchEvent>(event))
            return one("MatchEvent", NameOf(e->key));
        // An event of none of these classes gets a null text.
        return QString();
    }

private:
    // Filled by the tests through Name. A key that is not in here is shown as "new", which is how
    // an entry made by the call under test is recognised.
    std::map<CObjectID, QString> m_names;
};

// The HRESULT a call failed with; S_OK when it did not fail.
template <class F>
HRESULT FailureOf(F&& call)
{
    // Catches CMyException alone; any other exception goes on to the test and fails it.
    try {
        call();
    } catch (const CMyException& error) {
        return error.code;
    }
    return S_OK;
}

// Whether the maker's store keeps its entries as images: false unless the maker says so.
template <class Maker, class = void>
struct EntriesAreImages : std::false_type {};
// Chosen when the maker has a member kEntriesAreImages, because otherwise the void_t argument does
// not form and the general template above applies. The value of the member counts, so a maker that
// sets it to false is treated like one without it.
template <class Maker>
struct EntriesAreImages<Maker, std::void_t<decltype(Maker::kEntriesAreImages)>>
    : std::bool_constant<Maker::kEntriesAreImages> {};

// Holds a maker with its open document, the log, and the objects of the job in two maps: from name
// to id for making calls, and from kind and id back to name for showing results.
template <class Maker>
class MatchContract : public ::testing::Test {
protected:
    // The events expected of the maker's store. A store whose entries are images makes a new
    // entry by adding a blank image, which the image part announces with the image's number
    // (and without the entry it stands before) before the entry takes its match; its shifts
    // tell the entries they changed after the walk, behind the new image.
    static QStringList EventsByStore(const QStringList& ownEntries, const QStringList& imageEntries)
    {
        return EntriesAreImages<Maker>::value ? imageEntries : ownEntries;
    }

    void SetUp() override
    {
        // Asked before the maker is made, since the maker opens a document in its store. The skip
        // returns from here, so m_maker stays null, and googletest does not run the test body.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        CTheDocumentImpl& store = Store();
        // The job has one folder C1 with the six subjects S1 to S6 in it, and a family F1. Each
        // object goes into both maps.
        const CObjectID folder = store.AddFolder(CObjectID(), W("Class 1"), CDetailsValues());
        for (const char* name : {"S1", "S2", "S3", "S4", "S5", "S6"}) {
            const CObjectID item = store.AddItemWithValues(folder, W(name), CDetailsValues());
            m_objects[QString::fromLatin1(name)] = item;
            m_names[{MatchType::Item, item}] = QString::fromLatin1(name);
        }
        m_objects[QStringLiteral("F1")] = store.AddFamily(CObjectID(), CObjectID(), W("Family 1"), CDetailsValues());
        m_names[{MatchType::Family, m_objects[QStringLiteral("F1")]}] = QStringLiteral("F1");
        m_objects[QStringLiteral("C1")] = folder;
        m_names[{MatchType::Folder, folder}] = QStringLiteral("C1");
        // Attached last, so the events of building the job never reach the log.
        log.Attach(Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    // Throws for a name the job does not have, so a misspelt name fails the test and does not turn
    // into an empty id.
    CObjectID Object(const char* name) { return m_objects.at(QString::fromLatin1(name)); }

    // Entries at the end matched to the subjects named, one each, named E1, E2 ... in the
    // log; no events are left in it.
    QList<CObjectID> MakeEntries(std::initializer_list<const char*> subjects)
    {
        // The order of steps matters: the empty key adds the entry at the end, so it is the last
        // one right after the call. Its name comes from the size of the table by then, so the
        // first entry of an empty table is E1, and one added behind five others is E6.
        QList<CObjectID> keys;
        for (const char* subject : subjects) {
            Store().MatchWithItem(CObjectID(), Object(subject));
            keys.append(Store().GetMatchEntries().last());
            log.Name(keys.last(), QStringLiteral("E%1").arg(Store().GetMatchEntries().size()));
        }
        // Drops the events of the setup, so that a test's first Take shows its own calls.
        log.Take();
        return keys;
    }

    // The table as one text: each entry by what it is matched to ("-" for nothing, the
    // text of a miscellaneous match), then "!" when locked and "*" when primary.
    QString Layout()
    {
        // Three entries, the first matched to S1 and locked, the second without a match, the third
        // matched to S2 and primary, give "S1! - S2*".
        QStringList parts;
        for (const CObjectID& key : Store().GetMatchEntries()) {
            QString part;
            if (Store().IsMatchedToItem(key))
                part = NameOf(MatchType::Item, Store().GetMatchItem(key));
            else if (Store().IsMatchedToFamily(key))
                part = NameOf(MatchType::Family, Store().GetMatchFamily(key));
            else if (Store().IsMatchedToFolder(key))
                part = NameOf(MatchType::Folder, Store().GetMatchFolder(key));
            else if (Store().IsMatchedToMiscellaneous(key))
                part = QString::fromStdU16String(Store().GetMatchText(key));
            else
                part = QStringLiteral("-");
            if (Store().IsMatchLocked(key))
                part += QLatin1Char('!');
            if (Store().IsMatchPrimary(key))
                part += QLatin1Char('*');
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }
    // Objects of different kinds may share an id (an SQL job numbers each kind apart).
    QString NameOf(MatchType kind, const CObjectID& object) const
    {
        const auto found = m_names.find({kind, object});
        // A question mark in a layout means that the id is not known under that kind: a foreign
        // object, or the right id asked with the wrong kind.
        return found == m_names.end() ? QStringLiteral("?") : found->second;
    }

    // Must stay above the log: members are destroyed in reverse order, so the log goes while the
    // document it is attached to still exists.
    std::unique_ptr<Maker> m_maker;
    MatchEventLog log; // detached before the maker's document goes
    std::map<QString, CObjectID> m_objects;
    // The kind is part of the key, because a subject and a family with the same id would otherwise
    // overwrite each other's names.
    std::map<std::pair<MatchType, CObjectID>, QString> m_names;
};

TYPED_TEST_SUITE_P(MatchContract);

// Matching entries

TYPED_TEST_P(MatchContract, MatchWithTheEmptyKeyAddsAnEntryAtTheEndForEveryKind)
{
    CTheDocumentImpl& store = this->Store();
    // The calls that belong to one kind of match, so that a single loop can check the four kinds
    // alike.
    struct Kind {
        const char* name;
        std::function<void(const CObjectID&)> matchWith;
        std::function<bool(const CObjectID&)> isMatchedTo;
        std::function<CObjectID(const CObjectID&)> object; // none for a text
        const char* shown;
        MatchType type;
    };
    // Taken out before the table, because the lambdas below hold references to these locals and to
    // the store.
    const CObjectID s1 = this->Object("S1"), f1 = this->Object("F1"), c1 = this->Object("C1");
    const Kind kinds[] = {
        {"subject", [&](const CObjectID& k) { store.MatchWithItem(k, s1); },
         [&](const CObjectID& k) { return store.IsMatchedToItem(k); },
         [&](const CObjectID& k) { return store.GetMatchItem(k); }, "S1", MatchType::Item},
        {"family", [&](const CObjectID& k) { store.MatchWithFamily(k, f1); },
         [&](const CObjectID& k) { return store.IsMatchedToFamily(k); },
         [&](const CObjectID& k) { return store.GetMatchFamily(k); }, "F1", MatchType::Family},
        {"folder", [&](const CObjectID& k) { store.MatchWithFolder(k, c1); },
         [&](const CObjectID& k) { return store.IsMatchedToFolder(k); },
         [&](const CObjectID& k) { return store.GetMatchFolder(k); }, "C1", MatchType::Folder},
        {"text", [&](const CObjectID& k) { store.MatchWithMiscellaneous(k, W("Teachers")); },
         [&](const CObjectID& k) { return store.IsMatchedToMiscellaneous(k); }, nullptr, "Teachers",
         MatchType::Miscellaneous},
    };
    QStringList shown;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.matchWith(CObjectID());
        const CObjectID key = store.GetMatchEntries().last();
        // The size after the call is also the number of the new image in a store whose entries are
        // images: 1 for the subject, 2 for the family and so on.
        const QString number = QString::number(store.GetMatchEntries().size());
        EXPECT_EQ(this->log.Take(),
                  this->EventsByStore({"MatchAddedEvent(new,)", "MatchedWithEvent(new)"},
                                      {"MatchAddedEvent(new,)", "MatchImageAddedEvent(" + number + ")",
                                       "MatchChangedEvent(new)", "MatchedWithEvent(new)"}));
        EXPECT_TRUE(store.IsMatched(key));
        EXPECT_TRUE(kind.isMatchedTo(key));
        EXPECT_FALSE(store.IsMatchLocked(key));
        EXPECT_FALSE(store.IsMatchPrimary(key));
        // A text match has no object; its nullptr makes the function empty, so it tests false
        // here.
        if (kind.object) {
            EXPECT_EQ(this->NameOf(kind.type, kind.object(key)), QString::fromLatin1(kind.shown));
        }
        // Asking for the object of another kind fails.
        const int others = int(!store.IsMatchedToItem(key)) + int(!store.IsMatchedToFamily(key))
            + int(!store.IsMatchedToFolder(key));
        // Counts the getters that fail with E_FAIL. A subject entry fails for family and folder,
        // so 2 are expected; a text entry fails for the three of them.
        int failed = 0;
        for (auto get : {&CTheDocumentImpl::GetMatchItem, &CTheDocumentImpl::GetMatchFamily, &CTheDocumentImpl::GetMatchFolder})
            failed += FailureOf([&] { (store.*get)(key); }) == E_FAIL ? 1 : 0;
        EXPECT_EQ(failed, others);
        shown << QString::fromLatin1(kind.shown);
    }
    // Checks that the four entries stand in the order they were made, each still with its own
    // match after the later ones were added.
    EXPECT_EQ(this->Layout(), shown.join(QLatin1Char(' ')));
    EXPECT_EQ(store.GetItemMatches(s1).size(), 1);
    EXPECT_TRUE(store.ItemHasMatches(s1));
    EXPECT_TRUE(store.FamilyHasMatches(f1));
    EXPECT_TRUE(store.FolderHasMatches(c1));
    EXPECT_FALSE(store.ItemHasMatches(this->Object("S2")));
}

// A lock does not keep an entry from being matched directly. It holds the entry still in shifts,
// as the tests of moves and slides below show.
TYPED_TEST_P(MatchContract, MatchWithAnEntryReplacesItsMatchAndKeepsItsLock)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2"});
    store.SetMatchLocked(e[0], true);
    this->log.Take();

    store.MatchWithItem(e[0], this->Object("S3"));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)", "MatchedWithEvent(E1)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S3! S2"));
    // The old subject must lose the entry as the new one gains it; otherwise S1 would still count
    // as matched.
    EXPECT_TRUE(store.GetItemMatches(this->Object("S1")).isEmpty());
    EXPECT_EQ(store.GetItemMatches(this->Object("S3")), QList<CObjectID>({e[0]}));
}

TYPED_TEST_P(MatchContract, WithTableSlideOnMatchingAMatchedEntryPushesTheMatchesOn)
{
    CTheDocumentImpl& store = this->Store();
    const testsupport::OptionsScope options;
    GetOptions().MatchTableSlide = true;
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3"});
    // Empties E3 to give the push an end: S1 and S2 move on by one and S2 fills the gap, so no
    // entry has to be added.
    store.RemoveMatchObject(e[2]);
    this->log.Take();

    store.MatchWithItem(e[0], this->Object("S4"));
    // A push is announced as a move, with changed events between the moving and moved events, and
    // sends no MatchedWithEvent even though S4 is a new match.
    EXPECT_EQ(this->log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E1)", "MatchChangedEvent(E2)",
                                             "MatchChangedEvent(E3)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S4 S1 S2"));

    // An unmatched entry is simply matched.
    store.MatchWithItem(CObjectID(), this->Object("S5"));
    // The entry is fetched and named before its match is removed, as the key stays the same when
    // the entry is emptied.
    const CObjectID last = store.GetMatchEntries().last();
    this->log.Name(last, QStringLiteral("E4"));
    store.RemoveMatchObject(last);
    this->log.Take();
    store.MatchWithItem(last, this->Object("S6"));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E4)", "MatchedWithEvent(E4)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S4 S1 S2 S6"));

    // Off, the matched entry takes the new match.
    GetOptions().MatchTableSlide = false;
    // S5 takes the place of S4, and S1 behind it stays: nothing is pushed when the option is off.
    store.MatchWithItem(e[0], this->Object("S5"));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)", "MatchedWithEvent(E1)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S5 S1 S2 S6"));
}

// S1 is pushed out of E1 but cannot enter the locked E2, so a new entry between the two takes it.
// S2 and S3 keep their entries.
TYPED_TEST_P(MatchContract, WithTableSlideOnThePushStopsInFrontOfALockedEntry)
{
    CTheDocumentImpl& store = this->Store();
    const testsupport::OptionsScope options;
    GetOptions().MatchTableSlide = true;
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3"});
    store.SetMatchLocked(e[1], true);
    this->log.Take();

    store.MatchWithItem(e[0], this->Object("S4"));
    // A store with its own entries changes E1 first and then adds the entry in front of E2. A
    // store of images adds the image as number 2 first and tells of E1 afterwards.
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E1)", "MatchAddedEvent(new,E2)",
                                   "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(2)",
                                   "MatchChangedEvent(E1)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S4 S1 S2! S3"));
}

// Moves and slides over entries A B C D E

TYPED_TEST_P(MatchContract, MoveRightShiftsTheRunAfterTheEntryAndAddsAnEntryAtTheEnd)
{
    // MoveRight takes the match of the given entry and those behind it one entry on. E2 is left
    // empty, E3 to E5 take S2 to S4, and S5 needs a new entry at the end.
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3", "S4", "S5"});
    EXPECT_TRUE(store.CanShiftMatches(e[1], MatchShift::MoveRight));
    EXPECT_TRUE(store.ShiftMatches(e[1], MatchShift::MoveRight));
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchChangedEvent(E3)",
                                   "MatchChangedEvent(E4)", "MatchChangedEvent(E5)", "MatchAddedEvent(new,)",
                                   "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(6)",
                                   "MatchChangedEvent(E2)", "MatchChangedEvent(E3)", "MatchChangedEvent(E4)",
                                   "MatchChangedEvent(E5)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 - S2 S3 S4 S5"));
    // The five old keys stand where they were: the matches move from entry to entry, while the
    // entries stay in place.
    EXPECT_EQ(store.GetMatchEntries().mid(0, 5), e);
}

TYPED_TEST_P(MatchContract, MoveRightPutsTheMatchInFrontOfALockedEntry)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3", "S4", "S5"});
    // The lock on E3 ends the run at E2, so only S2 moves, into a new entry between E2 and E3. S4
    // and S5 behind the lock are not touched.
    store.SetMatchLocked(e[2], true);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E3)"}));

    EXPECT_TRUE(store.ShiftMatches(e[1], MatchShift::MoveRight));
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchAddedEvent(new,E3)",
                                   "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(3)",
                                   "MatchChangedEvent(E2)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 - S2 S3! S4 S5"));

    // A locked entry itself does not move.
    EXPECT_FALSE(store.CanShiftMatches(e[2], MatchShift::MoveRight));
    // Calling the shift although it cannot be done must answer false and send nothing, not even
    // the MatchMovingEvent.
    EXPECT_FALSE(store.ShiftMatches(e[2], MatchShift::MoveRight));
    EXPECT_TRUE(this->log.Take().isEmpty());
}

// The empty key stands for the place behind the last entry. There is nothing from there on to move
// right, but the run that ends there can move left.
TYPED_TEST_P(MatchContract, TheEmptyKeyCannotMoveRightButMovesTheLastRunLeft)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3", "S4", "S5"});
    // Makes the gap at E2 that the run S3 S4 S5 can move into.
    store.RemoveMatchObject(e[1]);
    this->log.Take();

    EXPECT_FALSE(store.CanShiftMatches(CObjectID(), MatchShift::MoveRight));
    EXPECT_FALSE(store.ShiftMatches(CObjectID(), MatchShift::MoveRight));
    // MoveLeft moves the run in front of the given entry, not the entry itself, and E1 has nothing
    // in front of it.
    EXPECT_FALSE(store.CanShiftMatches(e[0], MatchShift::MoveLeft));
    EXPECT_FALSE(store.ShiftMatches(e[0], MatchShift::MoveLeft));
    EXPECT_TRUE(this->log.Take().isEmpty());
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 - S3 S4 S5"));

    EXPECT_TRUE(store.CanShiftMatches(CObjectID(), MatchShift::MoveLeft));
    EXPECT_TRUE(store.ShiftMatches(CObjectID(), MatchShift::MoveLeft));
    // A left shift walks from the end of the run to its start, so the changes come in the order E5
    // to E2. The gap takes S3, and the last entry ends up empty.
    EXPECT_EQ(this->log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E5)", "MatchChangedEvent(E4)",
                                             "MatchChangedEvent(E3)", "MatchChangedEvent(E2)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 S3 S4 S5 -"));
}

TYPED_TEST_P(MatchContract, MoveLeftPastTheFirstEntryAddsOneInFrontOfIt)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3"});
    // The run in front of E3 is S1 S2, and there is no gap before it. The new first entry takes
    // S1, E1 takes S2, and E2 is left empty in front of S3.
    EXPECT_TRUE(store.ShiftMatches(e[2], MatchShift::MoveLeft));
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchChangedEvent(E1)",
                                   "MatchAddedEvent(new,E1)", "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(1)",
                                   "MatchChangedEvent(E2)", "MatchChangedEvent(E1)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 S2 - S3"));
    // The old entries follow the new one with their keys and their order unchanged.
    EXPECT_EQ(store.GetMatchEntries().mid(1), e);
}

// The mirror of the locked move to the right: S2 and S3 move left, but S2 cannot enter the locked
// E1, so an entry is added right behind it.
TYPED_TEST_P(MatchContract, MoveLeftPutsTheMatchRightAfterALockedEntry)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3", "S4"});
    store.SetMatchLocked(e[0], true);
    this->log.Take();

    // Refused, because the entry in front of E2 is the locked E1 and a locked entry does not move.
    EXPECT_FALSE(store.CanShiftMatches(e[1], MatchShift::MoveLeft));
    EXPECT_TRUE(store.ShiftMatches(e[3], MatchShift::MoveLeft));
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E3)", "MatchChangedEvent(E2)",
                                   "MatchAddedEvent(new,E2)", "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(2)",
                                   "MatchChangedEvent(E3)", "MatchChangedEvent(E2)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1! S2 S3 - S4"));
}

// A slide differs from a move in where the run starts: asked at E3, MoveRight would leave S1 and
// S2 where they are, while SlideRight takes them along.
TYPED_TEST_P(MatchContract, SlidesMoveTheWholeRunAroundTheEntry)
{
    CTheDocumentImpl& store = this->Store();
    // A B C matched, D unmatched, E matched.
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3", "S4", "S5"});
    // The gap at E4 takes the end of the run, so S5 behind it stays in place and no entry is
    // added.
    store.RemoveMatchObject(e[3]);
    this->log.Take();

    EXPECT_TRUE(store.CanShiftMatches(e[2], MatchShift::SlideRight));
    EXPECT_TRUE(store.ShiftMatches(e[2], MatchShift::SlideRight));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E1)", "MatchChangedEvent(E2)",
                                             "MatchChangedEvent(E3)", "MatchChangedEvent(E4)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("- S1 S2 S3 S5"));

    // Back again: the run starting at B slides left into A.
    EXPECT_TRUE(store.CanShiftMatches(e[1], MatchShift::SlideLeft));
    // The run reaches from E2 to the end of the table, so S5 moves as well. The result is
    // therefore not the layout the test began with: the gap is now at the end.
    EXPECT_TRUE(store.ShiftMatches(e[1], MatchShift::SlideLeft));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchMovingEvent", "MatchChangedEvent(E5)", "MatchChangedEvent(E4)",
                                             "MatchChangedEvent(E3)", "MatchChangedEvent(E2)", "MatchChangedEvent(E1)",
                                             "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 S2 S3 S5 -"));
}

TYPED_TEST_P(MatchContract, SlidesStopAtLockedEntries)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3"});
    // With E1 and E3 locked, the run around E2 is S2 alone.
    store.SetMatchLocked(e[0], true);
    store.SetMatchLocked(e[2], true);
    this->log.Take();

    // The slide right starts at B, behind the locked A, and stops in front of the locked C.
    EXPECT_TRUE(store.CanShiftMatches(e[1], MatchShift::SlideRight));
    EXPECT_TRUE(store.ShiftMatches(e[1], MatchShift::SlideRight));
    // The locked E3 cannot take S2, so a new entry in front of it does, and E2 is left empty.
    EXPECT_EQ(this->log.Take(),
              this->EventsByStore({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchAddedEvent(new,E3)",
                                   "MatchMovedEvent"},
                                  {"MatchMovingEvent", "MatchAddedEvent(new,)", "MatchImageAddedEvent(3)",
                                   "MatchChangedEvent(E2)", "MatchMovedEvent"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1! - S2 S3!"));

    // Nothing slides left into the locked A.
    EXPECT_FALSE(store.CanShiftMatches(e[1], MatchShift::SlideLeft));
    EXPECT_FALSE(store.ShiftMatches(e[1], MatchShift::SlideLeft));
    EXPECT_TRUE(this->log.Take().isEmpty());
    EXPECT_EQ(this->Layout(), QStringLiteral("S1! - S2 S3!"));
}

// Flags and texts

TYPED_TEST_P(MatchContract, SetMatchPrimaryKeepsOnePrimaryEntryPerObject)
{
    // The mark belongs to the matched object: E2 and E4 can both be primary, because one stands
    // for S1 and the other for S2.
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S1", "S1", "S2"});
    store.SetMatchPrimary(e[1], true);
    store.SetMatchPrimary(e[3], true);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E2)", "MatchChangedEvent(E4)"}));

    store.SetMatchPrimary(e[0], true);
    // The old primary entry is cleared and announced before the new one is set, so listeners get
    // the change of E2 first.
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E2)", "MatchChangedEvent(E1)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1* S1 S1 S2*"));

    // Setting a mark that is already there is no change and sends nothing.
    store.SetMatchPrimary(e[0], true);
    EXPECT_TRUE(this->log.Take().isEmpty());

    // Clearing never touches the others.
    store.SetMatchPrimary(e[1], false);
    EXPECT_TRUE(this->log.Take().isEmpty());
    store.SetMatchPrimary(e[0], false);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 S1 S1 S2*"));

    // A text match has no object: its mark is set alone.
    store.MatchWithMiscellaneous(CObjectID(), W("Staff"));
    store.MatchWithMiscellaneous(CObjectID(), W("Staff"));
    const QList<CObjectID> all = store.GetMatchEntries();
    store.SetMatchPrimary(all[4], true);
    this->log.Take();
    // Both text entries read "Staff" and both keep the mark, as equal texts do not make them
    // entries of one object. They were never given a name, so the log shows "new".
    store.SetMatchPrimary(all[5], true);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(new)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("S1 S1 S1 S2* Staff* Staff*"));
}

TYPED_TEST_P(MatchContract, LockAndTextChangesSendChangedOnlyWhenTheyChange)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1"});
    // The entry is not locked yet, so this call changes nothing and must stay silent.
    store.SetMatchLocked(e[0], false);
    EXPECT_TRUE(this->log.Take().isEmpty());
    store.SetMatchLocked(e[0], true);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)"}));
    EXPECT_TRUE(store.IsMatchLocked(e[0]));
    store.SetMatchLocked(e[0], false);
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)"}));

    // The text is kept whatever the type.
    store.SetMatchText(e[0], W("note"));
    EXPECT_EQ(this->log.Take(), QStringList({"MatchChangedEvent(E1)"}));
    EXPECT_EQ(store.GetMatchText(e[0]), W("note"));
    // Setting a text does not turn the entry into a text match: it stays matched to its subject.
    EXPECT_TRUE(store.IsMatchedToItem(e[0]));
}

TYPED_TEST_P(MatchContract, RemoveMatchObjectAnnouncesItselfAndClearsTheFlags)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S3"});
    // The entry gets both marks first, so that the plain "-" in the layout below proves that
    // removing the match cleared the lock as well as the primary mark.
    store.SetMatchLocked(e[0], true);
    store.SetMatchPrimary(e[0], true);
    this->log.Take();

    // Listeners still see the match while they are told it goes.
    struct Witness : EventSink {
        CTheDocumentImpl* store = nullptr;
        QStringList seen;
        // Asks the store from inside the event, which shows the state at the moment of the
        // announcement and not after the call.
        long OnEvent(EventSource*, Event& event) override
        {
            if (auto* e = EventCast<UnmatchingWithEvent>(event))
                seen << (store->IsMatched(e->key) ? "matched" : "unmatched");
            return 0;
        }
    } witness;
    witness.store = &store;
    this->Document().Subscribe(&witness);
    store.RemoveMatchObject(e[0]);
    // The witness is a local, so it has to be taken off before it goes out of scope; the later
    // events are checked by the log alone.
    this->Document().Unsubscribe(&witness);
    EXPECT_EQ(witness.seen, QStringList({"matched"}));
    EXPECT_EQ(this->log.Take(), QStringList({"UnmatchingWithEvent(E1)", "MatchChangedEvent(E1)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("- S2 S3"));
    EXPECT_FALSE(store.ItemHasMatches(this->Object("S1")));

    // E1 has been emptied above, yet it is announced and changed again: removing all matches goes
    // through each entry, matched or not.
    store.RemoveAllMatchObjects();
    EXPECT_EQ(this->log.Take(), QStringList({"UnmatchingWithEvent(E1)", "MatchChangedEvent(E1)",
                                             "UnmatchingWithEvent(E2)", "MatchChangedEvent(E2)",
                                             "UnmatchingWithEvent(E3)", "MatchChangedEvent(E3)"}));
    EXPECT_EQ(this->Layout(), QStringLiteral("- - -"));
}

TYPED_TEST_P(MatchContract, EntriesOfAnObjectAreListedPerKind)
{
    CTheDocumentImpl& store = this->Store();
    // S1 has two entries with one of S2 between them, so the answer must pick them out and keep
    // the table order.
    const QList<CObjectID> e = this->MakeEntries({"S1", "S2", "S1"});
    store.MatchWithFamily(CObjectID(), this->Object("F1"));
    store.MatchWithFolder(CObjectID(), this->Object("C1"));
    const QList<CObjectID> all = store.GetMatchEntries();
    EXPECT_EQ(store.GetItemMatches(this->Object("S1")), QList<CObjectID>({e[0], e[2]}));
    EXPECT_EQ(store.GetFamilyMatches(this->Object("F1")), QList<CObjectID>({all[3]}));
    EXPECT_EQ(store.GetFolderMatches(this->Object("C1")), QList<CObjectID>({all[4]}));
    // Asked as a subject, the family's id finds none of its entries (where no subject shares
    // the id: an SQL job numbers each kind apart).
    if (!store.ItemExists(this->Object("F1"))) {
        EXPECT_TRUE(store.GetItemMatches(this->Object("F1")).isEmpty());
    }

    CTheDocument& document = this->Document();
    // The document wraps the store's answers in a reference that carries the kind along with the
    // id, so the caller need not ask kind by kind.
    EXPECT_EQ(document.GetMatchObject(e[1]), CObjectRef(COrderObject::Subject, this->Object("S2")));
    EXPECT_EQ(document.GetMatchObject(all[3]), CObjectRef(COrderObject::Family, this->Object("F1")));
    EXPECT_EQ(document.GetMatchObject(all[4]), CObjectRef(COrderObject::Folder, this->Object("C1")));
    EXPECT_EQ(document.GetMatchesForObject(CObjectRef(COrderObject::Subject, this->Object("S1"))),
              QList<CObjectID>({e[0], e[2]}));
    store.MatchWithMiscellaneous(e[1], W("Staff"));
    // A text match has a kind but no id, which keeps it apart from the fully empty reference of an
    // unmatched entry, checked below.
    EXPECT_EQ(document.GetMatchObject(e[1]), CObjectRef(COrderObject::Miscellaneous, CObjectID()));
    store.RemoveMatchObject(e[1]);
    EXPECT_EQ(document.GetMatchObject(e[1]), CObjectRef());
}

// Poses

// Blank individual images at the end, each with its entry, the entries named E<n> in the
// log by their place in the table.
template <class Maker>
QList<CObjectID> AddNamedImages(Maker& maker, MatchEventLog& log, int count)
{
    // Returns the images, while the names in the log are given to the entries; the two kinds of
    // key are kept apart here, as a store may number them separately.
    QList<CObjectID> images;
    for (int i = 0; i < count; ++i)
        images << maker.AddBlankImage(ImageTypeIndividual);
    const QList<CObjectID> entries = maker.Document().Impl().GetMatchEntries();
    // Names the whole table anew from its first entry, so entries that were there before the call
    // get a name by place as well.
    for (int i = 0; i < entries.size(); ++i)
        log.Name(entries[i], QStringLiteral("E%1").arg(i + 1));
    // Drops the events of adding the images.
    log.Take();
    return images;
}

// The text the log gives for a change of entry E<n>; a pose set on an image is announced as a
// change of its entry.
inline QString PoseChanged(int entry)
{
    return QStringLiteral("MatchChangedEvent(E%1)").arg(entry);
}

TYPED_TEST_P(MatchContract, APoseNamesOneImageOfItsOwnerAndMovesBetweenItsImages)
{
    CTheDocumentImpl& store = this->Store();
    // Two images for each of the three owners and a seventh that stays unmatched.
    const QList<CObjectID> images = AddNamedImages(*this->m_maker, this->log, 7);
    ASSERT_EQ(store.GetMatchEntries().size(), 7);
    // Matching and asking for poses differ by the kind of owner, while setting a pose goes through
    // the image and is the same for the three.
    struct Owner {
        const char* kind;
        std::function<void(int)> matchTo;
        std::function<CPoseSet()> poses;
    };
    const CObjectID s1 = this->Object("S1"), f1 = this->Object("F1"), c1 = this->Object("C1");
    const Owner owners[] = {
        {"subject", [&](int n) { store.MatchToItem(n, s1); }, [&] { return store.GetSubjectPoses(); }},
        {"family", [&](int n) { store.MatchToFamily(n, f1); }, [&] { return store.GetFamilyPoses(); }},
        {"folder", [&](int n) { store.MatchToFolder(n, c1); }, [&] { return store.GetFolderPoses(); }},
    };
    // Runs on over the owners: the subject gets images 1 and 2, the family 3 and 4, the folder 5
    // and 6.
    int number = 1;
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.kind);
        // These numbers count from 1, as the store's image numbers do, so the list of images is
        // read at one less.
        const int first = number, second = number + 1;
        owner.matchTo(number++);
        owner.matchTo(number++);
        // Matching an image brings no pose with it.
        EXPECT_TRUE(owner.poses().empty());
        this->log.Take();

        store.SetImagePose(images[first - 1], W("Smile"));
        EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(first)}));
        store.SetImagePose(images[second - 1], W("Smile"));
        // The pose is taken from the first image before the second gets it, and each step is
        // announced. Without the first step two images of one owner would hold the same pose.
        EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(first), PoseChanged(second)}));
        EXPECT_TRUE(store.GetImagePoses(images[first - 1]).empty());
        EXPECT_EQ(store.GetImagePoses(images[second - 1]), CPoseSet({W("Smile")}));
        EXPECT_EQ(owner.poses(), CPoseSet({W("Smile")}));

        // Giving the holder its pose again changes nothing.
        store.SetImagePose(images[second - 1], W("smile"));
        EXPECT_TRUE(this->log.Take().isEmpty());
    }

    // An unmatched image takes no pose.
    store.SetImagePose(images[6], W("Smile"));
    EXPECT_TRUE(this->log.Take().isEmpty());
    EXPECT_TRUE(store.GetImagePoses(images[6]).empty());

    // Image 2 is the subject's holder of the pose after the move above. The family's pose of the
    // same name stays, as poses are kept per owner.
    store.RemoveImagePose(images[1]);
    EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(2)}));
    EXPECT_TRUE(store.GetSubjectPoses().empty());
    EXPECT_TRUE(store.GetImagePoses(images[1]).empty());
    EXPECT_EQ(store.GetFamilyPoses(), CPoseSet({W("Smile")}));
}

TYPED_TEST_P(MatchContract, AnImageKeepsSeveralPosesAndAnotherSubjectKeepsItsOwn)
{
    CTheDocumentImpl& store = this->Store();
    const QList<CObjectID> images = AddNamedImages(*this->m_maker, this->log, 3);
    const CObjectID a = images[0], b = images[1], c = images[2];
    // Images 1 and 2 belong to S1 and can pass a pose between them; image 3 belongs to S2 and must
    // not be affected.
    store.MatchToItem(1, this->Object("S1"));
    store.MatchToItem(2, this->Object("S1"));
    store.MatchToItem(3, this->Object("S2"));
    this->log.Take();

    store.SetImagePose(a, W("Smile"));
    EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(1)}));
    store.SetImagePose(a, W("smile"));
    EXPECT_TRUE(this->log.Take().isEmpty()) << "the image has the pose already";
    store.SetImagePose(c, W("Smile"));
    EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(3)})) << "another subject keeps its own";

    // The pose moves to the other image of the subject.
    store.SetImagePose(a, W("Serious"));
    store.SetImagePose(b, W("Smile"));
    // The first change of E1 comes from adding "Serious", the second from losing "Smile", and that
    // of E2 from gaining it.
    EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(1), PoseChanged(1), PoseChanged(2)}));
    EXPECT_EQ(store.GetImagePoses(a), CPoseSet({W("Serious")}));
    EXPECT_EQ(store.GetImagePoses(b), CPoseSet({W("Smile")}));
    // "Smile" is held by an image of S1 and by one of S2, but the set names it once.
    EXPECT_EQ(store.GetSubjectPoses(), CPoseSet({W("Serious"), W("Smile")}));
    EXPECT_TRUE(store.GetFamilyPoses().empty());
    // Looks the image up by owner and pose, again without regard to case. The answer has to be the
    // image that holds the pose now, not the one that had it first.
    EXPECT_EQ(match::GetImageForObject(store, CObjectRef(COrderObject::Subject, this->Object("S1")), W("smile")), b);

    // The call takes no pose name: it clears whatever the image still holds, here "Serious".
    store.RemoveImagePose(a);
    EXPECT_EQ(this->log.Take(), QStringList({PoseChanged(1)}));
    EXPECT_TRUE(store.GetImagePoses(a).empty());
}

// A new test has to be added to this list too: googletest compares the names with the tests
// defined above and reports one that is left out.
REGISTER_TYPED_TEST_SUITE_P(MatchContract, MatchWithTheEmptyKeyAddsAnEntryAtTheEndForEveryKind,
                            MatchWithAnEntryReplacesItsMatchAndKeepsItsLock,
                            WithTableSlideOnMatchingAMatchedEntryPushesTheMatchesOn,
                            WithTableSlideOnThePushStopsInFrontOfALockedEntry,
                            MoveRightShiftsTheRunAfterTheEntryAndAddsAnEntryAtTheEnd,
                            MoveRightPutsTheMatchInFrontOfALockedEntry,
                            TheEmptyKeyCannotMoveRightButMovesTheLastRunLeft,
                            MoveLeftPastTheFirstEntryAddsOneInFrontOfIt, MoveLeftPutsTheMatchRightAfterALockedEntry,
                            SlidesMoveTheWholeRunAroundTheEntry, SlidesStopAtLockedEntries,
                            SetMatchPrimaryKeepsOnePrimaryEntryPerObject,
                            LockAndTextChangesSendChangedOnlyWhenTheyChange,
                            RemoveMatchObjectAnnouncesItselfAndClearsTheFlags, EntriesOfAnObjectAreListedPerKind,
                            APoseNamesOneImageOfItsOwnerAndMovesBetweenItsImages,
                            AnImageKeepsSeveralPosesAndAnotherSubjectKeepsItsOwn);

} // namespace matchtest
