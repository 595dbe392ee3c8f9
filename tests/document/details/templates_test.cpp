/*
 * Checks how detail fields and their typed values become text: resolving references, expanding
 * templates, converting and comparing values, and pairing fields with values. Fields and values
 * live in separate containers linked by object ID, and a value may be stored in another type than
 * its field has, so the display path converts it by the field's type. Date, currency and text
 * conversions follow the user locale, so tests that depend on them set a ScopedUserLocale before
 * the first conversion. Table-driven tests print a label with each mismatch to show which case
 * failed.
 */
#include "document/details/details.h"

#include "foundation/localehelpers.h"
#include "platform/hresult.h"
#include "platform/oledatetime.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A subject with a whole-name field, an email field without a value, a graphic, a real
// number and a date.
struct Subject {
    CDetailsFields fields;
    CDetailsValues values;

    Subject()
    {
        fields.Add(CDetailsField(CObjectID(u"w"), QStringLiteral("Full"), DetailTypeText, DetailSpecialWholeName));
        fields.Add(CDetailsField(CObjectID(u"e"), QStringLiteral("Mail"), DetailTypeText, DetailSpecialEmail));
        fields.Add(CDetailsField(CObjectID(u"g"), QStringLiteral("Logo"), DetailTypeGraphic));
        fields.Add(CDetailsField(CObjectID(u"r"), QStringLiteral("Room No"), DetailTypeReal));
        // The field bears the name of a built-in reference but has no special kind, so
        // "@firstname" finds it by name and gives "Jack".
        fields.Add(CDetailsField(CObjectID(u"x"), QStringLiteral("firstname")));
        values.SetValue(CObjectID(u"w"), VariantFromQString(QStringLiteral("John Paul Smith")));
        values.SetValue(CObjectID(u"g"), VariantFromQString(QStringLiteral("logo.png")));
        // Stored as text although the field is a real number; the conversion by field type turns
        // "12" into "12.00".
        values.SetValue(CObjectID(u"r"), VariantFromQString(QStringLiteral("12")));
        values.SetValue(CObjectID(u"x"), VariantFromQString(QStringLiteral("Jack")));
    }
};

TEST(ExpandFieldTemplate, ExpandsReferencesAndConditionals)
{
    const ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    Subject s;
    // "Jack" stays stored under x, but with its field gone no reference reaches it. "@firstname"
    // then takes "John" from "John Paul Smith", and "@middlename" takes "Paul". Only the copy
    // loses the field; other cases still need it in s.fields.
    const CDetailsFields noFirst = [&] {
        CDetailsFields f = s.fields;
        f.RemoveById(CObjectID(u"x"));
        return f;
    }();
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
        bool withoutFirstNameField;
    };
    // An unquoted reference ends at a blank, so "@Room No" looks for "Room", finds nothing and
    // leaves " No". In a conditional the first bar ends the test and the second ends the then
    // part, so "{@email|x|a|b}" gives "a|b". Doubled "@" and "{" give one literal sign, a lone "@"
    // gives nothing, and an unmatched brace stays as text.
    const Case cases[] = {
        {"first name split from the whole name", "@firstname", "John", true},
        {"middle name", "@middlename", "Paul", true},
        {"last initial", "@lastinitial.", "S.", true},
        {"first name field by name", "@firstname", "Jack", false},
        {"quoted reference by name", "@<firstname>", "Jack", false},
        {"double-quoted reference", "@\"Room No\"!", "12.00!", false},
        {"unquoted reference stops at a blank", "@Room No", " No", false},
        {"at signs", "Hello @@ @", "Hello @ ", false},
        {"conditional else", "{@email|has mail|no mail}", "no mail", false},
        {"conditional then", "{@name|named @lastname|unnamed}", "named Smith", true},
        {"else keeps further bars", "{@email|x|a|b}", "a|b", false},
        {"missing parts", "{@name}", "", false},
        {"doubled brace", "{{x}", "{x}", false},
        {"brace without close", "a{b", "a{b", false},
        {"closing brace alone", "a}b", "a}b", false},
        {"unknown reference", "[@nosuchfield]", "[]", false},
        {"empty references", "@<>@\"\"x", "x", false},
        {"graphic shows nothing", "<@Logo>", "<>", false},
        {"whole name by kind", "@name", "John Paul Smith", false},
        {"key without a key text", "@key", "", false},
        {"unclosed quoted reference", "@<Full", "John Paul Smith", false},
    };
    for (const Case& c : cases) {
        const CDetailsFields& fields = c.withoutFirstNameField ? noFirst : s.fields;
        EXPECT_EQ(ExpandFieldTemplate(QString::fromUtf8(c.text), fields, s.values), QString::fromUtf8(c.expected))
            << c.name;
    }
}

