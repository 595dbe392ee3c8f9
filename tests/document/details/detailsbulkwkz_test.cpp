// The bulk details commands on the job-file store.

#include "detailsbulkcontract.h"
#include "scripteddetailfields.h"
#include "../core/wkzjobmaker.h"

#include "document/core/documentfile.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/details/defaultdetailssetup.h"
#include "document/details/objectvalue.h"
#include "platform/profile.h"

#include <QFile>
#include <QTemporaryDir>

namespace bulktest {

using WkzBulkMaker = WkzJobMaker;

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, DetailsBulkContract, ::testing::Types<WkzBulkMaker>);

} // namespace bulktest

namespace bulktest {

TEST(DetailsBulkJobFile, DefaultSetupOfNewJobFilesIsSavedAndValuesReadByKind)
{
    WkzBulkMaker maker;
    CDetailsSetup setup;
    setup.ItemFields.Add(CDetailsField(CObjectID(u"g1"), QStringLiteral("Grade")));
    setup.ItemTags[1].text = QStringLiteral("@Grade");
    SetJobFileDefaultDetailsSetup(setup);
    // The read goes through the lookup by store kind, so it shows that the setup just set is what
    // a job-file store gets as its default.
    const CDetailsSetup given = GetDefaultDetailsSetup(CTheDocument::StoreJobFile);
    EXPECT_TRUE(given.ItemFields.IsEqual(setup.ItemFields));
    // This second object shares nothing with setup until LoadDefaults fills it, so equal fields
    // mean that the setter also stored them outside memory.
    CDetailsSetup reread;
    reread.LoadDefaults();
    EXPECT_TRUE(reread.ItemFields.IsEqual(setup.ItemFields)) << "written to the settings";

    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"A", CDetailsValues());
    document.SetFolderDetailValue(folder, CObjectID(u"room"), VariantFromI4(12));
    EXPECT_EQ(VariantToQString(GetObjectValue(document.Impl(), CObjectRef(COrderObject::Folder, folder), CObjectID(u"room"))),
              QStringLiteral("12"));
    // The same id under the Miscellaneous kind raises invalid_argument rather than giving an empty
    // value.
    EXPECT_THROW(GetObjectValue(document.Impl(), CObjectRef(COrderObject::Miscellaneous, folder), CObjectID(u"room")),
                 std::invalid_argument);
}

TEST(DetailsBulkJobFile, TheDefaultSetupEditedInTheDialogIsSavedOnOkOnly)
{
    WkzBulkMaker maker;
    CDetailsSetup setup;
    setup.ItemFields.Add(CDetailsField(CObjectID(u"g1"), QStringLiteral("Grade")));
    SetJobFileDefaultDetailsSetup(setup);

    ScriptedDetailFieldsDialog dialog;
    // The callback plays the user: it changes the setup it is handed, and its return value stands
    // for OK (true) or Cancel (false). Here it edits first and then cancels, so Class must not
    // reach the stored default.
    dialog.edit = [](CDetailsSetup& edited) {
        EXPECT_EQ(edited.ItemFields.GetAt(0).Name, QStringLiteral("Grade")) << "the dialog starts from the default";
        edited.ItemFields = CDetailsFields();
        edited.ItemFields.Add(CDetailsField(CObjectID(u"g1"), QStringLiteral("Class")));
        return false;
    };
    EXPECT_FALSE(EditDefaultDetailFields(nullptr));
    EXPECT_EQ(GetJobFileDefaultDetailsSetup().ItemFields.GetAt(0).Name, QStringLiteral("Grade")) << "Cancel";

    // The first callback is copied out before dialog.edit is replaced, and the new one holds that
    // copy; calling dialog.edit from inside itself would recurse without end. Its check for Grade
    // runs again too, so the second showing also starts from the default that Cancel kept.
    const auto ok = dialog.edit;
    dialog.edit = [ok](CDetailsSetup& edited) {
        ok(edited);
        return true;
    };
    EXPECT_TRUE(EditDefaultDetailFields(nullptr));
    EXPECT_EQ(dialog.shown, 2);
    EXPECT_EQ(GetJobFileDefaultDetailsSetup().ItemFields.GetAt(0).Name, QStringLiteral("Class"));
    CDetailsSetup reread;
    reread.LoadDefaults();
    EXPECT_EQ(reread.ItemFields.GetAt(0).Name, QStringLiteral("Class")) << "written to the settings";
}

TEST(DetailsBulkJobFile, ExportWritesThePreOrderTextsOfEverySet)
{
    WkzBulkMaker maker;
    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID ann = document.AddItemWithValues(folder, u"", CDetailsValues());
    const COrderObject object(COrderObject::Subject, ann);
    const CObjectID fall = document.AddOrderSet(u"Fall");
    // The same subject gets one code in the default set (empty set id) and one in Fall. The export
    // needs both, so a refused code ends the test here.
    ASSERT_FALSE(document.AddPreOrderFromCode(object, u"A", u"", CObjectID()).IsEmpty());
    ASSERT_FALSE(document.AddPreOrderFromCode(object, u"B.2/P7", u"", fall).IsEmpty());

    DetailsExportSetup setup;
    setup.IncludeUnmatched = true;
    setup.Columns = {{QStringLiteral("{order:set}"), QString(), 0},
                     {QStringLiteral("{order:code}"), QString(), 0},
                     {QStringLiteral("{order:decoded}"), QString(), 0}};
    const QByteArray bytes = ExportedSubjects(document, setup, {ann});
    // One part per set, the default set first.
    const QString decoded = QString::fromStdU16String(document.GetOrdersDescription(object, u"")) + QLatin1Char('|') +
                            QString::fromStdU16String(document.GetOrdersDescription(object, fall.text()));
    // Parts of a column are joined with a bar, in set order. The default set has no name, so the
    // names read as an empty part, a bar and Fall; the codes give A|B.2/P7. Commas divide the
    // columns and CR LF ends the row.
    EXPECT_EQ(QString::fromLatin1(bytes), QStringLiteral("|Fall,A|B.2/P7,") + decoded + QStringLiteral("\r\n"));
}

} // namespace bulktest
