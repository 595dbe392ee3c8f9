#include "foundation/icc.h"
#include "support/printers.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace icc;

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

void append32(QByteArray& b, quint32 v)
{
    char bytes[4];
    qToBigEndian(v, bytes);
    b.append(bytes, 4);
}

void append16(QByteArray& b, quint16 v)
{
    char bytes[2];
    qToBigEndian(v, bytes);
    b.append(bytes, 2);
}

quint32 sig(const char* s)
{
    return Signature(s[0], s[1], s[2], s[3]);
}

// A "desc" tag: ASCII, Unicode and script parts, each with its terminating zero.
QByteArray descTag(const QByteArray& ascii, const QString& unicode, const QByteArray& script)
{
    QByteArray t("desc\0\0\0\0", 8);
    append32(t, quint32(ascii.size() + 1));
    t += ascii;
    t += '\0';
    append32(t, 0x656E5553); // "enUS"
    append32(t, unicode.isEmpty() ? 0 : quint32(unicode.size() + 1));
    for (const QChar c : unicode)
        append16(t, c.unicode());
    if (!unicode.isEmpty())
        append16(t, 0);
    append16(t, 0);
    t += char(script.isEmpty() ? 0 : script.size() + 1);
    QByteArray field(67, '\0');
    field.replace(0, script.size(), script);
    t += field;
    return t;
}

QByteArray textTag(const QByteArray& text)
{
    return QByteArray("text\0\0\0\0", 8) + text + '\0';
}

struct TagSpec {
    const char* signature;
    QByteArray data;
};

// A profile: header, tag count, table, then each tag's data at a 4-byte boundary.
QByteArray buildProfile(const std::vector<TagSpec>& tags)
{
    QByteArray p(128, '\0');
    put32(p, 8, 0x02100000);
    put32(p, 12, sig("mntr"));
    put32(p, 16, sig("RGB "));
    put32(p, 20, sig("XYZ "));
    p[24] = char(2026 >> 8);
    p[25] = char(2026 & 0xFF);
    put32(p, 36, sig("acsp"));
    put32(p, 64, 1);
    append32(p, quint32(tags.size()));
    const int tableAt = p.size();
    p.append(QByteArray(int(tags.size()) * 12, '\0'));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        while (p.size() % 4)
            p += '\0';
        const int at = tableAt + int(i) * 12;
        put32(p, at, sig(tags[i].signature));
        put32(p, at + 4, quint32(p.size()));
        put32(p, at + 8, quint32(tags[i].data.size()));
        p += tags[i].data;
    }
    while (p.size() % 4)
        p += '\0';
    put32(p, 0, quint32(p.size()));
    return p;
}

QByteArray sampleProfile()
{
    return buildProfile({{"desc", descTag("sRGB test", QStringLiteral("sRGB \u00e9"), "sRGB")},
                         {"cprt", textTag("No copyright")},
                         {"wtpt", QByteArray("XYZ \0\0\0\0\0\0\xf6\xd6\0\x01\0\0\0\0\xd3\x2d", 20)}});
}

// Records what it is shown and answers from scripts.
class RecordingVisitor : public TagVisitor {
public:
    std::vector<std::uint8_t> header;
    std::vector<std::pair<std::uint32_t, bool>> calls; // signature, with data
    std::vector<QByteArray> tagData;
    int headerAnswer = kOk;
    std::function<int(std::uint32_t)> askAnswer = [](std::uint32_t) { return kOk; };
    std::function<int(std::uint32_t)> dataAnswer = [](std::uint32_t) { return kOk; };

    int OnHeader(const std::uint8_t* h) override
    {
        header.assign(h, h + kHeaderSize);
        return headerAnswer;
    }
    int OnTag(std::uint32_t signature, const std::uint8_t* data, std::uint32_t size) override
    {
        calls.emplace_back(signature, data != nullptr);
        if (!data)
            return askAnswer(signature);
        tagData.emplace_back(reinterpret_cast<const char*>(data), int(size));
        return dataAnswer(signature);
    }
};

// A source over bytes that logs every range read and can insist on a buffer or fail.
class LoggingSource : public DataSource {
public:
    explicit LoggingSource(const QByteArray& bytes, bool wantsBuffer = false)
        : m_bytes(bytes), m_memory(m_bytes.constData(), std::size_t(m_bytes.size())), m_wantsBuffer(wantsBuffer)
    {
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    std::function<int(std::uint32_t)> failAt = [](std::uint32_t) { return kOk; };

    int Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer, const std::uint8_t** data) override
    {
        if (!buffer && m_wantsBuffer)
            return kNeedBuffer;
        reads.emplace_back(offset, size);
        if (const int failure = failAt(offset))
            return failure;
        return m_memory.Read(offset, size, buffer, data);
    }

private:
    QByteArray m_bytes;
    MemorySource m_memory;
    bool m_wantsBuffer;
};

