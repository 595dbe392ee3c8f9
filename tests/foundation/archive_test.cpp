/*
 * Pins down the byte format and the failures of the archive classes by comparing written bytes
 * with hex tables and reading them back. In the format tests a lambda goes through written(),
 * which hands back the stored bytes, and a Reader then takes such bytes apart again, with atEnd()
 * showing that nothing was left over. Damaged input goes through failureOf(), which sorts the
 * raised exception by class and text. TestStream stands in for a real stream, so that short reads,
 * seeks and error codes can be steered. The ANSI code page is state shared by the whole process,
 * so a test that switches it has to put it back.
 */
#include "foundation/archive.h"

#include "platform/ansi.h"
#include "platform/hresult.h"
#include "platform/safearray.h"
#include "platform/storage/storageapi.h"
#include "platform/variant.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using testsupport::hex;
using testsupport::hexText;

namespace {

// The bytes an owning memory archive holds after `write`.
QByteArray written(const std::function<void(Archive&)>& write)
{
    // The 4000 does not show in the result: GetSize() counts the bytes written, so a lambda that
    // writes one BYTE gives a QByteArray of length 1. The bytes are copied out because the archive
    // and its buffer end with this function.
    ArchiveMemory ar(4000);
    write(ar);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// An archive that reads the given bytes; keeps its own copy of them.
struct Reader {
    // The archive is a view into `data`, so `data` has to be declared, and thereby built, before
    // `ar`. The non-const data() makes the array detach from the caller's, which gives the view a
    // buffer of its own. A temporary Reader lives until the end of the full expression, long
    // enough for `Reader(bytes).ar >> x`.
    explicit Reader(const QByteArray& bytes) : data(bytes), ar(data.data(), data.size()) {}
    QByteArray data;
    ArchiveMemory ar;
    // True only when the reads took exactly the given bytes; a reader that stops early or seeks
    // past the end fails it.
    bool atEnd() { return ar.GetPosition() == LONG(data.size()); }
};

// A stream over a byte array, with a code to fail every call with.
class TestStream : public IStream {
public:
    QByteArray bytes;
    qint64 position = 0;
    // Anything but S_OK makes Read, Write, Seek and SetSize return this code and leave the bytes
    // and the position alone.
    HRESULT failWith = S_OK;
    // The arguments of the latest SetSize and Seek, for tests that check what an archive passes
    // down.
    ULONGLONG lastSetSize = 0;
    DWORD lastOrigin = 0;
    LONGLONG lastMove = 0;

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (failWith != S_OK)
            return failWith;
        // The position may lie past the end after a Seek, which makes the difference negative; the
        // clamp turns that into 0 bytes. With 6 bytes, position 4 and cb 4, n is 2.
        const qint64 n = std::max<qint64>(0, std::min<qint64>(cb, bytes.size() - position));
        if (n > 0)
            std::memcpy(pv, bytes.constData() + position, size_t(n));
        position += n;
        *pcbRead = ULONG(n);
        // A short read is a success code, S_FALSE, with the smaller count in *pcbRead. Only
        // failWith gives a real error, and the archive has to tell the two apart.
        return n < qint64(cb) ? S_FALSE : S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (failWith != S_OK)
            return failWith;
        // Grows the array only when the write runs past the end. A write inside it overwrites in
        // place and keeps the bytes behind it.
        if (position + cb > bytes.size())
            bytes.resize(int(position + cb));
        std::memcpy(bytes.data() + position, pv, cb);
        position += cb;
        *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        // Recorded before the failure check, so the arguments can be seen even when the call is
        // refused.
        lastMove = move;
        lastOrigin = origin;
        if (failWith != S_OK)
            return failWith;
        qint64 base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = position;
            break;
        case STREAM_SEEK_END:
            base = bytes.size();
            break;
        default:
            // The archive passes origins on unchecked, so this refusal is what the test with
            // origin 7 meets.
            return STG_E_INVALIDFUNCTION;
        }
        // A target before the start is refused with the old position kept; one past the end is
        // allowed.
        if (base + move < 0)
            return STG_E_INVALIDFUNCTION;
        position = base + move;
        if (newPosition)
            *newPosition = ULONGLONG(position);
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG newSize) override
    {
        lastSetSize = newSize;
        if (failWith != S_OK)
            return failWith;
        // The position stays where it is, even when it now lies beyond the new end.
        bytes.resize(int(newSize));
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        // Fills in the size alone; the other fields of the structure keep what the caller had in
        // them.
        stat->size = ULONGLONG(bytes.size());
        return S_OK;
    }
};

// The text an exception raised at some line of a file has: "...<base>(<digits>): ...".
std::string withoutLine(const std::string& what)
{
    // Replaces each number in parentheses, so "archive.cpp(412): x" becomes "archive.cpp(N): x"
    // and the expected texts survive edits that move lines.
    return std::regex_replace(what, std::regex("\\(\\d+\\)"), "(N)");
}

// Both texts come from the same class, Archive::EndOfFile. The plain one has no file and line, the
// located one has them, and the text is the only thing that tells failureOf() which was raised.
const std::string kPlainEof = "End of file: iostream stream error";
const std::string kLocatedEof = "Archive Exception [End of file]\narchive.cpp(N): iostream stream error";

// PlainEof stands for every EndOfFile whose text is not kLocatedEof, so a test that needs the
// exact plain text has to compare `what` as well.
enum class Failure { None, PlainEof, LocatedEof, BadSchema };

// Runs `read` and tells which archive failure it raised.
Failure failureOf(const std::function<void()>& read, std::string* what = nullptr)
{
    // Exceptions of other classes are not caught here and go on to the caller. `what` is set only
    // when a failure was caught.
    try {
        read();
    } catch (const Archive::BadSchema& e) {
        if (what)
            *what = e.what();
        return Failure::BadSchema;
    } catch (const Archive::EndOfFile& e) {
        if (what)
            *what = e.what();
        return withoutLine(e.what()) == kLocatedEof ? Failure::LocatedEof : Failure::PlainEof;
    }
    return Failure::None;
}

QString repeated(QChar c, int n)
{
    return QString(n, c);
}

} // namespace

