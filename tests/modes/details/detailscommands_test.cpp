// The Details mode's commands that work on many objects at once, on a job file and on an SQL
// job: populating a field from each page's menu, duplicating objects with their images and
// removing processed raw orders.

#include "detailsjob.h"

#include "controls/alphatoolbar.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/orders/ordersfilter.h"
#include "document/orders/packages.h"
#include "document/store/barcodeevents.h"
#include "document/store/ordercode.h"
#include "document/store/orderobject.h"
#include "document/ui/detailspopulatedlg.h"
#include "document/ui/graphicdlg.h"
#include "imaging/ovuimage.h"
#include "modes/details/detailscommands.h"
#include "modes/details/detailsfoldersview.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace detailstest;

namespace {

// Accepts the populate dialog as soon as it is shown: it keeps the kind's stored settings.
void AcceptPopulateDialogWhenShown()
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        if (auto* dialog = qobject_cast<CDetailsPopulateDlg*>(QApplication::activeModalWidget())) {
            dialog->accept();
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

PopulateSettings NumbersFromOne(const QString& field)
{
    PopulateSettings settings;
    settings.Field = CDetailsFields::NameKey(field);
    settings.Type = 0;
    settings.StartNumber = 1;
    settings.LeadingZeros = false;
    settings.Overwrite = true;
    return settings;
}

class DetailsCommands : public DetailsJobTest {
protected:
    // One image in the job that no subject, family or folder has.
    void AddUnmatchedImage()
    {
        QTemporaryDir pictures;
        const QString file = pictures.filePath(QStringLiteral("unmatched.png"));
        QImage pixels(40, 30, QImage::Format_RGB32);
        pixels.fill(Qt::green);
        ASSERT_TRUE(pixels.save(file));
        CNewImageInfo info;
        ASSERT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        ASSERT_EQ(info.Bitmap->LoadFile(file, 24), S_OK);
        Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }

    void ShowAll()
    {
        Job().ShowFrame();
        Job().Frame().Tree().Tree().setCurrentItem(Job().Frame().Tree().AllItem());
        QCoreApplication::processEvents();
    }

    void Select(CDetailsDataPage& page, const QList<CObjectID>& ids)
    {
        page.Grid().SelectAll(false);
        for (const CObjectID& id : ids)
            page.Grid().SetRowSelected(page.FindRow(id), true);
    }
};

TEST_P(DetailsCommands, PopulateNumbersTheChosenSubjectsInTheGridsSortOrder)
{
    CDetailsFields fields = Document().GetItemDetailFields();
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Code")));
    Document().SetItemDetailFields(fields);
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID archer = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    const CObjectID bowman = Job().AddSubject(QStringLiteral("Bea"), QStringLiteral("Bowman"));
    const CObjectID carter = Job().AddSubject(QStringLiteral("Cy"), QStringLiteral("Carter"), folder);
    const CObjectID code = Job().Field(QStringLiteral("Code"));

    struct Case {
        const char* name;
        bool selectedOnly;
        bool folderOnly;
        QStringList expected; // Archer, Bowman, Carter
    };
    // Sorted by last name, descending: Carter first. Archer and Carter are selected and filed
    // in the folder shown.
    const Case cases[] = {
        {"every subject", false, false, {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}},
        {"selected only", true, false, {QStringLiteral("2"), QString(), QStringLiteral("1")}},
        {"this folder only", false, true, {QStringLiteral("2"), QString(), QStringLiteral("1")}},
    };
    ShowAll();
    CDetailsDataItemsPage& page = Job().Subjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CObjectID& id : {archer, bowman, carter})
            Document().SetItemDetailValue(id, code, VariantFromQString(QString()));
        PopulateSettings settings = NumbersFromOne(QStringLiteral("Code"));
        settings.SelectedOnly = c.selectedOnly;
        settings.FolderOnly = c.folderOnly;
        SetPopulateSettings(2, settings);
        page.Show(CDetailsDataPage::ScopeFolder, folder); // the dialog starts at the folder shown
        const int lastColumn = page.ColumnOf(Job().Field(QStringLiteral("Last")).toQString());
        ASSERT_GE(lastColumn, 1);
        page.Grid().SetSortList({GridSortEntry{lastColumn, false}});
        Select(page, {archer, carter});

        AcceptPopulateDialogWhenShown();
        ASSERT_TRUE(Job().Frame().OnCommand(35447));

        EXPECT_EQ(Job().Value(archer, QStringLiteral("Code")), c.expected[0]);
        EXPECT_EQ(Job().Value(bowman, QStringLiteral("Code")), c.expected[1]);
        EXPECT_EQ(Job().Value(carter, QStringLiteral("Code")), c.expected[2]);
    }
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_EQ(Job().Value(carter, QStringLiteral("Code")), QStringLiteral("1"));
    EXPECT_EQ(Job().Value(archer, QStringLiteral("Code")), QStringLiteral("2"));
}