int walk(const QByteArray& profile, RecordingVisitor& visitor, unsigned flags = kHostOrder)
{
    MemorySource source(profile.constData(), std::size_t(profile.size()));
    return ReadProfileTags(source, flags, visitor);
}

TEST(ReadProfileTagsTest, VisitsTheHeaderAndEveryTagInTableOrder)
{
    const QByteArray profile = sampleProfile();
    RecordingVisitor visitor;
    ASSERT_EQ(walk(profile, visitor), kOk);

    // Host order: the size and the signature read directly.
    std::uint32_t size, acsp;
    std::memcpy(&size, visitor.header.data(), 4);
    std::memcpy(&acsp, visitor.header.data() + 36, 4);
    EXPECT_EQ(size, std::uint32_t(profile.size()));
    EXPECT_EQ(acsp, sig("acsp"));
    std::uint16_t year;
    std::memcpy(&year, visitor.header.data() + 24, 2);
    EXPECT_EQ(year, 2026);

    const std::vector<std::pair<std::uint32_t, bool>> expected = {
        {sig("desc"), false}, {sig("desc"), true}, {sig("cprt"), false},
        {sig("cprt"), true},  {sig("wtpt"), false}, {sig("wtpt"), true}};
    EXPECT_EQ(visitor.calls, expected);
    ASSERT_EQ(visitor.tagData.size(), 3u);
    EXPECT_TRUE(visitor.tagData[1].startsWith("text"));
}

TEST(ReadProfileTagsTest, WithoutTheFlagHeaderAndSignaturesStayAsStored)
{
    const QByteArray profile = sampleProfile();
    RecordingVisitor visitor;
    ASSERT_EQ(walk(profile, visitor, 0), kOk);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(visitor.header.data()), 128), profile.left(128));
    std::uint32_t stored;
    std::memcpy(&stored, "desc", 4);
    EXPECT_EQ(visitor.calls.front().first, stored);
}

TEST(ReadProfileTagsTest, NotAProfileBeforeTheVisitorIsCalled)
{
    QByteArray profile = sampleProfile();
    profile[36] = 'x';
    RecordingVisitor visitor;
    EXPECT_EQ(walk(profile, visitor), kNotAProfile);
    EXPECT_TRUE(visitor.header.empty());

    RecordingVisitor shortVisitor;
    EXPECT_EQ(walk(sampleProfile().left(100), shortVisitor), kNotAProfile);
    EXPECT_TRUE(shortVisitor.header.empty());
}

TEST(ReadProfileTagsTest, TagCountLimit)
{
    const QByteArray tagData = textTag("t");
    for (const std::uint32_t count : {5000u, 5001u}) {
        QByteArray profile = buildProfile({{"cprt", tagData}});
        const quint32 dataAt = qFromBigEndian<quint32>(profile.constData() + 132 + 4);
        // Every entry names the same tag.
        QByteArray table;
        for (std::uint32_t i = 0; i < count; ++i) {
            append32(table, sig("cprt"));
            append32(table, 0);
            append32(table, quint32(tagData.size()));
        }
        QByteArray big = profile.left(128);
        append32(big, count);
        big += table;
        while (big.size() % 4)
            big += '\0';
        const quint32 at = quint32(big.size());
        big += profile.mid(int(dataAt), tagData.size());
        while (big.size() % 4)
            big += '\0';
        for (std::uint32_t i = 0; i < count; ++i)
            put32(big, 132 + int(i) * 12 + 4, at);
        put32(big, 0, quint32(big.size()));
        RecordingVisitor visitor;
        visitor.askAnswer = [](std::uint32_t) { return kSkipTag; };
        EXPECT_EQ(walk(big, visitor), count == 5000 ? kOk : kDamaged) << count;
    }
}

