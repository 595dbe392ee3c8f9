#include "document/details/details.h"

#include "foundation/myexception.h"
#include "platform/profile.h"
#include "recordbytes.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::hex;

namespace {

TEST(GuidToIdString, EncodesTheMemoryBytesInBase64WithoutPadding)
{
    EXPECT_EQ(GuidToIdString(GUID()), std::string(22, 'A'));

    GUID ones;
    ones.Data1 = 0xFFFFFFFF;
    ones.Data2 = ones.Data3 = 0xFFFF;
    for (BYTE& b : ones.Data4)
        b = 0xFF;
    EXPECT_EQ(GuidToIdString(ones), "---------------------w");

    // Data1 to Data3 little-endian: 01 00 00 00 | 02 00 | 03 00 | 04 05 ...
    GUID ordered;
    ordered.Data1 = 1;
    ordered.Data2 = 2;
    ordered.Data3 = 3;
    for (int i = 0; i < 8; ++i)
        ordered.Data4[i] = BYTE(4 + i);
    EXPECT_EQ(GuidToIdString(ordered),
              QByteArray::fromHex("0100000002000300 0405060708090a0b").toBase64().replace("=", "").toStdString());

    const QString id = NewGuidId().toQString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+-]{22}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(NewGuidId(), NewGuidId());
}

TEST(DetailsFieldsValuesRecord, ListThenValues)
{
    struct Case {
        const char* name;
        bool withContent;
        const char* bytes;
    };
    const Case cases[] = {
        {"empty pair", false, "00 01 00 01 00 00 00 00 00 01 00 00 00 00"},
        {"one field and its value", true,
         "00 01"
         " 00 01 01 00 00 00 00 01 00 01 01 31 01 41 00 00 00 00 00 00 00 00 00 00"
         " 00 01 01 00 00 00 00 01 01 31 03 00 05 00 00 00"},
    };
    for (const Case& c : cases) {
        CDetailsFieldsValues pair;
        if (c.withContent) {
            pair.Fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("A")));
            pair.Values.SetValue(CObjectID(u"1"), VariantFromI4(5));
        }
        EXPECT_EQ(testsupport::hexText(WriteRecord(pair)), testsupport::hexText(hex(c.bytes))) << c.name;
        CDetailsFieldsValues back;
        EXPECT_EQ(ReadRecord(hex(c.bytes), back), hex(c.bytes).size()) << c.name;
        EXPECT_TRUE(back.Fields.IsEqual(pair.Fields)) << c.name;
        EXPECT_EQ(WriteRecord(back), hex(c.bytes)) << c.name;
    }
}

TEST(DetailsFieldsValuesRecord, RefusesBadRecords)
{
    CDetailsFieldsValues pair;
    EXPECT_THROW(ReadRecord(hex("00 02 00 01 00 00 00 00 00 01 00 00 00 00"), pair), Archive::BadSchema);
    EXPECT_THROW(ReadRecord(hex("00 01 00 01 00 00 00 00 00 03 00 00 00 00"), pair), Archive::BadSchema);
    EXPECT_THROW(ReadRecord(hex("00 01 00 01 00 00 00 00 00 01 00"), pair), Archive::EndOfFile);
    EXPECT_THROW(ReadRecord(hex("00 01"), pair), Archive::EndOfFile);
}

class DetailsDefaults : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("settings.ini"))};
    const QString section = QString::fromLatin1(DetailsDefaultsSection);
};

TEST_F(DetailsDefaults, MissingItemsGiveTheStandardSubjectFields)
{
    CDetailsSetup setup;
    setup.LoadDefaults();
    struct Expected {
        const char* name;
        LONG type;
        LONG special;
    };
    const Expected expected[] = {
        {"Lastname", DetailTypeText, DetailSpecialLastName},
        {"Firstname", DetailTypeText, DetailSpecialFirstName},
        {"ID", DetailTypeText, DetailSpecialUnique},
        {"Birthdate", DetailTypeDate, DetailSpecialBirthdate},
        {"Email", DetailTypeText, DetailSpecialEmail},
        {"Height", DetailTypeText, DetailSpecialHeight},
        {"Sort", DetailTypeText, DetailSpecialSort},
    };
    ASSERT_EQ(setup.ItemFields.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const CDetailsField& field = setup.ItemFields.GetAt(i);
        EXPECT_EQ(field.Name, QLatin1String(expected[i].name));
        EXPECT_EQ(field.Type, expected[i].type);
        EXPECT_EQ(field.Special, expected[i].special);
        EXPECT_EQ(field.Scope, DetailScopeJob);
        EXPECT_EQ(field.Id.GetLength(), 22);
        EXPECT_TRUE(field.Text1.isEmpty() && field.Text2.isEmpty());
    }
    EXPECT_EQ(setup.FileFields.GetCount(), 0);
    EXPECT_EQ(setup.FamilyFields.GetCount(), 0);
}