// The two optional texts answer "@name" and "@key" when the fields cannot. Neither field here has
// a special kind, so both references fall through to the texts.
TEST(ExpandFieldTemplate, NameAndKeyTextsAnswerWhenNoFieldDoes)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("Room"), DetailTypeInteger));
    fields.Add(CDetailsField(CObjectID(u"2"), QStringLiteral("Note")));
    CDetailsValues values;
    values.SetValue(CObjectID(u"1"), VariantFromQString(QStringLiteral("7")));
    const QString name = QStringLiteral("Class 7A");
    const QString key = QStringLiteral("K2P9");
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@name/@key"), fields, values, name, key),
              QStringLiteral("Class 7A/K2P9"));
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@name/@key"), fields, values), QStringLiteral("/"));
    // Conditionals are expanded without the name and key texts.
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("{@name|yes|no}"), fields, values, name, key), QStringLiteral("no"));

    // An empty quoted reference followed by a bracketed text lists the name and the field values,
    // joined by that text. "Note" has no value and drops out together with its separator.
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@<>[, ]"), fields, values, name, key), QStringLiteral("Class 7A, 7"));
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@<>[, ]"), fields, values), QStringLiteral("7"));
}

// The list text of an object is its name and the values it has: a field without one adds
// no separator, wherever it stands.
TEST(ExpandFieldTemplate, TheListTextLeavesOutFieldsWithoutValue)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"l"), QStringLiteral("Last")));
    fields.Add(CDetailsField(CObjectID(u"f"), QStringLiteral("First")));
    fields.Add(CDetailsField(CObjectID(u"i"), QStringLiteral("ID")));
    fields.Add(CDetailsField(CObjectID(u"r"), QStringLiteral("Room"), DetailTypeInteger));
    fields.Add(CDetailsField(CObjectID(u"t"), QStringLiteral("Teacher")));
    struct Case {
        const char* name;
        const char* last;
        const char* first;
        const char* id;
        const char* room; // null: no value stored
        const char* teacher;
        const char* expected;
    };
    // Empty texts are stored as empty strings and the null room is not stored; both count as no
    // value. Blanks alone are dropped too, but "0" in the integer field is a value and gives
    // "Berg, 0".
    const Case cases[] = {
        {"", "Berg", "Anna", "1001", nullptr, "", "Berg, Anna, 1001"},
        {"", "Berg", "Anna", "1001", "7", "Ode", "Berg, Anna, 1001, 7, Ode"},
        {"", "", "", "1001", nullptr, "", "1001"},
        {"", "Berg", "", "", nullptr, "Ode", "Berg, Ode"},
        {"", "", "", "", nullptr, "", ""},
        {"", "  ", "Anna", "", nullptr, "", "Anna"},
        {"", "Berg", "", "", "0", "", "Berg, 0"},
        {"Class 7A", "", "", "", nullptr, "", "Class 7A"},
        {"Class 7A", "", "Anna", "", nullptr, "", "Class 7A, Anna"},
    };
    for (const Case& c : cases) {
        CDetailsValues values;
        const std::pair<const char16_t*, const char*> given[] = {
            {u"l", c.last}, {u"f", c.first}, {u"i", c.id}, {u"r", c.room}, {u"t", c.teacher}};
        for (const auto& [id, text] : given) {
            // QString::fromUtf8 turns a null pointer into an empty string, so without this test a
            // missing room would be stored as an empty text.
            if (text)
                values.SetValue(CObjectID(id), VariantFromQString(QString::fromUtf8(text)));
        }
        EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@<>[, ]"), fields, values, QString::fromUtf8(c.name), QString()),
                  QString::fromUtf8(c.expected))
            << c.expected;
    }
}

