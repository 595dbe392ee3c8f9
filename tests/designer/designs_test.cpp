// The library of designs: scanning template folders into sets, look-ups, key maps,
// iteration and noticing changes on disk.

#include "designer/designs.h"

#include "designtesting.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "support/optionsscope.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace designtesting;

namespace {

struct ChangeCounter : EventSink {
    int changes = 0;
    long OnEvent(EventSource*, Event& event) override
    {
        // Other events from the same source add 0, so the tests can compare exact counts.
        changes += IsEvent<DesignsChange>(event);
        return 0;
    }
};

class DesignsTest : public ::testing::Test {
protected:
    // The order matters: the event source is in place and counted before watching starts, and
    // watching starts before the library is created, because a library used without watching finds
    // nothing.
    void SetUp() override
    {
        CDesigns::SetApplicationEventSource(&m_app);
        m_app.Subscribe(&m_counter);
        CDesigns::StartWatching();
        m_designs = CDesigns::Create();
        // The hook is static and outlives the fixture. Here it gives an empty list for whatever
        // number it is asked, and TearDown puts null back.
        CDesigns::SetFolderLists([](int) { return QStringList(); });
    }
    void TearDown() override
    {
        // The library goes first, while watching and the event source still exist. The static
        // pointer to m_app is cleared last, since m_app dies with the fixture.
        m_designs.reset();
        CDesigns::StopWatching();
        CDesigns::SetFolderLists(nullptr);
        m_app.Unsubscribe(&m_counter);
        CDesigns::SetApplicationEventSource(nullptr);
    }

    QString Root() const { return m_dir.path(); }
    // A design file of the kind at the path below the root.
    void Put(const QString& relative, int type, const std::u16string& key = {}, const std::u16string& title = {})
    {
        const QString path = m_dir.filePath(relative);
        // Creates the missing parent folders, so a test can name any depth. Putting to a path that
        // exists replaces the file, which is how the tests change a title or a key.
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto design = NewDesign(type);
        design->m_key = key;
        design->m_description = title;
        // A failed assertion leaves only this helper; the test that called it is marked as failed
        // but runs on.
        ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(path)));
    }
    QStringList Names(int set, int order = 0)
    {
        QStringList names;
        // Order 0 goes by name and 1 by title. The iterator is a value that knows its position, so
        // the set is handed in again at each step, and the end shows as valid being false.
        for (auto it = CDesigns::Begin(m_designs->GetSet(set), order); it.valid;
             it = CDesigns::Next(m_designs->GetSet(set), it))
            names << it.GetName();
        return names;
    }

    testsupport::OptionsScope m_options;
    // Members are destroyed in reverse order, so the library is gone before the folder it scanned
    // is deleted.
    QTemporaryDir m_dir;
    EventSource m_app;
    ChangeCounter m_counter;
    std::unique_ptr<CDesigns> m_designs;
};

// Names are ordered as QString orders them without case, whatever letters they hold.
TEST(DesignNames, OrderAsQStringWithoutCase)
{
    // Characters such as "_" and "[" lie between the capital and the small letters, so folding to
    // capitals instead of small letters would change their place: "a_b" comes before "ab" only
    // when letters fold to small ones. The last few add letters outside the basic plane and the
    // ends of ASCII.
    const QStringList names = {QString(), "a", "A", "ab", "aB", "Ab_", "a_b", "a[b", "a@", "Z", "z", "_z", "10",
                               "9", "plate", "PLATE2", QString::fromUtf8("Ä"), QString::fromUtf8("ä"),
                               QString::fromUtf8("äb"), QString::fromUtf8("aÄ"), QString::fromUtf8("straße"),
                               QString::fromUtf8("STRASSE"), QString::fromUtf8("Ωmega"), QString::fromUtf8("ωMEGA"),
                               QString::fromUtf8("x\U0001D400"), QString::fromUtf8("X\U0001D41A"), "x~", "x\x7f"};
    const DesignNameLess less;
    for (const QString& a : names) {
        for (const QString& b : names) {
            SCOPED_TRACE((a + " / " + b).toStdString());
            // The two loops meet each pair both ways round and each name with itself, so names
            // differing only in case must be less in neither direction.
            EXPECT_EQ(less(a, b), QString::compare(a, b, Qt::CaseInsensitive) < 0);
            // The indexes' folded keys keep the same order.
            EXPECT_EQ(DesignSortKey(a) < DesignSortKey(b), QString::compare(a, b, Qt::CaseInsensitive) < 0);
        }
    }
}

