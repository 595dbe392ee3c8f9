// The export wizard's pages over a job file and an SQL job, the command end to end through
// the wizard and the run window, and screenshots of both.

#include "document/store/peopletypes.h"
#include "export/exportcommand.h"
#include "export/exportdlg.h"
#include "export/exportitemssetppg.h"
#include "export/exportschoolfieldsppg.h"
#include "export/exportwizard.h"
#include "export/exportwriter.h"
#include "export/yearbookexport.h"
#include "foundation/localehelpers.h"
#include "labjob.h"
#include "support/screenshot.h"

#include "platform/prompt.h"
#include "support/answeringprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <map>

using namespace exporttest;

namespace {

// Exercises the export wizard page by page, then the whole command and its run window, on each
// kind of job store. The fixture builds a job, the types from the test data and one CExport, and
// creates a wizard over them on first use. Tests put fields, subjects and settings in place, move
// through the pages with Next, Back or OnKillActive, and read the result from the CExport and the
// shared export settings. Whole-command tests queue a timer that answers the modal wizard, since
// the command blocks until it closes. The wizard works on the export, the categories and the
// document, so it must be destroyed before them.
class ExportWizardTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Leaves SetUp before anything is built; the body is skipped, and TearDown then only
        // resets null pointers.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
        // Reads the folder directly into the fixture's own list, so these tests do not depend on
        // the list kept for a program run.
        m_categories = ReadExportCategories(DataDir() + QStringLiteral("/Exports"));
        m_export = std::make_unique<CExport>(&Job().Document());
    }
    // Takes things down in the reverse order of use: the wizard refers to the export and the
    // categories, and the export points to the job's document.
    void TearDown() override
    {
        m_wizard.reset();
        m_export.reset();
        m_job.reset();
    }

    LabJob& Job() { return *m_job; }

    // Builds the wizard on the first call, so whatever its pages should start from has to be set
    // before. After m_wizard.reset() the next call builds a new one over the same export.
    CExportCommandWizard& Wizard()
    {
        if (!m_wizard) {
            m_wizard = std::make_unique<CExportCommandWizard>(Job().Document(), *m_export, m_categories);
            // A QWizard enters its start page when shown or restarted; these tests mostly never
            // show it, so without this there would be no current page.
            m_wizard->restart();
        }
        return *m_wizard;
    }

    // The index and the page class must belong together, or the cast gives null. Calling this can
    // be what creates the wizard.
    template <class Page>
    Page& PageOf(int index)
    {
        auto* page = qobject_cast<Page*>(Wizard().page(index));
        EXPECT_TRUE(page);
        return *page;
    }

    // Sets the category before the type, because the row counts within the types of the chosen
    // category.
    void ChooseType(int category, int type)
    {
        auto& what = PageOf<CExportWhatPpg>(CExportWizard::PageWhat);
        what.CategoryBox()->setCurrentIndex(category);
        what.TypeList()->setCurrentRow(type);
    }

    // Gives the first row with exactly this text, or -1. Where two rows have the same name, this
    // finds the earlier one.
    static int RowOf(const QListWidget& list, const QString& text)
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->text() == text)
                return row;
        return -1;
    }

    // Goes on with Next as far as the wizard goes, choosing the ID field where it is asked
    // for; the pages visited.
    std::vector<int> WalkForward()
    {
        // Starts with the page the wizard is on, so the result can be compared with a complete
        // page list.
        std::vector<int> visited{Wizard().currentId()};
        // nextId() is -1 on the last page.
        while (Wizard().nextId() != -1) {
            if (Wizard().currentId() == CExportWizard::PageNameId) {
                auto& names = PageOf<CExportNameIDPpg>(CExportWizard::PageNameId);
                names.IdList()->setCurrentRow(RowOf(*names.IdList(), QStringLiteral("ID")));
            }
            Wizard().next();
            // A page that refuses Next leaves the current page as it was. Stopping here gives a
            // list that is too short, which the caller's comparison reports, in place of an
            // endless loop.
            if (Wizard().currentId() == visited.back())
                break;
            visited.push_back(Wizard().currentId());
        }
        return visited;
    }

    std::unique_ptr<LabJob> m_job;
    std::vector<CExportCategory> m_categories;
    std::unique_ptr<CExport> m_export;
    std::unique_ptr<CExportCommandWizard> m_wizard;
};

// Short names that let the expected page lists below fit on one line each.
enum : int {
    What = CExportWizard::PageWhat,
    Lab = CExportWizard::PageLabInfo,
    NameId = CExportWizard::PageNameId,
    Grouping = CExportWizard::PageGrouping,
    Subjects = CExportWizard::PageItemsSet,
    School = CExportWizard::PageSchoolFields,
    School2 = CExportWizard::PageSchoolFields2,
    Paths = CExportWizard::PagePaths,
};

