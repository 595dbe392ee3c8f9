// The pane of the job, a folder or a family: its rows, the values typed into it written back
// to either store, and the document's events it follows.

#include "detailsjob.h"

#include "modes/details/detailscolumns.h"
#include "modes/details/otherdetailsview.h"
#include "document/people/folderslist.h"
#include "document/store/peopleevents.h"
#include "document/store/printevents.h"
#include "document/ui/folderonlinedlg.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/connection.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>

using namespace detailstest;

namespace {

// Exercises a details pane standing alone, without the frame, on a document that holds three job
// fields and one folder field. Tests point the pane at an object with Show, type into its cells or
// send it a notification, and read the result back from the document; others change the document
// and read the pane. Pane and tests share the one document owned by the job, so the pane is made
// after the job and destroyed before it. Field rows follow the order in which SetUp adds the
// fields.
class OtherDetails : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // When this skips, m_job and m_view stay null; TearDown still runs, and resetting an empty
        // pointer does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<DetailsJob>(GetParam());
        CDetailsFields fields;
        // The fields are added with an empty id, so tests find the id to use by name, through
        // JobField.
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Photographer")));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Sessions"), DetailTypeInteger));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Logo"), DetailTypeGraphic));
        Document().SetFileDetailFields(fields);
        CDetailsFields folderFields;
        folderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
        Document().SetFolderDetailFields(folderFields);
        m_view = std::make_unique<COtherDetailsView>(Document());
    }
    void TearDown() override
    {
        // The view was constructed on the job's document and has to go while that document still
        // exists.
        m_view.reset();
        m_job.reset();
    }

    CTheDocument& Document() { return m_job->Document(); }
    CObjectID JobField(const QString& name) { return Document().GetFileDetailFields().GetByName(name).Id; }
    int Column() const { return COtherDetailsView::ValueColumn; }

    std::unique_ptr<DetailsJob> m_job;
    std::unique_ptr<COtherDetailsView> m_view;
};

TEST_P(OtherDetails, TheJobShowsItsKeyTagsAndFieldsAndTypedValuesAreStoredOrRemoved)
{
    CDetailsValues values;
    values.SetValue(JobField(QStringLiteral("Photographer")), VariantFromQString(QStringLiteral("Ann")));
    Document().SetJobDetailValues(values);
    m_view->Show(COtherDetailsView::ShowsJob);
    COtherDetailsView& view = *m_view;
    EXPECT_EQ(view.KeyRow(), 1);
    EXPECT_EQ(view.TagsRow(), 2);
    // The job has no online row, reported as -1, so its fields start at row 3, right after the
    // tags; a folder's start at 4.
    EXPECT_EQ(view.OnlineRow(), -1);
    EXPECT_EQ(view.FirstFieldRow(), 3);
    EXPECT_EQ(view.GetItemText(0, 1), QStringLiteral("Field"));
    EXPECT_EQ(view.GetItemText(1, 1), QStringLiteral("Key"));
    EXPECT_EQ(view.GetItemText(1, Column()), QString::fromStdU16String(Document().GetJobKey()));
    EXPECT_TRUE(view.IsItemReadOnly(1, Column()));
    EXPECT_EQ(view.GetItemText(3, 1), QStringLiteral("Photographer"));
    EXPECT_EQ(view.GetItemText(3, Column()), QStringLiteral("Ann"));
    // Rows 4 and 5 are Sessions and Logo: the cell type follows the field's type, an integer cell
    // for one and an owner-drawn cell for the graphic.
    EXPECT_EQ(view.GetItemType(4, Column()), GVT_INTEGER);
    EXPECT_EQ(view.GetItemType(5, Column()), GVT_OWNERDRAW);
    EXPECT_EQ(view.GetItemText(5, Column()), QString()) << "no graphic yet";

    TypeIntoCell(view, 4, Column(), QStringLiteral("3"));
    EXPECT_EQ(VariantToQString(Document().GetJobDetailValues().GetValue(JobField(QStringLiteral("Sessions")))),
              QStringLiteral("3"));
    TypeIntoCell(view, 3, Column(), QString());
    EXPECT_EQ(Document().GetJobDetailValues().GetValue(JobField(QStringLiteral("Photographer"))).vt, VT_EMPTY)
        << "an emptied cell removes the value";
    // Semicolons part the tags, and quotes keep a semicolon inside one: the text gives late and
    // a;b. The comparison is between sets, so the order typed does not matter.
    TypeIntoCell(view, 2, Column(), QStringLiteral("late;\"a;b\""));
    EXPECT_EQ(Document().GetJobTags(), (std::set<CStringW>{u"a;b", u"late"}));

    // The same view lives through the reopening and Show is not called again, so it has to follow
    // the document by itself. The reference taken above stays valid for that reason.
    m_job->Reopen();
    EXPECT_EQ(m_view->GetShown(), COtherDetailsView::ShowsJob) << "the opened job is shown";
    EXPECT_EQ(view.GetItemText(4, Column()), QStringLiteral("3"));
    EXPECT_EQ(view.GetItemText(3, Column()), QString());
}