TEST_P(DetailsCommands, PopulateOfFamiliesAndFoldersFillsTheirOwnFieldFromAnyTab)
{
    CDetailsFields familyFields;
    familyFields.Add(CDetailsField(CObjectID(), QStringLiteral("Number")));
    Document().SetFamilyDetailFields(familyFields);
    CDetailsFields folderFields;
    folderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Number")));
    Document().SetFolderDetailFields(folderFields);
    const CObjectID red = Document().AddFolder(CObjectID(), u"Red", CDetailsValues());
    const CObjectID blue = Document().AddFolder(CObjectID(), u"Blue", CDetailsValues());
    const CObjectID smith = Document().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    const CObjectID jones = Document().AddFamily(CObjectID(), CObjectID(), u"Jones", CDetailsValues());

    const auto familyValue = [&](const CObjectID& id) {
        return VariantToQString(Document().GetFamilyDetailValue(
            id, Document().GetFamilyDetailFields().GetByName(QStringLiteral("Number")).Id));
    };
    const auto folderValue = [&](const CObjectID& id) {
        return VariantToQString(Document().GetFolderDetailValue(
            id, Document().GetFolderDetailFields().GetByName(QStringLiteral("Number")).Id));
    };
    struct Case {
        const char* name;
        int kind;
        int command;
        std::function<QString(const CObjectID&)> value;
        QList<CObjectID> objects;
    };
    const Case cases[] = {
        {"families", 4, 35448, familyValue, {smith, jones}},
        {"folders", 1, 35449, folderValue, {red, blue}},
    };
    ShowAll(); // the subjects tab is shown
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPopulateSettings(c.kind, NumbersFromOne(QStringLiteral("Number")));
        ASSERT_EQ(Job().Frame().OnUpdateCommand(c.command), std::optional<bool>(true));
        AcceptPopulateDialogWhenShown();
        ASSERT_TRUE(Job().Frame().OnCommand(c.command));
        QStringList values;
        for (const CObjectID& id : c.objects)
            values << c.value(id);
        values.sort();
        EXPECT_EQ(values, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }
}

TEST_P(DetailsCommands, DuplicateIncludingImagesGivesTheCopyItsOwnCopiesOfTheImages)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    QList<CObjectID> images;
    QTemporaryDir pictures;
    for (int n = 0; n < 2; ++n) {
        QImage pixels(40, 30, QImage::Format_RGB32);
        pixels.fill(n ? Qt::red : Qt::blue);
        const QString file = pictures.filePath(QStringLiteral("%1.png").arg(n));
        ASSERT_TRUE(pixels.save(file));
        CNewImageInfo info;
        ASSERT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        ASSERT_EQ(info.Bitmap->LoadFile(file, 24), S_OK);
        images << Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        const CObjectID entry = Document().GetImageMatchEntry(images.last());
        ASSERT_FALSE(entry.IsEmpty());
        Document().MatchWithItem(entry, ann);
    }
    Document().SetMatchPrimary(Document().GetImageMatchEntry(images[1]), true);
    Document().SetImagePose(images[0], u"2");

    struct Case {
        const char* name;
        int command;
        int copiedImages;
    };
    const Case cases[] = {{"duplicate", 34008, 0}, {"duplicate including images", 34009, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAll();
        Select(Job().Subjects(), {ann});
        ASSERT_EQ(Job().Frame().OnUpdateCommand(c.command), std::optional<bool>(true));
        const QList<CObjectID> before = Document().GetItems();
        ASSERT_TRUE(Job().Frame().OnCommand(c.command));
        CObjectID copy;
        for (const CObjectID& id : Document().GetItems())
            if (!before.contains(id))
                copy = id;
        ASSERT_FALSE(copy.IsEmpty());
        EXPECT_EQ(Job().Value(copy, QStringLiteral("Last")), QStringLiteral("Archer"));
        Job().CloseFrame();
        Job().Reopen();

        const QList<CObjectID> copied = Document().GetItemMatchedImages(copy);
        ASSERT_EQ(copied.size(), c.copiedImages);
        EXPECT_EQ(Document().GetItemMatchedImages(ann).size(), 2);
        if (!c.copiedImages)
            continue;
        for (const CObjectID& image : copied)
            EXPECT_FALSE(images.contains(image));
        // The copy of the primary (red) picture is primary, the other copy keeps pose 2.
        const CObjectID primary = Document().GetItemPrimaryImage(copy);
        ASSERT_TRUE(copied.contains(primary));
        const CObjectID other = copied[0] == primary ? copied[1] : copied[0];
        EXPECT_EQ(Document().GetImagePoses(other), (CPoseSet{u"2"}));
        EXPECT_EQ(Document().GetItemPrimaryImage(ann), images[1]);
    }
}

