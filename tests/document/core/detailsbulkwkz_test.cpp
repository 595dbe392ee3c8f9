// The bulk details commands on the job-file store.

#include "detailsbulkcontract.h"

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"

#include <QTemporaryDir>

namespace bulktest {

class WkzBulkMaker {
public:
    WkzBulkMaker()
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetFilesPathOption(m_dir.path());
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QStringLiteral("bulk.wkz")).toStdU16String();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
    }
    ~WkzBulkMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }

    static std::string Missing() { return std::string(); }
    CTheDocument& Document() { return *m_document; }

    CDetailsFields SetItemFields(const CDetailsFields& fields)
    {
        CTheDocumentWKZ& store = *qobject_cast<CTheDocumentWKZ*>(&m_document->Impl());
        CDetailsSetup setup = store.GetDetails().setup;
        setup.ItemFields = fields;
        store.SetDetailsSetup(setup);
        return fields;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
};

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
    const CDetailsSetup given = GetDefaultDetailsSetup(CTheDocument::StoreJobFile);
    EXPECT_TRUE(given.ItemFields.IsEqual(setup.ItemFields));
    CDetailsSetup reread;
    reread.LoadDefaults();
    EXPECT_TRUE(reread.ItemFields.IsEqual(setup.ItemFields)) << "written to the settings";

    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"A", CDetailsValues());
    document.SetFolderDetailValue(folder, CObjectID(u"room"), VariantFromI4(12));
    EXPECT_EQ(VariantToQString(GetObjectValue(document, CObjectRef(COrderObject::Folder, folder), CObjectID(u"room"))),
              QStringLiteral("12"));
    EXPECT_THROW(GetObjectValue(document, CObjectRef(COrderObject::Miscellaneous, folder), CObjectID(u"room")),
                 std::invalid_argument);
}

} // namespace bulktest
