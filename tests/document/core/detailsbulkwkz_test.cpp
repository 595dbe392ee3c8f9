// The bulk details commands on the job-file store.

#include "detailsbulkcontract.h"
#include "wkzjobmaker.h"

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"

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
    // The defaults are written after the maker has made its job, so they are checked through the
    // getter and a reload, not through that job.
    SetJobFileDefaultDetailsSetup(setup);
    const CDetailsSetup given = GetDefaultDetailsSetup(CTheDocument::StoreJobFile);
    EXPECT_TRUE(given.ItemFields.IsEqual(setup.ItemFields));
    CDetailsSetup reread;
    // A second setup object is loaded, so that the comparison sees what was written and not what
    // is still in memory.
    reread.LoadDefaults();
    EXPECT_TRUE(reread.ItemFields.IsEqual(setup.ItemFields)) << "written to the settings";

    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"A", CDetailsValues());
    // The value goes in as the integer 12 and is read back through the object's reference, where
    // it converts to the text "12".
    document.SetFolderDetailValue(folder, CObjectID(u"room"), VariantFromI4(12));
    EXPECT_EQ(VariantToQString(GetObjectValue(document, CObjectRef(COrderObject::Folder, folder), CObjectID(u"room"))),
              QStringLiteral("12"));
    // The same id under a kind without detail values raises an exception instead of giving an
    // empty value.
    EXPECT_THROW(GetObjectValue(document, CObjectRef(COrderObject::Miscellaneous, folder), CObjectID(u"room")),
                 std::invalid_argument);
}

} // namespace bulktest