TEST_P(OtherDetails, PrintingCommitsTheValueBeingTyped)
{
    m_view->Show(COtherDetailsView::ShowsJob);
    // No frame holds this view, so the test sizes and shows it before a key is sent to it.
    m_view->resize(400, 300);
    m_view->show();
    // Row 4 is Sessions, the integer field, so the 7 typed next is a valid start of a value.
    m_view->SetFocusCell(4, Column());
    QTest::keyClick(m_view.get(), Qt::Key_7, Qt::NoModifier);
    ASSERT_TRUE(m_view->IsEditing());
    Document().FireEvent(PrePrintEvent());
    EXPECT_FALSE(m_view->IsEditing());
    EXPECT_EQ(VariantToQString(Document().GetJobDetailValues().GetValue(JobField(QStringLiteral("Sessions")))),
              QStringLiteral("7"));
}

TEST_P(OtherDetails, AFolderHasItsOnlineRowAndItsRemovalClearsTheView)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID other = Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    // Has to be in place before the flags are set, since setting them is what brings up the job
    // file's message.
    ScriptedPrompts prompts;
    if (!m_job->IsSql())
        prompts.answer(IDOK); // a job file says once that it does not keep the flags
    Document().SetFolderExcludeOnline(folder, ExcludeOnlineImages | ExcludeOnlineSubfolders);
    Document().SetFolderPresentOnline(folder, PresentOnlineSelf);
    m_view->Show(COtherDetailsView::ShowsFolder, folder);
    COtherDetailsView& view = *m_view;
    ASSERT_EQ(view.OnlineRow(), 3);
    // Each flag adds its part: ExcludeOnlineImages gives "-Images", ExcludeOnlineSubfolders the
    // star and PresentOnlineSelf "+Self".
    EXPECT_EQ(view.GetItemText(3, Column()), QStringLiteral("-Images * +Self"));
    EXPECT_EQ(view.GetItemText(4, 1), QStringLiteral("Teacher"));

    // Queued before the notification because the dialog runs modally inside the emit below, and
    // only a timer fired from its event loop can reach it. Whatever modal widget is found gets
    // closed, even one of the wrong class, so that a failure does not leave the test hanging.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<CFolderOnlineDlg*>(modal);
        EXPECT_NE(dialog, nullptr) << (modal ? modal->metaObject()->className() : "no dialog");
        if (modal)
            modal->close();
    });
    // Built by hand to stand for a user starting to edit the online cell; that opens the dialog in
    // place of a cell editor.
    GridNotify begin;
    begin.code = GVN_BEGINLABELEDIT;
    begin.row = 3;
    begin.column = Column();
    emit view.Notify(begin);
    EXPECT_EQ(Document().GetFolderPresentOnline(folder), DWORD(PresentOnlineSelf)) << "Cancel changes nothing";

    // Removing the folder that is not shown comes first, to prove that the view compares ids and
    // does not clear on just any removal.
    Document().RemoveFolder(other);
    EXPECT_EQ(view.GetShown(), COtherDetailsView::ShowsFolder);
    Document().RemoveFolder(folder);
    EXPECT_EQ(view.GetShown(), COtherDetailsView::ShowsNothing);
    // Only the heading row is left.
    EXPECT_EQ(view.GetRowCount(), 1);
    EXPECT_FALSE(view.isEnabled());
}

// A folder or a family shows its own key, tags and fields, and what is typed is stored on
// it, not on the job or on an object of the other kind.
TEST_P(OtherDetails, AFolderOrAFamilyShowsAndStoresItsOwnValues)
{
    // Families get a field of the same name as the folders' one, so the same checks serve both
    // passes.
    CDetailsFields familyFields;
    familyFields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
    Document().SetFamilyDetailFields(familyFields);
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID family = Document().AddFamily(CObjectID(), CObjectID(), u"Archer", CDetailsValues());
    // One view serves both passes, so the second also shows that Show replaces a folder's rows
    // with a family's.
    for (const bool showsFolder : {true, false}) {
        SCOPED_TRACE(showsFolder ? "folder" : "family");
        const CObjectID id = showsFolder ? folder : family;
        m_view->Show(showsFolder ? COtherDetailsView::ShowsFolder : COtherDetailsView::ShowsFamily, id);
        COtherDetailsView& view = *m_view;
        EXPECT_EQ(view.GetItemText(view.KeyRow(), Column()),
                  QString::fromStdU16String(showsFolder ? Document().GetFolderKey(id) : Document().GetFamilyKey(id)));
        ASSERT_EQ(view.GetItemText(view.FirstFieldRow(), 1), QStringLiteral("Teacher"));

        TypeIntoCell(view, view.FirstFieldRow(), Column(), QStringLiteral("Mr Poe"));
        TypeIntoCell(view, view.TagsRow(), Column(), QStringLiteral("late"));

        // Fields and values are read from the kind shown, so a text written to the other kind
        // would be missing here.
        const CDetailsFields fields =
            showsFolder ? Document().GetFolderDetailFields() : Document().GetFamilyDetailFields();
        const CDetailsValues values =
            showsFolder ? Document().GetFolderDetailValues(id) : Document().GetFamilyDetailValues(id);
        EXPECT_EQ(VariantToQString(values.GetValue(fields.GetByName(QStringLiteral("Teacher")).Id)),
                  QStringLiteral("Mr Poe"));
        EXPECT_EQ(showsFolder ? Document().GetFolderTags(id) : Document().GetFamilyTags(id),
                  (std::set<CStringW>{u"late"}));
        EXPECT_TRUE(Document().GetJobTags().empty()) << "the job keeps its own tags";
    }
}

