#pragma once

// Readable cases of parameterised tests. ctest names a case by its name generator (without
// one, by its number) and a failing case says "where GetParam() = " and what its PrintTo
// prints (without one, its bytes). A case struct with a label field names its cases by it;
// one without gets a PrintTo beside it, built from the printers here, that names them:
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...),
//                            testsupport::CaseNameFromField(&DamageCase::what));
//
//   void PrintTo(const SplitCase& c, std::ostream* out) { *out << testsupport::Quoted(c.path); }
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), testsupport::PrintedName());

#include <QMetaEnum>
#include <QRect>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace testsupport {

// A text in double quotes, with control characters, quotes and backslashes escaped the way
// C++ writes them, so blanks and tabs stay visible and the name stays on one line; a null
// pointer prints as null.
inline std::string Quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QLatin1String("\\x")
                    + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out.toStdString();
}

inline std::string Quoted(const char* text) { return text ? Quoted(QString::fromUtf8(text)) : "null"; }
inline std::string Quoted(const char16_t* text) { return text ? Quoted(QString::fromUtf16(text)) : "null"; }
inline std::string Quoted(const std::string& text) { return Quoted(QString::fromStdString(text)); }
inline std::string Quoted(const std::u16string& text) { return Quoted(QString::fromStdU16String(text)); }

// A label made a legal gtest name: letters and digits kept, every other run of characters
// one underscore ("offset at 4" -> "offset_at_4") and a minus sign "minus" ("-3" ->
// "minus_3"); "empty" for a label with none of these.
inline std::string CaseName(const std::string& label)
{
    const auto kept = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    std::string name;
    bool gap = false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        const bool sign = c == '-' && i + 1 < label.size() && label[i + 1] >= '0' && label[i + 1] <= '9'
            && (i == 0 || !kept(label[i - 1]));
        if (!kept(c) && !sign) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += sign ? std::string("minus_") : std::string(1, c);
    }
    return name.empty() ? "empty" : name;
}

// A label field's text as UTF-8.
inline std::string LabelText(const char* label) { return label ? label : ""; }
inline std::string LabelText(const char16_t* label) { return label ? QString::fromUtf16(label).toStdString() : ""; }
inline std::string LabelText(const std::string& label) { return label; }
inline std::string LabelText(const QString& label) { return label.toStdString(); }

// A name generator that names each case by its label field.
template <class Case, class Field>
auto CaseNameFromField(Field Case::*field)
{
    return [field](const ::testing::TestParamInfo<Case>& info) { return CaseName(LabelText(info.param.*field)); };
}

// The key of a value of an enumeration declared with Q_ENUM or Q_ENUM_NS; its number when
// it has none.
template <class Enum>
std::string EnumKey(Enum value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? key : std::to_string(int(value));
}

// A name generator for cases that are values of such an enumeration.
struct EnumKeyName {
    template <class Enum>
    std::string operator()(const ::testing::TestParamInfo<Enum>& info) const
    {
        return CaseName(EnumKey(info.param));
    }
};

// A name generator that names each case by what its PrintTo prints. A case that prints
// like an earlier one of the same list gets "_2", "_3", ... gtest names the cases of a list
// in order from index 0, so the names seen are kept per case type and start afresh there.
struct PrintedName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        static std::map<std::string, int> seen;
        if (info.index == 0)
            seen.clear();
        const std::string name = CaseName(::testing::PrintToString(info.param));
        const int count = ++seen[name];
        return count == 1 ? name : name + '_' + std::to_string(count);
    }
};

} // namespace testsupport

// Geometry in cases prints as its numbers.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << 'x' << size.height(); }
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << '(' << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}
QT_END_NAMESPACE