TEST_F(DetailsDefaults, SavedDefaultsReadBackAsRecords)
{
    CDetailsSetup setup;
    setup.FileFields.Add(CDetailsField(CObjectID(u"f"), QStringLiteral("Photographer")));
    setup.FolderFields.Add(CDetailsField(CObjectID(u"d"), QStringLiteral("Teacher")));
    setup.ItemFields.Add(CDetailsField(CObjectID(u"i"), QStringLiteral("Pupil No")));
    setup.ImageFields.Add(CDetailsField(CObjectID(u"m"), QStringLiteral("Camera")));
    setup.FamilyFields.Add(CDetailsField(CObjectID(u"a"), QStringLiteral("Not saved")));
    setup.FolderTags[1].text = QStringLiteral("@Teacher");
    setup.ItemTags[2].text = QStringLiteral("@lastname");
    setup.ImageTags[1].text = QStringLiteral("@Camera");
    setup.FamilyTags[1].text = QStringLiteral("not saved");
    setup.SaveDefaults();

    QStringList entries = GetProfileEntries(section);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"File", "FolderTags", "Folders", "ImageTags", "Images", "ItemTags", "Items"}));
    EXPECT_EQ(*GetProfileBinary(section, QStringLiteral("ItemTags")), WriteRecord(setup.ItemTags));
    EXPECT_EQ(*GetProfileBinary(section, QStringLiteral("Items")), WriteRecord(setup.ItemFields));

    CDetailsSetup loaded;
    loaded.LoadDefaults();
    EXPECT_TRUE(loaded.FileFields.IsEqual(setup.FileFields));
    EXPECT_TRUE(loaded.FolderFields.IsEqual(setup.FolderFields));
    EXPECT_TRUE(loaded.ItemFields.IsEqual(setup.ItemFields));
    EXPECT_TRUE(loaded.ImageFields.IsEqual(setup.ImageFields));
    EXPECT_EQ(loaded.FamilyFields.GetCount(), 0);
    EXPECT_TRUE(loaded.FolderTags == setup.FolderTags);
    EXPECT_TRUE(loaded.ItemTags == setup.ItemTags);
    EXPECT_TRUE(loaded.ImageTags == setup.ImageTags);
    EXPECT_TRUE(loaded.FamilyTags == CDetailsTagSet());
}

TEST_F(DetailsDefaults, BrokenValuesKeepWhatWasRead)
{
    // "Items" holds one good field, then ends: the standard fields follow it.
    WriteProfileBinary(section, QStringLiteral("Items"),
                       hex("00 01 02 00 00 00 00 01 00 01 01 31 04 52 6F 6F 6D 00 00 00 00 00 00 00 00 00 00"));
    // "File" is empty, "Folders" has a bad schema: both members stay as they were.
    WriteProfileBinary(section, QStringLiteral("File"), QByteArray());
    WriteProfileBinary(section, QStringLiteral("Folders"), hex("00 07"));
    // "ItemTags" breaks after its first tag.
    WriteProfileBinary(section, QStringLiteral("ItemTags"), hex("00 01 00 01 00 01 41 00"));

    CDetailsSetup setup;
    setup.FileFields.Add(CDetailsField(CObjectID(u"k"), QStringLiteral("Kept")));
    setup.FolderFields.Add(CDetailsField(CObjectID(u"k"), QStringLiteral("Kept")));
    setup.ItemTags[1].text = QStringLiteral("before");
    setup.LoadDefaults();
    ASSERT_EQ(setup.ItemFields.GetCount(), 8);
    EXPECT_EQ(setup.ItemFields.GetAt(0).Name, QStringLiteral("Room"));
    EXPECT_EQ(setup.ItemFields.GetAt(1).Name, QStringLiteral("Lastname"));
    EXPECT_EQ(setup.FileFields.GetAt(0).Name, QStringLiteral("Kept"));
    EXPECT_EQ(setup.FolderFields.GetAt(0).Name, QStringLiteral("Kept"));
    EXPECT_EQ(setup.ItemTags[0].text, QStringLiteral("A"));
    EXPECT_EQ(setup.ItemTags[1].text, QStringLiteral("before"));
}

TEST_F(DetailsDefaults, AStandardFieldThatCollidesEndsTheLoad)
{
    // A broken "Items" that already holds "Email" cannot take the standard fields.
    WriteProfileBinary(section, QStringLiteral("Items"),
                       hex("00 01 02 00 00 00 00 01 00 01 01 31 05 45 6D 61 69 6C 00 00 00 00 00 00 00 00 00 00"));
    CDetailsSetup setup;
    try {
        setup.LoadDefaults();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
    }
}

TEST(DetailsSetup, CopiesShareListsAndCopyTagSets)
{
    CDetailsSetup a;
    a.ItemFields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("A")));
    a.ItemTags[1].text = QStringLiteral("x");
    CDetailsSetup b;
    b = a;
    EXPECT_TRUE(b.ItemFields.SharesDataWith(a.ItemFields));
    b.ItemTags[1].text = QStringLiteral("y");
    b.ItemFields.Add(CDetailsField(CObjectID(u"2"), QStringLiteral("B")));
    EXPECT_EQ(a.ItemTags[1].text, QStringLiteral("x"));
    EXPECT_EQ(a.ItemFields.GetCount(), 1);
}

} // namespace