TEST_P(ExportWizardTest, TheChosenTypeDecidesWhichPagesNextAndBackVisit)
{
    // Each row names a type by category and row and lists the pages in the order of a walk
    // forward.
    const struct {
        const char* name;
        int category, type;
        std::vector<int> pages;
    } cases[] = {
        {"standard with a group column", 0, 0, {What, NameId, Grouping, Subjects, Paths}},
        {"QVT without one", 0, 1, {What, NameId, Subjects, Paths}},
        {"yearbook", 1, 0, {What, Lab, NameId, Grouping, Subjects, School, School2, Paths}},
        {"SIMPLEPHOTO", 1, 2, {What, NameId, Subjects, Paths}},
    };
    for (const auto& c : cases) {
        // A new wizard per case, so no page history from the previous type is left when walking
        // back.
        m_wizard.reset();
        ChooseType(c.category, c.type);
        EXPECT_EQ(WalkForward(), c.pages) << c.name;
        // Back is followed from the last page, and each page is put in front, so the result reads
        // forwards and can be compared with the same list.
        std::vector<int> back{Wizard().currentId()};
        while (Wizard().currentId() != What) {
            Wizard().back();
            back.insert(back.begin(), Wizard().currentId());
        }
        EXPECT_EQ(back, c.pages) << c.name;
    }
    // Changing the type on the first page changes the way on.
    ChooseType(0, 1);
    EXPECT_EQ(WalkForward(), (std::vector<int>{What, NameId, Subjects, Paths}));
}

TEST_P(ExportWizardTest, TheNamePageRefusesTheSameFieldTwiceAndEmptiesTheIdForATypeWithoutIds)
{
    ChooseType(1, 0); // the yearbook without an ID column
    // For this type the lab page lies between the type page and the name page, hence two steps.
    Wizard().next();
    Wizard().next();
    ASSERT_EQ(Wizard().currentId(), NameId);
    auto& page = PageOf<CExportNameIDPpg>(NameId);
    EXPECT_TRUE(page.TwoFields()->isChecked());
    EXPECT_EQ(page.NameLabel()->text(), QStringLiteral("&Last name field"));
    EXPECT_EQ(page.NameList()->currentItem()->text(), QStringLiteral("Last"));
    EXPECT_EQ(page.FirstList()->currentItem()->text(), QStringLiteral("First"));
    // A type without an ID column hides the question and disables the list, yet the page can still
    // be completed.
    EXPECT_TRUE(page.HasIdBox()->isHidden());
    EXPECT_FALSE(page.IdList()->isEnabled());

    // Both lists show the same fields in the same rows, so copying the row picks "Last" twice.
    page.FirstList()->setCurrentRow(page.NameList()->currentRow());
    EXPECT_FALSE(page.isComplete());
    // Calls next() directly, which works even when the button is disabled, so the page itself has
    // to refuse.
    Wizard().next();
    EXPECT_EQ(Wizard().currentId(), NameId) << "a forced Next stays";

    page.FirstList()->setCurrentRow(RowOf(*page.FirstList(), QStringLiteral("First")));
    // Plants an ID as if left from an earlier choice; leaving the page must empty it, because this
    // type takes none.
    m_export->idField = Job().Field(QStringLiteral("ID"));
    Wizard().next();
    EXPECT_EQ(Wizard().currentId(), Grouping);
    // Mode 0 stands for separate last and first name fields; the test below gets mode 1 for one
    // whole name.
    EXPECT_EQ(m_export->nameMode, 0);
    EXPECT_EQ(m_export->lastNameField, Job().Field(QStringLiteral("Last")));
    EXPECT_EQ(m_export->firstNameField, Job().Field(QStringLiteral("First")));
    EXPECT_TRUE(m_export->idField.IsEmpty());
}

TEST_P(ExportWizardTest, AJobWithOnlyAWholeNameFieldStartsInOneFieldMode)
{
    // Replaces the job's subject fields before the wizard exists, so that the name page is built
    // from these two only.
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Name"), DetailTypeText, DetailSpecialWholeName));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Number"), DetailTypeText, DetailSpecialUnique));
    Job().Document().SetItemDetailFields(fields);
    ChooseType(0, 0);
    Wizard().next();
    auto& page = PageOf<CExportNameIDPpg>(NameId);
    EXPECT_TRUE(page.OneField()->isChecked());
    EXPECT_EQ(page.NameLabel()->text(), QStringLiteral("&Whole name field"));
    EXPECT_FALSE(page.FirstList()->isEnabled());
    EXPECT_TRUE(page.HasIdBox()->isChecked()) << "the standard kind needs an ID";
    // Complete without any choice by the test: the unique field "Number" is already selected as
    // the ID, as the stored idField shows at the end.
    EXPECT_TRUE(page.isComplete());
    Wizard().next();
    EXPECT_EQ(m_export->nameMode, 1);
    EXPECT_EQ(m_export->wholeNameField, Job().Field(QStringLiteral("Name")));
    EXPECT_EQ(m_export->idField, Job().Field(QStringLiteral("Number")));
}

