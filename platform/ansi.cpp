#include "platform/ansi.h"

#include <QTextCodec>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ansi {
namespace {

// A code page with what its converter answers learnt once. The converter opens anew on
// every stateless call, which costs more than the text itself; a single-byte code page is
// decoded through its table instead, and its ASCII texts encoded as they are.
struct CodePage {
    QTextCodec* codec = nullptr;
    // Every byte alone decodes to one UTF-16 unit, and every pair of bytes to the units of
    // its two bytes: the code page has no multi-byte sequences and no state, so the table
    // is exact.
    bool singleByte = false;
    std::array<QChar, 256> decoded{};
    // The bytes 0x00 to 0x7F decode to U+0000 to U+007F, and those encode back to them.
    bool asciiDecodes = false;
    bool asciiEncodes = false;
    // The converter's empty answers are null or not; the short cuts answer the same.
    bool emptyDecodesNull = false;
    bool emptyEncodesNull = false;
};

std::unique_ptr<CodePage> Learn(QTextCodec* codec)
{
    auto page = std::make_unique<CodePage>();
    page->codec = codec;
    page->emptyDecodesNull = codec->toUnicode("", 0).isNull();
    page->emptyEncodesNull = codec->fromUnicode(QStringLiteral("")).isNull();

    char all[256];
    for (int b = 0; b < 256; ++b) {
        all[b] = char(b);
        // A fresh state holds back a byte that only starts a sequence, where a stateless
        // call would answer a replacement character for it.
        QTextCodec::ConverterState state;
        const QString one = codec->toUnicode(&all[b], 1, &state);
        if (one.size() != 1 || state.remainingChars != 0)
            return page;
        page->decoded[std::size_t(b)] = one.at(0);
    }
    // Every pair of bytes in a row decodes to the units of its two bytes.
    QByteArray pairs(2 * 256 * 256, Qt::Uninitialized);
    QString expected(pairs.size(), Qt::Uninitialized);
    for (int i = 0; i < pairs.size(); ++i) {
        const int b = i % 2 == 0 ? i / 512 : (i / 2) % 256;
        pairs[i] = char(b);
        expected[i] = page->decoded[std::size_t(b)];
    }
    page->singleByte = codec->toUnicode(pairs) == expected;
    if (!page->singleByte)
        return page;

    const QString ascii = QString::fromLatin1(all, 128);
    page->asciiDecodes = QString(page->decoded.data(), 128) == ascii;
    page->asciiEncodes = codec->fromUnicode(ascii) == QByteArray(all, 128);
    return page;
}

// Code pages are learnt once and kept for the life of the program, so a reader holding one
// never sees it go.
const CodePage* Known(QTextCodec* codec)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<CodePage>> known;
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& page : known)
        if (page->codec == codec)
            return page.get();
    known.push_back(Learn(codec));
    return known.back().get();
}

std::atomic<const CodePage*> current{nullptr};

const CodePage& Current()
{
    const CodePage* page = current.load(std::memory_order_acquire);
    if (!page) {
        page = Known(QTextCodec::codecForName("windows-1252"));
        const CodePage* expected = nullptr;
        if (!current.compare_exchange_strong(expected, page, std::memory_order_acq_rel))
            page = expected; // another thread selected or defaulted first
    }
    return *page;
}

bool IsAscii(const char* bytes, int length)
{
    unsigned char high = 0;
    for (int i = 0; i < length; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return high < 0x80;
}

bool IsAscii(const QString& text)
{
    ushort high = 0;
    for (const QChar c : text)
        high |= c.unicode();
    return high < 0x80;
}

} // namespace

QTextCodec* codec()
{
    return Current().codec;
}

bool setCodecName(const QByteArray& name)
{
    QTextCodec* c = QTextCodec::codecForName(name);
    if (!c)
        return false;
    current.store(Known(c), std::memory_order_release);
    return true;
}

QString toUnicode(const char* bytes, int length)
{
    const CodePage& page = Current();
    if (!page.singleByte || length < 0)
        return page.codec->toUnicode(bytes, length);
    if (length == 0)
        return page.emptyDecodesNull ? QString() : QString(QLatin1String(""));
    if (page.asciiDecodes && IsAscii(bytes, length))
        return QString::fromLatin1(bytes, length);
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < length; ++i)
        out[i] = page.decoded[static_cast<unsigned char>(bytes[i])];
    return text;
}

QByteArray fromUnicode(const QString& text)
{
    const CodePage& page = Current();
    if (!page.asciiEncodes || !IsAscii(text))
        return page.codec->fromUnicode(text);
    if (text.isEmpty())
        return page.emptyEncodesNull ? QByteArray() : QByteArray("");
    return text.toLatin1();
}

std::string toStd(const QString& text)
{
    const QByteArray bytes = fromUnicode(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace ansi
