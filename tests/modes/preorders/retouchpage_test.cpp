// The retouching page on an SQL job: requests made by marking subjects, completing them, the
// completed ones in grey with "Show completed", requests another workstation holds, and the
// strip of the selected requests' images with the external editor and the export.

#include "modes/orders/ordersjob.h"

#include "controls/gridctrl.h"
#include "document/orders/retouchessql.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"
#include "modes/preorders/retouchpage.h"
#include "support/answeringprompt.h"
#include "support/optionsscope.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include "document/images/imagetypes.h"
#include "support/externaleditor.h"
#include "export/imagesexportdlg.h"
#include "imaging/ovuimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>

using namespace orderstest;

namespace {

// Needed wherever a document string is compared with grid text or printed in a failure message.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// A plain picture in the colour, as the imaging engine loads it.
ovuImage::ImagePtr Picture(const QString& folder, QColor colour)
{
    // The picture goes through a file because LoadFile reads from a path. The file is deleted
    // after loading, so the fixed name can be reused in the same folder. The result is null if the
    // image can't be created or loaded.
    QImage pixels(160, 120, QImage::Format_RGB32);
    pixels.fill(colour);
    const QString file = QDir(folder).filePath(QStringLiteral("picture.png"));
    pixels.save(file);
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 24) != S_OK)
        return nullptr;
    QFile::remove(file);
    return picture;
}

// Requests are made by marking subjects, and the job always lives in the SQL store. Tests drive
// the page through the grid and then check three things: the grid rows, the strip's cells and the
// statuses held by the store.
class RetouchPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns before the job is created, so m_job may still be null when TearDown
        // resets it, which a unique_ptr allows.
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<OrdersJob>(kSqlJob);
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersShowCompleted = false;
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CRetouchPage& Page()
    {
        return *m_job->View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>();
    }
    CGridCtrl& Grid() { return Page().Grid(); }
    CObjectID MarkedSubject(const QString& first, const QString& last)
    {
        const CObjectID id = m_job->AddSubject(first, last);
        Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, id), true, false);
        return id;
    }
    // The status of each request the store holds for the job.
    std::map<CStringW, LONG> Statuses()
    {
        // Keyed by request and not by subject. The filter 0 also returns requests locked by a
        // workstation (status 1), which the test of a held request depends on.
        std::map<CStringW, LONG> statuses;
        for (const auto& [job, retouch] : Document().GetRetouchList(0))
            statuses[retouch.RetouchID] = retouch.Status;
        return statuses;
    }

    // Images of the subject, matched to it in order.
    QList<CObjectID> AddImages(const CObjectID& subject, int count)
    {
        // Hue n * 60 gives each image its own colour: 60, 120, 180 for three images. Hues must
        // stay below 360, so count can be at most 5. The returned ids are in the order of adding,
        // and the tests use their indexes to name images.
        QList<CObjectID> ids;
        for (int n = 1; n <= count; ++n) {
            CNewImageInfo info;
            info.Bitmap = Picture(m_files.path(), QColor::fromHsv(n * 60, 160, 220));
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n).toStdU16String();
            const CObjectID image = Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            Document().SetImageFileNames(image, info.Path, nullptr);
            // Matching takes the image's number and not its id, so the number is fetched from the
            // document after the image is added.
            Document().MatchToItem(Document().GetImageNumber(image), subject);
            ids << image;
        }
        return ids;
    }
    QList<CObjectID> CellImages()
    {
        // Keeps the strip's order from left to right, so comparing it with a list checks the
        // sorting as well as the content.
        QList<CObjectID> images;
        for (int i = 0; i < Page().Cells().GetCellCount(); ++i)
            images << Page().CellImage(i).first;
        return images;
    }
    void SelectRow(int row)
    {
        // Earlier selections are cleared first because SetRowSelected changes only the one row.
        // The page's handler is then called directly, so the strip is up to date when this
        // returns.
        Grid().SelectAll(false);
        Grid().SetRowSelected(row, true);
        Page().OnGridSelChanged();
    }

    testsupport::OptionsScope m_options;
    QTemporaryDir m_files;
    std::unique_ptr<OrdersJob> m_job;
};