// F2 (or a double click) on a graphic cell opens the graphic dialog: a picture chosen there is
// stored as the job's graphic and the subject's value; emptied there, the graphic is removed.
TEST_P(DetailsCommands, AGraphicCellIsEditedThroughTheGraphicDialog)
{
    CDetailsFields fields = Document().GetItemDetailFields();
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Logo"), DetailTypeGraphic));
    Document().SetItemDetailFields(fields);
    const CObjectID logo = Job().Field(QStringLiteral("Logo"));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("crest.png"));
    QImage pixels(24, 24, QImage::Format_RGB32);
    pixels.fill(Qt::darkGreen);
    ASSERT_TRUE(pixels.save(picture));

    // Drives the graphic dialog: presses the button, answers a file dialog with the picture,
    // then accepts.
    const auto driveGraphicDialog = [&](int button) {
        auto pressed = std::make_shared<bool>(false);
        auto answered = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [=] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed as a user types it; the window's own check of the folder it shows is
                // left out, which a loaded machine may not have read yet.
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(picture);
                static_cast<QDialog*>(files)->accept();
                *answered = true;
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
                box->reject();
            } else if (auto* dialog = qobject_cast<CGraphicDlg*>(modal)) {
                // Accepted only once the button's own window has been answered: on a loaded
                // machine the poll can come round before that window is up.
                if (*pressed && (*answered || button != CGraphicDlg::IDC_SELECT_FILE)) {
                    dialog->accept();
                    return;
                }
                if (*pressed) {
                    QTimer::singleShot(10, *poll);
                    return;
                }
                *pressed = true;
                QTimer::singleShot(10, *poll);
                static_cast<QPushButton*>(dialog->control(button))->click();
                return;
            }
            QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
    };
    const auto editLogo = [&](int button) {
        ShowAll();
        CGridCtrl& grid = Job().Subjects().Grid();
        const int column = Job().Subjects().ColumnOf(logo.toQString());
        ASSERT_GE(column, 1);
        grid.SetFocusCell(Job().Subjects().FindRow(ann), column);
        driveGraphicDialog(button);
        QTest::keyClick(&grid, Qt::Key_F2);
    };

    editLogo(CGraphicDlg::IDC_SELECT_FILE);
    const QString stored = VariantToQString(Document().GetItemDetailValue(ann, logo));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(QString::fromStdU16String(Document().GetGraphicName(CObjectID(stored))).endsWith(QStringLiteral("crest.png")));
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(ann, logo)), stored);
    EXPECT_EQ(Document().GetGraphic(stored.toStdU16String(), true).value.kind, CGraphicValue::Bitmap);

    editLogo(CGraphicDlg::IDC_EMPTY);
    EXPECT_TRUE(VariantToQString(Document().GetItemDetailValue(ann, logo)).isEmpty());
}