TEST_F(DesignsTest, ScanSortsDesignsIntoTheSetsOfTheirKinds)
{
    Put("Plate.pit", DESIGN_PACK_PLATE_SIZED, u"P1", u"Passport");
    Put("sub/Sheet.pst", DESIGN_SHEET_LAYOUT);
    Put("sub/deeper/Group.pit", DESIGN_GROUP);
    Put("Layout.pit", DESIGN_PACK_LAYOUT);
    QFile text(m_dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    StoragePtr foreign; // a compound file that is no design does not end the scan
    ASSERT_EQ(StgCreateDocfile(m_dir.filePath("aaa.wkz"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &foreign),
              S_OK);
    // Committed and then released, so the exclusive hold is over when the scan comes to the file.
    foreign->Commit(STGC_DEFAULT);
    foreign.reset();

    m_designs->SetFolder(Root());
    // One event for the whole scan, not one for each design found.
    EXPECT_EQ(m_counter.changes, 1);
    EXPECT_EQ(Names(1), QStringList{"Plate"});
    // The numbers of the sets are not those of the kinds: a plate-sized design, whose kind is 2,
    // stands in both sets 1 and 3.
    EXPECT_EQ(Names(3), QStringList{"Plate"});
    EXPECT_EQ(Names(12), QStringList{"Sheet"});
    EXPECT_EQ(Names(6), QStringList{"Group"});
    EXPECT_TRUE(Names(0).isEmpty());
    EXPECT_EQ(CDesigns::GetDesignTitle(m_designs->GetSet(3), "plate"), "Passport");
    // Saved without a title, the design is titled by its file name, in the case of the file and
    // not of the question.
    EXPECT_EQ(CDesigns::GetDesignTitle(m_designs->GetSet(12), "SHEET"), "Sheet");
    EXPECT_EQ(CDesigns::GetDesignKey(m_designs->GetSet(1), "Plate"), "P1");
    // Entries keep their folder relative to the root, while GetFolders() gives full paths.
    EXPECT_EQ(m_designs->GetSet(6).entries.front().folder, "sub/deeper");

    const QStringList folders = m_designs->GetFolders();
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0], QDir::cleanPath(Root()));
    int listed = 0;
    for (int i = 0; i < folders.size(); ++i)
        listed += m_designs->GetDesignCount(i);
    // Plate, Sheet and Group make three. Layout.pit lies in the root as well but is not counted.
    EXPECT_EQ(listed, 3) << "designs of unlisted kinds are not in the listing";
    // Only folders 0 to 2 exist. An index past them gives a count of 0 and an empty header, unlike
    // the look-ups below, which throw.
    EXPECT_EQ(m_designs->GetDesignCount(7), 0);
    EXPECT_TRUE(m_designs->GetDesignHeader(7, 0).IsEmpty());

    m_designs->SetFolder(Root()); // the same folder: nothing to do
    EXPECT_EQ(m_counter.changes, 1);
    EXPECT_THROW(CDesigns::Begin(m_designs->GetSet(3), 2), CMyException);
    // The design exists, but in set 12: a look-up sees only the set it is given.
    EXPECT_THROW(CDesigns::GetDesignKey(m_designs->GetSet(3), "Sheet"), CMyException);
}