TEST_P(ExportWizardTest, TheTypePageOffersWhatTheTypeAllowsAndStoresTheChoices)
{
    {
        // An empty category list leaves the page with nothing to choose, and so it stays
        // incomplete.
        std::vector<CExportCategory> none;
        CExportCommandWizard empty(Job().Document(), *m_export, none);
        empty.restart();
        auto* what = qobject_cast<CExportWhatPpg*>(empty.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->count(), 0);
        EXPECT_FALSE(what->isComplete()) << "without definitions only Cancel ends the wizard";
    }
    // A reference to the shared settings, so what the wizards below store can be read through it.
    CExportSettings& settings = GetExportSettings();
    {
        // A first export: the first category's types are offered, none is chosen yet.
        settings.TypeCategory = -1;
        // Category and index of -1 mean that no earlier choice is remembered.
        settings.TypeIndex = -1;
        CExportCommandWizard first(Job().Document(), *m_export, m_categories);
        first.restart();
        auto* what = qobject_cast<CExportWhatPpg*>(first.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->currentIndex(), 0);
        EXPECT_GT(what->TypeList()->count(), 0);
        // Offering a first category is not the same as choosing a type: the page stays incomplete
        // until a row is selected.
        EXPECT_TRUE(what->TypeList()->selectedItems().isEmpty());
        EXPECT_FALSE(what->isComplete());
    }
    // Set to false so that the forced tick can be told apart from the user's own choice: the box
    // shows ticked for the greyscale type, but false must remain stored.
    settings.Greyscale = false;
    // Names a crop view the job does not have; the page falls back to "[default]" and an empty
    // name is stored.
    settings.ImageView = QStringLiteral("gone");
    ChooseType(1, 1); // greyscale only, with a larger size
    auto& what = PageOf<CExportWhatPpg>(What);
    EXPECT_FALSE(what.GreyscaleBox()->isEnabled());
    EXPECT_TRUE(what.GreyscaleBox()->isChecked());
    EXPECT_TRUE(what.LargerBox()->isEnabled());
    EXPECT_TRUE(what.DosNamesBox()->isEnabled());
    EXPECT_TRUE(what.ImagesBox()->isEnabled());
    ASSERT_EQ(what.ViewBox()->count(), 1) << "a job without crop views offers only the default";
    EXPECT_EQ(what.ViewBox()->currentText(), QStringLiteral("[default]"));
    // The row of the box is stored as it is, so row 2 becomes WhatImages 2.
    what.ImagesBox()->setCurrentIndex(2);
    what.Utf8Box()->setChecked(true);
    // Leaving the page is what stores its choices; the settings are compared only after this.
    Wizard().next();
    EXPECT_FALSE(settings.Greyscale) << "the user's own choice stays";
    EXPECT_EQ(settings.WhatImages, 2);
    EXPECT_TRUE(settings.Utf8TextFiles);
    EXPECT_TRUE(settings.ImageView.isEmpty());
    EXPECT_TRUE(m_export->imageViewCode.isEmpty());
    EXPECT_EQ(settings.TypeCategory, 1);
    EXPECT_EQ(settings.TypeIndex, 1);

    // The wizard is the same, so the page reference still holds, and its boxes follow the new type
    // at once.
    ChooseType(0, 0); // a standard type allows neither
    EXPECT_FALSE(what.GreyscaleBox()->isChecked());
    EXPECT_FALSE(what.GreyscaleBox()->isEnabled());
    EXPECT_FALSE(what.LargerBox()->isEnabled());
    EXPECT_FALSE(what.DosNamesBox()->isEnabled());
}

