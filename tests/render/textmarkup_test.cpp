// Texts rebuilt from their templates: field values, styles, conditionals, lists, and the
// content key every rebuilt text gets.

#include "foundation/infosource.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "render/textmarkup.h"

#include <QByteArray>
#include <QMap>

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

// Answers fields from a table; "object:field" entries answer questions naming the object.
class TableSource : public CInfoSource {
public:
    // Fills text objects from templates and checks the resulting text, formats and keys.
    // FillTextObject reads the template held by the object, asks an information source for each
    // field it meets and rewrites the object in place; TableSource answers from its tables and
    // notes what was asked. The fixture makes the objects and reads back text, character format
    // and key. The directives of a style value are also tested alone through ParseTextStyle, with
    // no object or source involved.
    explicit TableSource(bool multiple = false) : CInfoSource(nullptr), m_multiple(multiple) {}

    // The flags are noted before the lookup, so a field the tables lack is recorded as well.
    // Numbers come first and are answered as integers, other values as strings. A key that is
    // present with an empty string still returns true, which differs from an unknown field.
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int) override
    {
        const QString key = (object ? AsQString(*object) + QStringLiteral(":") : QString()) + AsQString(field);
        asked[key] = flags;
        if (numbers.contains(key)) {
            value = VariantFromI4(numbers[key]);
            return true;
        }
        if (!values.contains(key))
            return false;
        value = VariantFromQString(values[key]);
        return true;
    }
    // Decides whether "[...|...]" is read as a list: with false the brackets stay in the text as
    // written.
    bool IsMultipleObject() override { return m_multiple; }

    QMap<QString, QString> values;
    QMap<QString, LONG> numbers;
    // Keeps the flags of the last question for each key; an earlier question for the same key is
    // overwritten.
    QMap<QString, int> asked;

private:
    bool m_multiple;
};

class TextMarkup : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, because MakeText needs the text kind to be
    // registered.
    static void SetUpTestSuite() { RegisterTextAndBarcodeKinds(); }

    ImageObjectPtr MakeText(const QString& text)
    {
        ImageObjectPtr object;
        EXPECT_EQ(CreateImageObject(KIND_TEXT, &object), S_OK);
        std::dynamic_pointer_cast<ITextObject>(object)->SetText(text, -1);
        return object;
    }

    static QString TextOf(const ImageObjectPtr& object)
    {
        auto content = std::dynamic_pointer_cast<ITextContent>(object);
        LONG n = 0;
        content->GetLength(&n);
        QString text;
        content->GetText(0, n - 1, &text);
        return text;
    }

    static TextCharFormat FormatAt(const ImageObjectPtr& object, int position)
    {
        TextCharFormat format;
        format.mask = 0xFFFFFFFF;
        std::dynamic_pointer_cast<ITextContent>(object)->GetCharFormat(position, 1, &format);
        return format;
    }

    // The length is passed to QByteArray explicitly, so a zero byte inside the key does not end
    // the copy early.
    static QByteArray KeyOf(const ImageObjectPtr& object)
    {
        BYTE key[16] = {};
        object->GetKey(key);
        return QByteArray(reinterpret_cast<const char*>(key), 16);
    }

    // The source is taken by reference, so a test can look at its asked table after the fill.
    QString Fill(const QString& templ, TableSource& source)
    {
        const ImageObjectPtr text = MakeText(templ);
        FillTextObject(text, source);
        return TextOf(text);
    }
};

} // namespace

TEST_F(TextMarkup, ExpandsTemplates)
{
    struct Case {
        const char* templ;
        const char* result;
    };
    // A doubled "@", "^" or "{" stands for the sign itself, while "[[" stays doubled because this
    // source is not a multiple one. In braces, the part before the first pipe is the condition.
    // With "Ann" for name, "{@name|a|b|c}" gives "a"; with nick empty, "{@nick|x|b|c}" gives
    // "b|c", so only the first two pipes divide. Braces without a usable condition stay as
    // written.
    const Case cases[] = {
        {"Hello @name.", "Hello Ann."},
        {"a @ b", "a  b"},
        {"@@name ^^ {{ [[x]", "@name ^ { [[x]"},
        {"@\"first name\" @<first name>", "Ann Ann"},
        {"@pupil:name", "Pupil"},
        {"@fn(1,2)!", "six!"},
        {"@name((x", "Ann(x"},
        {"@count items", " items"},
        {"@missing|", "|"},
        {"{@nick|Hi @nick|Hello @name}", "Hello Ann"},
        {"{@name|Hi @name}", "Hi Ann"},
        {"{@nick|Hi}!", "!"},
        {"{constant|kept|dropped}", "kept"},
        {"{no pipe}", "{no pipe}"},
        {"{c||else}", "{c||else}"},
        {"{@name|a|b|c}", "a"},
        {"{@nick|x|b|c}", "b|c"},
        {"[x|, ]", "[x|, ]"},
    };
    for (const Case& c : cases) {
        TableSource source;
        source.values = {{"name", "Ann"}, {"first name", "Ann"}, {"pupil:name", "Pupil"}, {"fn(1,2)", "six"}};
        // Known to the source but empty, which makes a condition false just as a missing value
        // would.
        source.values["nick"] = QString();
        // Answered as an integer, and an integer adds no text: "@count items" becomes " items".
        source.numbers["count"] = 3;
        EXPECT_EQ(Fill(QString::fromUtf8(c.templ), source), QString::fromUtf8(c.result)) << c.templ;
    }
}