// An unquoted reference is read as a special kind first, and a field of that kind wins over one
// that merely has the name: "SURNAME" finds "Family" (2), not "Surname" (1). Quoting turns the
// kinds off and compares field names without regard to case.
TEST(ResolveFieldReference, KindsByReferenceNameUnlessQuoted)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("Surname")));
    fields.Add(CDetailsField(CObjectID(u"2"), QStringLiteral("Family"), DetailTypeText, DetailSpecialLastName));
    CFieldReference r = ResolveFieldReference(QStringLiteral("SURNAME"), false, fields);
    EXPECT_EQ(r.id, CObjectID(u"2"));
    EXPECT_EQ(r.special, DetailSpecialLastName);
    r = ResolveFieldReference(QStringLiteral("surname"), true, fields);
    EXPECT_EQ(r.id, CObjectID(u"1"));
    EXPECT_EQ(r.special, 0);
    // The kind is known although no field has it: the ID stays empty while special tells what was
    // meant. For an unknown name both are empty.
    r = ResolveFieldReference(QStringLiteral("e-mail"), false, fields);
    EXPECT_TRUE(r.id.IsEmpty());
    EXPECT_EQ(r.special, DetailSpecialEmail);
    r = ResolveFieldReference(QStringLiteral("nothing"), false, fields);
    EXPECT_TRUE(r.id.IsEmpty());
    EXPECT_EQ(r.special, 0);

    // A reference that cannot be resolved yields an error variant with its code in scode, not a
    // plain empty one.
    const VARIANT none = ResolveFieldValue(QStringLiteral("nothing"), false, fields, CDetailsValues());
    EXPECT_EQ(none.vt, VT_ERROR);
    EXPECT_EQ(none.scode, E_INVALIDARG);
}

// The raw lookup hands out the stored variant, the display lookup converts it to text. Both return
// whether the reference was resolved, not whether a value was written.
TEST(DetailsFieldsValues, RawAndDisplayValues)
{
    const ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    Subject s;
    const CDetailsFieldsValues pair(s.fields, s.values);
    EXPECT_TRUE(pair.Fields.SharesDataWith(s.fields));
    EXPECT_TRUE(pair.Values.SharesDataWith(s.values));

    // 99 is a marker: a lookup that has nothing to give leaves the variant as it was, so reading
    // 99 afterwards shows that nothing was written.
    VARIANT value = VariantFromI4(99);
    EXPECT_TRUE(pair.GetRawValue(QStringLiteral("Room No"), true, value));
    EXPECT_EQ(value.vt, VT_BSTR); // as stored
    EXPECT_TRUE(pair.GetDisplayValue(QStringLiteral("Room No"), true, value));
    EXPECT_EQ(BstrToQString(value.bstrVal), QStringLiteral("12.00"));

    value = VariantFromI4(99);
    EXPECT_TRUE(pair.GetRawValue(QStringLiteral("email"), false, value)); // a field without value
    EXPECT_EQ(value.lVal, 99);
    // No field is of the last name kind, so the raw lookup fails; the display lookup goes on to
    // split the whole name.
    EXPECT_FALSE(pair.GetRawValue(QStringLiteral("lastname"), false, value)); // no such field
    EXPECT_TRUE(pair.GetDisplayValue(QStringLiteral("lastname"), false, value)); // split from the name
    EXPECT_EQ(BstrToQString(value.bstrVal), QStringLiteral("Smith"));
    value = VariantFromI4(99);
    EXPECT_FALSE(pair.GetDisplayValue(QStringLiteral("unknown"), false, value));
    EXPECT_EQ(value.lVal, 99);
    EXPECT_TRUE(pair.GetDisplayValue(QStringLiteral("Logo"), false, value)); // graphic: no value
    EXPECT_EQ(value.lVal, 99);
}