TEST_P(ExportWizardTest, TheSubjectsPageTicksFoldersAndTakesSubjectsInAndOutByHand)
{
    // The folder and subjects exist before the page is built, because it reads the job then. Ann
    // goes into the job's "Class 1", Bob into "Grade 2" and Cid into no folder.
    const CObjectID grade2 = Job().Document().AddFolder(CObjectID(), u"Grade 2", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    const CObjectID bob = Job().AddSubjectIn(grade2, QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2"));
    const CObjectID cid = Job().AddSubjectIn(CObjectID(), QStringLiteral("Cid"), QStringLiteral("Sun"), QStringLiteral("3"));
    auto& page = PageOf<CExportItemsSetPpg>(Subjects);
    QTreeWidgetItem* all = page.Tree()->topLevelItem(0);
    ASSERT_EQ(all->childCount(), 2);
    EXPECT_EQ(all->child(0)->text(0), QStringLiteral("Class 1"));
    EXPECT_EQ(page.Grid(0)->count(), 3) << "every folder and all subjects start ticked";

    // The top row stands for subjects in no folder, not for a master switch, so only Cid is
    // affected.
    all->setCheckState(0, Qt::Unchecked); // a click on the box
    EXPECT_EQ(all->checkState(0), Qt::Unchecked);
    EXPECT_EQ(all->child(0)->checkState(0), Qt::Checked) << "the folders stay ticked";
    EXPECT_EQ(page.Grid(0)->count(), 2) << "the subject in no folder drops out";
    // NotTicked means left out by the folder ticks; Removed and Added below are choices made on a
    // single subject.
    EXPECT_EQ(page.StateOf(cid), CExportItemsSetPpg::NotTicked);

    page.Grid(0)->item(0)->setCheckState(Qt::Unchecked); // Ann, first by name
    EXPECT_EQ(page.StateOf(ann), CExportItemsSetPpg::Removed);
    // The second grid lists the subjects under the tree's current row, whether they are taken or
    // not, so Cid can be ticked there.
    page.Tree()->setCurrentItem(all);
    ASSERT_EQ(page.Grid(1)->count(), 3);
    // Looks the row up by display name, since that is the text the grid shows.
    page.Grid(1)->item(RowOf(*page.Grid(1), QString::fromStdU16String(Job().Document().GetItemDisplayName(cid))))
        ->setCheckState(Qt::Checked);
    EXPECT_EQ(page.StateOf(cid), CExportItemsSetPpg::Added);
    EXPECT_EQ(page.Grid(1)->item(0)->checkState(), Qt::Unchecked) << "Ann shows removed in both grids";

    // Stores the page's state into the export's items set, as leaving the page does.
    page.OnKillActive();
    const CItemsSet& set = m_export->itemsSet;
    EXPECT_EQ(set.Included.size(), 2);
    // Lets the document resolve the stored set into subjects, which checks what an export would
    // take: Bob by his folder and Cid by hand, but not Ann.
    const UnphotographedItems found =
        Job().Document().GetUnphotographedItems(set.Included, set.GetsCopy, set.ThirdList, set.WithCopies);
    EXPECT_EQ(found.Items, (std::set<CObjectID>{bob, cid}));

    // Ann's folder goes as well, yet she remains Removed and does not fall back to NotTicked.
    all->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(page.StateOf(ann), CExportItemsSetPpg::Removed) << "a hand-made choice stays";

    // Shown as small as the wizard lets it be, each tab still shows its whole title.
    QTabWidget& tabs = *page.Tabs();
    tabs.setParent(nullptr); // alone, at the least size its layout may give it
    // Without a parent the layout no longer stretches the tabs, so they can be brought down to the
    // least size.
    tabs.resize(tabs.minimumSizeHint());
    tabs.show();
    // Lets the pending show and resize events run, so the tab rectangles measured below are the
    // final ones.
    QApplication::processEvents();
    const QFontMetrics metrics(page.Tabs()->tabBar()->font());
    for (int tab = 0; tab < 2; ++tab) {
        const QRect shown = page.Tabs()->tabBar()->tabRect(tab);
        // The tab must be wider than its text, or the title would be shortened.
        EXPECT_GT(shown.width(), metrics.horizontalAdvance(page.Tabs()->tabText(tab)))
            << page.Tabs()->tabText(tab).toStdString();
        EXPECT_LE(shown.right(), page.Tabs()->tabBar()->width()) << "not cut by the bar's edge";
    }
    // Gives the tabs back to the page, which then owns and deletes them again.
    tabs.setParent(&page);
}

// The page's folders and subjects sort as the subjects mode sorts them: by the user's
// collation without regard to case, so a Danish user finds Å after Z and an English one
// beside A, never after Z by character code.
TEST_P(ExportWizardTest, TheSubjectsPageListsFoldersAndSubjectsInTheUsersCollation)
{
    CTheDocument& document = Job().Document();
    // Together with the job's own "Class 1" these make four folders; the lower-case "delta" shows
    // whether case is ignored.
    for (const char16_t* folder : {u"Zeta", u"\u00c5sen", u"delta"})
        document.AddFolder(CObjectID(), folder, CDetailsValues());
    // Maps a subject's ID to its last name, so that the grid's order can be read without depending
    // on how display names are put together.
    std::map<QString, QString> lastNameOf;
    for (const char* last : {"Zieli\u0144ski", "\u00c5berg", "\u00d8deg\u00e5rd", "\u00c7elik", "brown", "Davis"}) {
        const QString name = QString::fromUtf8(last);
        lastNameOf[Job().AddSubject(QStringLiteral("Ann"), name, name).toQString()] = name;
    }
    const struct {
        const char* name;
        QLocale locale;
        QStringList folders;
        QStringList subjects;
    } cases[] = {
        {"English", QLocale(QLocale::English, QLocale::UnitedStates),
         {"\u00c5sen", "Class 1", "delta", "Zeta"},
         {"\u00c5berg", "brown", "\u00c7elik", "Davis", "\u00d8deg\u00e5rd", "Zieli\u0144ski"}},
        {"Danish", QLocale(QLocale::Danish, QLocale::Denmark),
         {"Class 1", "delta", "Zeta", "\u00c5sen"},
         {"brown", "\u00c7elik", "Davis", "Zieli\u0144ski", "\u00d8deg\u00e5rd", "\u00c5berg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in force before the page is built, because the order is made then; it ends with
        // each pass of the loop.
        const ScopedUserLocale locale(c.locale);
        // A page built under the previous locale would keep that order.
        m_wizard.reset();
        auto& page = PageOf<CExportItemsSetPpg>(Subjects);
        QTreeWidgetItem* all = page.Tree()->topLevelItem(0);
        QStringList folders;
        for (int i = 0; i < all->childCount(); ++i)
            folders << all->child(i)->text(0);
        EXPECT_EQ(folders, c.folders);
        QStringList subjects;
        // Each row carries its subject's ID under Qt::UserRole.
        for (int row = 0; row < page.Grid(0)->count(); ++row)
            subjects << lastNameOf[page.Grid(0)->item(row)->data(Qt::UserRole).toString()];
        EXPECT_EQ(subjects, c.subjects);
    }
}

TEST_P(ExportWizardTest, TheSchoolPagesRememberFieldsByNameAndFillTheValueSources)
{
    // The job's subjects already have a "Grade" field, so this makes the name ambiguous on
    // purpose; "Room" exists for folders only.
    CDetailsFields folderFields;
    folderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Grade")));
    folderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Room")));
    Job().Document().SetFolderDetailFields(folderFields);
    CExportSettings& settings = GetExportSettings();
    // Four remembered columns: a name in another case, the folder entry in another case, a name
    // that matches nothing, and one that is switched off.
    settings.SchoolFields[SchoolHomeRoom] = {true, QStringLiteral("grade")};
    settings.SchoolFields[SchoolPeriod] = {true, QStringLiteral("[FOLDER]")};
    settings.SchoolFields[SchoolTeacher] = {true, QStringLiteral("nothing of that name")};
    settings.SchoolFields[SchoolTrack] = {false, QStringLiteral("Room")};

    auto& first = PageOf<CExportSchoolFieldsPpg>(School);
    EXPECT_EQ(first.List(0)->currentItem()->text(), QStringLiteral("Grade"));
    // RowOf gives the first "Grade" in the list, so equal rows mean that the subject's field was
    // selected, not the folder's.
    EXPECT_EQ(first.List(0)->currentRow(), RowOf(*first.List(0), QStringLiteral("Grade")))
        << "the subject field comes before the folder field of the same name";
    EXPECT_EQ(first.List(1)->currentItem()->text(), QStringLiteral("[folder]"));
    // The teacher column is ticked, but its remembered name matches no row.
    EXPECT_FALSE(first.isComplete()) << "a ticked column without a field";
    EXPECT_EQ(first.SchoolName()->text(), QString::fromStdU16String(Job().Document().GetJobName()));
    auto& second = PageOf<CExportSchoolFieldsPpg>(School2);
    EXPECT_EQ(RowOf(*second.List(2), QStringLiteral("[folder]")), -1) << "the title is the subject's own";
    EXPECT_NE(RowOf(*second.List(1), QStringLiteral("[folder]")), -1);

    // One school name, shown and kept on both pages in the order a user visits them.
    first.SchoolName()->setText(QStringLiteral("typed on the first page"));
    // Leaving a page hands its school name to the other page, so the last one typed wins: first
    // the text from this page, then "Hill School" from the second.
    first.OnKillActive();
    EXPECT_EQ(second.SchoolName()->text(), QStringLiteral("typed on the first page"));
    second.SchoolName()->setText(QStringLiteral("Hill School"));
    second.OnKillActive();
    EXPECT_EQ(first.SchoolName()->text(), QStringLiteral("Hill School")) << "going back shows the last one typed";
    // Kind 2 is a field, with its ID as text; kind 1, two lines down, is a fixed source, here
    // "{folder}" for the subject's folder.
    EXPECT_EQ(m_export->sources[SchoolHomeRoom].kind, 2);
    EXPECT_EQ(m_export->sources[SchoolHomeRoom].text, Job().Field(QStringLiteral("Grade")).toQString());
    EXPECT_EQ(m_export->sources[SchoolPeriod].kind, 1);
    EXPECT_EQ(m_export->sources[SchoolPeriod].text, QStringLiteral("{folder}"));
    // A ticked column without a match gives an empty source. Its remembered name is cleared as
    // well, but the tick itself is kept.
    EXPECT_TRUE(m_export->sources[SchoolTeacher].text.isEmpty());
    EXPECT_TRUE(settings.SchoolFields[SchoolTeacher].on);
    EXPECT_TRUE(settings.SchoolFields[SchoolTeacher].name.isEmpty());
    EXPECT_TRUE(m_export->sources[SchoolTrack].text.isEmpty()) << "an unticked column gives nothing";
    EXPECT_EQ(settings.SchoolFields[SchoolTrack].name, QStringLiteral("Room")) << "but keeps its row's name";
    EXPECT_EQ(m_export->schoolName, QStringLiteral("Hill School"));
}

TEST_P(ExportWizardTest, GroupingBySubjectFieldWantsAField)
{
    ChooseType(0, 0);
    auto& page = PageOf<CExportGroupingPpg>(Grouping);
    EXPECT_TRUE(page.ByFolder()->isChecked());
    EXPECT_TRUE(page.isComplete());
    // Clicked as a user would do it. Nothing is selected in the field list yet, so the page
    // becomes incomplete until a row is chosen.
    page.ByField()->click();
    EXPECT_FALSE(page.isComplete());
    page.FieldList()->setCurrentRow(RowOf(*page.FieldList(), QStringLiteral("Grade")));
    EXPECT_TRUE(page.isComplete());
    // Stores the choice into the export; until then only the page knows it.
    page.OnKillActive();
    EXPECT_TRUE(m_export->groupByField);
    EXPECT_EQ(m_export->groupField, Job().Field(QStringLiteral("Grade")));
}

// Answers the wizard as a user would: the type (the yearbook CD unless told), then Next to
// the paths page with the ID field chosen where a page asks for it, the export path typed
// there, then Finish.
void AnswerTheWizard(const QString& path, int category = 1, int type = 0)
{
    // Runs from a zero timer inside the command's modal loop, where the wizard is the active modal
    // widget.
    auto* wizard = qobject_cast<CExportWizard*>(QApplication::activeModalWidget());
    ASSERT_TRUE(wizard);
    auto* what = qobject_cast<CExportWhatPpg*>(wizard->currentPage());
    ASSERT_TRUE(what);
    what->CategoryBox()->setCurrentIndex(category);
    what->TypeList()->setCurrentRow(type);
    while (wizard->currentId() != CExportWizard::PagePaths) {
        // Only the name page matches the cast; on other pages names is null and the step does
        // nothing.
        if (auto* names = qobject_cast<CExportNameIDPpg*>(wizard->currentPage()))
            for (int row = 0; row < names->IdList()->count(); ++row)
                if (names->IdList()->item(row)->text() == QStringLiteral("ID"))
                    names->IdList()->setCurrentRow(row);
        const int before = wizard->currentId();
        wizard->button(QWizard::NextButton)->click();
        // A page that does not let Next through would otherwise keep this loop going for ever.
        ASSERT_NE(wizard->currentId(), before);
    }
    auto* paths = qobject_cast<CExportPathsPpg*>(wizard->currentPage());
    paths->PathEdit()->setText(path);
    paths->FolderEdit()->setText(QStringLiteral("Run"));
    // Closes the wizard, after which the blocked command goes on to the export itself.
    wizard->button(QWizard::FinishButton)->click();
}

TEST_P(ExportWizardTest, TheCommandRunsTheWizardThenTheChosenExportInItsWindow)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2")));
    const QString out = Job().Out();
    // Queued before OnFileExport, which blocks in the wizard. The path is captured by value, so
    // the answer does not depend on this scope.
    QTimer::singleShot(0, [out] { AnswerTheWizard(out); });
    testsupport::AnsweringPrompt prompt;
    OnFileExport(Job().Document(), nullptr, m_categories);
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("The export finished: 2 of 2 chosen subjects exported, 2 pictures written.\n") +
                                        QDir::toNativeSeparators(out + QStringLiteral("/Run"))});
    // The path typed on the last page is remembered for the next export.
    EXPECT_EQ(GetExportSettings().Path, out);
    EXPECT_EQ(Job().Written().filter(QStringLiteral(".jpg")),
              (QStringList{"Run/Vol1/01Class_/0001.jpg", "Run/Vol1/01Class_/0002.jpg"}));
    // One line per exported subject.
    EXPECT_EQ(ReadAll(out + QStringLiteral("/Run/Vol1/INDEX.TXT")).count('\n'), 2);
}

// Every export ends saying what it left out and why: an export that can take none of the
// chosen subjects writes no file and says why; one that takes some names the others and
// counts the pictures its choice of pictures passes over.
TEST_P(ExportWizardTest, EveryExportEndsSayingWhatItLeftOutAndWhy)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2"));
    const CObjectID eve = Job().AddSubject(QStringLiteral("Eve"), QStringLiteral("Zed"), QStringLiteral("3"));
    // The message uses the document's display names, so the expected text is built from them and
    // not from the typed first and last names.
    const auto name = [&](const CObjectID& subject) {
        return QString::fromStdU16String(Job().Document().GetItemDisplayName(subject));
    };
    const QString out = Job().Out();
    const QString noPicture =
        QStringLiteral("without a matched picture (this export type writes only subjects with one): ");

    // The lab's type, while no subject has a picture.
    QTimer::singleShot(0, [out] { AnswerTheWizard(out, 0, 0); });
    testsupport::AnsweringPrompt nothing;
    OnFileExport(Job().Document(), nullptr, m_categories);
    const QStringList all = {name(ann), name(bob), name(eve)};
    // The whole message is compared: the count, the reason and all three names joined by "; ".
    EXPECT_EQ(nothing.texts,
              QStringList{QStringLiteral("Nothing was exported: none of the 3 chosen subjects can be exported, so no "
                                         "file was written.\nLeft out, 3 subjects ") +
                          noPicture + all.join(QStringLiteral("; ")) + QLatin1Char('.')});
    EXPECT_TRUE(Job().Written().isEmpty());

    // The yearbook CD, once two of them have pictures (Bob two, of which it takes the primary).
    Job().AddImage(ann);
    Job().AddImage(bob);
    // The second picture makes three in all. The export writes one each for Ann and Bob, which
    // leaves one passed over, and Eve is left out.
    Job().AddImage(bob);
    QTimer::singleShot(0, [out] { AnswerTheWizard(out); });
    testsupport::AnsweringPrompt some;
    OnFileExport(Job().Document(), nullptr, m_categories);
    EXPECT_EQ(some.texts,
              QStringList{QStringLiteral("The export finished: 2 of 3 chosen subjects exported, 2 pictures written."
                                         "\nLeft out, 1 subject ") +
                          noPicture + name(eve) +
                          QStringLiteral(".\nNot written, 1 picture of the exported subjects that the choice of "
                                         "pictures (\"primary only\") passes over.\n") +
                          QDir::toNativeSeparators(out + QStringLiteral("/Run"))});
}