TEST_F(TextMarkup, PassesQuotingAndQuestionMarkAsFlags)
{
    // None of the fields has a value; only the flags matter. Quotes or angle brackets add 1 and
    // the question mark adds 2, so "@?<both>" is asked with 3.
    TableSource source;
    Fill(QStringLiteral("@plain @?opt @\"quoted\" @?<both>"), source);
    EXPECT_EQ(source.asked.value(QStringLiteral("plain")), 0);
    EXPECT_EQ(source.asked.value(QStringLiteral("opt")), 2);
    EXPECT_EQ(source.asked.value(QStringLiteral("quoted")), 1);
    EXPECT_EQ(source.asked.value(QStringLiteral("both")), 3);
}

TEST_F(TextMarkup, ListsOnlyForMultipleObjectSources)
{
    // With a multiple source the brackets are markup, so "[[" now gives a single "[", unlike in
    // the templates above.
    TableSource multiple(true);
    const ImageObjectPtr text = MakeText(QStringLiteral("A[@name|, ]B [[x"));
    FillTextObject(text, multiple);
    // The sources of this system offer no list steps: the list disappears.
    EXPECT_EQ(TextOf(text), QStringLiteral("AB [x"));
    LONG mode = 0;
    std::dynamic_pointer_cast<ITextObjectLayout>(text)->GetFittingMode(&mode);
    EXPECT_EQ(mode, 1);
}

TEST_F(TextMarkup, StyleReferenceRestylesTheTextAfterIt)
{
    TableSource source;
    // Two directives in a row: bold, then a colour whose numbers end at the closing slash.
    source.values["red"] = QStringLiteral("//b//C 255, 0, 0/");
    const ImageObjectPtr text = MakeText(QStringLiteral("plain ^red^styled"));
    FillTextObject(text, source);
    ASSERT_EQ(TextOf(text), QStringLiteral("plain styled"));
    const TextCharFormat before = FormatAt(text, 0);
    // "plain " takes positions 0 to 5, so position 8 lies inside "styled", after the reference.
    const TextCharFormat after = FormatAt(text, 8);
    EXPECT_EQ(before.effects & CFE_BOLD, 0u);
    EXPECT_EQ(before.color, 0u);
    EXPECT_EQ(after.effects & CFE_BOLD, CFE_BOLD);
    // Red is the lowest byte of a colour number, so 255, 0, 0 reads as 0x0000FF.
    EXPECT_EQ(after.color, 0x0000FFu);
}

TEST_F(TextMarkup, NumberAfterCaretIsReadAsDirectives)
{
    TableSource source;
    source.numbers["level"] = 255; // a bare colour: red 255
    // An integer answer counts here, although "@" drops it from the text: after a caret its digits
    // are read as a style.
    const ImageObjectPtr text = MakeText(QStringLiteral("^level^x"));
    FillTextObject(text, source);
    EXPECT_EQ(TextOf(text), QStringLiteral("x"));
    EXPECT_EQ(FormatAt(text, 0).color, 0x0000FFu);
}