// A design someone has open for writing is left out, as an open for reading is refused, and
// is listed once it is closed.
TEST_F(DesignsTest, ADesignHeldForWritingIsNotListed)
{
    Put("Free.pit", DESIGN_PACK_PLATE_SIZED);
    Put("Held.pit", DESIGN_PACK_PLATE_SIZED);
    StoragePtr writer;
    // The exclusive, transacted open keeps other opens out for as long as the writer lives, though
    // nothing is written.
    ASSERT_EQ(StgOpenStorage(m_dir.filePath("Held.pit"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_TRANSACTED,
                             &writer),
              S_OK);
    m_designs->SetFolder(Root());
    EXPECT_EQ(Names(3), QStringList{"Free"});

    writer.reset();
    // A new library scans from nothing, so the result does not rest on what the first one
    // remembers about the held file.
    auto later = CDesigns::Create();
    later->SetFolder(Root());
    QStringList names;
    for (const CDesignSetEntry& entry : later->GetSet(3).entries)
        names << entry.name;
    // The entries are read directly and not through an ordered iterator, so they are sorted before
    // comparing.
    names.sort();
    EXPECT_EQ(names, QStringList({"Free", "Held"}));
}

TEST_F(DesignsTest, TheFirstFileOfANameKeepsTheEntryAndLaterOnesUpdateIt)
{
    Put("a/Same.pit", DESIGN_PACK_PLATE_SIZED, u"K", u"First");
    m_designs->SetFolder(Root());
    // Added only after the first scan, so which file came first is settled by the two scans and
    // not by the order in which one walk meets the folders.
    Put("b/Same.pit", DESIGN_PACK_PLATE_SIZED, u"K2", u"Second");
    m_designs->Rescan(false);
    const CDesignSetEntry& entry = m_designs->GetSet(3).entries.front();
    EXPECT_EQ(m_designs->GetSet(3).entries.size(), 1u);
    // The entry ends up mixed: its folder is still that of a/Same.pit, while title and key come
    // from b/Same.pit.
    EXPECT_EQ(entry.folder, "a");
    EXPECT_EQ(entry.title, "Second");
    EXPECT_EQ(entry.key, "K2");
    // The retitled entry must appear once by title, with nothing left under its old title "First".
    EXPECT_EQ(Names(3, 1), QStringList{"Same"});
}

// By title without case; designs of one title in the order they came, a retitled one last
// among its new title's, however many rescans they came over.
TEST_F(DesignsTest, TitleOrderKeepsDesignsOfOneTitleInTheOrderTheyCame)
{
    Put("A.pit", DESIGN_PACK_PLATE_SIZED, {}, u"Same");
    // Scanned with A alone, so A is known to have come before B whatever order the next walk
    // takes.
    m_designs->SetFolder(Root());
    Put("B.pit", DESIGN_PACK_PLATE_SIZED, {}, u"same");
    Put("sub/C.pit", DESIGN_PACK_PLATE_SIZED, {}, u"Alpha");
    m_designs->Rescan(false);
    Put("D.pit", DESIGN_PACK_PLATE_SIZED, {}, u"SAME");
    m_designs->Rescan(false);
    EXPECT_EQ(Names(3, 1), QStringList({"C", "A", "B", "D"}));
    Put("A.pit", DESIGN_PACK_PLATE_SIZED, {}, u"alpha");
    m_designs->Rescan(false);
    // The list reads as before, but A has changed groups: it now follows C under "Alpha", leaving
    // B and D under "Same".
    EXPECT_EQ(Names(3, 1), QStringList({"C", "A", "B", "D"}));
    Put("B.pit", DESIGN_PACK_PLATE_SIZED, {}, u"Alpha");
    ASSERT_TRUE(QFile::remove(m_dir.filePath("sub/C.pit")));
    m_designs->Rescan(false);
    // With C gone, A and then B make up the "Alpha" group, in the order they were retitled, and D
    // is the last one under "Same".
    EXPECT_EQ(Names(3, 1), QStringList({"A", "B", "D"}));
    EXPECT_EQ(Names(1, 1), QStringList({"A", "B", "D"}));
    EXPECT_TRUE(CDesigns::HasDesign(m_designs->GetSet(3), "b"));
    EXPECT_FALSE(CDesigns::HasDesign(m_designs->GetSet(3), "C"));
}

TEST_F(DesignsTest, RemovedFilesLeaveBothSetsAtTheNextRescan)
{
    Put("Plate.pit", DESIGN_PACK_PLATE_SIZED);
    Put("Other.pit", DESIGN_PACK_PLATE_SIZED);
    m_designs->SetFolder(Root());
    // Rescan answers whether anything differed, so a second look at an untouched folder has to say
    // no.
    EXPECT_FALSE(m_designs->Rescan(false)) << "nothing changed";
    ASSERT_TRUE(QFile::remove(m_dir.filePath("Plate.pit")));
    EXPECT_TRUE(m_designs->Rescan(false));
    EXPECT_EQ(Names(1), QStringList{"Other"});
    EXPECT_EQ(Names(3), QStringList{"Other"});
}

// A name is found in any case as QString compares without case, letter by letter (a
// character outside the basic plane too, while no letter turns into two), among enough
// designs that the name table grows, and again after a rescan dropped some of them and met
// a new one.
TEST_F(DesignsTest, NamesAreFoundInAnyCaseBeforeAndAfterDesignsComeAndGo)
{
    const QString deseret = QString::fromUtf8("\U00010400ber"); // DESERET CAPITAL LONG I
    const QString deseretLower = QString::fromUtf8("\U00010428BER");
    const QStringList names = {"Plate", QString::fromUtf8("ÄRGER"), QString::fromUtf8("Straße"),
                               QString::fromUtf8("Ωmega"), deseret, "gone", QString::fromUtf8("Gönne")};
    // Each of these designs is titled with its own file name, so the title a look-up returns tells
    // which design it found.
    for (const QString& name : names)
        Put(name + ".pit", DESIGN_PACK_PLATE_SIZED, {}, name.toStdU16String());
    // Untitled fillers that bring the total to 47, enough for the name table to grow while the
    // special names are in it.
    for (int i = 0; i < 40; ++i)
        Put(QStringLiteral("sub/filler%1.pit").arg(i), DESIGN_PACK_PLATE_SIZED);
    m_designs->SetFolder(Root());

    struct Case {
        QString asked;
        QString found; // the design's title; empty: none
        bool before;
        bool after;
    };
    // Two columns hold the answers before and after the rescan: names that stay, names that go,
    // one that arrives, and near misses such as "Plat" and "Gonne" that must never match.
    const std::vector<Case> cases = {
        {"PLATE", "Plate", true, true},
        {"plate", "Plate", true, true},
        {QString::fromUtf8("ärger"), QString::fromUtf8("ÄRGER"), true, true},
        {QString::fromUtf8("STRASSE"), QString(), false, false}, // ß is no two letters here
        {QString::fromUtf8("straSSe"), QString(), false, false},
        {QString::fromUtf8("STRAßE"), QString::fromUtf8("Straße"), true, true},
        {QString::fromUtf8("ωMEGA"), QString::fromUtf8("Ωmega"), true, true},
        {deseretLower, deseret, true, true},
        {"Gone", "gone", true, false},
        {QString::fromUtf8("GÖNNE"), QString::fromUtf8("Gönne"), true, false},
        {"Gonne", QString(), false, false},
        {"Plat", QString(), false, false},
        {"FILLER39", "filler39", true, true}, // untitled: titled by its name
        {"late", "Late", false, true},
    };
    auto check = [&](bool after) {
        // Fetched afresh on each call, so no reference is carried across the rescan.
        const CDesignSet& set = m_designs->GetSet(3);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.asked.toStdString() + (after ? " after the rescan" : ""));
            const bool expected = after ? c.after : c.before;
            // Stops the table at a wrong answer, so the title is asked only for names that are
            // present.
            ASSERT_EQ(CDesigns::HasDesign(set, c.asked), expected);
            if (expected) {
                EXPECT_EQ(CDesigns::GetDesignTitle(set, c.asked), c.found);
            }
        }
    };
    check(false);
    ASSERT_TRUE(QFile::remove(m_dir.filePath("gone.pit")));
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QString::fromUtf8("Gönne.pit"))));
    ASSERT_TRUE(QFile::remove(m_dir.filePath("sub/filler0.pit")));
    // Removals and an arrival meet in a single rescan, so the name table must drop entries and
    // take a new one in one pass.
    Put("sub/Late.pit", DESIGN_PACK_PLATE_SIZED, {}, u"Late");
    ASSERT_TRUE(m_designs->Rescan(false));
    check(true);
    EXPECT_FALSE(CDesigns::HasDesign(m_designs->GetSet(1), "FILLER0"));
    // Seven names less the two removed, 39 fillers left of 40, and Late: 45.
    const int listed = int(names.size()) - 2 + 39 + 1;
    EXPECT_EQ(Names(3).size(), listed);
    // The listing follows the headers kept: each file once, with its own header.
    QStringList paths;
    for (int folder = 0; folder < m_designs->GetFolders().size(); ++folder) {
        for (int position = 0; position < m_designs->GetDesignCount(folder); ++position) {
            const QString path = m_designs->GetDesignPath(folder, position);
            paths << path;
            const QString title =
                QString::fromStdU16String(m_designs->GetDesignHeader(folder, position).description);
            // Fillers have no title; the others are titled like their file. A header that slipped
            // to a neighbour's position would therefore show as a title that does not fit the
            // path.
            EXPECT_TRUE(title.isEmpty() || QFileInfo(path).completeBaseName() == title) << path.toStdString();
        }
    }
    // The return value is the number of entries dropped, so 0 means that no path was listed twice.
    EXPECT_EQ(paths.removeDuplicates(), 0);
    EXPECT_EQ(paths.size(), listed);
    EXPECT_TRUE(paths.contains(m_dir.filePath("sub/Late.pit")));
    EXPECT_EQ(Names(1, 1).size(), listed);
    EXPECT_FALSE(m_designs->Rescan(false)) << "nothing changed since";
    // One more comes while none goes; after it, nothing is new.
    Put("Later.pit", DESIGN_PACK_PLATE_SIZED);
    EXPECT_TRUE(m_designs->Rescan(false));
    // Right after an arrival the new file must already count as known, or each later rescan would
    // report a change again.
    EXPECT_FALSE(m_designs->Rescan(false)) << "nothing changed since";
    EXPECT_EQ(Names(3).size(), listed + 1);
    EXPECT_TRUE(CDesigns::HasDesign(m_designs->GetSet(3), "LATER"));
}