// The order keys and scanned orders act on the selected subjects' pre-orders of the default
// set: a scan books a package (or, checked, refuses one the offer lacks), Ctrl+Num+ and Ctrl+Num-
// mark them paid and unpaid, Ctrl+Shift+F3 and an empty scan remove them.
TEST_P(DetailsCommands, OrderKeysAndScansActOnTheSelectedSubjectsPreOrders)
{
    CPackages packages;
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
    Document().SetPackages(packages);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const COrderObject annOrder(COrderObject::Subject, ann), benOrder(COrderObject::Subject, ben);
    GetOptions().CheckPreOrders = true;
    ShowAll();
    Select(Job().Subjects(), {ann});
    const auto scan = [&](const char16_t* text) { Job().AppEvents().FireEvent(BCOrderEvent(text)); };
    const auto key = [&](QKeySequence keys) {
        QTest::keySequence(&Job().Subjects().Grid(), keys);
        QCoreApplication::processEvents();
    };

    if (Job().IsSql()) { // a job file takes any code that reads
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        scan(u"ZZ");
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked().front().text, QStringLiteral("Can't process order: ZZ"));
        EXPECT_FALSE(Document().HasPreOrder(annOrder, CStringW()));
    }

    scan(u"B");
    EXPECT_TRUE(Document().HasPreOrder(annOrder, CStringW()));
    EXPECT_FALSE(Document().HasPreOrder(benOrder, CStringW()));

    key(QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_TRUE(Document().GetObjectHasPaid(annOrder, CStringW()));
    key(QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus));
    EXPECT_FALSE(Document().GetObjectHasPaid(annOrder, CStringW()));

    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3));
    EXPECT_FALSE(Document().HasPreOrder(annOrder, CStringW()));

    scan(u"B");
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_TRUE(Document().HasPreOrder(annOrder, CStringW()));
    ShowAll();
    Select(Job().Subjects(), {ann});
    scan(u"");
    EXPECT_FALSE(Document().HasPreOrder(annOrder, CStringW()));
}

// Removing processed raw orders takes every set while the orders filter shows all orders and
// only the chosen set while it shows one set.
TEST(DetailsCommandsSql, RemovingProcessedRawOrdersFollowsTheOrdersFilter)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    DetailsJob job(kSqlJob);
    CTheDocument& document = job.Document();
    CPackages packages;
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
    document.SetPackages(packages);
    const CObjectID ann = job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID fall = document.AddOrderSet(u"Fall");
    COrderCode code;
    code.Add(COrderCodeLine(CStringW(), u"B", CStringW(), 1));

    struct Case {
        const char* name;
        int mode;
        bool defaultUnprocessed;
        bool fallUnprocessed;
    };
    const Case cases[] = {
        {"every order", OrdersFilter::Every, true, true},
        {"orders of the chosen set", OrdersFilter::FromChosenSet, false, true},
    };
    job.ShowFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CObjectID& set : {CObjectID(), fall})
            document.AddPreOrderItem(COrderObject(2, ann), code, CStringW(), set);
        document.ProcessPreOrders(u"*");
        ASSERT_FALSE(document.HasUnprocessedPreOrders(CStringW()));
        ASSERT_FALSE(document.HasUnprocessedPreOrders(fall.text()));
        GetOptions().OrdersFilter = c.mode;
        OrdersFilter::SetChosenSet(fall);
        ScriptedPrompts prompts;
        prompts.answer(IDYES);

        ASSERT_TRUE(job.Frame().OnCommand(34408));

        EXPECT_EQ(document.HasUnprocessedPreOrders(CStringW()), c.defaultUnprocessed);
        EXPECT_EQ(document.HasUnprocessedPreOrders(fall.text()), c.fallUnprocessed);
    }
    OrdersFilter::SetChosenSet(CObjectID());
}

