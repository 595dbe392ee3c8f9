// Writing XML for the portal: escaped texts, attributes, numbers, money and dates.

#include "portal/xmlwriter.h"

#include "foundation/texthelpers.h"
#include "platform/olecurrency.h"

#include <QLocale>

#include <cmath>

namespace portal {

namespace {

// Drops what XML 1.0 cannot carry at all; the shared escaping handles the rest.
QString CleanForXml(const QString& text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        // A valid pair is copied whole and the extra increment steps over its low half, so the
        // surrogate test below sees only lone halves.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF || c == 0)
            continue;
        if (keepLineBreaks && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        out += text.at(i);
    }
    return out;
}

} // namespace

QByteArray XmlText(const QString& text)
{
    return ToXmlUtf8(CleanForXml(text, true));
}

QByteArray QuoteXmlAttribute(const QString& value)
{
    return '"' + XmlText(value) + '"';
}

QByteArray FormatXmlNumber(double value)
{
    // Infinity and NaN would otherwise be printed as words, not digits.
    if (!std::isfinite(value))
        return "0";
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray CDataText(const QString& text)
{
    QString clean = CleanForXml(text, true);
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "]]" and a new one opens
    // before ">". The caller writes the outer section marks.
    clean.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return CStringToUtf8(clean);
}

QByteArray Integer(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray SignedInteger(qint64 value)
{
    if (value == 0)
        return "0";
    return (value < 0 ? "-" : "+") + QByteArray::number(value < 0 ? -value : value);
}

QByteArray SignedHundredths(double value)
{
    if (value == 0)
        return "0";
    // The fraction beyond hundredths is cut toward zero, not rounded: 1.239 gives "+123".
    const qint64 magnitude = qint64(std::fabs(std::trunc(value * 100.0)));
    return (value < 0 ? "-" : "+") + QByteArray::number(magnitude);
}

QByteArray CurrencyText(const COleCurrency& value)
{
    // A null or invalid amount gives an empty text, distinct from the "0" of a real zero.
    if (value.GetStatus() != COleCurrency::valid)
        return QByteArray();
    const qint64 units = value.m_cur.int64;
    // Adding one before negating keeps the most negative 64-bit amount from overflowing.
    const quint64 magnitude = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    QByteArray text = QByteArray::number(magnitude / 10000);
    // Amounts count ten-thousandths. The padding keeps leading zeros: 10050 units leave a
    // remainder of 50, padded to "0050" and trimmed to "005", giving "1.005". For 20000 units the
    // fraction trims away entirely and the result is "2", without a point.
    QByteArray fraction = QByteArray::number(magnitude % 10000).rightJustified(4, '0');
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += '.' + fraction;
    return units < 0 ? '-' + text : text;
}

QByteArray DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray();
}

} // namespace portal
