// What a new job takes from the program's defaults: a new job file the detail fields the
// user set up for new job files, a new SQL job the default values of its job fields.

#include "../details/scripteddetailfields.h"
#include "sqljobfixture.h"
#include "wkzjobmaker.h"

#include "document/details/defaultdetailssetup.h"
#include "document/store/graphictypes.h"
#include "imaging/ovuimage.h"
#include "platform/variant.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QStringList Names(const CDetailsFields& fields)
{
    QStringList names;
    for (int i = 0; i < fields.GetCount(); ++i)
        names << fields.GetAt(i).Name;
    return names;
}

CDetailsSetup EditedDefaults()
{
    CDetailsSetup setup;
    setup.FileFields.Add(CDetailsField(CObjectID(), QStringLiteral("Photographer")));
    setup.FolderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Room")));
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("Grade"), DetailTypeInteger));
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    setup.ItemTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@Last"));
    return setup;
}

TEST(NewJobFileDefaults, ANewJobFileTakesTheDetailFieldsEditedForNewJobFiles)
{
    WkzJobMaker maker;
    ScriptedDetailFieldsDialog dialog;
    dialog.edit = [](CDetailsSetup& setup) {
        setup = EditedDefaults();
        return true;
    };
    ASSERT_TRUE(EditDefaultDetailFields(nullptr));

    CTheDocument& document = maker.Document();
    const CStringW second = maker.Dir().append(QStringLiteral("/second.wkz")).toStdU16String();
    ASSERT_TRUE(document.NewFile(&second, 0, nullptr, false));
    EXPECT_EQ(Names(document.GetFileDetailFields()), QStringList({"Photographer"}));
    EXPECT_EQ(Names(document.GetFolderDetailFields()), QStringList({"Room"}));
    EXPECT_EQ(Names(document.GetItemDetailFields()), QStringList({"Grade", "Last"}));
    EXPECT_EQ(document.GetItemTagSet(), EditedDefaults().ItemTags);
    EXPECT_FALSE(document.GetItemDetailFields().GetAt(0).Id.IsEmpty()) << "the job gives every field an id";
    EXPECT_FALSE(document.IsModified());

    // The job keeps them as its own: a later change of the defaults leaves it as it is.
    const CObjectID grade = document.GetItemDetailFields().GetAt(0).Id;
    const CObjectID item = document.AddItemWithValues(CObjectID(), u"", CDetailsValues());
    document.SetItemDetailValue(item, grade, VariantFromI4(4));
    SetJobFileDefaultDetailsSetup(CDetailsSetup());
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(second, 0));
    EXPECT_EQ(Names(document.GetItemDetailFields()), QStringList({"Grade", "Last"}));
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(item, grade)), QStringLiteral("4"));

    const CStringW third = maker.Dir().append(QStringLiteral("/third.wkz")).toStdU16String();
    ASSERT_TRUE(document.NewFile(&third, 0, nullptr, false));
    EXPECT_EQ(document.GetItemDetailFields().GetCount(), 0);
}

TEST(NewJobFileDefaults, AnEmptyNewJobFileTakesNoDetailFields)
{
    WkzJobMaker maker;
    SetJobFileDefaultDetailsSetup(EditedDefaults());
    NewJobParameters parameters;
    parameters[u"Empty"] = VariantFromBool(true);
    CTheDocument& document = maker.Document();
    const CStringW empty = maker.Dir().append(QStringLiteral("/empty.wkz")).toStdU16String();
    ASSERT_TRUE(document.NewFile(&empty, 0, &parameters, false));
    EXPECT_EQ(document.GetFileDetailFields().GetCount(), 0);
    EXPECT_EQ(document.GetItemDetailFields().GetCount(), 0);
    SetJobFileDefaultDetailsSetup(CDetailsSetup());
}

// The fields of all jobs, columns of the job details table, carry default values in the
// Fields table, as a site administrator gives them.
class NewSqlJobDefaults : public sqljobtest::SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
    }
    void AddJobField(const char* name, int type, const QString& value)
    {
        sqljobtest::AddSiteDetailColumn(*m_db, "JobDetails", QString::fromLatin1(name),
                                        type == DetailTypeInteger ? "INT" : "VARCHAR(255)");
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type,Special,Value) VALUES (1,'" + std::string(name) + "'," +
                   std::to_string(type) + ",0,'" + value.toStdString() + "')");
    }
    QString ValueOf(CTheDocument& document, const char* name)
    {
        const CDetailsFields fields = document.GetFileDetailFields();
        return VariantToQString(
            document.GetJobDetailValues().GetValue(fields.GetByName(QString::fromLatin1(name)).Id));
    }
};

TEST_F(NewSqlJobDefaults, ANewSqlJobTakesTheDefaultValuesOfItsJobFields)
{
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString logoPath = m_dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath, "PNG"));
    QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    AddJobField("Season", DetailTypeText, QStringLiteral("2025 Fall"));
    AddJobField("Year", DetailTypeInteger, QStringLiteral("2025"));
    AddJobField("Blank", DetailTypeText, QString());
    AddJobField("Badge", DetailTypeInteger, QStringLiteral("many"));
    AddJobField("Logo", DetailTypeGraphic, logoPath);
    AddJobField("Broken", DetailTypeGraphic, m_dir.filePath(QStringLiteral("broken.png")));
    AddJobField("Missing", DetailTypeGraphic, m_dir.filePath(QStringLiteral("nowhere")));

    std::unique_ptr<CTheDocument> document = OpenOwnJob(u"Defaults");
    EXPECT_EQ(ValueOf(*document, "Season"), QStringLiteral("2025 Fall"));
    EXPECT_EQ(document->GetJobDetailValues().GetValue(document->GetFileDetailFields().GetByName("Year").Id).vt,
              VT_I4);
    EXPECT_EQ(ValueOf(*document, "Year"), QStringLiteral("2025"));
    EXPECT_EQ(ValueOf(*document, "Blank"), QString());
    EXPECT_EQ(ValueOf(*document, "Badge"), QString()) << "a default that does not convert sets nothing";
    EXPECT_EQ(ValueOf(*document, "Broken"), QString());
    EXPECT_EQ(ValueOf(*document, "Missing"), QString());

    const QString graphic = ValueOf(*document, "Logo");
    ASSERT_FALSE(graphic.isEmpty());
    CGraphicNamedValue stored = document->GetGraphic(graphic.toStdU16String(), true);
    ASSERT_EQ(stored.value.kind, CGraphicValue::Bitmap);
    LONG width = 0;
    ASSERT_EQ(stored.value.bitmap->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(QString::fromStdU16String(document->GetGraphicName(CObjectID(graphic))), logoPath);

    // What the job holds, another workstation reads from the database.
    document.reset();
    std::unique_ptr<CTheDocument> again = OpenOwnJob(u"Defaults", m_db->Connect());
    EXPECT_EQ(ValueOf(*again, "Season"), QStringLiteral("2025 Fall"));
    EXPECT_EQ(ValueOf(*again, "Year"), QStringLiteral("2025"));
    EXPECT_EQ(ValueOf(*again, "Logo"), graphic);
}

} // namespace