// With "Unicode (UTF-8) text files" off, as it starts, the yearbook CD first names what the
// code page cannot hold and offers UTF-8; either way its index names every folder by the
// bytes the folder has on disk.
TEST_P(ExportWizardTest, TheYearbookNamesWhatTheCodePageCannotHoldAndItsIndexNamesFoldersAsOnDisk)
{
    CTheDocument& document = Job().Document();
    const CObjectID accented = document.AddFolder(CObjectID(), u"6 \u00c9b", CDetailsValues());
    const struct {
        const char* first;
        const char* last;
    } pupils[] = {{"Jan", "Dvo\u0159\u00e1k"}, {"Can", "Y\u0131lmaz"}, {"Piotr", "Zieli\u0144ski"}};
    int id = 0;
    for (const auto& pupil : pupils)
        Job().AddImage(Job().AddSubjectIn(accented, QString::fromUtf8(pupil.first), QString::fromUtf8(pupil.last),
                                          QString::number(++id)));
    // Ann goes into "Class 1" and has a plain name, so she is exported without being among the
    // three names asked about.
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QString::number(++id)));
    const QString out = Job().Out();
    const QString root = out + QStringLiteral("/Run/Vol1");

    const struct {
        const char* name;
        int answer;
        bool utf8;
        QByteArray written; // the first name as the index holds it
    } cases[] = {
        {"code page kept", IDNO, false, QByteArray("Dvo?\xe1k")},
        {"UTF-8 taken", IDYES, true, QStringLiteral("Dvo\u0159\u00e1k").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's output, so the folders listed below come from this run
        // alone.
        QDir(out).removeRecursively();
        // The question is asked only while this is off, and a Yes in the previous case would have
        // left it on.
        GetExportSettings().Utf8TextFiles = false;
        QTimer::singleShot(0, [out] { AnswerTheWizard(out); });
        ScriptedPrompts prompts;
        // The first answer goes to the question about UTF-8, the second to the closing message.
        prompts.answer({c.answer, IDOK});
        OnFileExport(document, nullptr, m_categories);
        // Must hold before asked()[0] and asked()[1] are read.
        ASSERT_EQ(prompts.asked().size(), 2u);
        const QString asked = prompts.asked()[0].text;
        EXPECT_TRUE(asked.contains(QStringLiteral("cannot hold 3 names: Dvo\u0159\u00e1k, Y\u0131lmaz, Zieli\u0144ski.")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("would read: Dvo?\u00e1k, Y?lmaz, Zieli?ski."))) << asked.toStdString();
        EXPECT_TRUE(prompts.asked()[1].text.startsWith(QStringLiteral("The export finished: 4 of 4 chosen subjects")))
            << prompts.asked()[1].text.toStdString();
        EXPECT_EQ(GetExportSettings().Utf8TextFiles, c.utf8);

        QByteArray index = ReadAll(root + QStringLiteral("/INDEX.TXT"));
        // The file starts with the UTF-8 byte order mark exactly when UTF-8 was taken.
        EXPECT_EQ(index.startsWith("\xEF\xBB\xBF"), c.utf8);
        // Takes off the three bytes of the mark, so they do not become part of the first column.
        if (c.utf8)
            index.remove(0, 3);
        EXPECT_TRUE(index.contains(c.written)) << index.toStdString();
        // The folders as the disk names them, byte for byte.
        QList<QByteArray> onDisk;
        for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            onDisk << QFile::encodeName(folder);
        // One folder for the accented class and one for "Class 1"; this also keeps the loop below
        // from comparing with an empty list.
        ASSERT_EQ(onDisk.size(), 2);
        for (const QByteArray& line : index.split('\n')) {
            const QList<QByteArray> columns = line.split('\t');
            // Skips pieces that are not full lines, such as the empty one after the last line
            // break.
            if (columns.size() < 3)
                continue;
            EXPECT_TRUE(onDisk.contains(columns[1])) << columns[1].toStdString();
            if (!c.utf8) {
                // The cast matters: where char is signed, a byte such as 0xC9 would be negative
                // and pass the comparison.
                for (const char byte : columns[1])
                    EXPECT_LT(uchar(byte), 0x80) << "a folder named in the code page is ASCII: " << columns[1].toStdString();
            }
        }
    }
}

