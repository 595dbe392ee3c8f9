#include "platform/ansi.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

TEST(Ansi, DecodesWindows1252BytesThatLatin1WouldGetWrong)
{
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1.
    EXPECT_EQ(ansi::toUnicode(QByteArray("\x80\xE9", 2)), QString::fromUtf8("\u20AC\u00E9"));
    EXPECT_EQ(ansi::fromUnicode(QString::fromUtf8("\u20AC")), QByteArray("\x80"));
}

namespace {

// Selects a code page for one test and puts the program's back afterwards.
class AnsiCodePage : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(ansi::setCodecName(m_saved)); }

    // The converter itself, which the short cuts must answer exactly like.
    static QTextCodec* Select(const char* name)
    {
        EXPECT_TRUE(ansi::setCodecName(name)) << name;
        return ansi::codec();
    }

private:
    QByteArray m_saved = ansi::codec()->name();
};

// Texts, decoded the same by ansi::toUnicode and by the code page's converter.
struct DecodeCase {
    const char* name;
    const char* codePage;
    std::string bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name << " in " << c.codePage; }

// A test name of letters and digits: the case's name and its code page.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = std::string(info.param.name) + "_" + info.param.codePage;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string Long(std::string piece)
{
    std::string text;
    while (text.size() < 100000)
        text += piece;
    return text;
}

class AnsiDecodes : public AnsiCodePage, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(AnsiDecodes, AsTheConverterDoes)
{
    const DecodeCase& c = GetParam();
    QTextCodec* converter = Select(c.codePage);
    const int length = int(c.bytes.size());
    const QString expected = converter->toUnicode(c.bytes.data(), length);
    const QString decoded = ansi::toUnicode(c.bytes.data(), length);
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(decoded.isNull(), expected.isNull());
    // Stateless: the same text decodes the same the second time.
    EXPECT_EQ(ansi::toUnicode(c.bytes.data(), length), expected);
}

const DecodeCase kDecodeCases[] = {
    {"Empty", "windows-1252", ""},
    {"Ascii", "windows-1252", "Last4711\tFirst 4711 ~"},
    {"EmbeddedNul", "windows-1252", std::string("a\0b\0", 4)},
    {"HighBytes", "windows-1252", "\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF"},
    {"AsciiThenHigh", "windows-1252", "Caf\xE9"},
    {"LongAscii", "windows-1252", Long("0123456789abcdef")},
    {"LongMixed", "windows-1252", Long("M\xFCller \x80 ")},
    {"HighBytes", "windows-1250", "\x8A\x9A\xB9\xE8\xF8"},
    {"HighBytes", "windows-1251", "\xC0\xE0\xA8\xB8\x88"},
    {"Ascii", "windows-1251", "Class 12"},
    // Multi-byte code pages go through the converter: a lead byte pairs with its trail, and
    // one left at the end is not a character of its own.
    {"DoubleByte", "Shift_JIS", "a\x82\xA0z"},
    {"CutLeadByte", "Shift_JIS", "ab\x82"},
    {"Ascii", "Shift_JIS", "Class 12"},
    {"MultiByte", "UTF-8", "Caf\xC3\xA9"},
    {"CutSequence", "UTF-8", "Caf\xC3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsiDecodes, ::testing::ValuesIn(kDecodeCases), CaseName<DecodeCase>);

class AnsiEveryByte : public AnsiCodePage, public ::testing::WithParamInterface<const char*> {};

// Every byte of the single-byte code pages alone and all of them in a row, unmapped ones
// included.
TEST_P(AnsiEveryByte, DecodesAsTheConverterDoes)
{
    QTextCodec* converter = Select(GetParam());
    char all[256];
    for (int b = 0; b < 256; ++b) {
        all[b] = char(b);
        EXPECT_EQ(ansi::toUnicode(&all[b], 1), converter->toUnicode(&all[b], 1)) << "byte " << b;
    }
    EXPECT_EQ(ansi::toUnicode(all, 256), converter->toUnicode(all, 256));
}

INSTANTIATE_TEST_SUITE_P(CodePages, AnsiEveryByte,
                         ::testing::Values("windows-1252", "windows-1250", "windows-1251", "windows-1253",
                                           "ISO-8859-15", "IBM437"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Texts, encoded the same by ansi::fromUnicode and by the converter.
struct EncodeCase {
    const char* name;
    const char* codePage;
    QString text;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name << " in " << c.codePage; }

class AnsiEncodes : public AnsiCodePage, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(AnsiEncodes, AsTheConverterDoes)
{
    const EncodeCase& c = GetParam();
    QTextCodec* converter = Select(c.codePage);
    const QByteArray expected = converter->fromUnicode(c.text);
    const QByteArray encoded = ansi::fromUnicode(c.text);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(encoded.isNull(), expected.isNull());
    EXPECT_EQ(ansi::toStd(c.text), expected.toStdString());
}

const EncodeCase kEncodeCases[] = {
    {"Null", "windows-1252", QString()},
    {"Empty", "windows-1252", QStringLiteral("")},
    {"Ascii", "windows-1252", QStringLiteral("{4AE1-77} Class 12")},
    {"EmbeddedNul", "windows-1252", QString::fromUtf16(u"a\0b", 3)},
    {"Euro", "windows-1252", QString::fromUtf8("\u20AC5")},
    {"Unmappable", "windows-1252", QString::fromUtf8("x\u4E00y")},
    {"Cyrillic", "windows-1251", QString::fromUtf8("\u0410\u0431 12")},
    {"Ascii", "Shift_JIS", QStringLiteral("Class 12")},
    {"Kana", "Shift_JIS", QString::fromUtf8("a\u3042")},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsiEncodes, ::testing::ValuesIn(kEncodeCases), CaseName<EncodeCase>);

} // namespace