TEST_F(DesignsTest, KeyMapsWalkFromTheRootAlongThePath)
{
    Put("Root.pit", DESIGN_PACK_PLATE_SIZED, u"K");
    Put("a/b/Deep.pit", DESIGN_PACK_PLATE_SIZED, u"K");
    Put("a/Nokey.pit", DESIGN_PACK_PLATE_SIZED);
    Put("a/Named.pit", DESIGN_PACK_PLATE_SIZED, u"Nokey");
    Put("Twin1.pit", DESIGN_PACK_PLATE_SIZED, u"T");
    Put("Twin2.pit", DESIGN_PACK_PLATE_SIZED, u"T");
    m_designs->SetFolder(Root());
    const DesignKeyNameMap map = CDesigns::GetKeyMap(m_designs->GetSet(1), "a/b");
    EXPECT_EQ(map.count("k"), 1u);
    // Root.pit and a/b/Deep.pit share the key K. The walk starts at the root, and a key met there
    // is not entered again from a deeper folder.
    EXPECT_EQ(map.find("K")->second, "Root");
    EXPECT_EQ(map.count("Nokey"), 1u);
    // A design without a key goes by its name. Here "Nokey" is also the key of Named, so the name
    // gives way and the one entry leads to Named.
    EXPECT_EQ(map.find("Nokey")->second, "Named") << "a name that is some design's key is not entered";
    EXPECT_EQ(map.count("T"), 2u) << "two designs of one folder share the key";

    const DesignKeyNameMap rootOnly = CDesigns::GetKeyMap(m_designs->GetSet(1), QString());
    // An empty path stops at the root: K once and T twice, with nothing from the folder a.
    EXPECT_EQ(rootOnly.size(), 3u);
}