TEST_F(RetouchPage, MarkedSubjectsAreListedUnderTheRowOfRequestsWithoutOrder)
{
    // Ben is marked before the page is shown and Ann after it, so the test covers both filling the
    // list and refreshing it while open. Adding Ann last also proves the sorting: she must still
    // come above Ben.
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));

    // Four rows: the header, the row for requests without an order, Ann and Ben.
    ASSERT_EQ(Grid().GetRowCount(), 4);
    EXPECT_EQ(Grid().GetItemText(1, 1), QStringLiteral("/%R+"));
    // The second part of a row's key is the request's id. It is empty on an order row, which is
    // how the two kinds of row are told apart.
    EXPECT_TRUE(Page().RowKey(1).second.empty());
    EXPECT_EQ(Grid().GetItemText(2, 1), QStringLiteral(".."));
    EXPECT_EQ(Grid().GetItemText(2, 2), Q(Document().GetItemDisplayName(ann))) << "targets sort by name";
    EXPECT_FALSE(Page().RowKey(2).second.empty());

    // Changing the option alone does not tell the page; the event makes it fill the list again.
    // One remaining row means just the header, as the order row goes together with its requests.
    GetOptions().OrdersFilter = 3; // online orders only
    Document().FireEvent(OrdersFilterEvent());
    EXPECT_EQ(Grid().GetRowCount(), 1) << "requests without order are paper work";
}

TEST_F(RetouchPage, CompletingAnOrderRowCompletesItsRequestsAndShowCompletedGreysThem)
{
    MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 4);
    // The comparison is with an optional holding false, so the command must be answered as
    // disabled; an empty optional, meaning no answer, would fail.
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::RetouchingCompleted), std::optional<bool>(false));

    // Only the order row is selected, yet both requests below it must end up with status -1.
    Grid().SetRowSelected(1, true);
    testsupport::AnsweringPrompt prompt;
    ASSERT_TRUE(m_job->View().OnCommand(OrderCommand::RetouchingCompleted));

    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Grid().GetRowCount(), 1) << "completed requests leave the list";
    const std::map<CStringW, LONG> statuses = Statuses();
    ASSERT_EQ(statuses.size(), 2u);
    for (const auto& [id, status] : statuses)
        EXPECT_EQ(status, -1) << Q(id).toStdString();

    // The completed requests were hidden but not deleted, so the same four rows return once the
    // option is on and the event has been fired.
    GetOptions().OrdersShowCompleted = true;
    Document().FireEvent(OrdersFilterEvent());
    ASSERT_EQ(Grid().GetRowCount(), 4);
    // Rows 2 and 3 are the two requests; the order row above them is not checked for the colour.
    for (int row = 2; row <= 3; ++row) {
        EXPECT_EQ(Grid().GetCell(row, 1)->fgColour, CRetouchPage::kCompletedColour) << row;
    }
}