INSTANTIATE_TEST_SUITE_P(Stores, DetailsCommands, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Families and folders for unmatched images are made of their own kind, whatever tab shows.
TEST_P(DetailsCommands, FamiliesAndFoldersForUnmatchedImagesAreOfTheirOwnKind)
{
    struct Case {
        const char* name;
        int command;
        int families;
        int folders;
    };
    const Case cases[] = {{"families", DetailsCommand::FamiliesFromImages, 1, 0},
                          {"folders", DetailsCommand::FoldersFromImages, 0, 1}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_job = std::make_unique<DetailsJob>(GetParam());
        ASSERT_NO_FATAL_FAILURE(AddUnmatchedImage());
        ShowAll();

        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        ASSERT_TRUE(Job().Frame().OnCommand(each.command));

        EXPECT_EQ(Document().GetFamilies().size(), each.families);
        EXPECT_EQ(Document().GetFolders().size(), each.folders);
        EXPECT_TRUE(Document().GetItems().isEmpty());
        Job().CloseFrame();
    }
}

// Subjects made for unmatched images go into the folder the tree shows, or into none while a
// family is shown, even after a folder was shown before it.
TEST_P(DetailsCommands, SubjectsForUnmatchedImagesGoIntoTheFolderShownOrNone)
{
    struct Case {
        const char* name;
        bool familyShown;
    };
    const Case cases[] = {{"a folder shown", false}, {"a family shown after the folder", true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_job = std::make_unique<DetailsJob>(GetParam());
        const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
        const CObjectID family = Document().AddFamily(CObjectID(), CObjectID(), u"Archer", CDetailsValues());
        ASSERT_NO_FATAL_FAILURE(AddUnmatchedImage());
        Job().ShowFrame();
        CDetailsFoldersView& tree = Job().Frame().Tree();
        tree.Tree().setCurrentItem(tree.FolderItem(folder));
        if (each.familyShown)
            tree.Tree().setCurrentItem(tree.FamilyItem(family));
        QCoreApplication::processEvents();

        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        ASSERT_TRUE(Job().Frame().OnCommand(34005));

        ASSERT_EQ(Document().GetItems().size(), 1);
        const CObjectID made = Document().GetItems().first();
        EXPECT_EQ(Document().GetItemFolder(made), each.familyShown ? CObjectID() : folder);
        Job().CloseFrame();
        Job().Reopen();
        EXPECT_EQ(Document().GetItemFolder(made), each.familyShown ? CObjectID() : folder);
    }
}

// The tool bar's buttons follow what their commands allow, as the menu items do: Delete is grey
// until a subject is chosen, and a click on it then deletes the subject after the question.
TEST_P(DetailsCommands, TheToolBarsDeleteFollowsTheChosenSubjectsAndDeletesThem)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().AddSubject(QStringLiteral("Bea"), QStringLiteral("Bowman"));
    ShowAll();
    CDetailsDataItemsPage& page = Job().Subjects();
    auto* bar = dynamic_cast<CAlphaToolBar*>(Job().Frame().GetToolBar());
    ASSERT_NE(bar, nullptr);
    QAction* del = bar->CommandAction(EditCommand::Delete);
    ASSERT_NE(del, nullptr);
    Select(page, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !del->isEnabled(); }, 2000)) << "Delete stays on with nothing chosen";

    page.Grid().setFocus();
    Select(page, {ann});
    ASSERT_TRUE(QTest::qWaitFor([&] { return del->isEnabled(); }, 2000)) << "Delete stays grey with Ann chosen";
    ScriptedPrompts prompts;
    prompts.answer(IDYES);
    del->trigger();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(Document().GetItems().size(), 1);
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_EQ(Document().GetItems().size(), 1);
}

} // namespace

namespace {

// Delete is the pane's with the focus: with the folder tree focused, the Edit menu's Delete (as
// the frame runs it) asks about the folder chosen in the tree and nothing else, although the
// page lists the folder's subjects with one of them chosen (the user says No, and nothing goes);
// with the grid focused it is the page's.
TEST_P(DetailsCommands, DeleteActsOnlyInThePaneWithTheFocus)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    Job().AddSubject(QStringLiteral("Bea"), QStringLiteral("Bowman"), folder);
    Job().ShowFrame();
    CDetailsFoldersView& tree = Job().Frame().Tree();
    tree.Tree().setCurrentItem(tree.FolderItem(folder));
    QCoreApplication::processEvents();
    CDetailsDataItemsPage& page = Job().Subjects();
    Select(page, {ann});
    ASSERT_EQ(page.GetSelectedIds(), QList<CObjectID>{ann});