// A date, an amount and a yes typed into the job's pane are stored as such, not as the texts
// the cells show; an empty yes/no is a box to tick.
TEST_P(OtherDetails, TypedDatesAmountsAndYesNoAreStoredAsTheValuesMeant)
{
    // Stays in force to the end of the test, because the cell texts checked below are German:
    // 28.02.25 and 29,50 with the euro sign.
    ScopedUserLocale locale{QLocale(QLocale::German, QLocale::Germany)};
    // Starts from the fields SetUp made and appends to them, so the earlier rows keep their
    // places.
    CDetailsFields fields = Document().GetFileDetailFields();
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Shoot day"), DetailTypeDate));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Sitting fee"), DetailTypeCurrency));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Retakes"), DetailTypeYesNo));
    Document().SetFileDetailFields(fields);
    m_view->Show(COtherDetailsView::ShowsJob);
    COtherDetailsView& view = *m_view;
    view.resize(400, 300);
    view.show();
    // Skips Photographer, Sessions and Logo: the first field is at row 3, so the day is at 6, the
    // fee at 7 and the retakes at 8.
    const int dayRow = view.FirstFieldRow() + 3;
    ASSERT_EQ(view.GetItemText(dayRow, 1), QStringLiteral("Shoot day"));

    ASSERT_NO_FATAL_FAILURE(TypeWithEditor(view, dayRow, Column(), QStringLiteral("1925-02-28")));
    ASSERT_NO_FATAL_FAILURE(TypeWithEditor(view, dayRow + 1, Column(), QStringLiteral("29.50")));
    // The yes/no cell needs no editor: Space on the focused empty box ticks it.
    view.SetFocusCell(dayRow + 2, Column());
    QTest::keyClick(&view, Qt::Key_Space);

    const CDetailsValues values = Document().GetJobDetailValues();
    const VARIANT day = values.GetValue(JobField(QStringLiteral("Shoot day")));
    // The type is asserted first because the date member means something only in a VT_DATE
    // variant.
    ASSERT_EQ(day.vt, VT_DATE) << VariantToDisplayText(day).toStdString();
    EXPECT_EQ(COleDateTime(day.date), COleDateTime(1925, 2, 28, 0, 0, 0));
    EXPECT_EQ(view.GetItemText(dayRow, Column()), QStringLiteral("28.02.25"));
    const VARIANT fee = values.GetValue(JobField(QStringLiteral("Sitting fee")));
    // A currency variant counts ten-thousandths, so 29.50 is 295000. The value is converted first
    // because a store may hand the amount back in another type.
    EXPECT_EQ(ConvertDetailValue(fee, DetailTypeCurrency).cyVal.int64, 295000) << VariantToDisplayText(fee).toStdString();
    EXPECT_EQ(view.GetItemText(dayRow + 1, Column()), QStringLiteral("29,50\u00a0\u20ac"));
    const VARIANT retakes = values.GetValue(JobField(QStringLiteral("Retakes")));
    EXPECT_EQ(ConvertDetailValue(retakes, DetailTypeYesNo).boolVal, VARIANT_TRUE) << int(retakes.vt);
}

INSTANTIATE_TEST_SUITE_P(Stores, OtherDetails, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

// These helpers turn flags and paths into text without a document, so the test needs neither
// fixture nor store.
TEST(OtherDetailsTexts, OnlineFlagsAndGraphicNamesReadAsTheyShow)
{
    // With all eight low bits set, one "-Everything" replaces the list of excluded parts.
    EXPECT_EQ(COtherDetailsView::OnlineText(0xFF, PresentOnlineSelf | PresentOnlineContents),
              QStringLiteral("-Everything +Self +Contents"));
    EXPECT_EQ(COtherDetailsView::OnlineText(ExcludeOnlineSubjectList | ExcludeOnlineFolderList, 0),
              QStringLiteral("-I/Subject -I/Folder "));
    // No name gives bare dots. A path loses its folders, with a colon or slash ending them, and
    // gets dots and a backslash in front; a plain file name stays as it is.
    EXPECT_EQ(ShortGraphicName(QString()), QStringLiteral("..."));
    EXPECT_EQ(ShortGraphicName(QStringLiteral("C:logo.png")), QStringLiteral("...\\logo.png"));
    EXPECT_EQ(ShortGraphicName(QStringLiteral("/srv/art/logo.png")), QStringLiteral("...\\logo.png"));
    EXPECT_EQ(ShortGraphicName(QStringLiteral("logo.png")), QStringLiteral("logo.png"));
}

} // namespace