// Merging replaces a field whose ID is known, adds a new one and keeps values the other side does
// not mention. Field 1 becomes "Renamed" but keeps its value 1.
TEST(DetailsFieldsValues, MergeTakesTheOthersFieldsAndChanges)
{
    CDetailsFieldsValues target;
    target.Fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("A")));
    target.Values.SetValue(CObjectID(u"1"), VariantFromI4(1));
    target.Values.SetValue(CObjectID(u"2"), VariantFromI4(2));
    CDetailsFieldsValues other;
    other.Fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("Renamed")));
    other.Fields.Add(CDetailsField(CObjectID(u"3"), QStringLiteral("C")));
    // An empty variant is a change in itself: on merging it removes the target's value 2, whereas
    // an absent ID would leave that value alone.
    other.Values.SetValue(CObjectID(u"2"), VARIANT());
    other.Values.SetValue(CObjectID(u"3"), VariantFromI4(3));
    target.Merge(other);
    EXPECT_EQ(target.Fields.GetCount(), 2);
    EXPECT_EQ(target.Fields.GetById(CObjectID(u"1")).Name, QStringLiteral("Renamed"));
    EXPECT_EQ(target.Values.GetValue(CObjectID(u"1")).lVal, 1);
    EXPECT_FALSE(target.Values.HasValue(CObjectID(u"2")));
    EXPECT_EQ(target.Values.GetValue(CObjectID(u"3")).lVal, 3);

    target.Clear();
    EXPECT_EQ(target.Fields.GetCount(), 0);
    EXPECT_TRUE(target.Values.IsEmpty());
    EXPECT_EQ(other.Fields.GetCount(), 2);
}

// Reals show two decimals and a point in both locales, while currency follows the locale's decimal
// sign. CY counts ten-thousandths, so 125000 is 12.5. Not-a-number and error variants show as
// empty text.
TEST(VariantToDisplayText, ShowsEachType)
{
    const ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* name;
        VARIANT value;
        const char* text;
    };
    VARIANT nan = VariantFromR8(std::nan(""));
    VARIANT error;
    error.vt = VT_ERROR;
    error.scode = E_INVALIDARG;
    const Case cases[] = {
        {"empty", VARIANT(), ""},
        {"negative integer", VariantFromI4(-7), "-7"},
        {"real", VariantFromR8(2), "2.00"},
        {"real half", VariantFromR8(3.5), "3.50"},
        {"small real", VariantFromR8(0.05), "0.05"},
        {"negative real", VariantFromR8(-1.5), "-1.50"},
        {"date", VariantFromDate(COleDateTime(2020, 12, 31, 0, 0, 0).m_dt), "12/31/20"},
        {"text", VariantFromQString(QStringLiteral("as is")), "as is"},
        {"currency", VariantFromCy(CY{125000}), "12.5"},
        {"not a number", nan, ""},
        {"error", error, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToDisplayText(c.value), QString::fromUtf8(c.text)) << c.name;

    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(VariantToDisplayText(VariantFromCy(CY{125000})), QStringLiteral("12,5"));
    EXPECT_EQ(VariantToDisplayText(VariantFromR8(2.5)), QStringLiteral("2.50"));
}