    tree.Tree().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.Tree().hasFocus(); }, 2000));
    ASSERT_TRUE(Job().Frame().OnUpdateCommand(EditCommand::Delete).value_or(false));
    {
        ScriptedPrompts prompts;
        prompts.answer({IDNO, IDYES});
        Job().Frame().OnCommand(EditCommand::Delete);
        ASSERT_EQ(prompts.asked().size(), 1u) << "one question, the tree's";
        EXPECT_EQ(prompts.asked().front().text, QStringLiteral("Are you sure you want to delete this folder?"));
    }
    EXPECT_EQ(Document().GetChildFolders(CObjectID()).size(), 1);
    EXPECT_EQ(Document().GetItems().size(), 2) << "the page's subjects stay";

    tree.Tree().setCurrentItem(tree.AllItem());
    QCoreApplication::processEvents();
    Select(page, {ann});
    page.Grid().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.Grid().hasFocus(); }, 2000));
    {
        ScriptedPrompts prompts;
        prompts.answer({IDYES, IDYES});
        Job().Frame().OnCommand(EditCommand::Delete);
        EXPECT_EQ(prompts.asked().size(), 1u);
    }
    EXPECT_EQ(Document().GetItems().size(), 1);
}

} // namespace

namespace {

// Answers the export's file dialog with the path as soon as it shows.
void AnswerFileDialogWith(const QString& path)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, path] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog*>(files)->accept();
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// "Export text file ..." never writes a file of nothing without a word: with no column chosen
// it asks first (No writes nothing), and every export ends saying what it wrote, where the
// columns are chosen, and what it left out and why.
TEST_P(DetailsCommands, ExportTextFileAsksBeforeAFileOfEmptyLinesAndSaysWhatItWrote)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().AddSubject(QStringLiteral("Piotr"), QStringLiteral("Zieli\u0144ski"));
    Job().AddSubject(QStringLiteral("Bo"), QStringLiteral("Berg"));
    ASSERT_NO_FATAL_FAILURE(AddUnmatchedImage());
    Document().MatchWithItem(Document().GetImageMatchEntry(Document().GetAllImages().first()), ann);
    // The setups are the program's: each test leaves the defaults behind.
    struct Defaults {
        Defaults() { SetDetailsExportSetup(DetailsKindSubjects, DetailsExportSetup()); }
        ~Defaults() { SetDetailsExportSetup(DetailsKindSubjects, DetailsExportSetup()); }
    } defaults;
    SetUtf8TextFiles(false);
    ShowAll();
    QTemporaryDir out;

    const auto exportTo = [&](const QString& name, int answer) {
        ScriptedPrompts prompts;
        prompts.answer({answer, IDOK});
        AnswerFileDialogWith(out.filePath(name));
        EXPECT_TRUE(Job().Frame().OnCommand(DetailsCommand::ExportSubjects));
        return prompts.asked();
    };

    // No column: the question, and No writes nothing.
    std::vector<ScriptedPrompts::Asked> asked = exportTo(QStringLiteral("no.txt"), IDNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("No column is chosen for this text file, so each of its "
                                                        "lines (one for each of the 3 subjects) would be empty.")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("Setup details for text file export")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("no.txt"))));

    // Yes writes the empty lines, and says so.
    asked = exportTo(QStringLiteral("empty.txt"), IDYES);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.startsWith(
        QStringLiteral("3 lines written to %1 for 3 subjects, with no column: every line is empty.")
            .arg(QDir::toNativeSeparators(out.filePath(QStringLiteral("empty.txt"))))))
        << asked[1].text.toStdString();
    QFile empty(out.filePath(QStringLiteral("empty.txt")));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(empty.readAll(), QByteArray("\r\n\r\n\r\n"));

    // With columns, and unmatched subjects left out: no question, and what was left out said.
    DetailsExportSetup setup;
    setup.Columns = {{QString(), QStringLiteral("Last"), 0}, {QString(), QStringLiteral("First"), 0}};
    setup.IncludeUnmatched = false;
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    asked = exportTo(QStringLiteral("matched.txt"), IDOK);
    ASSERT_EQ(asked.size(), 1u);
    const QString said = asked[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("1 line written to %1 for 1 subject, in 2 columns: Last, First.")
                                    .arg(QDir::toNativeSeparators(out.filePath(QStringLiteral("matched.txt"))))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Left out, 2 subjects without a matched picture")));
    EXPECT_EQ(asked[0].style & MB_ICONMASK, MB_ICONWARNING);

    // Every subject, with a name the code page cannot hold: said, with where UTF-8 is chosen.
    setup.IncludeUnmatched = true;
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    asked = exportTo(QStringLiteral("all.txt"), IDOK);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("cannot hold 1 word, written with \"?\": Zieli\u0144ski.")))
        << asked[0].text.toStdString();
}

} // namespace