TEST_F(RetouchPage, AClickedRowEnablesTheToolBarButtonAndShiftCtrlRCompletesIt)
{
    MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    COrdersFrame& frame = m_job->ShowFrame(COrdersView::RetouchPage);
    // The button is found by the command id stored in its action's data, so the test doesn't
    // depend on its text or position.
    QAction* completed = nullptr;
    for (QAction* action : frame.GetToolBar()->actions()) {
        if (action->data().toInt() == OrderCommand::RetouchingCompleted)
            completed = action;
    }
    ASSERT_TRUE(completed);
    ASSERT_EQ(Grid().GetRowCount(), 4);
    EXPECT_FALSE(completed->isEnabled()) << "nothing selected";

    // Row 2 is a request row, so the key should complete that one request; a click on row 1 would
    // select the order row with both of them.
    QRect cell;
    ASSERT_TRUE(Grid().GetCellRect(2, 1, &cell));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(Grid().IsRowSelected(2));
    EXPECT_TRUE(completed->isEnabled()) << "the selection reaches the tool bar";

    frame.activateWindow();
    Grid().setFocus();
    QTest::keyClick(Grid().viewport(), Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
    // Each comparison adds 0 or 1, so done counts the completed requests. One of two leaves three
    // rows: the header, the order row and the other request.
    int done = 0;
    for (const auto& [id, status] : Statuses())
        done += status == -1;
    EXPECT_EQ(done, 1) << "the key completes the selected request";
    EXPECT_EQ(Grid().GetRowCount(), 3);
    EXPECT_FALSE(completed->isEnabled()) << "the selection went with the row";
}

TEST_F(RetouchPage, ARequestAnotherWorkstationHoldsIsReportedAndLeftLocked)
{
    MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 4);
    // The keys are copied before anything is locked or completed, since afterwards the rows are
    // gone and RowKey could not give them. By name order, row 2 is Ann, who stays free, and row 3
    // is Ben, who gets held.
    const CStringW held = Page().RowKey(3).second;
    const CStringW free = Page().RowKey(2).second;
    // A result that isn't empty means the lock was obtained; without it the test would complete
    // both requests and prove nothing.
    ASSERT_FALSE(Document().LockRetouch(held, u"retoucher@desk2", false).empty());

    Grid().SetRowSelected(2, true);
    Grid().SetRowSelected(3, true);
    testsupport::AnsweringPrompt prompt;
    Page().OnRetouchingCompleted();

    // A single message counts the requests that could not be completed, here 1 of 2. The free one
    // is completed all the same, so one held request does not stop the others.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("1 of the requests"))) << prompt.texts.first().toStdString();
    const std::map<CStringW, LONG> statuses = Statuses();
    EXPECT_EQ(statuses.at(free), -1);
    EXPECT_EQ(statuses.at(held), 1) << "not taken from the other workstation";
    // Ann's request is completed and Ben's is locked, so neither is listed and the order row
    // disappears too, leaving the header.
    EXPECT_EQ(Grid().GetRowCount(), 1) << "a locked request is not listed";
}

TEST_F(RetouchPage, TheStripShowsTheRequestsImagesWithTheFirstPreselectedAndClicksToggleForGood)
{
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = AddImages(ann, 3);
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 3);

    SelectRow(1); // the order row: all of its requests
    EXPECT_EQ(CellImages(), images) << "by number";
    EXPECT_EQ(Page().SelectedCellImages(), QList<CObjectID>{images.at(0)}) << "the first stands for the subject";

    // Starting from image 0 selected, the click on cell 0 clears it and the click on cell 2
    // selects that one. The first click has Ctrl and the second has no modifier, which shows that
    // a plain click toggles too and does not replace the selection.
    Page().OnCellClickSelect(&Page().Cells(), MK_CONTROL, 0);
    Page().OnCellClickSelect(&Page().Cells(), 0, 2);
    EXPECT_EQ(Page().SelectedCellImages(), QList<CObjectID>{images.at(2)}) << "every click toggles";

    // Going from the order row to the request row rebuilds the strip. The user's choice of image 2
    // has to survive this, and the preselection of the first image must not come back.
    SelectRow(2);
    EXPECT_EQ(Page().SelectedCellImages(), QList<CObjectID>{images.at(2)}) << "the marks outlive the strip";
    Grid().SelectAll(false);
    Page().OnGridSelChanged();
    EXPECT_EQ(Page().Cells().GetCellCount(), 0);

    // The strip was just emptied by clearing the selection, so it is filled again first; otherwise
    // the check after completing would pass without showing anything.
    SelectRow(2);
    ASSERT_EQ(Page().Cells().GetCellCount(), 3);
    Page().OnRetouchingCompleted();
    EXPECT_EQ(Page().Cells().GetCellCount(), 0) << "completing empties the strip";
    EXPECT_EQ(Grid().GetRowCount(), 1);
}

