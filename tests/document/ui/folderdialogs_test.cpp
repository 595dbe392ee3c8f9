// The folder dialogs (online flags, folder selection) and the setup of details made from
// images, driven with QTest over a job file. With QUILLMAR_SCREENSHOT_DIR set, each dialog
// is also shown and saved there as a picture for a person to look at.

#include "../core/documentwkz_testing.h"

#include "document/details/detailsbulksettings.h"
#include "document/people/folderslist.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "document/ui/detailspopulatedlg.h"
#include "document/ui/folderonlinedlg.h"
#include "document/ui/folderselectdlg.h"
#include "resources/qtresources.h"
#include "support/dialogcontrols.h"
#include "support/menulistpick.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace wkztest;
using testsupport::Click;
using testsupport::Control;

namespace {

// Does nothing unless a screenshot folder is set. When it does run it leaves the dialog hidden, so
// a test that goes on to click must show the dialog again. The ASSERT inside ends this helper, not
// the test that called it.
void Screenshot(QDialog& dialog, const char* name)
{
    if (testsupport::ScreenshotFolder().isEmpty())
        return;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    testsupport::SaveScreenshot(dialog, QString::fromLatin1(name));
    dialog.hide();
}

// Online flags

struct OnlineCase {
    const char* name;
    DWORD exclude;
    DWORD present;
    // Each click toggles a box, so the order matters: the four single boxes are disabled while
    // Everything is ticked, and a case has to untick that one first.
    std::vector<int> clicks; // control ids, in order
    DWORD excludeAfter;
    DWORD presentAfter;
    // Lets a case check the flags a second time, in the form the user reads. An empty text means
    // that nothing is excluded.
    const char* shown; // the exclude value's short text after OK
};

// Makes test messages name the case instead of dumping the bytes of the struct.
void PrintTo(const OnlineCase& c, std::ostream* out)
{
    *out << c.name;
}

class FolderOnline : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(FolderOnline, OkGivesTheEditedFlags)
{
    const OnlineCase& c = GetParam();
    CFolderOnlineDlg dialog(c.exclude, c.present);
    dialog.show();
    // The clicks go to the shown dialog one after another, so each works on the state the one
    // before it left behind.
    for (int id : c.clicks)
        Click(Control<QCheckBox>(dialog, id));
    Click(Control<QPushButton>(dialog, CFolderOnlineDlg::IdOk));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ExcludeOnline(), c.excludeAfter) << std::hex << dialog.ExcludeOnline();
    EXPECT_EQ(dialog.PresentOnline(), c.presentAfter);
    EXPECT_EQ(FormatExcludeOnline(dialog.ExcludeOnline()), QString::fromLatin1(c.shown));
}

// The low byte 0xFF reads as "-Everything", and 0x100 on top of it adds the star for subfolders.
// In UnlistedBitsStay, unticking Everything and ticking the subject list takes 0x16 away from 0xFF
// and leaves 0xE9, so bits without a box of their own survive. The two present switches exclude
// each other: clicking self and then contents leaves contents alone. In the last case the present
// bit 0x10 has no box and is still there after self is switched off.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderOnline,
    ::testing::Values(
        OnlineCase{"EverythingAndSubfoldersKept", 0x1FF, 0, {}, 0x1FF, 0, "-Everything *"},
        OnlineCase{"AllFourBoxesMakeEverything",
                   0,
                   0,
                   {CFolderOnlineDlg::IdSubjectList, CFolderOnlineDlg::IdFamilyList, CFolderOnlineDlg::IdFolderList,
                    CFolderOnlineDlg::IdImages},
                   0xFF,
                   0,
                   "-Everything"},
        OnlineCase{"UnlistedBitsStay", 0xFF, 0, {CFolderOnlineDlg::IdEverything, CFolderOnlineDlg::IdSubjectList},
                   0xE9, 0, "-I/Subject"},
        OnlineCase{"OnePresentSwitchAtATime",
                   0,
                   0,
                   {CFolderOnlineDlg::IdPresentSelf, CFolderOnlineDlg::IdPresentContents},
                   0,
                   PresentOnlineContents,
                   ""},
        OnlineCase{"SubfoldersAloneAndOtherPresentBitsKept",
                   ExcludeOnlineImages,
                   0x10 | PresentOnlineSelf,
                   {CFolderOnlineDlg::IdSubfolders, CFolderOnlineDlg::IdPresentSelf},
                   ExcludeOnlineImages | ExcludeOnlineSubfolders,
                   0x10,
                   "-Images *"}),
    [](const ::testing::TestParamInfo<OnlineCase>& info) { return std::string(info.param.name); });