TEST_P(ExportWizardTest, CancellingTheWizardRunsNoExport)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")));
    // Rejects whatever modal dialog is open. No type has been chosen by then, and the export must
    // not start.
    QTimer::singleShot(0, [] {
        if (QWidget* wizard = QApplication::activeModalWidget())
            static_cast<QDialog*>(wizard)->reject();
    });
    OnFileExport(Job().Document(), nullptr, m_categories);
    EXPECT_TRUE(Job().Written().isEmpty());
}

// Fails on every subject, which lets a test see how the run window ends when a writer reports an
// error.
class FailingWriter : public CExportTo {
public:
    using CExportTo::CExportTo;
    bool ExportItem(const CObjectID&, const ovuImage::ImagePtr&, const ovuImage::ImagePtr&, const ovuImage::ImagePtr&,
                    const CCropScale&, const ChromaKey&) override
    {
        return false;
    }
};

TEST_P(ExportWizardTest, TheRunWindowShowsTheLastSubjectAndEndsNotAcceptedWhenARunFails)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2")));
    // Without the wizard nothing sets the target path or the name fields, so the test does it
    // before the writer is made.
    GetExportSettings().Path = Job().Out();
    m_export->SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*m_categories[1].types[0], *m_export);
    CExportDlg dialog(Job().Document(), *writer, ExportRunView());
    // The window runs the export inside exec() and closes by itself, so no timer is needed to
    // answer it.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Completed());
    EXPECT_EQ(dialog.StatusText()->text(), QStringLiteral("Subject 2 of 2"));
    EXPECT_EQ(dialog.RunBar()->value(), 100);
    EXPECT_EQ(dialog.SubjectBar()->value(), 100);
    EXPECT_TRUE(dialog.FileText()->text().isEmpty());
    EXPECT_FALSE(dialog.Preview()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dialog.Summary(), QStringLiteral("The export finished: 2 of 2 chosen subjects exported, 2 pictures written."));

    // Uses the same export and job as the run that succeeded, so the writer is the only
    // difference.
    FailingWriter failing(*m_export);
    CExportDlg failed(Job().Document(), failing, ExportRunView());
    // The return value and Completed() must agree that the run was not finished, and the summary
    // starts with other words.
    EXPECT_EQ(failed.exec(), QDialog::Rejected) << "a failed export is not reported done";
    EXPECT_FALSE(failed.Completed());
    EXPECT_EQ(failed.Summary(), QStringLiteral("The export did not finish: 2 of 2 chosen subjects exported, 0 pictures written."));
}