struct DamageCase {
    const char* what;
    std::function<void(QByteArray&)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class DamagedTableTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTableTest, EndsTheWalk)
{
    QByteArray profile = sampleProfile();
    GetParam().damage(profile);
    RecordingVisitor visitor;
    EXPECT_EQ(walk(profile, visitor), kDamaged) << GetParam().what;
    // The first entry is checked before the visitor hears of it.
    EXPECT_TRUE(visitor.calls.empty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTableTest,
    ::testing::Values(
        DamageCase{"offset not a multiple of 4",
                   [](QByteArray& p) { put32(p, 136, qFromBigEndian<quint32>(p.constData() + 136) + 2); }},
        DamageCase{"size below 8", [](QByteArray& p) { put32(p, 140, 7); }},
        DamageCase{"offset at the profile size", [](QByteArray& p) { put32(p, 136, quint32(p.size())); }},
        DamageCase{"size past the profile end", [](QByteArray& p) { put32(p, 140, quint32(p.size())); }},
        DamageCase{"huge size wrapping", [](QByteArray& p) { put32(p, 140, 0xFFFFFFF8u); }}),
    testsupport::CaseNameFromField(&DamageCase::what));

TEST(ReadProfileTagsTest, TagCountPastTheDataIsTheSourcesFailure)
{
    QByteArray profile = sampleProfile().left(140);
    put32(profile, 128, 3);
    RecordingVisitor visitor;
    EXPECT_EQ(walk(profile, visitor), kOutOfRange);
}

TEST(ReadProfileTagsTest, SkippingEveryTagReadsOnlyHeaderCountAndTable)
{
    LoggingSource source(sampleProfile());
    RecordingVisitor visitor;
    visitor.askAnswer = [](std::uint32_t) { return kSkipTag; };
    ASSERT_EQ(ReadProfileTags(source, kHostOrder, visitor), kOk);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{0, 128}, {128, 4}, {132, 36}};
    EXPECT_EQ(source.reads, expected);
    EXPECT_TRUE(visitor.tagData.empty());
}

TEST(ReadProfileTagsTest, ASourceThatWantsABufferGetsOne)
{
    LoggingSource source(sampleProfile(), true);
    RecordingVisitor visitor;
    ASSERT_EQ(ReadProfileTags(source, kHostOrder, visitor), kOk);
    ASSERT_EQ(visitor.tagData.size(), 3u);
    EXPECT_TRUE(visitor.tagData[0].startsWith("desc"));
}

TEST(ReadProfileTagsTest, FailuresOfSourceAndVisitorPassThrough)
{
    const QByteArray profile = sampleProfile();
    const quint32 cprtAt = qFromBigEndian<quint32>(profile.constData() + 132 + 12 + 4);
    {
        LoggingSource source(profile);
        source.failAt = [cprtAt](std::uint32_t offset) { return offset == cprtAt ? -77 : kOk; };
        RecordingVisitor visitor;
        EXPECT_EQ(ReadProfileTags(source, kHostOrder, visitor), -77);
    }
    {
        RecordingVisitor visitor;
        visitor.headerAnswer = 5;
        EXPECT_EQ(walk(profile, visitor), 5);
        EXPECT_TRUE(visitor.calls.empty());
    }
    {
        RecordingVisitor visitor;
        visitor.askAnswer = [](std::uint32_t s) { return s == sig("cprt") ? -9 : kOk; };
        EXPECT_EQ(walk(profile, visitor), -9);
        EXPECT_EQ(visitor.tagData.size(), 1u);
    }
    {
        RecordingVisitor visitor;
        visitor.dataAnswer = [](std::uint32_t s) { return s == sig("desc") ? kSkipTag : 12; };
        EXPECT_EQ(walk(profile, visitor), 12);
        EXPECT_EQ(visitor.tagData.size(), 2u);
    }
}

TEST(ReadProfileTagsTest, ATagTooLargeToReadIsDamagedButMayBeSkipped)
{
    QByteArray big("text\0\0\0\0", 8);
    big += QByteArray(0x80000, 'a');
    const QByteArray profile = buildProfile({{"cprt", big}});
    RecordingVisitor reader;
    EXPECT_EQ(walk(profile, reader), kDamaged);
    RecordingVisitor skipper;
    skipper.askAnswer = [](std::uint32_t) { return kSkipTag; };
    EXPECT_EQ(walk(profile, skipper), kOk);
}

TEST(ReadProfileTagsTest, AHeaderClaimingMoreThanTheDataNeverReadsPastIt)
{
    QByteArray profile = sampleProfile();
    const quint32 realSize = quint32(profile.size());
    put32(profile, 0, realSize + 4096);
    // The last tag now claims bytes that are not there.
    put32(profile, 132 + 24 + 8, 4000);
    RecordingVisitor visitor;
    EXPECT_EQ(walk(profile, visitor), kOutOfRange);
    EXPECT_EQ(visitor.tagData.size(), 2u);
}

TEST(ReadTextTagTest, DecodesADescriptionTag)
{
    const QByteArray tag = descTag("sRGB test", QStringLiteral("sRGB \u00e9"), "sRGB");
    TextTag text;
    ASSERT_EQ(ReadTextTag(reinterpret_cast<const std::uint8_t*>(tag.constData()), std::uint32_t(tag.size()), text), kOk);
    EXPECT_EQ(QByteArray(text.ascii, int(text.asciiLength)), QByteArray("sRGB test"));
    ASSERT_EQ(text.unicode.size(), 1u);
    EXPECT_EQ(text.unicode[0].language, 0x656E5553u);
    EXPECT_EQ(DecodeUnicodeText(text.unicode[0].chars, text.unicode[0].length), QStringLiteral("sRGB \u00e9"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(text.scriptText), int(text.scriptLength)), QByteArray("sRGB"));
}