TEST(FolderOnlineDialog, EverythingDisablesTheFourBoxesAndCancelKeepsTheValues)
{
    CFolderOnlineDlg dialog(0x1FF, PresentOnlineSelf);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Folder exclude/present online"));
    QCheckBox* everything = Control<QCheckBox>(dialog, CFolderOnlineDlg::IdEverything);
    QCheckBox* subjects = Control<QCheckBox>(dialog, CFolderOnlineDlg::IdSubjectList);
    EXPECT_TRUE(everything->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, CFolderOnlineDlg::IdSubfolders)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, CFolderOnlineDlg::IdPresentSelf)->isChecked());
    // With Everything ticked the single boxes are shown empty and disabled, although their bits
    // are set in 0x1FF; the one box stands for them all.
    EXPECT_FALSE(subjects->isChecked());
    EXPECT_FALSE(subjects->isEnabled());
    Click(everything);
    EXPECT_TRUE(subjects->isEnabled());
    Screenshot(dialog, "folder-online");
    // Screenshot hides the dialog when it takes a picture, and the clicks below need it visible.
    dialog.show();
    Click(subjects);
    Click(Control<QPushButton>(dialog, CFolderOnlineDlg::IdCancel));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // By now Everything is unticked and the subject list ticked. After Cancel the getters must
    // still give the values passed to the constructor.
    EXPECT_EQ(dialog.ExcludeOnline(), 0x1FFu);
    EXPECT_EQ(dialog.PresentOnline(), DWORD(PresentOnlineSelf));
}

// Folder selection