// A failed conversion gives VT_EMPTY, not an error variant. An empty value converted to text
// becomes an empty string, which displays the same, so vt is checked as well.
TEST(ConvertDetailValue, ConvertsToTheFieldsType)
{
    const ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const DATE newYearsEve = COleDateTime(2020, 12, 31, 0, 0, 0).m_dt;
    struct Case {
        const char* name;
        VARIANT value;
        LONG type;
        VARTYPE vt;
        const char* text; // the display text of the result
    };
    // Surrounding blanks and the US thousands separator are accepted, so "1,234.5" becomes 1234.5.
    // "True" becomes VARIANT_TRUE, whose value -1 is what the display shows. In month-first order
    // "31/12/2020" has no valid month and fails.
    const Case cases[] = {
        {"text to integer", VariantFromQString(QStringLiteral(" 12 ")), DetailTypeInteger, VT_I4, "12"},
        {"word to integer", VariantFromQString(QStringLiteral("abc")), DetailTypeInteger, VT_EMPTY, ""},
        {"integer to text", VariantFromI4(5), DetailTypeText, VT_BSTR, "5"},
        {"empty to text", VARIANT(), DetailTypeText, VT_BSTR, ""},
        {"date to text", VariantFromDate(newYearsEve), DetailTypeText, VT_BSTR, "12/31/20"},
        {"text to real", VariantFromQString(QStringLiteral("1,234.5")), DetailTypeReal, VT_R8, "1234.50"},
        {"text to currency", VariantFromQString(QStringLiteral("2.50")), DetailTypeCurrency, VT_CY, "2.5"},
        {"text to yes/no", VariantFromQString(QStringLiteral("True")), DetailTypeYesNo, VT_BOOL, "-1"},
        {"month-first date text", VariantFromQString(QStringLiteral("12/31/2020")), DetailTypeDate, VT_DATE, "12/31/20"},
        {"day-first date text", VariantFromQString(QStringLiteral("31/12/2020")), DetailTypeDate, VT_EMPTY, ""},
        {"empty date", VARIANT(), DetailTypeDate, VT_EMPTY, ""},
        {"graphic", VariantFromQString(QStringLiteral("x")), DetailTypeGraphic, VT_EMPTY, ""},
        {"unknown type", VariantFromI4(1), 17, VT_EMPTY, ""},
    };
    for (const Case& c : cases) {
        const VARIANT converted = ConvertDetailValue(c.value, c.type);
        EXPECT_EQ(converted.vt, c.vt) << c.name;
        EXPECT_EQ(VariantToDisplayText(converted), QString::fromUtf8(c.text)) << c.name;
    }

    const ScopedUserLocale british(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const VARIANT dayFirst = ConvertDetailValue(VariantFromQString(QStringLiteral("31/12/2020")), DetailTypeDate);
    ASSERT_EQ(dayFirst.vt, VT_DATE);
    EXPECT_EQ(dayFirst.date, newYearsEve);

    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    const VARIANT real = ConvertDetailValue(VariantFromQString(QStringLiteral("3,5")), DetailTypeReal);
    ASSERT_EQ(real.vt, VT_R8);
    EXPECT_EQ(real.dblVal, 3.5);
    // Conversion to text uses the locale's decimal sign without padding, so 3.5 gives "3,5" where
    // VariantToDisplayText would show "3.50".
    const VARIANT text = ConvertDetailValue(VariantFromR8(3.5), DetailTypeText);
    EXPECT_EQ(BstrToQString(text.bstrVal), QStringLiteral("3,5"));
}

// Both values are brought to the field's type before they are compared, and the result is -1, 0 or
// 1. An empty value sorts before a filled one.
TEST(CompareDetailValues, OrdersByTheFieldsType)
{
    const ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto text = [](const char* t) { return VariantFromQString(QString::fromUtf8(t)); };
    struct Case {
        const char* name;
        VARIANT a;
        VARIANT b;
        LONG type;
        int order;
    };
    // As integers 10 follows 9, but as texts "10" precedes "9". Text is collated, so "apple"
    // precedes "Banana"; graphics compare code points, so "B" (66) precedes "a" (97). True is -1
    // and precedes false, 0. A text that is no integer makes the pair equal, while a text that is
    // no date sorts before a date.
    const Case cases[] = {
        {"text ignores case", text("apple"), text("APPLE"), DetailTypeText, 0},
        {"text by collation", text("apple"), text("Banana"), DetailTypeText, -1},
        {"text as display text", VariantFromI4(10), text("9"), DetailTypeText, -1},
        {"empty first", VARIANT(), text("a"), DetailTypeText, -1},
        {"empty last for b", text("a"), VARIANT(), DetailTypeInteger, 1},
        {"both empty", VARIANT(), VARIANT(), DetailTypeYesNo, 0},
        {"integers by value", text("10"), text("9"), DetailTypeInteger, 1},
        {"reals", VariantFromR8(1.25), text("1.5"), DetailTypeReal, -1},
        {"failed conversion", text("x"), text("1"), DetailTypeInteger, 0},
        {"dates", text("1/2/2020"), text("12/1/2019"), DetailTypeDate, 1},
        {"no date before a date", text("never"), text("1/2/2020"), DetailTypeDate, -1},
        {"two non-dates", text("never"), text("later"), DetailTypeDate, 0},
        {"currency", VariantFromCy(CY{10001}), VariantFromCy(CY{10000}), DetailTypeCurrency, 1},
        {"yes before no", VariantFromBool(true), VariantFromBool(false), DetailTypeYesNo, -1},
        {"graphic by code point", text("B"), text("a"), DetailTypeGraphic, -1},
        {"unknown type", text("a"), text("b"), 9, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDetailValues(c.a, c.b, c.type), c.order) << c.name;
        // Swapping the operands must flip the sign, which sorting by this order relies on.
        EXPECT_EQ(CompareDetailValues(c.b, c.a, c.type), -c.order) << c.name << " reversed";
    }
}

} // namespace