// The preview is drawn now and then while a run goes; whatever was drawn last, the run ends
// with the last subject's picture.
TEST_P(ExportWizardTest, ARunOfManySubjectsEndsWithThePreviewOfTheLast)
{
    for (int n = 0; n < 12; ++n) {
        QImage picture(60, 80, QImage::Format_RGB32);
        // Eleven reddish pictures and a blue one at the end, so the colour of the preview tells
        // whether it shows the last subject.
        picture.fill(n == 11 ? qRgb(20, 40, 230) : qRgb(230, 40, 20));
        // Two digits, Kid00 to Kid11, keep the order by name the same as the order of adding;
        // without padding Kid10 would come before Kid2.
        Job().AddImage(Job().AddSubject(QStringLiteral("Kid%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Lee"),
                                        QString::number(n + 1)),
                       picture);
    }
    GetExportSettings().Path = Job().Out();
    m_export->SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*m_categories[1].types[0], *m_export);
    CExportDlg dialog(Job().Document(), *writer, ExportRunView());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.StatusText()->text(), QStringLiteral("Subject 12 of 12"));
    const QRgb shown = ColourManagedJob::MiddleOf(dialog.Preview()->pixmap(Qt::ReturnByValue));
    // Wide limits leave room for JPEG loss and scaling: the last picture has blue 230 and red 20,
    // the others blue 20 and red 230.
    EXPECT_GT(qBlue(shown), 150) << std::hex << shown;
    EXPECT_LT(qRed(shown), 100) << std::hex << shown;
}