TEST_F(DesignsTest, LinksToFoldersAreNeverFollowed)
{
    Put("sub/Inside.pit", DESIGN_PACK_PLATE_SIZED);
    QTemporaryDir elsewhere;
    auto outside = NewDesign(DESIGN_PACK_PLATE_SIZED);
    ASSERT_TRUE(outside->SaveTo(CDesignSource::FromFile(elsewhere.filePath("Outside.pit"))));
    // This link leads back to the root, so a walk that followed it would find itself inside sub
    // again and again.
    ASSERT_TRUE(QFile::link(Root(), m_dir.filePath("sub/loop")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_dir.filePath("away")));
    m_designs->SetFolder(Root());
    EXPECT_EQ(Names(1), QStringList{"Inside"});
    // The root and sub; neither link counts as a folder.
    EXPECT_EQ(m_designs->GetFolders().size(), 2);
}

// The walk takes every name a folder holds: hidden ones, any case or kind of extension,
// links to files under the link's own path; a folder named like a design is walked, a link
// to a folder is not, and a broken link or a foreign file is no design.
TEST_F(DesignsTest, TheWalkTakesEveryNameOfAFolderButLinksToFolders)
{
    for (const char* relative : {"Plain.pit", ".Hidden.pit", "UPPER.PIT", "Odd.extension", "Folder.pit/Inner.pit",
                                 ".hidden/Deep.pit"})
        Put(relative, DESIGN_PACK_PLATE_SIZED);
    // The targets lie outside the root, so the links are the only way the walk could come to them.
    QTemporaryDir elsewhere;
    auto outside = NewDesign(DESIGN_PACK_PLATE_SIZED);
    ASSERT_TRUE(outside->SaveTo(CDesignSource::FromFile(elsewhere.filePath("Target.pit"))));
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("away.pit")));
    // A real design behind the linked folder: it would turn up as "Away" if the link were
    // followed.
    ASSERT_TRUE(outside->SaveTo(CDesignSource::FromFile(elsewhere.filePath("away.pit/Away.pit"))));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("Target.pit"), m_dir.filePath("Linked.pit")));
    // Nothing is ever created at gone.pit, so this link is broken from the start.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone.pit"), m_dir.filePath("Broken.pit")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("away.pit"), m_dir.filePath("LinkedFolder.pit")));
    QFile notes(m_dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a design");
    notes.close();

    m_designs->SetFolder(Root());
    QStringList names = Names(1);
    names.sort();
    // Only the last extension is cut from a name, whatever it is: ".Hidden.pit" becomes ".Hidden"
    // and "Odd.extension" becomes "Odd".
    EXPECT_EQ(names, (QStringList{".Hidden", "Deep", "Inner", "Linked", "Odd", "Plain", "UPPER"}));
    const QDir root(Root());
    QStringList folders;
    QStringList paths;
    for (int folder = 0; folder < m_designs->GetFolders().size(); ++folder) {
        folders << root.relativeFilePath(m_designs->GetFolders()[folder]);
        for (int position = 0; position < m_designs->GetDesignCount(folder); ++position)
            paths << root.relativeFilePath(m_designs->GetDesignPath(folder, position));
    }
    folders.sort();
    paths.sort();
    EXPECT_EQ(folders, (QStringList{".", ".hidden", "Folder.pit"}));
    // Plain sorting puts capitals before small letters, hence ".Hidden.pit" ahead of
    // ".hidden/Deep.pit". The linked file appears under the link's path, not the target's.
    EXPECT_EQ(paths, (QStringList{".Hidden.pit", ".hidden/Deep.pit", "Folder.pit/Inner.pit", "Linked.pit",
                                  "Odd.extension", "Plain.pit", "UPPER.PIT"}));
}