TEST(ReadTextTagTest, DecodesATextTagAndEmptyDescriptionParts)
{
    const QByteArray tag = textTag("Copyright Orvalline");
    TextTag text;
    ASSERT_EQ(ReadTextTag(reinterpret_cast<const std::uint8_t*>(tag.constData()), std::uint32_t(tag.size()), text), kOk);
    EXPECT_EQ(QByteArray(text.ascii, int(text.asciiLength)), QByteArray("Copyright Orvalline"));
    EXPECT_TRUE(text.unicode.empty());

    QByteArray empty("desc\0\0\0\0", 8);
    append32(empty, 0);
    append32(empty, 0);
    append32(empty, 0);
    empty += QByteArray(3, '\0');
    ASSERT_EQ(ReadTextTag(reinterpret_cast<const std::uint8_t*>(empty.constData()), std::uint32_t(empty.size()), text), kOk);
    EXPECT_EQ(text.ascii, nullptr);
    EXPECT_TRUE(text.unicode.empty());
    EXPECT_EQ(text.scriptLength, 0u);
}

struct TextDamage {
    const char* what;
    std::function<QByteArray()> tag;
    int result;
};

void PrintTo(const TextDamage& c, std::ostream* out) { *out << c.what; }

class ReadTextTagFailureTest : public ::testing::TestWithParam<TextDamage> {};

TEST_P(ReadTextTagFailureTest, Fails)
{
    const QByteArray tag = GetParam().tag();
    TextTag text;
    EXPECT_EQ(ReadTextTag(reinterpret_cast<const std::uint8_t*>(tag.constData()), std::uint32_t(tag.size()), text),
              GetParam().result)
        << GetParam().what;
}

QByteArray sampleDesc()
{
    return descTag("abc", QStringLiteral("xy"), "s");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextTagFailureTest,
    ::testing::Values(
        TextDamage{"shorter than 8", [] { return QByteArray("text\0\0\0", 7); }, kDamaged},
        TextDamage{"desc of 22 bytes", [] { return sampleDesc().left(22); }, kDamaged},
        TextDamage{"ASCII without its zero",
                   [] { QByteArray t = sampleDesc(); t[12 + 3] = 'd'; return t; }, kDamaged},
        TextDamage{"ASCII count past the end",
                   [] { QByteArray t = sampleDesc(); put32(t, 8, quint32(t.size())); return t; }, kDamaged},
        TextDamage{"ASCII count wrapping", [] { QByteArray t = sampleDesc(); put32(t, 8, 0xFFFFFFF0u); return t; },
                   kDamaged},
        TextDamage{"Unicode count with its top bit",
                   [] { QByteArray t = sampleDesc(); put32(t, 12 + 4 + 4, 0x80000003u); return t; }, kDamaged},
        TextDamage{"Unicode count past the end",
                   [] { QByteArray t = sampleDesc(); put32(t, 12 + 4 + 4, 0x7FFFFFFFu); return t; }, kDamaged},
        TextDamage{"Unicode without its zero",
                   [] { QByteArray t = sampleDesc(); t[12 + 4 + 8 + 5] = 'z'; return t; }, kDamaged},
        TextDamage{"script text cut off", [] { return sampleDesc().left(12 + 4 + 8 + 6 + 3 + 1); }, kDamaged},
        TextDamage{"script header cut off", [] { return sampleDesc().left(12 + 4 + 8 + 6 + 2); }, kDamaged},
        TextDamage{"mluc", [] { return QByteArray("mluc\0\0\0\0\0\0\0\0", 12); }, kUnsupportedType},
        TextDamage{"curv", [] { return QByteArray("curv\0\0\0\0\0\0\0\0", 12); }, kUnsupportedType}),
    testsupport::CaseNameFromField(&TextDamage::what));

TEST(DecodeUnicodeTextTest, ReadsByteOrderMarksAndBigEndianText)
{
    const std::uint8_t bigEndian[] = {0x00, 'A', 0x00, 'B'};
    EXPECT_EQ(DecodeUnicodeText(bigEndian, 2), QStringLiteral("AB"));
    const std::uint8_t markedBig[] = {0xFE, 0xFF, 0x00, 'A'};
    EXPECT_EQ(DecodeUnicodeText(markedBig, 2), QStringLiteral("A"));
    // A mark that reads right in host order: the text is in host order.
    std::uint16_t host[] = {0xFEFF, u'\u00e9', u'z'};
    EXPECT_EQ(DecodeUnicodeText(reinterpret_cast<const std::uint8_t*>(host), 3), QStringLiteral("\u00e9z"));
    EXPECT_EQ(DecodeUnicodeText(bigEndian, 0), QString());
}

} // namespace
