#include "foundation/texthelpers.h"

#include "platform/ansi.h"
#include "platform/widetext.h"

#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

CStringA ToStdA(const QByteArray& bytes)
{
    return CStringA(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray FromStdA(const CStringA& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

QTextCodec* CodecFor(UINT codePage)
{
    if (codePage == 0)
        return ansi::codec();
    if (codePage == 65001)
        return QTextCodec::codecForName("UTF-8");
    if (codePage == 20127)
        return QTextCodec::codecForName("US-ASCII");
    if (codePage >= 28591 && codePage <= 28606)
        return QTextCodec::codecForName("ISO-8859-" + QByteArray::number(codePage - 28590));
    switch (codePage) {
    case 932: return QTextCodec::codecForName("Shift_JIS");
    case 936: return QTextCodec::codecForName("GBK");
    case 949: return QTextCodec::codecForName("EUC-KR");
    case 950: return QTextCodec::codecForName("Big5");
    case 10000: return QTextCodec::codecForName("macintosh");
    case 20866: return QTextCodec::codecForName("KOI8-R");
    case 21866: return QTextCodec::codecForName("KOI8-U");
    case 54936: return QTextCodec::codecForName("GB18030");
    default: break;
    }
    const QByteArray n = QByteArray::number(codePage);
    for (const char* prefix : {"windows-", "IBM", "CP"})
        if (QTextCodec* c = QTextCodec::codecForName(prefix + n))
            return c;
    return nullptr;
}

bool IsAsciiSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

QString TrimAsciiSpace(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && IsAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

QString CurrentDecimalPoint()
{
    const lconv* conv = std::localeconv();
    if (!conv || !conv->decimal_point || !*conv->decimal_point)
        return QStringLiteral(".");
    return QString::fromLocal8Bit(conv->decimal_point);
}

bool InNumberSet(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || u == '+' || u == '-' || u == 'd' || u == 'D' || u == 'e' || u == 'E';
}

} // namespace

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t': out += c; break;
        case '\n': out += QLatin1String("&#xA;"); break;
        case '\r': out += QLatin1String("&#xD;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default:
            if (c.unicode() >= 0x20 || c.unicode() == 0)
                out += c;
            break;
        }
    }
    return out;
}

QString XmlUnescape(const QString& text)
{
    static const struct {
        QLatin1String entity;
        QChar character;
    } entities[] = {
        {QLatin1String("lt;"), QLatin1Char('<')},
        {QLatin1String("gt;"), QLatin1Char('>')},
        {QLatin1String("amp;"), QLatin1Char('&')},
        {QLatin1String("apos;"), QLatin1Char('\'')},
        {QLatin1String("quot;"), QLatin1Char('"')},
        // the line breaks XmlEscape writes as references, so its texts survive a round trip
        {QLatin1String("#xA;"), QLatin1Char('\n')},
        {QLatin1String("#xD;"), QLatin1Char('\r')},
    };
    QString out = text;
    int at = out.indexOf(QLatin1Char('&'));
    while (at >= 0) {
        for (const auto& e : entities) {
            if (QStringRef(&out, at + 1, qMin(e.entity.size(), out.size() - at - 1)) == e.entity) {
                out.replace(at, e.entity.size() + 1, e.character);
                break;
            }
        }
        at = out.indexOf(QLatin1Char('&'), at + 1);
    }
    return out;
}

QByteArray WideToCodePage(const QString& text, UINT codePage)
{
    if (text.isEmpty())
        return QByteArray();
    QTextCodec* codec = CodecFor(codePage);
    return codec ? codec->fromUnicode(text) : QByteArray();
}

QString CodePageToWide(const QByteArray& text, UINT codePage)
{
    if (text.isEmpty())
        return QString();
    QTextCodec* codec = CodecFor(codePage);
    return codec ? codec->toUnicode(text) : QString();
}

QByteArray CStringToUtf8(const QString& text)
{
    return WideToCodePage(text, 65001);
}

bool Utf8ToCString(const QByteArray& utf8, QString& text)
{
    text = CodePageToWide(utf8, 65001);
    return utf8.isEmpty() || !text.isEmpty();
}

QByteArray ToXmlUtf8(const QString& text)
{
    return CStringToUtf8(XmlEscape(text));
}

CStringW QStringToCString(const QString& text)
{
    return AsCString(text);
}

QString GetXmlElementText(const QString& text, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QLatin1String("</") + name + QLatin1Char('>');
    const int begin = text.indexOf(open);
    const int end = text.indexOf(close);
    if (begin < 0 || end < 0)
        return QString();
    const int start = begin + open.size();
    if (end < start)
        return QString();
    return text.mid(start, end - start);
}

QString MidTrimmed(const QString& text, int start, int end)
{
    const int length = text.size();
    start = qBound(0, start, length);
    end = qBound(start, end, length);
    if (end - start < 1)
        return QString();
    return TrimSpaces(text.mid(start, end - start));
}

QString TrimSpaces(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString ExtractToken(QString& source, QChar delimiter)
{
    if (source.isEmpty())
        return QString();
    const QChar quote = QLatin1Char('"');
    if (source[0] == quote) {
        QString field;
        const int c = source.indexOf(QString(quote) + delimiter, 1);
        if (c >= 0) {
            field = source.mid(1, c - 1);
            source = source.mid(c + 2);
        } else {
            const int last = source.lastIndexOf(quote);
            field = last > 0 ? source.mid(1, last - 1) : source.mid(1);
            source.clear();
        }
        field.replace(QLatin1String("\"\""), QLatin1String("\""));
        return field;
    }
    const int c = source.indexOf(delimiter);
    if (c < 0) {
        QString field = source;
        source.clear();
        return field;
    }
    QString field = source.left(c);
    source = source.mid(c + 1);
    return field;
}

QString EncodeKeyValueList(const QMap<QString, QString>& map)
{
    QStringList entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key();
        key.replace(QLatin1Char('='), QLatin1String("&equals;"));
        QString value = XmlEscape(it.value());
        value.replace(QLatin1Char(','), QLatin1String("&comma;"));
        entries.append(key + QLatin1Char('=') + value);
    }
    return entries.join(QLatin1Char(','));
}

QMap<QString, QString> DecodeKeyValueList(const QString& text)
{
    QMap<QString, QString> map;
    if (text.isEmpty())
        return map;
    const QStringList pieces = text.split(QLatin1Char(','));
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        QString key = parts[0];
        key.replace(QLatin1String("&equals;"), QLatin1String("="));
        QString value = parts[1];
        value.replace(QLatin1String("&comma;"), QLatin1String(","));
        map.insert(key, XmlUnescape(value));
    }
    return map;
}