TEST_F(RetouchPage, EditImageHandsTheSelectedImagesToTheEditorAndCountsWhatChanged)
{
    ASSERT_TRUE(m_files.isValid());
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = AddImages(ann, 3);
    m_job->ShowFrame(COrdersView::RetouchPage);
    SelectRow(2);
    // Image 0 is already preselected, so toggling cell 1 gives a selection of two and leaves image
    // 2 out.
    Page().OnCellClickSelect(&Page().Cells(), 0, 1);
    ASSERT_EQ(Page().SelectedCellImages(), QList<CObjectID>({images.at(0), images.at(1)}));

    // Images are selected at this point, so the missing editor path is what disables the command;
    // setting the path enables it with the selection unchanged.
    GetOptions().EditImageEXE.clear();
    EXPECT_EQ(m_job->View().OnUpdateCommand(ImagesCommand::EditImage), std::optional<bool>(false)) << "no editor";
    EXPECT_EQ(m_job->View().OnUpdateCommand(DocumentCommand::ExportImages), std::optional<bool>(false));
    GetOptions().EditImageEXE = testeditor::WriteEditorScript(m_files.path(), true);
    ASSERT_EQ(m_job->View().OnUpdateCommand(ImagesCommand::EditImage), std::optional<bool>(true));

    // Has to be arranged before the command is sent, because the results are checked as soon as
    // OnCommand returns.
    testeditor::ContinueWhenEdited(m_files.path());
    ASSERT_TRUE(m_job->View().OnCommand(ImagesCommand::EditImage));

    // The args file is written by the editor script and lists one file per line. Empty parts are
    // skipped so that a trailing line break doesn't count as a third file.
    QFile args(QDir(m_files.path()).filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << "the editor ran";
    const QStringList files = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    // Being handed to the editor is not enough to count as retouched: images 0 and 1 were both
    // passed, but only the one whose picture changed is recorded.
    EXPECT_TRUE(Document().IsImageRetouched(images.at(0))) << "the picture the editor changed";
    EXPECT_FALSE(Document().IsImageRetouched(images.at(1))) << "left as it was";
    EXPECT_FALSE(Document().IsImageRetouched(images.at(2))) << "not selected";

    // The editor is still configured, so leaving the retouching page is what disables the command.
    m_job->View().SelectPage(COrdersView::OrdersPage);
    EXPECT_EQ(m_job->View().OnUpdateCommand(ImagesCommand::EditImage), std::optional<bool>(false))
        << "only on the retouching page";
}

TEST_F(RetouchPage, ACancelledExportRecordsNoRetouch)
{
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = AddImages(ann, 2);
    m_job->ShowFrame(COrdersView::RetouchPage);
    SelectRow(2);
    ASSERT_EQ(Page().SelectedCellImages().size(), 1);
    bool shown = false;
    // Queued before the export starts, because the modal dialog blocks this function while running
    // its own event loop, and the timer fires inside that loop. The shown flag proves that the
    // dialog really appeared; without it, an export that did nothing would pass as well.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CImagesExportDlg*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    Page().OnExportImages();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Document().IsImageRetouched(images.at(0)));
}

// The strip on either store: a marked subject's images.
class RetouchStrip : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Only the SQL variant needs a server, so the job file variant still runs where none is
        // found.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        ASSERT_TRUE(m_files.isValid());
        m_job = std::make_unique<OrdersJob>(GetParam());
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersShowCompleted = false;
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CRetouchPage& Page() { return *m_job->View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>(); }
    QList<CObjectID> AddImages(const CObjectID& subject, int count)
    {
        QList<CObjectID> ids;
        for (int n = 1; n <= count; ++n) {
            CNewImageInfo info;
            info.Bitmap = Picture(m_files.path(), QColor::fromHsv(n * 60, 160, 220));
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n).toStdU16String();
            const CObjectID image = Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            Document().SetImageFileNames(image, info.Path, nullptr);
            Document().MatchToItem(Document().GetImageNumber(image), subject);
            ids << image;
        }
        return ids;
    }
    // The order row selected: the strip's images with their codes.
    std::vector<std::pair<CObjectID, QStringList>> StripOfFirstOrder()
    {
        // Row 1 is the first order row, so the strip covers all of that order's requests. The
        // selection handler is called directly to fill the cells before they are read.
        Page().Grid().SelectAll(false);
        Page().Grid().SetRowSelected(1, true);
        Page().OnGridSelChanged();
        std::vector<std::pair<CObjectID, QStringList>> cells;
        for (int i = 0; i < Page().Cells().GetCellCount(); ++i)
            cells.push_back(Page().CellImage(i));
        return cells;
    }

    testsupport::OptionsScope m_options;
    QTemporaryDir m_files;
    std::unique_ptr<OrdersJob> m_job;
};

