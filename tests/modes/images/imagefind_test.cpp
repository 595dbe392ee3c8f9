// The find bar beside the images on a job file and on an SQL job: typing a name lists the
// subjects, folders or families it starts, picking one selects its images in the view, and
// images are found by number, by tag and by a scanned subject code.

#include "imagesjob.h"

#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/store/barcodeevents.h"
#include "modes/images/imagefinddlg.h"
#include "platform/widetext.h"
#include "support/scripteddialogs.h"
#include "support/screenshot.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace imagestest;

namespace {

// Puts a job of six images on each store in turn and drives the find bar as a user or a scanner
// would. Set-up stores four subjects with overlapping names and matches images 2 to 5, leaving 1
// and 6 free. The tests type into the bar's fields, read the pop-up lists, press Enter or run the
// step commands, and read the outcome back from the view's selection as an image number. Scans
// come in through an event source the fixture owns, which is installed before the frame is built
// and withdrawn after the job is gone.
class ImageFind : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, yet TearDown still runs, so it has to cope
        // with a job that was not made.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        CTheDocument& document = m_job->Document();
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(u"last"), QStringLiteral("Last name")));
        fields.Add(CDetailsField(CObjectID(u"first"), QStringLiteral("First name")));
        fields.Add(CDetailsField(CObjectID(u"id"), QStringLiteral("ID")));
        document.SetItemDetailFields(fields);
        // The store may give the fields ids of its own.
        const CDetailsFields stored = document.GetItemDetailFields();
        const CObjectID lastId = stored.GetByName(QStringLiteral("Last name")).Id;
        const CObjectID firstId = stored.GetByName(QStringLiteral("First name")).Id;
        const CObjectID idId = stored.GetByName(QStringLiteral("ID")).Id;
        // The images are tagged IMG_0001.jpg to IMG_0006.jpg in this order; the search by tag
        // relies on it.
        m_ids = m_job->AddImages(6);
        // The item has to exist first, as each detail value is stored under its id.
        const auto subject = [&](const char16_t* last, const char16_t* first, const char16_t* id) {
            const CObjectID item = document.AddItemWithFlags(CObjectID(), false);
            document.SetItemDetailValue(item, lastId, VariantFromQString(QString::fromStdU16String(last)));
            document.SetItemDetailValue(item, firstId, VariantFromQString(QString::fromStdU16String(first)));
            document.SetItemDetailValue(item, idId, VariantFromQString(QString::fromStdU16String(id)));
            return item;
        };
        // "smi" starts three of these names, "smith j" two and "smith jo" one. S200 is held twice
        // so that a scan of it is ambiguous, while S100 and S300 are unique.
        m_john = subject(u"Smith", u"John", u"S100");
        m_jane = subject(u"Smith", u"Jane", u"S200");
        m_ada = subject(u"Smithers", u"Ada", u"S200");
        m_lee = subject(u"Lee", u"Tom", u"S300");
        // Jane's image 3 lies between John's 2 and 4, so a step through the found images differs
        // from a step to the next number. Lee and Ada get no image.
        document.MatchToItem(2, m_john);
        document.MatchToItem(4, m_john);
        document.MatchToItem(5, m_john);
        document.MatchToItem(3, m_jane);
        COwnerCtl::SetAppEventSource(&m_appEvents);
        m_job->ShowView(6, 1, QSize(1200, 600));
    }
    void TearDown() override
    {
        // The job goes while the source is still installed. The pointer is cleared afterwards
        // because it leads to a member that dies with the fixture.
        m_job.reset();
        COwnerCtl::SetAppEventSource(nullptr);
    }

    CImageFindDlg& Bar() { return m_job->Frame().GetFindPanel(); }
    // Reads the rows from the list itself in their order, whether or not the pop-up is on the
    // screen.
    QStringList Listed(CImageFindDlg::Kind kind)
    {
        QStringList texts;
        for (int i = 0; i < Bar().Popup(kind)->GetCount(); ++i)
            texts << Bar().Popup(kind)->item(i)->text();
        return texts;
    }
    // Replaces the field's text key by key, so that the bar sees the name grow as it does under a
    // user's hands.
    void Type(CImageFindDlg::Kind kind, const QString& text)
    {
        QLineEdit* edit = Bar().Edit(kind);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Gives the number from 1 of the one selected image, 0 when none is selected and a negative
    // count for several: the id at index 3 gives 4, two selected images give -2. An image not
    // among the six also gives 0.
    int SelectedNumber()
    {
        const QList<CObjectID> selected = m_job->View().GetSelectedImages();
        return selected.size() == 1 ? m_ids.indexOf(selected.first()) + 1 : -selected.size();
    }

    // Declared before the job, so it is destroyed after it.
    EventSource m_appEvents;
    std::unique_ptr<ImagesJob> m_job;
    // Image n is at index n - 1.
    QList<CObjectID> m_ids;
    CObjectID m_john, m_jane, m_ada, m_lee;
};