TEST_F(DesignsTest, DesignsAreLoadedOnceAndHandedOutAsCopies)
{
    // A new design takes the default size of its kind, which is process-wide and empty until
    // the settings are loaded: the plate gets one here, whatever tests ran before.
    const ovuImage::TOvuSize saved = GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED);
    SetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED, ovuImage::TOvuSize{ovuImage::UNITS_INCH, 6, 4, 0});
    // Restoring in a destructor covers the early return of a failed assertion and a thrown
    // exception too.
    struct Restore {
        ovuImage::TOvuSize size;
        ~Restore() { SetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED, size); }
    } restore{saved};
    Put("Plate.pit", DESIGN_PACK_PLATE_SIZED);
    m_designs->SetFolder(Root());
    CDesignSet& plates = m_designs->GetPlateSet(true);
    const DesignPtr design = CDesigns::GetDesign(plates, "plate");
    // The same pointer for both spellings: the design is loaded at the first request and shared
    // after that.
    EXPECT_EQ(CDesigns::GetDesign(plates, "Plate"), design);
    const DesignObjectPtr a = CDesigns::GetDesignImage(plates, "Plate", true);
    const DesignObjectPtr b = CDesigns::GetDesignImage(plates, "Plate", false);
    EXPECT_NE(a, b);
    // Drawing on one copy must show neither in the design's own object nor in images handed out
    // later; the checks below look at both.
    AddFill(a, 0xFF, Inches(1, 1, 1, 1));
    LONG count = -1;
    design->GetObject(false)->GetCount(&count);
    EXPECT_EQ(count, 0) << "the design's own object is never given away";
    EXPECT_EQ(Render(CDesigns::GetVersionImage(plates, "Plate", true, false)), Render(b));
    EXPECT_THROW(CDesigns::GetDesign(plates, "Missing"), CMyException);
    EXPECT_TRUE(CDesigns::GetDesignStrings(plates, "Plate").isEmpty());
}