class FolderSelect : public JobFileTest {
protected:
    // Builds a small tree in a new job file. The folders are added out of order and in mixed case
    // on purpose: sorting by character code would put "alpha" after "Zulu", so the expected order
    // proves that case is ignored. An empty parent id makes a top-level folder, while Yankee and
    // bravo go under Zulu.
    void SetUp() override
    {
        JobFileTest::SetUp();
        InitQtResources();
        const CStringW file = path(QStringLiteral("folders.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        m_zulu = document.AddFolder(CObjectID(), u"Zulu", CDetailsValues());
        m_alpha = document.AddFolder(CObjectID(), u"alpha", CDetailsValues());
        m_mike = document.AddFolder(CObjectID(), u"Mike", CDetailsValues());
        m_inner = document.AddFolder(m_zulu, u"Yankee", CDetailsValues());
        document.AddFolder(m_zulu, u"bravo", CDetailsValues());
    }

    // Lists direct children only, so the top level and the inside of a folder are checked
    // separately.
    static QStringList Texts(QTreeWidgetItem* parent)
    {
        QStringList texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    // Searches the whole tree, closed branches included, and expects exactly one hit. With no hit
    // it records a failure and returns null, so the names passed in must exist in the tree and be
    // unique.
    QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }

    CTheDocument document{CTheDocument::StoreJobFile};
    // Ids returned by AddFolder in SetUp, compared with what the dialogs give back. The id of
    // bravo is not kept, as no test chooses that folder.
    CObjectID m_zulu, m_alpha, m_mike, m_inner;
};

TEST_F(FolderSelect, ShowsTheTreeInAlphabeticalOrderAndStartsOnTheFolder)
{
    CFolderSelectDlg dialog(document, m_inner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Folder"));
    QTreeWidget* tree = Control<QTreeWidget>(dialog, CFolderSelectDlg::IdTree);
    EXPECT_EQ(Texts(tree->invisibleRootItem()), QStringList({"alpha", "Mike", "Zulu"}));
    // Sorting applies inside a folder as well: bravo was added after Yankee and still comes first.
    EXPECT_EQ(Texts(Find(tree, QStringLiteral("Zulu"))), QStringList({"bravo", "Yankee"}));
    ASSERT_EQ(tree->selectedItems().size(), 1);
    // The start folder lies one level down, so the dialog has to find it below Zulu and not just
    // among the top-level items.
    EXPECT_EQ(tree->selectedItems().first()->text(0), QStringLiteral("Yankee"));
    EXPECT_EQ(dialog.focusWidget(), tree);
    tree->expandAll();
    Screenshot(dialog, "folder-select");
    // Needed after Screenshot, which may have hidden the dialog; the mouse click below is aimed at
    // the item's place on the screen.
    dialog.show();

    QTreeWidgetItem* mike = Find(tree, QStringLiteral("Mike"));
    // Mouse input of an item view arrives at its viewport, and visualItemRect gives the position
    // in the viewport's coordinates, so the click is sent there and not to the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(mike).center());
    Click(Control<QPushButton>(dialog, CFolderSelectDlg::IdOk));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetFolder(), m_mike);
}

TEST_F(FolderSelect, AFolderNotInTheJobStartsWithNothingSelected)
{
    // An id that matches no folder is not replaced by some other choice: nothing is selected, OK
    // is disabled and the focus starts on Cancel.
    CFolderSelectDlg dialog(document, CObjectID(u"no-such-folder"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = Control<QTreeWidget>(dialog, CFolderSelectDlg::IdTree);
    QPushButton* ok = Control<QPushButton>(dialog, CFolderSelectDlg::IdOk);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), Control<QPushButton>(dialog, CFolderSelectDlg::IdCancel));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(tree->findItems(QStringLiteral("[none]"), Qt::MatchExactly).isEmpty()) << "none is not allowed";

    // A double click: the first click selects, the second opens.
    const QPoint alpha = tree->visualItemRect(Find(tree, QStringLiteral("alpha"))).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, alpha);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, alpha);
    // The double click accepts the dialog by itself; OK is not pressed in this test.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetFolder(), m_alpha);
}

TEST_F(FolderSelect, NoneStandsFirstAndGivesTheEmptyId)
{
    // The last argument allows "[none]". The empty start id then selects that entry, unlike an
    // unknown id, which selects nothing.
    CFolderSelectDlg dialog(document, CObjectID(), nullptr, true);
    dialog.show();
    QTreeWidget* tree = Control<QTreeWidget>(dialog, CFolderSelectDlg::IdTree);
    // "[none]" is kept ahead of the sorted folders and is not sorted among them.
    EXPECT_EQ(Texts(tree->invisibleRootItem()), QStringList({"[none]", "alpha", "Mike", "Zulu"}));
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(tree->selectedItems().first()->text(0), QStringLiteral("[none]"));
    Click(Control<QPushButton>(dialog, CFolderSelectDlg::IdOk));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetFolder().IsEmpty());
}

TEST_F(FolderSelect, PopulateChoosesItsFolderInTheTree)
{
    CDetailsPopulateDlg populate(document, DetailsKindSubjects, m_zulu);
    // The select dialog opens modal; answer it once it is up.
    QTimer::singleShot(0, [this] {
        auto* select = qobject_cast<CFolderSelectDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(select, nullptr);
        QTreeWidget* tree = Control<QTreeWidget>(*select, CFolderSelectDlg::IdTree);
        // The dialog must open on Zulu, the folder the populate dialog was built with.
        EXPECT_EQ(tree->selectedItems().value(0)->text(0), QStringLiteral("Zulu"));
        tree->setCurrentItem(Find(tree, QStringLiteral("Yankee")));
        Click(Control<QPushButton>(*select, CFolderSelectDlg::IdOk));
    });
    // This click returns only when the select dialog has closed. The timer above has to be set
    // before it, because its function runs inside the event loop of that modal dialog and ends it
    // with OK.
    Click(Control<QPushButton>(populate, CDetailsPopulateDlg::IdSelect));
    // The choice has to arrive in two places: the id that the caller reads and the name shown in
    // the label.
    EXPECT_EQ(populate.GetFolder(), m_inner);
    EXPECT_EQ(Control<QLabel>(populate, CDetailsPopulateDlg::IdFolderName)->text(), QStringLiteral("Yankee"));
}