TEST_F(TextMarkup, LongFontNameIsCutToTheFaceField)
{
    TableSource source;
    // The four bytes are one character that takes two UTF-16 units, so the name needs 32 units up
    // to that point while the field holds 31. A plain cut at 31 would leave half of the pair.
    const QString longName = QString(30, QChar(u'F')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    source.values["font"] = QStringLiteral("//F ") + longName + QStringLiteral("/");
    const ImageObjectPtr text = MakeText(QStringLiteral("^font^x"));
    FillTextObject(text, source);
    const QString face = FormatAt(text, 0).Face();
    // 30 characters fit; the pair that would straddle the end is left out whole.
    EXPECT_EQ(face, QString(30, QChar(u'F')));

    TextStyle style;
    style.fontGiven = true;
    // No pair stands at the cut here, so all 31 places are filled.
    style.font = QString(40, QChar(u'G'));
    TextCharFormat format;
    ApplyTextStyle(style, &format);
    EXPECT_EQ(format.Face(), QString(31, QChar(u'G')));
    EXPECT_EQ(format.mask & CFM_FACE, CFM_FACE);
}

TEST_F(TextMarkup, RebuiltTextGetsANewKeyDerivedFromContent)
{
    TableSource source;
    source.values["name"] = QStringLiteral("Ann");
    const ImageObjectPtr a = MakeText(QStringLiteral("No markup"));
    const ImageObjectPtr b = MakeText(QStringLiteral("No markup"));
    // Taken before the fill, which replaces the object's key in place.
    const QByteArray oldKey = KeyOf(a);
    FillTextObject(a, source);
    FillTextObject(b, source);
    EXPECT_EQ(TextOf(a), QStringLiteral("No markup"));
    EXPECT_NE(KeyOf(a), oldKey);
    // Two separate objects with the same text and the same fill get the same key, so the key
    // depends on the content and not on the object. Even a text without markup gets a new one.
    EXPECT_EQ(KeyOf(a), KeyOf(b));

    // Another value gives another key; a second fill chains on the first key.
    const ImageObjectPtr c = MakeText(QStringLiteral("@name"));
    const ImageObjectPtr d = MakeText(QStringLiteral("@name"));
    FillTextObject(c, source);
    source.values["name"] = QStringLiteral("Bob");
    FillTextObject(d, source);
    EXPECT_NE(KeyOf(c), KeyOf(d));
    const QByteArray first = KeyOf(a);
    FillTextObject(a, source);
    EXPECT_NE(KeyOf(a), first);
}

TEST(ParseTextStyle, ReadsDirectives)
{
    struct Case {
        const char* text;
        // 1 switches the style on, -1 switches it off (a "-" after the letter), and 0 means that
        // the text does not mention it.
        int bold, italic, underline, strikeOut;
        bool colourGiven;
        ovuImage::COLORREF colour;
        bool opacityGiven;
        int opacity;
        const char* font;
    };
    // Numbers above 255 keep only their low byte: 256 becomes 0 and 300 becomes 44, or 0x2C, for
    // colour and opacity alike. Text without "//" is read as a bare colour: 10, 20, 30 are 0x0A,
    // 0x14, 0x1E and give 0x1E140A with red lowest, and no digits at all give a colour of 0 that
    // still counts as given. The unknown "//X" is passed over and the directive after it still
    // works.
    const Case cases[] = {
        {"//B", 1, 0, 0, 0, false, 0, false, 255, nullptr},
        {"//b-//i//U-", -1, 1, -1, 0, false, 0, false, 255, nullptr},
        {"//C 256, 0, 300/", 0, 0, 0, 0, true, 0x2C0000, false, 255, nullptr},
        {"//X//B", 1, 0, 0, 0, false, 0, false, 255, nullptr},
        {"//O 300///S", 0, 0, 0, 1, false, 0, true, 44, nullptr},
        {"//F  Liberation Sans  /", 0, 0, 0, 0, false, 0, false, 255, "Liberation Sans"},
        {"10 20 30", 0, 0, 0, 0, true, 0x1E140A, false, 255, nullptr},
        {"no digits", 0, 0, 0, 0, true, 0, false, 255, nullptr},
    };
    for (const Case& c : cases) {
        const TextStyle s = ParseTextStyle(QString::fromUtf8(c.text));
        EXPECT_TRUE(s.any) << c.text;
        EXPECT_EQ(s.bold, c.bold) << c.text;
        EXPECT_EQ(s.italic, c.italic) << c.text;
        EXPECT_EQ(s.underline, c.underline) << c.text;
        EXPECT_EQ(s.strikeOut, c.strikeOut) << c.text;
        EXPECT_EQ(s.colourGiven, c.colourGiven) << c.text;
        EXPECT_EQ(s.colour, c.colour) << c.text;
        EXPECT_EQ(s.opacityGiven, c.opacityGiven) << c.text;
        EXPECT_EQ(int(s.opacity), c.opacity) << c.text;
        // A null font in the table means that the text names none. Where one is named, the spaces
        // around it are cut off but those inside it stay.
        EXPECT_EQ(s.fontGiven, c.font != nullptr) << c.text;
        if (c.font) {
            EXPECT_EQ(s.font, QString::fromUtf8(c.font)) << c.text;
        }
    }
    // Only a text with nothing in it leaves the style unset; "no digits" above already counts as a
    // style.
    EXPECT_FALSE(ParseTextStyle(QString()).any);
}