INSTANTIATE_TEST_SUITE_P(Stores, RetouchStrip, ::testing::Values(kJobFile, kSqlJob), testsupport::PrintedName());

// Images of one subject: posed ones first, by their pose names, then by number.
TEST_P(RetouchStrip, ASubjectsImagesGoPosedFirstByPoseNameThenByNumber)
{
    const CObjectID ann = m_job->AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = AddImages(ann, 4);
    // A pose names one image of a subject.
    Document().SetImagePose(images.at(1), u"Smile");
    // The poses are given against the number order: Smile to image 1 and Arms to image 2. Sorting
    // by number alone would therefore put them the wrong way round.
    Document().SetImagePose(images.at(2), u"Arms");
    Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, ann), true, false);
    m_job->ShowFrame(COrdersView::RetouchPage);

    QList<CObjectID> shown;
    for (const auto& [image, codes] : StripOfFirstOrder()) {
        shown << image;
        EXPECT_TRUE(codes.isEmpty()) << "no order uses it";
    }
    // Arms (2) comes before Smile (1) by pose name, then the images without a pose follow by
    // number: 0 and 3.
    EXPECT_EQ(shown, QList<CObjectID>({images.at(2), images.at(1), images.at(0), images.at(3)}));
    EXPECT_EQ(Page().SelectedCellImages(), QList<CObjectID>{images.at(2)}) << "the first stands for the subject";
}

// An order that bought retouching for Ann: the images its lines use come first, each with the
// codes of the packages using it, and come selected; a line whose picture is not named gets
// the subject's image of the portrait's pose.
TEST_F(RetouchPage, TheOrdersOwnImagesComeFirstWithTheirPackageCodes)
{
    const CObjectID ann = m_job->AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = AddImages(ann, 4);
    Document().SetImagePose(images.at(2), u"Arms");
    // The two products differ in type: retouching has type 5 and the print type 1. No subject is
    // marked in this test, so the request has to come from the order's retouching component.
    CProduct retouching;
    retouching.Key = u"RT";
    retouching.Code = u"RT";
    retouching.Type = 5;
    CProduct print;
    print.Key = u"P8";
    print.Code = u"8x10";
    print.Type = 1;
    Document().SetProducts({retouching, print});
    // Order lines need the package's key while the test speaks of codes, so this maps one to the
    // other. The lookups use at(), which throws if the offer has no package with that code.
    std::map<CStringW, CStringW> packageKeys;
    for (const COfferPackage& package : Document().GetOffer().Packages)
        packageKeys[package.Code] = package.Key;
    ASSERT_EQ(packageKeys.size(), 2u);

    const QDate day(2026, 5, 4);
    COrder order(2, QDateTime(day, QTime(9, 0)), day, u"R1", CStringW(), COrderObject(COrderObject::Subject, ann));
    // Builds line n of order R1 for Ann with a quantity of one; the components are filled in
    // afterwards because they differ from line to line.
    const auto line = [&](int n, const CStringW& code, const CStringW& options) {
        return COrderItem(u"R1-" + QString::number(n).toStdU16String(), u"R1", COrderItem::TargetSubject,
                          Document().GetItemKey(ann), packageKeys.at(code), code, CStringW(), CStringW(), options, 1,
                          COleCurrency(), CObjectID());
    };
    // The numbers in used are indexes into images, starting at 0, while the positions stored in
    // the component start at 1. An empty list makes a component that names no picture.
    const auto component = [&](const CStringW& product, const QList<int>& used) {
        COrderComponent c;
        c.ProductKey = product;
        c.Copies = 1;
        for (int n : used)
            c.Images.append({LONG(c.Images.size() + 1), Document().GetOrCreateImageKey(images.at(n)), CStringW()});
        return c;
    };
    // Package B prints image 3 and carries the retouching, whose component names no image of its
    // own.
    COrderItem basic = line(1, u"B", CStringW());
    basic.Components = {component(u"P8", {3}), component(u"RT", {})};
    // Package C uses images 1 and 3, so image 3 is now used by two different packages.
    COrderItem classPhoto = line(2, u"C", CStringW());
    classPhoto.Components = {component(u"P8", {1, 3})};
    // This line names no picture; its options ask for the pose Arms, which leads to image 2. It is
    // package C again, so the strip must find that code by way of the pose.
    COrderItem posed = line(3, u"C", u"<portrait>pose=Arms</portrait>");
    posed.Components = {component(u"P8", {})};
    order.Items = {basic, classPhoto, posed};
    Document().AddOrder(order);
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 3) << "the order and its one request";
    ASSERT_EQ(Page().RowKey(1).first, u"R1");

    // Image 3 gets B from the first line and C from the second. Image 2 gets C through its pose
    // and goes first as the only posed one, then 1 and 3 follow by number. Image 0 is Ann's too,
    // but no line uses it, so it comes last without codes.
    const std::vector<std::pair<CObjectID, QStringList>> expected = {
        {images.at(2), {"C"}},      // posed first among the order's own
        {images.at(1), {"C"}},
        {images.at(3), {"B", "C"}}, // one code per package, in code order
        {images.at(0), {}},         // not in the order: last
    };
    Grid().SelectAll(false);
    Grid().SetRowSelected(1, true);
    Page().OnGridSelChanged();
    std::vector<std::pair<CObjectID, QStringList>> shown;
    for (int i = 0; i < Page().Cells().GetCellCount(); ++i)
        shown.push_back(Page().CellImage(i));
    EXPECT_EQ(shown, expected);
    // All three images used by the order come selected, unlike a request without an order, where
    // only the first one is. The comparison also fixes their order as that of the strip.
    EXPECT_EQ(Page().SelectedCellImages(), QList<CObjectID>({images.at(2), images.at(1), images.at(3)}))
        << "the request is about Ann: the order's pictures of her";
}

