#include "foundation/infosource.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string narrow(const CStringW& text)
{
    return QString::fromStdU16String(text).toStdString();
}

struct Question {
    bool hasObject;
    std::string object;
    std::string field;
    int flags;
    int mode;
    bool operator==(const Question& other) const
    {
        return hasObject == other.hasObject && object == other.object && field == other.field
            && flags == other.flags && mode == other.mode;
    }
};

std::ostream& operator<<(std::ostream& out, const Question& q)
{
    return out << "{" << (q.hasObject ? "'" + q.object + "'" : std::string("none")) << ", '" << q.field << "', "
               << q.flags << ", " << q.mode << "}";
}

// Answers every question with "<field>" (or "<object>:<field>") unless told otherwise,
// and records what it was asked.
class RecordingSource : public CInfoSource {
public:
    RecordingSource() : CInfoSource(nullptr) {}

    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override
    {
        questions.push_back({object != nullptr, object ? narrow(*object) : std::string(), narrow(field), flags, mode});
        if (answer)
            return answer(object, field, value);
        const QString text = (object ? QString::fromStdU16String(*object) + ":" : QString())
            + "<" + QString::fromStdU16String(field) + ">";
        value = VariantFromQString(text);
        return true;
    }

    std::function<bool(const CStringW*, const CStringW&, VARIANT&)> answer;
    std::vector<Question> questions;
};

struct ExpandCase {
    const char* name;
    const char16_t* text;
    const char* expanded;
    std::vector<Question> questions;
};

