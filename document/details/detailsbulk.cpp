/*
 * Computes the values that the bulk commands write later; nothing here touches the store. Populate
 * passes through the listed objects in order and collects a result map, in which objects that keep
 * their value have no entry. Numbers and random texts are made, converted to the target's type and
 * checked against a set of values in use, so each is given once; fixed texts skip that check. Case
 * change, in contrast, returns an entry for each listed object.
 */
#include "document/details/detailsbulk.h"

#include "document/details/details.h"
#include "foundation/infosource.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"

#include <cmath>
#include <limits>

namespace {

// In-use values: integers by number, texts by the locale's case-sensitive order (ties
// broken by code units, so that the order stays strict).
struct InUseLess {
    // The set takes two values as the same when neither sorts before the other, so this order
    // decides which populate values collide. Two texts collide just when their code units are
    // identical.
    bool operator()(const VARIANT& a, const VARIANT& b) const
    {
        if (a.vt == VT_I4 && b.vt == VT_I4)
            return a.lVal < b.lVal;
        if (a.vt != b.vt)
            return a.vt < b.vt;
        const QString x = VariantToQString(a);
        const QString y = VariantToQString(b);
        const int c = QString::localeAwareCompare(x, y);
        return c != 0 ? c < 0 : x < y;
    }
};
using InUseSet = std::set<VARIANT, InUseLess>;

// An empty string counts as no value, so populate without overwriting fills such a field too.
bool IsEmptyValue(const VARIANT& value)
{
    return value.vt == VT_EMPTY || (value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
}

} // namespace

namespace {

// Digits are 0 to 9, capitals 10 to 35 and small letters 36 to 61, so a start and a size select a
// character class: start 10 with size 26 gives capitals alone.
QChar Symbol(int index)
{
    if (index < 10)
        return QChar('0' + index);
    if (index < 36)
        return QChar('A' + index - 10);
    return QChar('a' + index - 36);
}

bool IsVowel(QChar c)
{
    return QStringLiteral("AEIOUaeiou").contains(c);
}

// Rejected characters are drawn again rather than replaced, so the text always reaches the asked
// length; a length of 0 or less gives an empty text.
QString DrawRandomText(const PopulateSettings& settings)
{
    int size = 10;
    int start = 0;
    if (settings.Random == 0)
        size = settings.MixedCase ? 62 : 36;
    else if (settings.Random == 1) {
        size = settings.MixedCase ? 52 : 26;
        start = 10;
    }
    QString text;
    while (text.size() < settings.Length) {
        const QChar c = Symbol(RandomInt(size - 1) + start);
        if (IsVowel(c))
            continue;
        // A number starting with 0 would lose a digit when read as an integer: "0472" would become
        // 472.
        if (settings.Random == 2 && text.isEmpty() && c == QLatin1Char('0'))
            continue;
        // Where letters and digits mix, characters that look alike are left out: 0 beside O here,
        // and l beside 1 below when small letters occur.
        if (settings.Random == 0 && (c == QLatin1Char('O') || c == QLatin1Char('0')))
            continue;
        if (settings.Random == 0 && settings.MixedCase && (c == QLatin1Char('l') || c == QLatin1Char('1')))
            continue;
        text += c;
    }
    return text;
}

} // namespace

DetailValueMap ComputePopulateValues(const PopulateSettings& settings, const CDetailsField& target,
                                     const QList<CObjectID>& ids, const DetailValueMap& current,
                                     PopulateInfoSource& infoSource)
{
    const bool integerTarget = target.Type == DetailTypeInteger;
    const auto currentOf = [&](const CObjectID& id) -> VARIANT {
        const auto found = current.find(id);
        return found == current.end() ? VARIANT() : found->second;
    };

    // Filled only when existing values are kept. When overwriting, the new values need to differ
    // just from each other.
    InUseSet inUse;
    if (!settings.Overwrite) {
        for (const CObjectID& id : ids) {
            const VARIANT value = currentOf(id);
            if (value.vt == VT_EMPTY)
                continue;
            VARIANT converted = ConvertDetailValue(value, target.Type);
            if (converted.vt != VT_EMPTY)
                inUse.insert(std::move(converted));
        }
    }

    DetailValueMap result;
    qint64 counter = settings.StartNumber;
    for (const CObjectID& id : ids) {
        if (!settings.Overwrite && !IsEmptyValue(currentOf(id)))
            continue;
        if (settings.Type == 2) {
            QString text = settings.Fixed;
            if (text.contains(QLatin1Char('@'))) {
                const std::shared_ptr<CInfoSource> source = infoSource.Create(id);
                text = QString::fromStdU16String(source->ExpandFields(text.toStdU16String()));
            }
            result[id] = integerTarget ? VariantFromI4(ReadLeadingInteger(text)) : VariantFromQString(text);
            continue;
        }
        // Repeats until a value is free. Starting at 5 with 6 and 7 in use, three empty objects
        // get 5, 8 and 9. The draw limit applies to random texts alone, since the counter moves on
        // by itself.
        for (int draws = 0;; ++draws) {
            VARIANT made;
            if (settings.Type == 0) {
                const LONG number = LONG(counter++);
                if (integerTarget) {
                    made = VariantFromI4(number);
                } else {
                    // Padding counts the digits without the prefix: number 7, length 3 and prefix
                    // "A" give "A007". Longer numbers are not cut.
                    QString text = QString::number(number);
                    if (settings.LeadingZeros && text.size() < settings.Length)
                        text = QString(settings.Length - text.size(), QLatin1Char('0')) + text;
                    made = VariantFromQString(settings.Prefix + text);
                }
            } else {
                if (draws >= PopulateDrawLimit)
                    throw CMyException(E_FAIL, QStringLiteral("No free random value of %1 characters is left for "
                                                              "the field \"%2\".")
                                                   .arg(settings.Length)
                                                   .arg(target.Name));
                const QString text = DrawRandomText(settings);
                made = integerTarget ? VariantFromI4(ReadLeadingInteger(text)) : VariantFromQString(settings.Prefix + text);
            }
            VARIANT converted = ConvertDetailValue(made, target.Type);
            if (inUse.count(converted) != 0)
                continue;
            // The set takes its copy first, because the next line moves the value away.
            inUse.insert(converted);
            result[id] = std::move(converted);
            break;
        }
    }
    return result;
}

std::pair<int, int> PopulateLengthRange(const PopulateSettings& settings, LONG targetType, int objectCount)
{
    // Nine digits fit a LONG whatever they are; ten might not.
    const int maximum = targetType == DetailTypeInteger ? 9 : 32;
    if (settings.Type != 1)
        return {1, maximum};
    int symbols = 10;
    if (settings.Random == 0)
        symbols = settings.MixedCase ? 62 : 36;
    else if (settings.Random == 1)
        symbols = settings.MixedCase ? 52 : 26;
    // The product is taken in 32 bits. When it comes out as zero or negative, as with no objects,
    // the logarithm is skipped and the minimum sets no bound.
    const std::int32_t values = std::int32_t(std::uint32_t(objectCount) * 1000u);
    if (values <= 0)
        return {std::numeric_limits<int>::min(), maximum};
    // The smallest length whose combinations cover the needed values: 50 objects need 50,000,
    // which takes 5 digits (log 4.7) or 4 characters out of 36 (log 3.02).
    const double needed = std::ceil(std::log(double(values)) / std::log(double(symbols)));
    return {int(needed), maximum};
}

DetailValueMap ComputeCaseChange(const ChangeCaseSettings& settings, const QList<CObjectID>& ids,
                                 const DetailValueMap& current)
{
    DetailValueMap result;
    for (const CObjectID& id : ids) {
        const auto found = current.find(id);
        // An object without a value yields an empty text and still gets an entry in the result.
        QString text = found == current.end() ? QString() : VariantToDisplayText(found->second);
        switch (settings.Type) {
        case 0:
            text = text.toUpper();
            break;
        case 1:
            text = text.toLower();
            break;
        case 2:
            text = ToProperNameCase(text);
            break;
        default:
            break;
        }
        result[id] = VariantFromQString(text);
    }
    return result;
}

QString JoinTextSet(const std::set<CStringW>& texts)
{
    QStringList parts;
    for (const CStringW& text : texts)
        parts << QString::fromStdU16String(text);
    return parts.join(QLatin1Char(';'));
}