double ParseDoubleWithPoint(const QString& text, const QString& localePoint)
{
    const QString t = TrimAsciiSpace(text);
    const int n = t.size();
    if (n == 0) {
        errno = ERANGE;
        return 0;
    }
    int i = 0;
    while (i < n && InNumberSet(t[i]))
        ++i;
    int pointAt = -1;
    int pointLength = 0;
    if (i < n) {
        if (t[i] == QLatin1Char('.'))
            pointLength = 1;
        else if (!localePoint.isEmpty() && QStringRef(&t, i, qMin(localePoint.size(), n - i)) == localePoint)
            pointLength = localePoint.size();
        if (pointLength > 0) {
            pointAt = i;
            i += pointLength;
            while (i < n && InNumberSet(t[i]))
                ++i;
        }
    }
    if (i < n) {
        errno = ERANGE;
        return 0;
    }
    // Only ASCII is left: the C runtime reads it with "." as the point and "e" as the
    // exponent mark, whichever locale the program runs in.
    std::string ascii;
    ascii.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) {
        if (k == pointAt) {
            ascii += '.';
            k += pointLength - 1;
            continue;
        }
        const char ch = char(t[k].unicode());
        ascii += (ch == 'd' || ch == 'D') ? 'e' : ch;
    }
    errno = 0;
    char* end = nullptr;
    const double value = strtod_l(ascii.c_str(), &end, CLocale());
    if (errno != 0)
        return 0;
    if (end != ascii.c_str() + ascii.size()) {
        errno = ERANGE;
        return 0;
    }
    return value;
}