TEST(RetouchSourceIcon, FollowsTheOrdersSource)
{
    // Each pair is a source and its expected icon. Sources -1 and 0 share icon 0, 3 and 4 share
    // icon 3, and the unknown source 5 gives -1, so values outside the known range must not be
    // used as an icon index.
    const std::pair<LONG, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, -1}};
    for (const auto& [source, icon] : cases) {
        COrder order;
        order.Source = source;
        EXPECT_EQ(CRetouchPage::SourceIcon(order), icon) << "source " << source;
    }
}

TEST(RetouchScreenshot, Page)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    testsupport::OptionsScope options;
    GetOptions().OrdersFilter = 0;
    // Completed requests are shown here so that the picture has both open and grey rows, and so
    // that completing one doesn't change the row count.
    GetOptions().OrdersShowCompleted = true;
    OrdersJob job(kSqlJob);
    QTemporaryDir files;
    for (const char* name : {"Ann", "Ben", "Cy"}) {
        const CObjectID id = job.AddSubject(QString::fromLatin1(name), QStringLiteral("Archer"));
        job.Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, id), true, false);
        // Only Ann gets images; Ben and Cy are there to fill the list.
        if (name[0] != 'A')
            continue;
        for (int n = 1; n <= 3; ++n) {
            CNewImageInfo info;
            info.Bitmap = Picture(files.path(), QColor::fromHsv(n * 70, 140, 230));
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n).toStdU16String();
            const CObjectID image = job.Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            job.Document().SetImageFileNames(image, info.Path, nullptr);
            job.Document().MatchToItem(job.Document().GetImageNumber(image), id);
        }
    }
    COrdersFrame& frame = job.ShowFrame(COrdersView::RetouchPage, QSize(1240, 520));
    auto* page = frame.View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>();
    ASSERT_NE(page, nullptr);
    // The rows are the header, the order row, Ann, Ben and Cy, so row 4 completes Cy's request.
    // Row 2 is then selected to fill the strip with Ann's three images for the picture.
    page->Grid().SetRowSelected(4, true);
    page->OnRetouchingCompleted();
    page->Grid().SetRowSelected(2, true);
    page->OnGridSelChanged();
    testsupport::SaveScreenshot(frame, QStringLiteral("retouch-page"));
    // Still five rows, since the completed request stays listed in grey.
    EXPECT_EQ(page->Grid().GetRowCount(), 5);
}

} // namespace