TEST_P(ExportWizardTest, TheRunWindowsPreviewShowsThePictureThroughTheJobsColourSpace)
{
    QImage grey(60, 80, QImage::Format_RGB32);
    grey.fill(qRgb(ColourManagedJob::kGrey, ColourManagedJob::kGrey, ColourManagedJob::kGrey));
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")), grey);
    GetExportSettings().Path = Job().Out();
    m_export->SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    // Set up after the picture is added and before the run, and kept alive until the preview has
    // been read.
    const ColourManagedJob managed(Job().Document());
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*m_categories[1].types[0], *m_export);
    CExportDlg dialog(Job().Document(), *writer, ExportRunView());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    const QRgb shown = ColourManagedJob::MiddleOf(dialog.Preview()->pixmap(Qt::ReturnByValue));
    // If the preview skipped the colour conversion, it would show the stored grey and not the
    // value expected on screen.
    EXPECT_NEAR(qRed(shown), ColourManagedJob::kGreyOnScreen, 2);
    EXPECT_NEAR(qBlue(shown), ColourManagedJob::kGreyOnScreen, 2);
}

TEST(ExportDlgPreview, TheCropCutsThePictureAndAFixedAspectCentresInIt)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // From a 200 x 100 picture: half scale keeps 100 x 50, and the 1:1 trim keeps the largest
    // square that fits, 100 x 100.
    const struct {
        const char* name;
        CCropScale crop;
        QSize size;
    } cases[] = {
        {"identity", CCropScale(), QSize(200, 100)},
        {"half scale", CCropScale(0, 0, 0.5), QSize(100, 50)},
        {"fixed 1:1", [] {
             // Built in a lambda because the trim is set through members after construction.
             CCropScale crop;
             crop.HasTrim = true;
             crop.TrimX = 1;
             crop.TrimY = 1;
             return crop;
         }(), QSize(100, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CExportDlg::PreviewCut(picture, c.crop).size(), c.size) << c.name;
    // Moves the cut by a quarter of 200, so it covers x 50 to 250 of the picture. Cut pixel 190 is
    // at 240, beyond the edge, and pixel 10 is at 60, inside it.
    CCropScale moved(0.25, 0, 1);
    const QImage cut = CExportDlg::PreviewCut(picture, moved);
    EXPECT_EQ(cut.pixel(190, 50), qRgb(255, 255, 255)) << "outside the picture is white";
    EXPECT_EQ(cut.pixel(10, 50), qRgb(0, 0, 255));
}

TEST_P(ExportWizardTest, ScreenshotOfEveryWizardPageAndTheRunWindow)
{
    // Needs a folder to save into, and one store kind is enough for the pictures.
    if (testsupport::ScreenshotFolder().isEmpty() || GetParam().kind != CTheDocument::StoreJobFile)
        GTEST_SKIP() << "pictures are taken under Xvfb, of the job file";
    Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    Job().AddSubjectIn(CObjectID(), QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2"));
    // This yearbook type visits every page, which the loop below relies on when it expects page
    // numbers to follow one another without gaps.
    ChooseType(1, 1);
    Wizard().resize(640, 480);
    Wizard().show();
    for (int page = 0; page < CExportWizard::PageCount; ++page) {
        EXPECT_EQ(Wizard().currentId(), page);
        if (page == NameId) {
            auto& names = PageOf<CExportNameIDPpg>(NameId);
            // The name page does not let Next through without an ID field for this type, so the
            // walk would stop here.
            names.IdList()->setCurrentRow(RowOf(*names.IdList(), QStringLiteral("ID")));
        }
        testsupport::SaveScreenshot(Wizard(), QStringLiteral("exportwizard-%1").arg(page));
        Wizard().next();
    }
    Wizard().hide();

    // Only this subject has a picture, so the run window has something to show in its preview.
    Job().AddImage(Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Sun"), QStringLiteral("3")));
    GetExportSettings().Path = Job().Out();
    m_export->SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*m_categories[1].types[0], *m_export);
    CExportDlg dialog(Job().Document(), *writer, ExportRunView());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // Taken after exec() has returned, so it shows the window as the run left it.
    testsupport::SaveScreenshot(dialog, QStringLiteral("exportdlg"));
}

// Every TEST_P above runs once for each of the two stores, with the store's name at the end of the
// test name.
INSTANTIATE_TEST_SUITE_P(Stores, ExportWizardTest, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