TEST_P(ImageFind, TypingANameListsTheSubjectsItStarts)
{
    // Smith twice and Smithers; the lower case typed here does not matter.
    Type(CImageFindDlg::Subjects, QStringLiteral("smi"));
    EXPECT_EQ(Listed(CImageFindDlg::Subjects).size(), 3);
    // With several hits no row is current, so Enter has nothing to pick yet.
    EXPECT_EQ(Bar().Popup(CImageFindDlg::Subjects)->GetCurSel(), -1);
    // Smithers drops out. The match runs on from the last name into the first, without the comma
    // the shown names have.
    Type(CImageFindDlg::Subjects, QStringLiteral("smith j"));
    EXPECT_EQ(Listed(CImageFindDlg::Subjects).size(), 2);
    Type(CImageFindDlg::Subjects, QStringLiteral("smith jo"));
    ASSERT_EQ(Listed(CImageFindDlg::Subjects).size(), 1);
    // A single hit is current at once, so Enter picks it and its first image is selected.
    EXPECT_EQ(Bar().Popup(CImageFindDlg::Subjects)->GetCurSel(), 0);
    QTest::keyClick(Bar().Edit(CImageFindDlg::Subjects), Qt::Key_Return);
    // Images 2, 4 and 5; the first of them is selected.
    EXPECT_EQ(Bar().FoundEntries().size(), 3);
    EXPECT_EQ(SelectedNumber(), 2);

    ASSERT_TRUE(Bar().OnUpdateCommand(FindCommand::Next).value());
    EXPECT_FALSE(Bar().OnUpdateCommand(FindCommand::Previous).value());
    // Goes from 2 to 4, past image 3, which belongs to Jane.
    Bar().OnCommand(FindCommand::Next);
    EXPECT_EQ(SelectedNumber(), 4);
    Bar().OnCommand(FindCommand::Next);
    EXPECT_EQ(SelectedNumber(), 5);
    EXPECT_FALSE(Bar().OnUpdateCommand(FindCommand::Next).value()); // the last
    Bar().OnCommand(FindCommand::Previous);
    EXPECT_EQ(SelectedNumber(), 4);
}