TEST_F(DesignsTest, ALibraryWithoutWatchingFindsNothing)
{
    Put("Plate.pit", DESIGN_PACK_PLATE_SIZED);
    // Stopped before the new library is created. TearDown stops it once more, so stopping twice
    // has to be allowed.
    CDesigns::StopWatching();
    auto designs = CDesigns::Create();
    designs->SetFolder(Root());
    EXPECT_TRUE(designs->GetSet(1).entries.empty());
}

// Waits for the next DesignsChange; the time it took, or -1.
qint64 WaitForChange(const ChangeCounter& counter, int before)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (counter.changes > before)
            return timer.elapsed();
    }
    return -1;
}

TEST_F(DesignsTest, ChangesOnDiskAreNoticedWithinAboutASecond)
{
    CDesigns::SetChangeDelay(1000);
    // Made before the first scan, so the file copied in later lands in a folder the library
    // already knows.
    QDir().mkpath(m_dir.filePath("sub"));
    m_designs->SetFolder(Root());
    // The design is saved outside the watched root first, so it appears there through a plain file
    // copy and not through the design's own save.
    QTemporaryDir staging;
    auto design = NewDesign(DESIGN_SHEET_LAYOUT);
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(staging.filePath("Copied.pst"))));

    int before = m_counter.changes;
    ASSERT_TRUE(QFile::copy(staging.filePath("Copied.pst"), m_dir.filePath("sub/Copied.pst")));
    qint64 took = WaitForChange(m_counter, before);
    ASSERT_GE(took, 0) << "a file copied in was not noticed";
    // Leaves a second and a half beyond the delay of 1000 for the notice and the scan.
    EXPECT_LT(took, 2500);
    EXPECT_EQ(Names(12), QStringList{"Copied"});

    before = m_counter.changes;
    design->m_description = u"Changed";
    // Saved over the copy under the same name, so only the content of a known file changes, and
    // the new title shows that it was read again.
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(m_dir.filePath("sub/Copied.pst"))));
    took = WaitForChange(m_counter, before);
    ASSERT_GE(took, 0) << "a changed file was not noticed";
    EXPECT_EQ(CDesigns::GetDesignTitle(m_designs->GetSet(12), "Copied"), "Changed");

    before = m_counter.changes;
    ASSERT_TRUE(QFile::remove(m_dir.filePath("sub/Copied.pst")));
    took = WaitForChange(m_counter, before);
    ASSERT_GE(took, 0) << "a removed file was not noticed";
    EXPECT_TRUE(Names(12).isEmpty());
}

} // namespace