// ---- Length prefix -------------------------------------------------------------------

TEST(ArchiveCount, WritesTheShortestFormAndReadsItBack)
{
    // The counts sit on both sides of each change of form. Up to 254 one byte is enough; FF
    // announces a 16-bit count, so 255 itself becomes FF FF 00. In that word FFFF announces a
    // 32-bit count and FFFE is the marker for UTF-16 texts, so 0xFFFD is the largest count stored
    // in 16 bits and 0xFFFE already takes the 32-bit form.
    const struct {
        DWORD count;
        const char* bytes;
    } cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FF FF 00"},
        {0xFFFD, "FF FD FF"},
        {0xFFFE, "FF FF FF FE FF 00 00"},
        {0xFFFF, "FF FF FF FF FF 00 00"},
        {0x10000, "FF FF FF 00 00 01 00"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = written([&](Archive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(hexText(bytes), hexText(hex(c.bytes))) << c.count;
        Reader r(bytes);
        EXPECT_EQ(r.ar.ReadCount(), LONG(c.count));
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(ArchiveCount, ReadsLongFormsOfSmallCountsAndTheUnicodeMarker)
{
    // The reader does not insist on the shortest form: 5 would fit one byte but is taken from the
    // 16-bit form too.
    EXPECT_EQ(Reader(hex("FF 05 00")).ar.ReadCount(), 5);
    // After the marker ReadCount() returns a special value and not a length; the text's real count
    // follows as a prefix of its own.
    EXPECT_EQ(Reader(hex("FF FE FF")).ar.ReadCount(), Archive::UnicodeMarker);
    EXPECT_EQ(Reader(hex("FF FF FF 03 00 00 00")).ar.ReadCount(), 3);
    // Counts of 0x80000000 and more come back negative for the readers to refuse.
    EXPECT_LT(Reader(hex("FF FF FF 00 00 00 80")).ar.ReadCount(), 0);
    // One cut for each stage: no byte at all, the 16-bit word missing, that word halved, and the
    // 32-bit count one byte short. The empty input is a view of size 0, which gives EndOfFile,
    // unlike a new owning archive that was never written to.
    for (const char* cut : {"", "FF", "FF 05", "FF FF FF 01 00 00"}) {
        std::string what;
        EXPECT_EQ(failureOf([&] { Reader(hex(cut)).ar.ReadCount(); }, &what), Failure::PlainEof) << cut;
        EXPECT_EQ(what, kPlainEof);
    }
}

// ---- Fixed-size values and the schema word --------------------------------------------

TEST(ArchiveValues, AreLittleEndianWithoutPadding)
{
    const QByteArray bytes = written([](Archive& ar) {
        // The casts choose the operator and with it the stored width. LONG(-2) takes four bytes,
        // FE FF FF FF, while SHORT(-3) takes two, FD FF.
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << ULONGLONG(0x0102030405060708ull) << LONG(-2)
           << SHORT(-3) << static_cast<signed char>(-4) << 1.5f << -2.0 << LONGLONG(-1);
        // A schema is a plain 16-bit word, low byte first, so 0x0100 is stored as 00 01.
        ar.WriteSchema(0x0100);
    });
    EXPECT_EQ(hexText(bytes), hexText(hex("12 5634 DEBC9A78 0807060504030201 FEFFFFFF FDFF FC 0000C03F "
                                          "00000000000000C0 FFFFFFFFFFFFFFFF 0001")));
    Reader r(bytes);
    BYTE b;
    WORD w;
    DWORD d;
    ULONGLONG q;
    LONG l;
    SHORT s;
    signed char c;
    float f;
    double x;
    LONGLONG ll;
    // Nothing in the bytes names a type, so the values have to be read in the order and with the
    // types they were written with.
    r.ar >> b >> w >> d >> q >> l >> s >> c >> f >> x >> ll;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(d, 0x789ABCDEu);
    EXPECT_EQ(q, 0x0102030405060708ull);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(c, -4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(x, -2.0);
    EXPECT_EQ(ll, -1);
    EXPECT_EQ(r.ar.ReadSchema(), 0x0100);
    // Every byte has been read by now, so another fixed-size read raises the plain end of file.
    // The same holds below for a DWORD with only three of its four bytes.
    EXPECT_EQ(failureOf([&] { r.ar.ReadSchema(); }), Failure::PlainEof);
    EXPECT_EQ(failureOf([] {
                  DWORD v;
                  Reader(hex("01 02 03")).ar >> v;
              }),
              Failure::PlainEof);
}

// ---- Texts ------------------------------------------------------------------------

struct TextCase {
    const char* name;
    QString text;
    // The complete stored form, prefix included; it is used both as the expected output and as the
    // input to read back.
    QByteArray bytes;
};

TEST(ArchiveText, WideTextsUseOneByteForAsciiAndUtf16Otherwise)
{
    const QString e = QString(QChar(0xE9));
    // With every unit below 0x80 the text is a count and one byte per unit. A single higher unit
    // switches the whole text to the marker FF FE FF, a count of UTF-16 units and two bytes per
    // unit, so "ab" plus U+00E9 stores 61 as 61 00. The 300 letters show the count 0x012C in its
    // three-byte form.
    const std::vector<TextCase> cases = {
        {"empty", QString(), hex("00")},
        {"ascii", QStringLiteral("ABC"), hex("03 41 42 43")},
        {"one accented letter", e, hex("FF FE FF 01 E9 00")},
        {"300 ascii", repeated(QLatin1Char('a'), 300), hex("FF 2C 01") + QByteArray(300, 'a')},
        {"only the last is wide", QStringLiteral("ab") + e, hex("FF FE FF 03 61 00 62 00 E9 00")},
        {"0x7F is still ascii", repeated(QChar(0x7F), 0x7F), hex("7F") + QByteArray(0x7F, '\x7F')},
        {"0x80 switches", QStringLiteral("a") + QChar(0x80), hex("FF FE FF 02 61 00 80 00")},
        {"a zero unit is ascii", QString(QChar(0)) + QStringLiteral("Z"), hex("02 00 5A")},
    };
    for (const TextCase& c : cases) {
        const QByteArray fromQt = written([&](Archive& ar) { ar << c.text; });
        // The same text as a UTF-16 standard string goes through the other operator and has to
        // give identical bytes.
        const QByteArray fromWide = written([&](Archive& ar) { ar << c.text.toStdU16String(); });
        EXPECT_EQ(hexText(fromQt), hexText(c.bytes)) << c.name;
        EXPECT_EQ(fromWide, fromQt) << c.name;

        QString q;
        CStringW w;
        Reader rq(c.bytes);
        rq.ar >> q;
        Reader rw(c.bytes);
        rw.ar >> w;
        EXPECT_EQ(q, c.text) << c.name;
        EXPECT_EQ(QString::fromStdU16String(w), c.text) << c.name;
        EXPECT_TRUE(rq.atEnd() && rw.atEnd()) << c.name;
    }
}

TEST(ArchiveText, SeventyThousandUnitTextTakesTheLongCount)
{
    QString text = repeated(QLatin1Char('x'), 70000);
    // One unit outside ASCII is enough to make all 70000 units two bytes wide.
    text[1234] = QChar(0x263A);
    const QByteArray bytes = written([&](Archive& ar) { ar << text; });
    // The marker takes three bytes, the escapes FF and FF FF three more and the count four, ten in
    // all. 70000 is 0x11170, stored as 70 11 01 00.
    EXPECT_EQ(hexText(bytes.left(10)), hexText(hex("FF FE FF FF FF FF 70 11 01 00")));
    EXPECT_EQ(bytes.size(), 10 + 140000);
    Reader r(bytes);
    CStringW back;
    r.ar >> back;
    EXPECT_EQ(QString::fromStdU16String(back), text);
}

TEST(ArchiveText, WideAndQtStringsReadEachOther)
{
    const QString mixed = QString::fromUtf8("Zoë & Łukasz");
    for (const QString& text : {QStringLiteral("plain"), mixed}) {
        Reader fromWide(written([&](Archive& ar) { ar << text.toStdU16String(); }));
        QString q;
        fromWide.ar >> q;
        EXPECT_EQ(q, text);
        Reader fromQt(written([&](Archive& ar) { ar << text; }));
        CStringW w;
        fromQt.ar >> w;
        EXPECT_EQ(QString::fromStdU16String(w), text);
    }
    // The one-byte form written elsewhere is decoded from the ANSI code page.
    QString euro;
    // The expected text holds only while the current ANSI code page decodes 80 as the euro sign
    // and E9 as an accented e, as windows-1252 does.
    Reader(hex("02 80 E9")).ar >> euro;
    EXPECT_EQ(euro, QString::fromUtf8("€é"));
}

TEST(ArchiveText, EightBitTextsKeepTheirBytesAndReadTheUtf16Form)
{
    // The length is given because the bytes are raw code page bytes. They are stored as they are,
    // even those above 0x7F, so this text stays in the one-byte form.
    const CStringA raw("\x80x\xE9", 3);
    EXPECT_EQ(hexText(written([&](Archive& ar) { ar << raw; })), hexText(hex("03 80 78 E9")));
    EXPECT_EQ(hexText(written([&](Archive& ar) { ar << CStringA(); })), QStringLiteral("00"));
    CStringA back;
    Reader(hex("03 80 78 E9")).ar >> back;
    EXPECT_EQ(back, raw);
    // Each UTF-16 unit is turned into its ANSI byte: 20AC becomes 80 and 00E9 becomes E9.
    Reader(hex("FF FE FF 03 AC 20 E9 00 3A 26")).ar >> back;
    EXPECT_EQ(back, CStringA("\x80\xE9?", 3)); // U+263A has no ANSI form
}

// One-byte texts read into wide and Qt texts as the ANSI code page decodes their bytes,
// short ones and ones longer than a short text, in code pages whose ASCII is their own and
// in ones where ASCII bytes mean something else (a shift sequence of ISO-2022-JP).
TEST(ArchiveText, OneByteTextsDecodeAsTheCodePageDoesInEitherForm)
{
    // The codec is set for the whole process, so its name is kept here and set again after the
    // last case.
    const QByteArray saved = ansi::codec()->name();
    // At 308 bytes the text needs the three-byte count FF 34 01. The different ending shows
    // whether the tail of a long text is decoded correctly too.
    const QByteArray longAscii = QByteArray(300, 'k') + "Last4711";
    // The ISO-2022-JP bytes are all below 0x80, so finding only ASCII bytes does not prove that
    // they can be taken over as characters. The same bytes under windows-1252 are the counterpart,
    // where the escape sequence has no such effect.
    const struct {
        const char* codePage;
        QByteArray bytes;
    } cases[] = {
        {"windows-1252", "Class 12"},
        {"windows-1252", QByteArray("\x80x\xE9", 3)},
        {"windows-1252", longAscii},
        {"windows-1252", longAscii + "\xE9"},
        {"windows-1250", QByteArray("\x8A\x9A\xB9", 3)},
        {"Shift_JIS", "a\\b~c"},
        {"Shift_JIS", QByteArray("a\x82\xA0z", 4)},
        {"UTF-8", "Caf\xC3\xA9"},
        {"ISO-2022-JP", "\x1B$B\x30\x21\x1B(B"},
        {"ISO-2022-JP", longAscii + "\x1B$B\x30\x21\x1B(B"},
        {"windows-1252", "\x1B$B\x30\x21\x1B(B"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ansi::setCodecName(c.codePage)) << c.codePage;
        // The codec's answer for the whole block is the yardstick; both readers have to match it
        // however they get there.
        const QString expected = ansi::toUnicode(c.bytes);
        QByteArray stored;
        {
            // The stored form is put together by hand, count and raw bytes, because writing the
            // decoded text would choose UTF-16 for anything outside ASCII and the one-byte reader
            // would not be reached.
            ArchiveMemory ar(64);
            ar.WriteCount(DWORD(c.bytes.size()));
            stored = QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize())) + c.bytes;
        }
        CStringW wide;
        QString qt;
        Reader rw(stored);
        rw.ar >> wide;
        Reader rq(stored);
        rq.ar >> qt;
        EXPECT_EQ(QString::fromStdU16String(wide), expected) << c.codePage << " " << hexText(c.bytes.right(12)).toStdString();
        EXPECT_EQ(qt, expected) << c.codePage << " " << hexText(c.bytes.right(12)).toStdString();
        EXPECT_TRUE(rw.atEnd() && rq.atEnd()) << c.codePage;
    }
    ASSERT_TRUE(ansi::setCodecName(saved));
}

TEST(ArchiveText, CutShortOrDamagedTextsRaiseEndOfFile)
{
    const struct {
        const char* bytes;
        // The same damage shows differently by target: a body cut short raises the located text
        // for the wide and the 8-bit string and the plain text for QString. Callers that look at
        // the message depend on this difference.
        Failure wide, qt, narrow;
    } cases[] = {
        {"05 41 42", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        {"FF FE FF 02 41 00", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        {"FF FE FF 02 41", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        // Counts before the body are fixed-size values: a cut there is always plain.
        {"FF 05", Failure::PlainEof, Failure::PlainEof, Failure::PlainEof},
        {"FF FE FF", Failure::PlainEof, Failure::PlainEof, Failure::PlainEof},
        // A negative count, a second marker and a count far beyond the data.
        {"FF FF FF 00 00 00 80 41", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        {"FF FE FF FF FE FF 41 00", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        {"FF FE FF FF FF FF FF FF FF 7F 41 00", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
        {"FF FF FF FF FF FF 7F 41", Failure::LocatedEof, Failure::PlainEof, Failure::LocatedEof},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = hex(c.bytes);
        // Each target gets a new Reader and so starts at the first byte again.
        EXPECT_EQ(failureOf([&] {
                      CStringW w;
                      Reader(bytes).ar >> w;
                  }),
                  c.wide)
            << c.bytes;
        EXPECT_EQ(failureOf([&] {
                      QString q;
                      Reader(bytes).ar >> q;
                  }),
                  c.qt)
            << c.bytes;
        EXPECT_EQ(failureOf([&] {
                      CStringA a;
                      Reader(bytes).ar >> a;
                  }),
                  c.narrow)
            << c.bytes;
    }
}

// ---- Byte blocks ------------------------------------------------------------------

TEST(ArchiveBytes, BlocksHaveAFourByteLength)
{
    // Unlike a text, a block has a fixed 32-bit length even when it is short, so three bytes take
    // seven in the archive and an empty block takes four.
    EXPECT_EQ(hexText(written([](Archive& ar) { ar << QByteArray("ABC"); })), hexText(hex("03 00 00 00 41 42 43")));
    EXPECT_EQ(hexText(written([](Archive& ar) { ar << QByteArray(); })), hexText(hex("00 00 00 00")));
    QByteArray back;
    Reader(hex("03 00 00 00 41 42 43")).ar >> back;
    EXPECT_EQ(back, QByteArray("ABC"));
    // The first cut falls in the length and the second in the body. The last two claim 0xFFFFFFFF
    // and 0x80000000 bytes, and such lengths have to end as a plain end of file, not as a negative
    // size.
    for (const char* cut : {"03 00 00", "03 00 00 00 41", "FF FF FF FF 41 42", "00 00 00 80 00"})
        EXPECT_EQ(failureOf([&] { Reader(hex(cut)).ar >> back; }), Failure::PlainEof) << cut;
}

// ---- Variants -------------------------------------------------------------------

struct VariantCase {
    const char* name;
    // A function and not a value, so each case builds its variant only when the loop reaches it.
    std::function<VARIANT()> make;
    // In the refusal test these bytes are only fed to the reader, as the writer raises before it
    // could produce them.
    const char* bytes;
};

TEST(ArchiveVariant, WritesTheTypeWordAndTheValue)
{
    // A 16-bit type word comes first, then the value in its own width. True is stored as -1, FF
    // FF. The currency holds ten-thousandths, so 125000 means 12.5 and is 0x1E848. A text has a
    // 32-bit length in bytes, not units: 4 for "AB".
    const std::vector<VariantCase> cases = {
        {"empty", [] { return VARIANT(); }, "00 00"},
        {"null", [] { VARIANT v; v.vt = VT_NULL; return v; }, "01 00"},
        {"short", [] { VARIANT v; v.vt = VT_I2; v.iVal = -2; return v; }, "02 00 FE FF"},
        {"bool", [] { return VariantFromBool(true); }, "0B 00 FF FF"},
        {"long", [] { return VariantFromI4(0x01020304); }, "03 00 04 03 02 01"},
        {"error", [] { VARIANT v; v.vt = VT_ERROR; v.scode = DISP_E_TYPEMISMATCH; return v; }, "0A 00 05 00 02 80"},
        {"float", [] { VARIANT v; v.vt = VT_R4; v.fltVal = 1.5f; return v; }, "04 00 00 00 C0 3F"},
        {"double", [] { return VariantFromR8(-2.0); }, "05 00 00 00 00 00 00 00 00 C0"},
        {"date", [] { return VariantFromDate(2.0); }, "07 00 00 00 00 00 00 00 00 40"},
        {"currency", [] { return VariantFromCy(CY{125000}); }, "06 00 48 E8 01 00 00 00 00 00"},
        {"text", [] { return VariantFromQString(QStringLiteral("AB")); }, "08 00 04 00 00 00 41 00 42 00"},
        {"null text", [] { VARIANT v; v.vt = VT_BSTR; v.bstrVal = nullptr; return v; }, "08 00 00 00 00 00"},
        {"byte", [] { VARIANT v; v.vt = VT_UI1; v.bVal = 0xAB; return v; }, "11 00 AB"},
    };
    for (const VariantCase& c : cases) {
        const VARIANT value = c.make();
        const QByteArray bytes = written([&](Archive& ar) { ar << value; });
        EXPECT_EQ(hexText(bytes), hexText(hex(c.bytes))) << c.name;
        Reader r(bytes);
        VARIANT back = VariantFromQString(QStringLiteral("replaced")); // cleared before reading
        r.ar >> back;
        EXPECT_EQ(back.vt, value.vt) << c.name;
        if (value.vt == VT_BSTR) {
            EXPECT_EQ(BstrToQString(back.bstrVal), BstrToQString(value.bstrVal)) << c.name;
        } else {
            // Writing the value again and comparing bytes checks whichever union member the type
            // uses, with no switch over the types.
            EXPECT_EQ(hexText(written([&](Archive& ar) { ar << back; })), hexText(bytes)) << c.name;
        }
        EXPECT_TRUE(r.atEnd()) << c.name;
    }
    VARIANT emptyText;
    // A length of 0 gives a null pointer and not an allocated empty string, so code that uses
    // bstrVal has to accept null.
    Reader(hex("08 00 00 00 00 00")).ar >> emptyText;
    EXPECT_EQ(emptyText.bstrVal, nullptr);
}

TEST(ArchiveVariant, RefusesInterfacesReferencesAndUnstoredTypes)
{
    const std::vector<VariantCase> refused = {
        {"unknown", [] { VARIANT v; v.vt = VT_UNKNOWN; return v; }, "0D 00"},
        {"dispatch", [] { VARIANT v; v.vt = VT_DISPATCH; return v; }, "09 00"},
        {"reference", [] {
             // Static, because the variant only holds the address and is used after the lambda has
             // returned.
             static LONG x = 1;
             VARIANT v;
             v.vt = VT_I4 | VT_BYREF;
             v.plVal = &x;
             return v;
         }, "03 40 01 00 00 00"},
        {"64-bit integer", [] { VARIANT v; v.vt = VT_I8; v.llVal = 1; return v; }, "14 00 01 00 00 00 00 00 00 00"},
        {"decimal", [] { VARIANT v; v.vt = VT_DECIMAL; return v; }, "0E 00"},
    };
    for (const VariantCase& c : refused) {
        const VARIANT value = c.make();
        std::string what;
        EXPECT_EQ(failureOf([&] { written([&](Archive& ar) { ar << value; }); }, &what), Failure::BadSchema)
            << c.name;
        EXPECT_EQ(withoutLine(what), "Archive Exception [Bad schema]\narchive.cpp(N): iostream stream error");
        // The reader has to refuse these types by itself, whatever the writer does, since the
        // bytes may come from elsewhere.
        Reader r(hex(c.bytes));
        VARIANT back = VariantFromI4(7);
        EXPECT_EQ(failureOf([&] { r.ar >> back; }), Failure::BadSchema) << c.name;
        // The old value 7 must be gone: after a failure the variant is empty, neither unchanged
        // nor half filled.
        EXPECT_EQ(back.vt, VT_EMPTY) << c.name;
    }
}

TEST(ArchiveVariant, ValuesCutShortLeaveTheVariantEmpty)
{
    // The cuts fall in the type word, in a long, in the units of a text and in a double. One text
    // claims 0xFFFFFFFF bytes, which has to end the same way as a text that is merely short.
    for (const char* cut : {"03", "03 00 01 02", "08 00 04 00 00 00 41 00", "08 00 FF FF FF FF 41 00", "05 00 00"}) {
        VARIANT back = VariantFromI4(7);
        EXPECT_EQ(failureOf([&] { Reader(hex(cut)).ar >> back; }), Failure::PlainEof) << cut;
        EXPECT_EQ(back.vt, VT_EMPTY) << cut;
    }
}

// ---- Safe arrays ------------------------------------------------------------------

TEST(ArchiveSafeArray, OneDimensionalArrayWithLowerBoundOne)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_I4;
    // The arguments are the lower bound 1 and the number of elements 3, so the valid indexes are 1
    // to 3.
    v.parray = SafeArrayCreateVector(VT_I4, 1, 3);
    for (LONG i = 1; i <= 3; ++i) {
        const LONG value = i * 0x11;
        SafeArrayPutElement(v.parray, &i, &value);
    }
    const QByteArray bytes = written([&](Archive& ar) { ar << v; });
    // The variant's type word 0x2003 is followed by the array's own form: element type 3, one
    // dimension, lower bound 1, count 3, then the elements 0x11, 0x22 and 0x33.
    EXPECT_EQ(hexText(bytes), hexText(hex("03 20 03 00 01 00 00 00 01 00 00 00 03 00 00 00 "
                                          "11 00 00 00 22 00 00 00 33 00 00 00")));
    // Writing must leave no lock behind, because SafeArrayDestroy refuses an array that is still
    // locked.
    EXPECT_EQ(v.parray->cLocks, 0u);

    Reader r(bytes);
    VARIANT back;
    r.ar >> back;
    ASSERT_EQ(back.vt, VT_ARRAY | VT_I4);
    LONG lb = 0, ub = 0;
    SafeArrayGetLBound(back.parray, 1, &lb);
    SafeArrayGetUBound(back.parray, 1, &ub);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    const LONG two = 2;
    LONG value = 0;
    SafeArrayGetElement(back.parray, &two, &value);
    EXPECT_EQ(value, 0x22);
}

TEST(ArchiveSafeArray, StoresRunsOfTheFirstDimensionWithTheSecondAdvancingFirst)
{
    // Each bound here is the count and then the lower bound. The archive stores them the other way
    // round, so {2, 5} becomes 05 00 00 00 02 00 00 00.
    const SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 5}, {2, -1}};
    SAFEARRAY* a = SafeArrayCreate(VT_UI1, 3, bounds);
    for (LONG k = -1; k <= 0; ++k)
        for (LONG j = 5; j <= 6; ++j)
            for (LONG i = 0; i <= 1; ++i) {
                const LONG index[] = {i, j, k};
                // The value spells out its index: i adds 1, j adds 0x10 and k adds 0x40. The
                // stored order 00 01 10 11 40 41 50 51 thus shows i running fastest, then j, then
                // k.
                const BYTE value = BYTE(i + (j - 5) * 0x10 + (k + 1) * 0x40);
                SafeArrayPutElement(a, index, &value);
            }
    const QByteArray bytes = written([&](Archive& ar) { ar << static_cast<const SAFEARRAY*>(a); });
    EXPECT_EQ(hexText(bytes), hexText(hex("11 00 03 00 00 00 00 00 00 00 02 00 00 00 05 00 00 00 02 00 00 00 "
                                          "FF FF FF FF 02 00 00 00 00 01 10 11 40 41 50 51")));
    Reader r(bytes);
    SAFEARRAY* back = nullptr;
    r.ar >> back;
    ASSERT_NE(back, nullptr);
    // The last cell, 1 + 0x10 + 0x40 = 0x51. The indexes count from the lower bounds, which
    // therefore have to survive the round trip.
    const LONG index[] = {1, 6, 0};
    BYTE value = 0;
    SafeArrayGetElement(back, index, &value);
    EXPECT_EQ(value, 0x51);
    LONG lb = 0;
    SafeArrayGetLBound(back, 3, &lb);
    EXPECT_EQ(lb, -1);
    // An array read into a bare pointer belongs to the caller, who has to destroy it.
    SafeArrayDestroy(back);
    SafeArrayDestroy(a);
}

TEST(ArchiveSafeArray, StringArraysKeepTheirShapeButNotTheirStrings)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    const LONG zero = 0;
    BSTR lost = SysAllocString(u"lost");
    SafeArrayPutElement(v.parray, &zero, lost);
    // SafeArrayPutElement stores a copy of the string, so the local one still has to be freed
    // here.
    SysFreeString(lost);
    const QByteArray bytes = written([&](Archive& ar) { ar << v; });
    // The bytes end after the bounds, lower bound 0 and count 2. The string that was put in has
    // left no trace, and both cells read back as null.
    EXPECT_EQ(hexText(bytes), hexText(hex("08 20 08 00 01 00 00 00 00 00 00 00 02 00 00 00")));
    VARIANT back;
    Reader(bytes).ar >> back;
    ASSERT_EQ(back.vt, VT_ARRAY | VT_BSTR);
    BSTR s = nullptr;
    SafeArrayGetElement(back.parray, &zero, &s);
    EXPECT_EQ(s, nullptr);

    // Shapes without stored elements are taken up to 0x10000 cells.
    VARIANT variants;
    Reader(hex("0C 20 0C 00 01 00 00 00 00 00 00 00 00 00 01 00")).ar >> variants;
    EXPECT_EQ(variants.vt, VT_ARRAY | VT_VARIANT);
}

TEST(ArchiveSafeArray, ReferenceToAnArrayIsWrittenAsTheArrayAndReadAsIt)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_I2, 0, 1);
    VARIANT ref;
    // The reference flag makes the type word 0x6002, stored as 02 60. The element type and bounds
    // that follow are the same as for the array itself.
    ref.vt = VT_ARRAY | VT_I2 | VT_BYREF;
    ref.pparray = &a;
    const QByteArray bytes = written([&](Archive& ar) { ar << ref; });
    EXPECT_EQ(hexText(bytes), hexText(hex("02 60 02 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00")));
    VARIANT back;
    Reader(bytes).ar >> back;
    // The flag is dropped on reading, since the result holds an array of its own and does not
    // point to someone's variable.
    EXPECT_EQ(back.vt, VT_ARRAY | VT_I2);
    EXPECT_NE(back.parray, nullptr);
    // The variant held only the address of `a`, so the array still belongs to this test.
    SafeArrayDestroy(a);
}

TEST(ArchiveSafeArray, EmptyDimensionsHaveNoElementBytes)
{
    const SAFEARRAYBOUND bounds[] = {{0, 0}, {3, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, bounds);
    const QByteArray bytes = written([&](Archive& ar) { ar << static_cast<const SAFEARRAY*>(a); });
    // Two bytes of type, four for the number of dimensions and eight for each of the two bounds. 0
    // times 3 elements add nothing.
    EXPECT_EQ(bytes.size(), 2 + 4 + 16);
    SAFEARRAY* back = nullptr;
    Reader(bytes).ar >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SafeArrayGetDim(back), 2u);
    SafeArrayDestroy(back);
    SafeArrayDestroy(a);
}

TEST(ArchiveSafeArray, RefusesDamagedArrays)
{
    // Which failure comes out depends on what is wrong. A shape that is not allowed is a bad
    // schema, while a valid shape with too few bytes behind it is a plain end of file. Strings and
    // variants have no element bytes that could run out, so their cells are limited instead:
    // 0x10001 is refused. The huge array of numbers ends as a plain end of file, with a single
    // byte behind its bounds.
    const struct {
        const char* name;
        const char* bytes;
        Failure failure;
    } cases[] = {
        {"elements cut short", "03 20 03 00 01 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00", Failure::PlainEof},
        {"bounds cut short", "03 20 03 00 02 00 00 00 00 00 00 00 02 00 00 00", Failure::PlainEof},
        {"no dimensions", "03 20 03 00 00 00 00 00", Failure::BadSchema},
        {"type word and array disagree", "08 20 03 00 01 00 00 00 00 00 00 00 00 00 00 00", Failure::BadSchema},
        {"array of nothing", "00 20 00 00 01 00 00 00 00 00 00 00 01 00 00 00", Failure::BadSchema},
        {"one cell too many for a shape without elements", "0C 20 0C 00 01 00 00 00 00 00 00 00 01 00 01 00",
         Failure::BadSchema},
        {"huge shape of strings", "08 20 08 00 02 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF",
         Failure::BadSchema},
        {"huge shape of numbers", "03 20 03 00 02 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF 01",
         Failure::PlainEof},
        {"vector flag", "03 30 03 00 01 00 00 00 00 00 00 00 00 00 00 00", Failure::BadSchema},
    };
    for (const auto& c : cases) {
        VARIANT back = VariantFromI4(1);
        EXPECT_EQ(failureOf([&] { Reader(hex(c.bytes)).ar >> back; }), c.failure) << c.name;
        EXPECT_EQ(back.vt, VT_EMPTY) << c.name;
    }
}

// ---- Exceptions -------------------------------------------------------------------

TEST(ArchiveException, TextsEndInTheStreamErrorSuffix)
{
    // Without a file the message is just the text and the suffix. With a file and line it is put
    // in brackets, and the path is cut to its last part at a backslash or a slash alike.
    EXPECT_STREQ(Archive::EndOfFile().what(), "End of file: iostream stream error");
    EXPECT_STREQ(Archive::Exception("Plain").what(), "Plain: iostream stream error");
    EXPECT_STREQ(Archive::EndOfFile("C:\\src\\wkz\\reader.cpp", 12).what(),
                 "Archive Exception [End of file]\nreader.cpp(12): iostream stream error");
    EXPECT_STREQ(Archive::Exception("Message", "/home/build/src/items.cpp", 7).what(),
                 "Archive Exception [Message]\nitems.cpp(7): iostream stream error");
    // The text looked up for an error code keeps a carriage return at its end, which therefore
    // stands before the closing bracket.
    EXPECT_STREQ(Archive::Exception(E_POINTER, "x.cpp", 3).what(),
                 "Archive Exception [Invalid pointer\r]\nx.cpp(3): iostream stream error");
    // Interface-specific codes from 0x200 up and codes without a text.
    EXPECT_STREQ(Archive::Exception(E_FILE_INVALID, "x.cpp", 3).what(),
                 "Archive Exception [Unknown error]\nx.cpp(3): iostream stream error");
    EXPECT_STREQ(Archive::Exception(MakeHResult(0x8123FFFF), "x.cpp", 3).what(),
                 "Archive Exception [Unknown error]\nx.cpp(3): iostream stream error");

    try {
        // The macro fills in the file and line of the place where it is used, hence
        // archive_test.cpp here and archive.cpp for failures raised inside the archive. The
        // exception can be caught as the standard stream failure and still keeps its own class.
        THROW_BAD_SCHEMA();
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(withoutLine(e.what()), "Archive Exception [Bad schema]\narchive_test.cpp(N): iostream stream error");
        EXPECT_EQ(e.code(), std::make_error_code(std::io_errc::stream));
        EXPECT_NE(dynamic_cast<const Archive::BadSchema*>(&e), nullptr);
    }
    try {
        ARCHIVE_EOF();
    } catch (const std::system_error& e) {
        EXPECT_EQ(withoutLine(e.what()), "Archive Exception [End of file]\narchive_test.cpp(N): iostream stream error");
    }
}

// ---- ArchiveMemory ----------------------------------------------------------------

TEST(ArchiveMemory, ReadingANewOwningArchiveIsAnExceptionNotEndOfFile)
{
    ArchiveMemory ar(4000);
    BYTE b;
    // Even a read of 0 bytes raises, because the archive has no buffer yet.
    for (DWORD n : {1u, 0u}) {
        try {
            ar.Read(&b, n);
            ADD_FAILURE() << "no exception";
        } catch (const Archive::EndOfFile&) {
            ADD_FAILURE() << "EndOfFile";
        } catch (const Archive::Exception& e) {
            EXPECT_EQ(withoutLine(e.what()), "Archive Exception [The supplied user buffer is not valid for the requested "
                                             "operation.\r]\narchive.cpp(N): iostream stream error");
        }
    }
}

TEST(ArchiveMemory, AViewTakesItsSizeAndNoMore)
{
    char buffer[10] = {};
    // A view counts the caller's whole buffer as content from the start, so its size is 10 before
    // anything is written.
    ArchiveMemory view(buffer, 10);
    EXPECT_EQ(view.GetSize(), 10u);
    EXPECT_EQ(view.Write("0123456789", 10), 10u);
    try {
        view.Write("X", 1);
        ADD_FAILURE() << "no exception";
    } catch (const Archive::Exception& e) {
        EXPECT_EQ(withoutLine(e.what()), "Archive Exception [The data area passed to a system call is too small.\r]\n"
                                         "archive.cpp(N): iostream stream error");
    }
    // The refused write has changed neither the position nor the buffer.
    EXPECT_EQ(view.GetPosition(), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // A view's size is fixed in both directions; even shrinking it is refused.
    EXPECT_THROW(view.SetSize(5), Archive::Exception);
    view.Seek(0, 0);
    char back[10];
    // Read() returns the smaller count when the data runs out. Raising EndOfFile is left to the
    // typed readers built on top of it.
    EXPECT_EQ(view.Read(back, 20), 10u);
}

TEST(ArchiveMemory, SeeksWithoutLimitsAndRefusesUnknownOrigins)
{
    ArchiveMemory ar(4000);
    ar << DWORD(0x44434241);
    try {
        // An unknown origin raises std::invalid_argument here and not an archive exception, so a
        // handler for Archive::Exception does not see it.
        ar.Seek(0, 3);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Archive Origin");
    }
    BYTE b = 0;
    EXPECT_EQ(ar.Seek(100, 0), 100);
    EXPECT_EQ(ar.Read(&b, 1), 0u);
    // One back from the end of four bytes is position 3, which holds 0x44, the high byte of the
    // DWORD. The read moves on to 4, so the next seek by -10 lands at -6.
    EXPECT_EQ(ar.Seek(-1, 2), 3);
    EXPECT_EQ(ar.Read(&b, 1), 1u);
    EXPECT_EQ(b, 0x44);
    EXPECT_EQ(ar.Seek(-10, 1), -6);
    EXPECT_EQ(ar.Read(&b, 1), 0u); // a negative position lies beyond the size
    EXPECT_THROW(ar.Write("x", 1), Archive::Exception);
}

TEST(ArchiveMemory, WritesBeyondTheEndFillTheGapWithZeros)
{
    ArchiveMemory ar(4);
    ar << BYTE(0xAA);
    // The gap covers positions 1 to 5 and must read as zeros. The write at 6 also goes beyond the
    // 4 given at construction, so the buffer has to grow.
    ar.Seek(6, 0);
    ar << BYTE(0xBB);
    EXPECT_EQ(hexText(QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()))),
              QStringLiteral("AA 00 00 00 00 00 BB"));
    ar.SetSize(9);
    EXPECT_EQ(ar.GetBuffer()[8], 0);
}

TEST(ArchiveMemory, TruncateAndClearCutAtThePosition)
{
    ArchiveMemory ar(4000);
    ar << ULONGLONG(0x0807060504030201ull);
    ar.Seek(3, 0);
    // Cuts at the current position and leaves the position there, while Clear() below also goes
    // back to 0.
    ar.Truncate();
    EXPECT_EQ(ar.GetSize(), 3u);
    EXPECT_EQ(ar.GetPosition(), 3);
    ar.Clear();
    EXPECT_EQ(ar.GetSize(), 0u);
    EXPECT_EQ(ar.GetPosition(), 0);
    // Empty again, like a new archive.
    BYTE b;
    EXPECT_THROW(ar.Read(&b, 1), Archive::Exception);
    ar << BYTE(5);
    EXPECT_EQ(ar.GetSize(), 1u);
}

TEST(ArchiveMemory, CopiesOwnTheirBytesButViewsShareTheCallers)
{
    ArchiveMemory owner(16);
    owner << DWORD(1);
    ArchiveMemory copy(owner);
    // The copy starts with the owner's bytes, so writing 2 at the front has to change the copy
    // alone.
    copy.Seek(0, 0);
    copy << DWORD(2);
    DWORD a = 0, b = 0;
    owner.Seek(0, 0);
    owner >> a;
    copy.Seek(0, 0);
    copy >> b;
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(copy.GetPosition(), 4);

    char buffer[4] = {1, 2, 3, 4};
    ArchiveMemory view(buffer, 4);
    ArchiveMemory viewCopy(view);
    EXPECT_EQ(viewCopy.GetBuffer(), reinterpret_cast<BYTE*>(buffer));

    // Assignment takes over the kind of archive too: the former owner is now a view of `buffer`,
    // which has to outlive it.
    owner = view;
    EXPECT_EQ(owner.GetBuffer(), reinterpret_cast<BYTE*>(buffer));
    ArchiveMemory& same = owner;
    // Assigning an archive to itself must not lose its buffer or size.
    owner = same;
    EXPECT_EQ(owner.GetSize(), 4u);
    copy = ArchiveMemory(4000);
    // An owning archive has no buffer until something is written to it, so GetBuffer() may be
    // null.
    EXPECT_EQ(copy.GetBuffer(), nullptr);
}

// ---- ArchiveStream ----------------------------------------------------------------

TEST(ArchiveStream, ReadsAndWritesThroughTheStreamAtItsPosition)
{
    auto stream = std::make_shared<TestStream>();
    {
        ArchiveStream ar(stream);
        ar.WriteSchema(0x0100);
        ar << QStringLiteral("Ab");
        // Neither archive keeps a position of its own, so the 9 lands right after the text that
        // the first one wrote.
        ArchiveStream second(stream); // shares the stream's position
        second << BYTE(9);
        ar.Seek(2, 0);
        EXPECT_EQ(stream->lastOrigin, 0u);
        // Cuts the stream at position 2, which drops the text and also the byte written through
        // the second archive.
        ar.Truncate();
        EXPECT_EQ(stream->lastSetSize, 2u);
    }
    EXPECT_EQ(hexText(stream->bytes), QStringLiteral("00 01"));
    // The six bytes the stream held before the cut: the schema, "Ab" with its count, and the 9.
    stream->bytes = hex("00 01 02 41 62 09");
    stream->position = 0;
    ArchiveStream ar(stream);
    QString text;
    BYTE b;
    EXPECT_EQ(ar.ReadSchema(), 0x0100);
    ar >> text >> b;
    EXPECT_EQ(text, QStringLiteral("Ab"));
    EXPECT_EQ(b, 9);
    EXPECT_EQ(failureOf([&] { ar >> b; }), Failure::PlainEof);
    // Two back from the end of six bytes is 4. The archive hands the relative move to the stream
    // as it is and returns the position the stream reports.
    EXPECT_EQ(ar.Seek(-2, 2), 4);
    EXPECT_EQ(stream->lastMove, -2);
}

TEST(ArchiveStream, FailuresOfTheStreamCarryTheirCode)
{
    // A null stream is refused on construction, so an archive that exists has a stream to work
    // with.
    EXPECT_THROW(ArchiveStream(nullptr), Archive::Exception);
    try {
        ArchiveStream none(nullptr);
    } catch (const Archive::Exception& e) {
        EXPECT_EQ(withoutLine(e.what()), "Archive Exception [Invalid pointer\r]\narchive.cpp(N): iostream stream error");
    }
    auto stream = std::make_shared<TestStream>();
    ArchiveStream ar(stream);
    // The stream itself refuses an origin outside 0 to 2.
    EXPECT_THROW(ar.Seek(0, 7), Archive::Exception);
    // From here on the calls under test fail with this code, and its text has to appear whichever
    // operation was tried.
    stream->failWith = STG_E_READFAULT;
    BYTE b;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { ar >> b; }, [&] { ar << b; }, [&] { ar.Seek(0, 0); }, [&] { ar.SetSize(0); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Archive::EndOfFile&) {
            // A failed read must not look like the end of the data: only a read that succeeds with
            // too few bytes is an EndOfFile.
            ADD_FAILURE() << "EndOfFile";
        } catch (const Archive::Exception& e) {
            EXPECT_EQ(withoutLine(e.what()), "Archive Exception [A disk error occurred during a read operation.\r]\n"
                                             "archive.cpp(N): iostream stream error");
        }
    }
}

// ---- Inputs found by fuzzing --------------------------------------------------------

TEST(ArchiveFuzzFindings, ShapesWithAnEmptyDimensionReadWhateverTheOtherCounts)
{
    // 551 x 0xFFFFFF x 0 bytes: the product of the first two is beyond 32 bits.
    const QByteArray bytes = hex("11 00 03 00 00 00 00 00 00 00 27 02 00 00 00 FF 00 00 FF FF FF 00 "
                                 "01 00 00 00 00 00 00 00");
    Reader r(bytes);
    SAFEARRAY* array = nullptr;
    r.ar >> array;
    ASSERT_NE(array, nullptr);
    // The 30 bytes of type, dimension count and three bounds are all there is, as the count of 0
    // leaves no elements. 551 times 0xFFFFFF is 9244245465, so an element count worked out in 32
    // bits would already be wrong before the 0 is reached.
    EXPECT_TRUE(r.atEnd());
    // Writing has to cope with the same shape and give back the same bytes, including the second
    // lower bound, which is negative.
    EXPECT_EQ(hexText(written([&](Archive& ar) { ar << static_cast<const SAFEARRAY*>(array); })), hexText(bytes));
    SafeArrayDestroy(array);
}