// The arrows are the step commands' buttons: enabled as the commands are, a click steps.
TEST_P(ImageFind, TheStepButtonsFollowTheStepCommands)
{
    // The commands answer with an optional. One that is empty equals neither true nor false, so a
    // command the bar does not know fails here too.
    const auto expectButtons = [&](bool previous, bool next) {
        EXPECT_EQ(Bar().PreviousButton()->isEnabled(), previous);
        EXPECT_EQ(Bar().NextButton()->isEnabled(), next);
        EXPECT_EQ(Bar().OnUpdateCommand(FindCommand::Previous), previous);
        EXPECT_EQ(Bar().OnUpdateCommand(FindCommand::Next), next);
    };
    expectButtons(false, false);
    Type(CImageFindDlg::Subjects, QStringLiteral("smith jo"));
    QTest::keyClick(Bar().Edit(CImageFindDlg::Subjects), Qt::Key_Return);
    // Nothing refreshes the bar in between; the buttons have to follow the find by themselves.
    expectButtons(false, true);
    QTest::mouseClick(Bar().NextButton(), Qt::LeftButton);
    EXPECT_EQ(SelectedNumber(), 4);
    expectButtons(true, true);
    QTest::mouseClick(Bar().NextButton(), Qt::LeftButton);
    EXPECT_EQ(SelectedNumber(), 5);
    expectButtons(true, false);
    // Away from the mode nothing steps.
    Bar().SetActive(false);
    // Previous was enabled a moment ago, so this shows a real change.
    expectButtons(false, false);
    Bar().SetActive(true);
    // The found images and the place among them outlast the inactive spell: the step goes from 5
    // back to 4.
    QTest::mouseClick(Bar().PreviousButton(), Qt::LeftButton);
    EXPECT_EQ(SelectedNumber(), 4);
}

// A pop-up stands under its field: once the bar moves or changes size it would stand
// elsewhere, so it goes.
TEST_P(ImageFind, MovingOrResizingTheBarHidesItsPopUp)
{
    // The second round types the name again, which brings the pop-up back after the first round
    // hid it.
    for (const bool move : {true, false}) {
        Type(CImageFindDlg::Subjects, QStringLiteral("smi"));
        // The pop-up may take a moment to appear. The check after the wait makes sure there is one
        // to hide.
        QTest::qWait(400);
        ASSERT_TRUE(Bar().Popup(CImageFindDlg::Subjects)->isVisible()) << move;
        if (move)
            Bar().move(Bar().pos() + QPoint(0, 12));
        else
            Bar().resize(Bar().width(), Bar().height() + 12);
        EXPECT_FALSE(Bar().Popup(CImageFindDlg::Subjects)->isVisible()) << move;
    }
}