// Details from images setup

class FromImagesSetup : public JobFileTest {
protected:
    // Replaces the default fields by a known few, so that the tests can count the menu entries:
    // two family fields, and one item field that the subjects dialog offers. The setup is taken as
    // a copy, changed and stored back; editing the copy alone would not reach the document.
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = path(QStringLiteral("setup.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        CDetailsSetup setup = Store(document).GetDetails().setup;
        setup.FamilyFields.Clear();
        setup.FamilyFields.Add(CDetailsField(CObjectID(QStringLiteral("m1")), QStringLiteral("Phone")));
        setup.FamilyFields.Add(CDetailsField(CObjectID(QStringLiteral("m2")), QStringLiteral("Photo No")));
        setup.ItemFields.Clear();
        setup.ItemFields.Add(CDetailsField(CObjectID(QStringLiteral("i1")), QStringLiteral("Lastname")));
        Store(document).SetDetailsSetup(setup);
    }
    // These settings are kept per kind outside the document and would outlast it. Resetting all
    // three kinds keeps one test from seeing what another one stored.
    void TearDown() override
    {
        for (int kind : {DetailsKindFolders, DetailsKindSubjects, DetailsKindFamilies})
            SetDetailsFromImagesSettings(kind, DetailsFromImagesSettings());
        JobFileTest::TearDown();
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(FromImagesSetup, CaptionAndExistingTextNameTheKind)
{
    const struct {
        int kind;
        const char* objects;
    } kinds[] = {{DetailsKindFolders, "folders"}, {DetailsKindFamilies, "familes"}, {DetailsKindSubjects, "subjects"}};
    for (const auto& k : kinds) {
        CDetailsFromImagesSetupDlg dialog(document, k.kind);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create %1 for unmatched images").arg(k.objects));
        // The width is compared with the title as measured in the dialog's font, so the check
        // holds for whichever kind has the longest title.
        EXPECT_GT(dialog.minimumWidth(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()))
            << "the title bar shows the whole title";
        EXPECT_EQ(Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdMatchExisting)->text(),
                  QStringLiteral("also match with existing %1").arg(k.objects));
    }
}

TEST_F(FromImagesSetup, OpensOnTheStoredSettings)
{
    DetailsFromImagesSettings stored;
    // A mix of states: the number source is on with a field spelled in another case, the tag
    // source is off and names a field that does not exist, and matching with existing objects is
    // on while face matching itself is off.
    stored.UseImageNo = true;
    stored.ImageNoField = QStringLiteral("photo NO");
    stored.ImageTagField = QStringLiteral("GONE");
    stored.MatchFacesExisting = true;
    SetDetailsFromImagesSettings(DetailsKindFamilies, stored);

    CDetailsFromImagesSetupDlg dialog(document, DetailsKindFamilies);
    dialog.show();
    CMenuList* number = Control<CMenuList>(dialog, CDetailsFromImagesSetupDlg::IdNumberField);
    // "[undefined]" plus the two family fields, Phone and Photo No.
    EXPECT_EQ(number->GetCount(), 3);
    EXPECT_EQ(number->GetItemText(0), QStringLiteral("[undefined]"));
    EXPECT_EQ(number->GetCurText(), QStringLiteral("Photo No")) << "found without regard to case";
    EXPECT_TRUE(number->isEnabled());
    CMenuList* tag = Control<CMenuList>(dialog, CDetailsFromImagesSetupDlg::IdTagField);
    // The stored field GONE is not in the list, so the menu falls back to entry 0, "[undefined]".
    EXPECT_EQ(tag->GetCurInt(), 0);
    EXPECT_FALSE(tag->isEnabled());
    EXPECT_FALSE(Control<QLabel>(dialog, CDetailsFromImagesSetupDlg::IdTagLabel)->isEnabled());
    QCheckBox* existing = Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdMatchExisting);
    EXPECT_TRUE(existing->isChecked());
    // Ticked but disabled, since it refines face matching, which is off here.
    EXPECT_FALSE(existing->isEnabled());
    Screenshot(dialog, "details-from-images-setup");
    dialog.show();

    // Kept while disabled, and stored as ticked.
    Click(Control<QPushButton>(dialog, CDetailsFromImagesSetupDlg::IdOk));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const DetailsFromImagesSettings after = GetDetailsFromImagesSettings(DetailsKindFamilies);
    EXPECT_TRUE(after.MatchFacesExisting);
    EXPECT_FALSE(after.MatchFaces);
    // The field name is stored in upper case: the entry Photo No is written back as PHOTO NO. This
    // is why the lookup on opening has to ignore case.
    EXPECT_EQ(after.ImageNoField, QStringLiteral("PHOTO NO"));
    EXPECT_EQ(after.ImageTagField, QString()) << "[undefined] stores no field";
}

TEST_F(FromImagesSetup, ATickedSourceWithoutAFieldDisablesOk)
{
    CDetailsFromImagesSetupDlg dialog(document, DetailsKindSubjects);
    dialog.show();
    QPushButton* ok = Control<QPushButton>(dialog, CDetailsFromImagesSetupDlg::IdOk);
    QCheckBox* useTag = Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdUseTag);
    CMenuList* tag = Control<CMenuList>(dialog, CDetailsFromImagesSetupDlg::IdTagField);
    // With no source ticked OK is available. What blocks it is a ticked source whose field is
    // still "[undefined]", as the next steps show.
    EXPECT_TRUE(ok->isEnabled());
    Click(useTag);
    EXPECT_TRUE(tag->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    PickMenuListText(tag, QStringLiteral("Lastname"));
    EXPECT_TRUE(ok->isEnabled());
    PickMenuListText(tag, QStringLiteral("[undefined]"));
    EXPECT_FALSE(ok->isEnabled());
    // Unticking the source lifts the block even though its menu still says "[undefined]".
    Click(useTag);
    EXPECT_TRUE(ok->isEnabled());

    Click(useTag);
    // The menu was left on "[undefined]" above, so ticking the source again needs a new choice
    // before OK can be clicked.
    PickMenuListText(tag, QStringLiteral("Lastname"));
    Click(Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdMatchFaces));
    EXPECT_TRUE(Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdMatchExisting)->isEnabled());
    Click(ok);
    const DetailsFromImagesSettings after = GetDetailsFromImagesSettings(DetailsKindSubjects);
    EXPECT_TRUE(after.UseImageTag);
    EXPECT_EQ(after.ImageTagField, QStringLiteral("LASTNAME"));
    EXPECT_TRUE(after.MatchFaces);
    // The two sources that were not touched must stay off.
    EXPECT_FALSE(after.UseImageNo || after.UseImageFilename);
    EXPECT_EQ(GetDetailsFromImagesSettings(DetailsKindFamilies).ImageTagField, QString()) << "only its own kind";
}

TEST_F(FromImagesSetup, CancelLeavesTheSettings)
{
    CDetailsFromImagesSetupDlg dialog(document, DetailsKindSubjects);
    dialog.show();
    Click(Control<QCheckBox>(dialog, CDetailsFromImagesSetupDlg::IdMatchFaces));
    Click(Control<QPushButton>(dialog, CDetailsFromImagesSetupDlg::IdCancel));
    // The tick made before Cancel must not be stored. False is a sound expectation here because
    // TearDown resets the settings after each test of this fixture.
    EXPECT_FALSE(GetDetailsFromImagesSettings(DetailsKindSubjects).MatchFaces);
}

} // namespace
