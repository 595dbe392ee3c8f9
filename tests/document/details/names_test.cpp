#include "document/details/details.h"

#include <gtest/gtest.h>

namespace {

CDetailsFields FieldsOf(std::initializer_list<CDetailsField> list)
{
    CDetailsFields fields;
    for (const CDetailsField& field : list)
        fields.Add(field);
    return fields;
}

TEST(SplitFullName, SplitsAtSpacesAndJoinsParticlesToTheLastName)
{
    struct Case {
        const char* name;
        bool ok;
        const char* first;
        const char* middle;
        const char* last;
    };
    const Case cases[] = {
        {"Mary Ann van der Berg", true, "Mary", "Ann", "van der Berg"},
        {"Van Halen", true, "Van", "", "Halen"},
        {"  John   Paul  Smith ", true, "John", "Paul", "Smith"},
        {"Ronald MC Donald", true, "Ronald", "", "MC Donald"},
        {"Le Van Berg", true, "Le", "", "Van Berg"},
        {"Anna Maria Luisa Mac Intyre", true, "Anna", "Maria Luisa", "Mac Intyre"},
        {"Jan de Vries", true, "Jan", "de", "Vries"},
        {"Single", false, "", "", ""},
        {"   ", false, "", "", ""},
    };
    for (const Case& c : cases) {
        QString first, middle, last;
        EXPECT_EQ(SplitFullName(QString::fromUtf8(c.name), first, middle, last), c.ok) << c.name;
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.name;
        EXPECT_EQ(middle, QString::fromUtf8(c.middle)) << c.name;
        EXPECT_EQ(last, QString::fromUtf8(c.last)) << c.name;
    }
}

TEST(SplitFullName, LeavesOutputsItDoesNotSet)
{
    QString first = QStringLiteral("f"), middle = QStringLiteral("m"), last = QStringLiteral("l");
    EXPECT_FALSE(SplitFullName(QStringLiteral("One"), first, middle, last));
    EXPECT_EQ(first + middle + last, QStringLiteral("fml"));
    EXPECT_TRUE(SplitFullName(QStringLiteral("Two Words"), first, middle, last));
    EXPECT_EQ(middle, QStringLiteral("m"));
    middle.clear();
    EXPECT_TRUE(SplitFullName(QStringLiteral("A B C"), first, middle, last));
    EXPECT_EQ(middle, QStringLiteral("B"));
}

TEST(ToProperNameCase, CasesEachRunOfLetters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"JOHN SMITH", "John Smith"},
        {"mcdonald", "McDonald"},
        {"MCDONALD", "McDonald"},
        {"macdonald", "Macdonald"},
        {"o'brien", "O'Brien"},
        {"MARY-JANE", "Mary-Jane"},
        {"the mc", "The Mc"},
        {"mc", "Mc"},
        {"mc-x", "Mc-X"},
        {"\xC3\x89LODIE \xC3\x87" "A", "\xC3\x89lodie \xC3\x87" "a"},
        {"stra\xC3\x9F" "e", "Stra\xC3\x9F" "e"},
        {"\xC3\x9F" "x", "\xC3\x9F" "x"},
        {"ab12CD", "Ab12Cd"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToProperNameCase(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

TEST(ToProperNameCase, KeepsLoneSurrogatesAndOtherCharacters)
{
    QString text = QStringLiteral("AB");
    text.insert(1, QChar(0xD800));
    const QString cased = ToProperNameCase(text);
    EXPECT_EQ(cased.size(), 3);
    EXPECT_EQ(cased[1], QChar(0xD800));
    // A letter outside the basic plane (DESERET CAPITAL LONG I, U+10400) is a letter too.
    const QString deseret = QString::fromUcs4(std::vector<uint>{0x10400, 0x10400}.data(), 2);
    EXPECT_EQ(ToProperNameCase(deseret), QString::fromUcs4(std::vector<uint>{0x10400, 0x10428}.data(), 2));
}

TEST(DetailsNames, WellKnownFieldsByKindThenByName)
{
    const CDetailsFields byName = FieldsOf({
        CDetailsField(CObjectID(u"s"), QStringLiteral("SURNAME")),
        CDetailsField(CObjectID(u"l"), QStringLiteral("Last Name")),
        CDetailsField(CObjectID(u"e"), QStringLiteral("e-mail")),
        CDetailsField(CObjectID(u"u"), QStringLiteral("Unique")),
        CDetailsField(CObjectID(u"h"), QStringLiteral("height")),
        CDetailsField(CObjectID(u"o"), QStringLiteral("Sort")),
    });
    EXPECT_EQ(GetLastNameFieldId(byName), CObjectID(u"l"));
    EXPECT_EQ(GetEmailFieldId(byName), CObjectID(u"e"));
    EXPECT_EQ(GetIdFieldId(byName), CObjectID(u"u"));
    EXPECT_EQ(GetHeightFieldId(byName), CObjectID(u"h"));
    EXPECT_TRUE(GetSortFieldId(byName).IsEmpty()); // sort is found by kind only
    EXPECT_TRUE(GetFirstNameFieldId(byName).IsEmpty());

    const CDetailsFields byKind = byName.WithField(
        CDetailsField(CObjectID(u"k"), QStringLiteral("Family"), DetailTypeText, DetailSpecialLastName));
    EXPECT_EQ(GetLastNameFieldId(byKind), CObjectID(u"k"));
}

TEST(DetailsNames, NamesComeFromTheirFieldsOrFromASplitWholeName)
{
    const CDetailsFields whole = FieldsOf({
        CDetailsField(CObjectID(u"w"), QStringLiteral("Full"), DetailTypeText, DetailSpecialWholeName),
    });
    CDetailsValues values;
    values.SetValue(CObjectID(u"w"), VariantFromQString(QStringLiteral("John Paul Smith")));
    EXPECT_EQ(GetDetailsFirstName(whole, values), QStringLiteral("John"));
    EXPECT_EQ(GetDetailsMiddleName(whole, values), QStringLiteral("Paul"));
    EXPECT_EQ(GetDetailsLastName(whole, values), QStringLiteral("Smith"));

    // A first-name field wins, its value shown as stored.
    const CDetailsFields withFirst = whole.WithField(
        CDetailsField(CObjectID(u"f"), QStringLiteral("Given"), DetailTypeText, DetailSpecialFirstName));
    values.SetValue(CObjectID(u"f"), VariantFromI4(42));
    EXPECT_EQ(GetDetailsFirstName(withFirst, values), QStringLiteral("42"));
    EXPECT_EQ(GetDetailsLastName(withFirst, values), QStringLiteral("Smith"));

    // The whole-name field holds one word: the field called "name" is tried next.
    const CDetailsFields both = whole.WithField(CDetailsField(CObjectID(u"n"), QStringLiteral("NAME")));
    values.SetValue(CObjectID(u"w"), VariantFromQString(QStringLiteral("Cher")));
    values.SetValue(CObjectID(u"n"), VariantFromQString(QStringLiteral("Ann Lee")));
    EXPECT_EQ(GetDetailsLastName(both, values), QStringLiteral("Lee"));

    // One word everywhere: no names at all.
    values.SetValue(CObjectID(u"n"), VariantFromQString(QStringLiteral("Cher")));
    EXPECT_EQ(GetDetailsFirstName(both, values), QString());
    EXPECT_EQ(GetDetailsMiddleName(both, values), QString());
    EXPECT_EQ(GetDetailsLastName(both, values), QString());
    EXPECT_EQ(GetDetailsFirstName(CDetailsFields(), values), QString());
}

TEST(DetailsNames, EmailAndIdTexts)
{
    const CDetailsFields fields = FieldsOf({
        CDetailsField(CObjectID(u"1"), QStringLiteral("ID")),
        CDetailsField(CObjectID(u"2"), QStringLiteral("Mail"), DetailTypeText, DetailSpecialEmail),
    });
    CDetailsValues values;
    values.SetValue(CObjectID(u"1"), VariantFromI4(1234));
    values.SetValue(CObjectID(u"2"), VariantFromQString(QStringLiteral("a@b.c")));
    EXPECT_EQ(GetDetailsIdText(fields, values), QStringLiteral("1234"));
    EXPECT_EQ(GetDetailsEmail(fields, values), QStringLiteral("a@b.c"));
    EXPECT_EQ(GetDetailsEmail(CDetailsFields(), values), QString());
}

} // namespace