// Counts the paints of a widget.
class Paints : public QObject {
public:
    // Returns false so that the watched widget still gets its events.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// Without a name template a subject shows as the values of all its fields; the template set
// in File > Fields names it in the plates under its pictures and in the find pop-up at once,
// and again once the job is opened anew.
TEST_P(ImageFind, SubjectsShowByTheNameTemplateOfTheJobOnceItIsSet)
{
    CIndividualImagesView& view = m_job->View();
    // Index 1 is image 2, the first of John's.
    EXPECT_EQ(AsQString(view.GetCellCaption(m_ids.at(1))), QStringLiteral("Smith, John, S100"));
    Type(CImageFindDlg::Subjects, QStringLiteral("smith j"));
    // Jane stands before John though he was added first: the list is sorted by name.
    EXPECT_EQ(Listed(CImageFindDlg::Subjects), (QStringList{"Smith, Jane, S200", "Smith, John, S100"}));

    Paints paints;
    m_job->List().installEventFilter(&paints);
    {
        // The helper is in place before the command opens the dialog, and it goes with this block.
        testsupport::SubjectNameTemplate dialog(QStringLiteral("@<First name> @<Last name>"));
        ASSERT_TRUE(m_job->Document().OnCommand(WindowCommand::DetailFields, nullptr));
    }
    // Repaints asked for by the command are delivered here, so the filter has to stay on until
    // afterwards.
    QCoreApplication::processEvents();
    m_job->List().removeEventFilter(&paints);
    EXPECT_GT(paints.count, 0) << "the plates are drawn again";
    EXPECT_EQ(AsQString(view.GetCellCaption(m_ids.at(1))), QStringLiteral("John Smith"));
    EXPECT_EQ(AsQString(view.GetCellCaption(m_ids.at(2))), QStringLiteral("Jane Smith"));
    // The typed text is still matched from the last name, while the rows show the names the
    // template makes.
    Type(CImageFindDlg::Subjects, QStringLiteral("smith j"));
    EXPECT_EQ(Listed(CImageFindDlg::Subjects), (QStringList{"Jane Smith", "John Smith"}));
    testsupport::SaveScreenshot(m_job->Frame(), QStringLiteral("images-names-by-template"));

    m_job->Reopen();
    EXPECT_EQ(AsQString(m_job->View().GetCellCaption(m_ids.at(1))), QStringLiteral("John Smith"));
}

TEST_P(ImageFind, ASubjectWithoutImagesBeepsAndDisablesTheSteps)
{
    // One hit, so Enter does pick Lee; the beep comes from his having no images.
    Type(CImageFindDlg::Subjects, QStringLiteral("lee"));
    QTest::keyClick(Bar().Edit(CImageFindDlg::Subjects), Qt::Key_Return);
    EXPECT_EQ(Bar().GetBeeps(), 1);
    EXPECT_EQ(Bar().FoundShown(), -1);
    EXPECT_FALSE(Bar().OnUpdateCommand(FindCommand::Next).value());
    EXPECT_FALSE(Bar().OnUpdateCommand(FindCommand::Previous).value());
    // Enter with several listed and none current picks nothing.
    Type(CImageFindDlg::Subjects, QStringLiteral("smi"));
    // The beeps add up over the life of the bar: one for Lee, a second one here.
    QTest::keyClick(Bar().Edit(CImageFindDlg::Subjects), Qt::Key_Return);
    EXPECT_EQ(Bar().GetBeeps(), 2);
}

TEST_P(ImageFind, FindsByADetailFieldChosenInTheViaList)
{
    CMenuList* via = Bar().ViaList(CImageFindDlg::Subjects);
    // The name takes entry 0, so the fields count from 1: Last name, First name, ID.
    ASSERT_EQ(via->GetItemText(0), QStringLiteral("[name]"));
    via->SelectInt(3); // the third field: ID
    // The choice is made in code and not by a click, so the test sends the signal itself.
    emit via->picked();
    Type(CImageFindDlg::Subjects, QStringLiteral("s2"));
    // Jane and Ada share S200. No last name starts with "s2", so the hits come from the ID field.
    EXPECT_EQ(Listed(CImageFindDlg::Subjects).size(), 2);
    // A new field keeps the chosen one selected.
    CDetailsFields fields = m_job->Document().GetItemDetailFields();
    fields.Add(CDetailsField(CObjectID(u"grade"), QStringLiteral("Grade")));
    m_job->Document().SetItemDetailFields(fields);
    QCoreApplication::processEvents();
    EXPECT_EQ(via->GetCurText(), QStringLiteral("ID"));
}

TEST_P(ImageFind, AFamilyAddedLaterIsFound)
{
    // Searching before the family exists makes the later hit prove that the bar took in the
    // addition.
    Type(CImageFindDlg::Families, QStringLiteral("ber"));
    EXPECT_TRUE(Listed(CImageFindDlg::Families).isEmpty());
    const CObjectID berg = m_job->Document().AddFamily(CObjectID(), CObjectID(), u"Berg", CDetailsValues());
    // Image 6 was left unmatched by set-up, so it can come from this family alone.
    m_job->Document().MatchToFamily(6, berg);
    Type(CImageFindDlg::Families, QStringLiteral("ber"));
    ASSERT_EQ(Listed(CImageFindDlg::Families).size(), 1);
    QTest::keyClick(Bar().Edit(CImageFindDlg::Families), Qt::Key_Return);
    EXPECT_EQ(SelectedNumber(), 6);
}

// Renaming a family leaves its old name in the index unless the bar hears of it.
TEST_P(ImageFind, ARenamedFamilyIsFoundByItsNewName)
{
    const CObjectID berg = m_job->Document().AddFamily(CObjectID(), CObjectID(), u"Berg", CDetailsValues());
    m_job->Document().MatchToFamily(6, berg);
    // This search makes sure the bar knows the old name before the family is renamed.
    Type(CImageFindDlg::Families, QStringLiteral("ber"));
    ASSERT_EQ(Listed(CImageFindDlg::Families).size(), 1);
    m_job->Document().RenameFamily(berg, u"Holm");
    Type(CImageFindDlg::Families, QStringLiteral("ber"));
    EXPECT_TRUE(Listed(CImageFindDlg::Families).isEmpty());
    Type(CImageFindDlg::Families, QStringLiteral("hol"));
    ASSERT_EQ(Listed(CImageFindDlg::Families).size(), 1);
    QTest::keyClick(Bar().Edit(CImageFindDlg::Families), Qt::Key_Return);
    EXPECT_EQ(SelectedNumber(), 6);
}

TEST_P(ImageFind, FindsAnImageByNumberOrTag)
{
    Bar().NumberEdit()->setText(QStringLiteral("3"));
    QTest::keyClick(Bar().NumberEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectedNumber(), 3);
    EXPECT_EQ(Bar().GetBeeps(), 0);
    // The number is read up to its first other character, as a scanner's suffix may follow.
    Bar().NumberEdit()->setText(QStringLiteral("4a"));
    QTest::keyClick(Bar().NumberEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectedNumber(), 4);

    Bar().NumberEdit()->setText(QStringLiteral("7")); // beyond the images
    QTest::keyClick(Bar().NumberEdit(), Qt::Key_Return);
    EXPECT_EQ(Bar().GetBeeps(), 1);
    // A number that is not found leaves the selection where it was.
    EXPECT_EQ(SelectedNumber(), 4);

    // With this checked the same field is compared with the images' file names instead of their
    // numbers.
    Bar().WithTag()->setChecked(true);
    Bar().NumberEdit()->setText(QStringLiteral("IMG_0005.jpg"));
    QTest::keyClick(Bar().NumberEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectedNumber(), 5);
}

TEST_P(ImageFind, AScannedSubjectCodeSelectsItsImagesOnlyWhenItIsUnique)
{
    BCSubjectEvent john(u"S100");
    // The scan is fired at the application's source, not at the document.
    m_appEvents.FireEvent(john);
    EXPECT_EQ(SelectedNumber(), 2);
    BCSubjectEvent twice(u"S200"); // Jane and Ada
    m_appEvents.FireEvent(twice);
    EXPECT_EQ(Bar().GetBeeps(), 1);
    // The ambiguous code leaves John's image selected and does not go to Jane's image 3.
    EXPECT_EQ(SelectedNumber(), 2);
    // An inactive bar leaves scans alone.
    Bar().SetActive(false);
    // This is Lee's code, unique but without images. The beep count staying at 1 shows that the
    // scan was not taken up.
    BCSubjectEvent jane(u"S300");
    m_appEvents.FireEvent(jane);
    EXPECT_EQ(Bar().GetBeeps(), 1);
}

TEST_P(ImageFind, ClosingTheJobEmptiesAndDisablesTheBar)
{
    ASSERT_TRUE(Bar().Edit(CImageFindDlg::Subjects)->isEnabled());
    // The document is closed while the frame and its bar live on.
    ASSERT_TRUE(m_job->Document().CloseFile());
    EXPECT_FALSE(Bar().Edit(CImageFindDlg::Subjects)->isEnabled());
    EXPECT_FALSE(Bar().ViaList(CImageFindDlg::Folders)->isEnabled());
    EXPECT_EQ(Bar().ViaList(CImageFindDlg::Folders)->GetCount(), 0);
    EXPECT_FALSE(Bar().NumberEdit()->isEnabled());
    // The command is still answered, with false; an empty answer would throw here.
    EXPECT_FALSE(Bar().OnUpdateCommand(FindCommand::Subject).value());
}

// Runs each test once per store, with the store's name at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ImageFind, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