void PrintTo(const ExpandCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExpandFieldsCases : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandFieldsCases, ExpandsAndAsks)
{
    RecordingSource source;
    EXPECT_EQ(narrow(source.ExpandFields(GetParam().text)), GetParam().expanded);
    EXPECT_EQ(source.questions, GetParam().questions);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ExpandFieldsCases,
    testing::Values(
        ExpandCase{"DoubleAtIsOneAt", u"@@", "@", {}},
        ExpandCase{"DoubleAtBeforeDigit", u"a@@1", "a@1", {}},
        ExpandCase{"FinalAtIsDropped", u"mail@", "mail", {}},
        ExpandCase{"BareNameStopsAtComma", u"@name, x", "<name>, x", {{false, "", "name", 0, 0}}},
        ExpandCase{"QuotedName", u"@\"Home Room\"!", "<Home Room>!", {{false, "", "Home Room", 1, 0}}},
        ExpandCase{"QuestionAndAngles", u"@?<teacher>", "<teacher>", {{false, "", "teacher", 3, 0}}},
        ExpandCase{"QuestionAlone", u"@?nick.", "<nick>.", {{false, "", "nick", 2, 0}}},
        ExpandCase{"ObjectAndField", u"@folder:?note", "folder:<note>", {{true, "folder", "note", 2, 0}}},
        ExpandCase{"QuotedObjectBareField", u"@\"a b\":c", "a b:<c>", {{true, "a b", "c", 0, 0}}},
        ExpandCase{"AtBeforeBlank", u"x@ y", "x y", {}},
        ExpandCase{"EmptyObjectName", u"@:date", ":<date>", {{true, "", "date", 0, 0}}},
        ExpandCase{"EmptySecondNameMeansNoObject", u"@name:", "<name>", {{false, "", "name", 0, 0}}},
        ExpandCase{"EmptySecondNameKeepsFirstFlags", u"@\"n\": x", "<n> x", {{false, "", "n", 1, 0}}},
        ExpandCase{"BareNameEndsAtNextReference", u"@a@b", "<a><b>",
                   {{false, "", "a", 0, 0}, {false, "", "b", 0, 0}}},
        ExpandCase{"LineBreaksEndNames", u"@a\r\n@b\n", "<a>\r\n<b>\n",
                   {{false, "", "a", 0, 0}, {false, "", "b", 0, 0}}},
        ExpandCase{"UnclosedQuoteRunsToTheEnd", u"@\"open end", "<open end>", {{false, "", "open end", 1, 0}}},
        ExpandCase{"EverySeparatorEndsABareName", u"@a!@b~@c#@d$@e%@f^@g&@h(@i)@j[@k]@l{@m}@n\\@o|@p;@q.@r<@s>@t?@u/@v+",
                   "<a>!<b>~<c>#<d>$<e>%<f>^<g>&<h>(<i>)<j>[<k>]<l>{<m>}<n>\\<o>|<p>;<q>.<r><<s>><t>?<u>/<v>+",
                   {{false, "", "a", 0, 0}, {false, "", "b", 0, 0}, {false, "", "c", 0, 0}, {false, "", "d", 0, 0},
                    {false, "", "e", 0, 0}, {false, "", "f", 0, 0}, {false, "", "g", 0, 0}, {false, "", "h", 0, 0},
                    {false, "", "i", 0, 0}, {false, "", "j", 0, 0}, {false, "", "k", 0, 0}, {false, "", "l", 0, 0},
                    {false, "", "m", 0, 0}, {false, "", "n", 0, 0}, {false, "", "o", 0, 0}, {false, "", "p", 0, 0},
                    {false, "", "q", 0, 0}, {false, "", "r", 0, 0}, {false, "", "s", 0, 0}, {false, "", "t", 0, 0},
                    {false, "", "u", 0, 0}, {false, "", "v", 0, 0}}},
        ExpandCase{"NoReferences", u"plain text", "plain text", {}}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST(InfoSource, ExpandsOnlyTextAnswers)
{
    RecordingSource source;
    source.answer = [](const CStringW*, const CStringW& field, VARIANT& value) {
        if (field == u"number")
            value = VariantFromI4(5);
        else if (field == u"text")
            value = VariantFromQString(QStringLiteral("T"));
        else
            return false;
        return true;
    };
    EXPECT_EQ(narrow(source.ExpandFields(u"[@number][@text][@unknown]")), "[][T][]");
}

TEST(InfoSource, GetFieldObjectAsksTheWholeTextFirst)
{
    auto graphic = std::make_shared<IUnknown>();
    RecordingSource source;
    source.answer = [&](const CStringW* object, const CStringW& field, VARIANT& value) {
        if (!object && field == u"logo big") {
            value.vt = VT_UNKNOWN;
            value.punkVal = graphic;
            return true;
        }
        return false;
    };
    const CStringW text = u"@logo big";
    const VARIANT found = source.GetFieldObject(&text, false, nullptr);
    EXPECT_EQ(found.vt, VT_UNKNOWN);
    EXPECT_EQ(found.punkVal, graphic);
    EXPECT_EQ(source.questions, (std::vector<Question>{{false, "", "logo big", 0, 1}}));
}

TEST(InfoSource, GetFieldObjectKeepsOnlyObjectsOfTheWholeText)
{
    RecordingSource source;
    source.answer = [](const CStringW*, const CStringW&, VARIANT& value) {
        value = VariantFromQString(QStringLiteral("not an object"));
        return true;
    };
    const CStringW text = u"photo";
    EXPECT_EQ(source.GetFieldObject(&text, true, nullptr).vt, VT_EMPTY);
    EXPECT_EQ(source.questions, (std::vector<Question>{{false, "", "photo", 0x10, 1}}));
}

TEST(InfoSource, GetFieldObjectFallsBackToTheReference)
{
    RecordingSource source;
    source.answer = [](const CStringW* object, const CStringW& field, VARIANT& value) {
        if (object && *object == u"folder" && field == u"crest") {
            value = VariantFromI4(7); // any type counts here
            return true;
        }
        return false;
    };
    const CStringW text = u"@folder:?crest";
    const VARIANT found = source.GetFieldObject(&text, true, nullptr);
    EXPECT_EQ(found.vt, VT_I4);
    EXPECT_EQ(found.lVal, 7);
    EXPECT_EQ(source.questions, (std::vector<Question>{{false, "", "folder:?crest", 0x10, 1},
                                                       {true, "folder", "crest", 0x12, 1}}));
}

TEST(InfoSource, GetFieldObjectReadsNoObjectAfterAQuotedName)
{
    RecordingSource source;
    source.answer = [](const CStringW*, const CStringW&, VARIANT&) { return false; };
    const CStringW text = u"\"a\":b";
    EXPECT_EQ(source.GetFieldObject(&text, false, nullptr).vt, VT_EMPTY);
    EXPECT_EQ(source.questions, (std::vector<Question>{{false, "", "\"a\":b", 0, 1}, {false, "", "a", 1, 1}}));
}

TEST(InfoSource, GetFieldObjectOfNothing)
{
    RecordingSource source;
    const CStringW at = u"@";
    EXPECT_EQ(source.GetFieldObject(&at, false, nullptr).vt, VT_EMPTY);
    EXPECT_TRUE(source.questions.empty());

    const VARIANT none = source.GetFieldObject(nullptr, true, nullptr);
    EXPECT_EQ(none.vt, VT_BSTR); // whatever the source answers
    EXPECT_EQ(source.questions, (std::vector<Question>{{false, "", "", 0x10, 1}}));
}

class ChainingSource : public RecordingSource {
public:
    bool GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field, int flags,
                         VARIANT& value, int mode) override
    {
        seen.push_back(attributes);
        return RecordingSource::GetValueChained(attributes, object, field, flags, value, mode);
    }
    std::vector<const CInfoAttributes*> seen;
};

TEST(InfoSource, GetFieldObjectHandsTheAttributesOn)
{
    ChainingSource source;
    source.answer = [](const CStringW*, const CStringW&, VARIANT&) { return false; };
    CInfoAttributes attributes;
    attributes[u"name"] = VariantFromI4(1);
    const CStringW text = u"a:b";
    source.GetFieldObject(&text, false, &attributes);
    EXPECT_EQ(source.seen, (std::vector<const CInfoAttributes*>{&attributes, &attributes}));
    EXPECT_EQ(source.questions.size(), 2u);
}

TEST(InfoSource, BaseDefaultsOfTheListProtocol)
{
    RecordingSource source;
    source.BeginList(u"x");
    EXPECT_FALSE(source.IsMultipleObject());
    EXPECT_FALSE(source.NextListStep());
    EXPECT_FALSE(source.IsListBreak());
    EXPECT_TRUE(source.GetListLineStart().empty());
    EXPECT_TRUE(source.GetListLineEnd().empty());
    source.EndList();
    EXPECT_EQ(source.FindPage(1, u"page", nullptr), nullptr);
}

} // namespace