std::vector<uint> CodePoints(const QString& text)
{
    std::vector<uint> points;
    points.reserve(std::size_t(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

QString FromCodePoints(const std::vector<uint>& points)
{
    QString text;
    text.reserve(int(points.size()));
    for (uint point : points) {
        if (QChar::requiresSurrogates(point)) {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        } else {
            text += QChar(ushort(point));
        }
    }
    return text;
}

int CompareCodePoints(const QString& a, const QString& b)
{
    const std::vector<uint> x = CodePoints(a);
    const std::vector<uint> y = CodePoints(b);
    if (x < y)
        return -1;
    return y < x ? 1 : 0;
}

int ReadLeadingInteger(const QString& text)
{
    int at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        negative = text.at(at++) == QLatin1Char('-');
    qint64 value = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at)
        value = std::min<qint64>(value * 10 + (text.at(at).unicode() - '0'), qint64(INT_MAX) + 1);
    return int(negative ? std::max<qint64>(-value, INT_MIN) : std::min<qint64>(value, INT_MAX));
}

int ReadLeadingInteger(const CStringW& text)
{
    return ReadLeadingInteger(QString::fromStdU16String(text));
}

double ParseDouble(const QString& text)
{
    return ParseDoubleWithPoint(text, CurrentDecimalPoint());
}

double ParseDouble(const QByteArray& text)
{
    // Bytes keep their values as Latin-1 characters, so only ASCII can make a number.
    const lconv* conv = std::localeconv();
    const QString point = (conv && conv->decimal_point && *conv->decimal_point)
                              ? QString::fromLatin1(conv->decimal_point)
                              : QStringLiteral(".");
    return ParseDoubleWithPoint(QString::fromLatin1(text), point);
}

double ParseDouble(const char* text)
{
    return ParseDouble(QByteArray(text ? text : ""));
}

QString FormatDouble(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    QString text = QString::fromLatin1(buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1Char('.');
    if (!text.isEmpty() && !text.back().isDigit())
        text += QLatin1Char('0');
    // A run of zeros right after the point (not after a digit 1 to 9) shrinks to one.
    int run = 0;
    while (run < text.size() && text[text.size() - 1 - run] == QLatin1Char('0'))
        ++run;
    if (run > 1 && run < text.size()) {
        const QChar before = text[text.size() - 1 - run];
        if (!(before >= QLatin1Char('1') && before <= QLatin1Char('9')))
            text.chop(run - 1);
    }
    return text;
}

CStringW XmlEscape(const CStringW& text)
{
    return XmlEscape(AsQString(text)).toStdU16String();
}

CStringW XmlUnescape(const CStringW& text)
{
    return XmlUnescape(AsQString(text)).toStdU16String();
}

CStringA WideToCodePage(const CStringW& text, UINT codePage)
{
    return ToStdA(WideToCodePage(AsQString(text), codePage));
}

CStringW CodePageToWide(const CStringA& text, UINT codePage)
{
    return CodePageToWide(FromStdA(text), codePage).toStdU16String();
}

CStringA CStringToUtf8(const CStringW& text)
{
    return ToStdA(CStringToUtf8(AsQString(text)));
}

bool Utf8ToCString(const CStringA& utf8, CStringW& text)
{
    QString wide;
    const bool ok = Utf8ToCString(FromStdA(utf8), wide);
    text = wide.toStdU16String();
    return ok;
}

CStringA ToXmlUtf8(const CStringW& text)
{
    return ToStdA(ToXmlUtf8(AsQString(text)));
}

CStringW MidTrimmed(const CStringW& text, int start, int end)
{
    return MidTrimmed(AsQString(text), start, end).toStdU16String();
}

CStringW TrimSpaces(const CStringW& text)
{
    return TrimSpaces(AsQString(text)).toStdU16String();
}

CStringW ExtractToken(CStringW& source, char16_t delimiter)
{
    QString rest = AsQString(source);
    const QString field = ExtractToken(rest, QChar(delimiter));
    source = rest.toStdU16String();
    return field.toStdU16String();
}

double ParseDouble(const CStringW& text)
{
    return ParseDouble(AsQString(text));
}

double ParseDouble(const CStringA& text)
{
    return ParseDouble(FromStdA(text));
}
