/*
 * Moves fields between grid items and cells under a bit mask, and converts cell content between
 * text and QVariant according to the cell's type. Typed text goes through GridValueFromText and a
 * value comes back through GridTextFromValue, with GridDateOf and GridCurrencyOf normalising dates
 * and amounts on the way. GridValueFromText gives an empty value for an unreadable date, amount or
 * real, so a caller that wants to keep the old value must ask GridRefusesText first. These
 * functions switch on the type separately, so a new type has to be considered in each of them and
 * in GridRefusalMessage.
 */
#include "controls/gridcell.h"

#include "foundation/localehelpers.h"
#include "foundation/texthelpers.h"
#include "platform/oledatetime.h"

#include <QDateTime>

#include <climits>
#include <cmath>

namespace {

// A mask bit and the fields it names.
template <uint32_t Bit, auto... Fields>
struct MaskedFields {
    static void Copy(uint32_t mask, const GridCellFields& from, GridCellFields& to)
    {
        // The fold assigns all fields of the bit together, so text travels with textIsNull and
        // type with typeArg; fields whose bit is clear keep what the target had.
        if (mask & Bit)
            ((to.*Fields = from.*Fields), ...);
    }
};

// The bits of a mask, each with its fields.
template <class... Bits>
struct FieldMask {
    static void Copy(uint32_t mask, const GridCellFields& from, GridCellFields& to)
    {
        (Bits::Copy(mask, from, to), ...);
    }
};

using Cell = GridCellFields;
using CellMask = FieldMask<MaskedFields<GVIF_TEXT, &Cell::text, &Cell::textIsNull>,
                           MaskedFields<GVIF_VALUE, &Cell::value>,
                           MaskedFields<GVIF_TYPE, &Cell::type, &Cell::typeArg>,
                           MaskedFields<GVIF_IMAGE, &Cell::image>,
                           MaskedFields<GVIF_STATE, &Cell::state>,
                           MaskedFields<GVIF_BKCLR, &Cell::bkColour>,
                           MaskedFields<GVIF_FGCLR, &Cell::fgColour>,
                           MaskedFields<GVIF_FORMAT, &Cell::format>,
                           MaskedFields<GVIF_FONT, &Cell::font>,
                           MaskedFields<GVIF_ELLIPSIS, &Cell::ellipsis>,
                           MaskedFields<GVIF_PARAM, &Cell::param>,
                           MaskedFields<GVIF_VALUE2, &Cell::value2>>;

} // namespace

void CGridCell::Apply(const GridItem& item)
{
    CellMask::Copy(item.mask, item, *this);
    // Must follow the masked copy, which has just put the raw text in the cell.
    if (item.mask & GVIF_TEXT)
        text = GridStoredText(item.text);
}

void CGridCell::Fill(GridItem& item, bool restoreLineBreaks) const
{
    CellMask::Copy(item.mask, *this, item);
    // Without restoreLineBreaks the item keeps the stored form from the copy, pilcrows included.
    if ((item.mask & GVIF_TEXT) && restoreLineBreaks)
        item.text = GridShownText(text);
}

QString GridStoredText(const QString& text)
{
    QString stored = text;
    // Line feeds are left alone: "a\r\nb" is stored as a, pilcrow, line feed, b.
    stored.replace(QChar('\r'), kGridPilcrow);
    return stored;
}

QString GridShownText(const QString& stored)
{
    QString shown = stored;
    shown.replace(kGridPilcrow, QChar('\r'));
    return shown;
}

QString GridRealText(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // QString::number writes a plain '.' and no group separators, so the later replacement touches
    // just the decimal mark. With two decimals -3.14159 becomes "3.14", then "3,14" under a comma
    // locale, and last "-3,14".
    QString text = QString::number(std::fabs(value), 'f', decimals);
    if (decimals == 0)
        text += QLatin1Char('.');
    // Written with the user's decimal mark, so that the text reads back as the same number
    // ("1.234" with three decimals would read as a thousand and more under German).
    text.replace(QLatin1Char('.'), UserLocale().decimalPoint());
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QVariant GridValueFromText(int type, const QString& text, bool* changes)
{
    // Lets the caller tell an empty result that clears the value (changes true) from one that
    // means the value is not the text's business (changes false).
    if (changes)
        *changes = true;
    switch (type) {
    case GVT_MULTILINE:
        return text.isEmpty() ? QVariant() : QVariant(text);
    case GVT_INTEGER: {
        if (text.isEmpty())
            return QVariant();
        int number = 0;
        // Text that is not a whole number still yields an integer here, through
        // ReadLeadingInteger; GridRefusesText is stricter and has no such fallback.
        return QVariant(ParseTypedInteger(text, number) ? number : ReadLeadingInteger(text));
    }
    case GVT_REAL: {
        double number = 0;
        return ParseTypedReal(text, number) ? QVariant(number) : QVariant();
    }
    case GVT_DATE: {
        const COleDateTime date = ParseLocaleDate(text);
        return date.GetStatus() == COleDateTime::valid ? GridDateValue(date) : QVariant();
    }
    case GVT_CURRENCY: {
        const COleCurrency amount = ParseCurrency(text);
        return amount.GetStatus() == COleCurrency::valid ? QVariant::fromValue(amount) : QVariant();
    }
    // Changes stays true, so setting text on a button cell empties its value.
    case GVT_BUTTON:
        return QVariant();
    default:
        if (changes)
            *changes = false;
        return QVariant();
    }
}

bool GridRefusesText(int type, const QString& text)
{
    // Blank text counts as clearing the cell, not as a mistake, whatever the type.
    if (text.trimmed().isEmpty())
        return false;
    switch (type) {
    case GVT_DATE:
        return ParseLocaleDate(text).GetStatus() != COleDateTime::valid;
    case GVT_CURRENCY:
        return ParseCurrency(text.trimmed()).GetStatus() != COleCurrency::valid;
    case GVT_INTEGER: {
        int number = 0;
        return !ParseTypedInteger(text, number);
    }
    case GVT_REAL: {
        double number = 0;
        return !ParseTypedReal(text, number);
    }
    default:
        return false;
    }
}

QString GridRefusalMessage(int type, const QString& refused, int more)
{
    // What a cell of the type holds (one, several) and a value it takes, as the user writes it.
    QString one;
    QString several;
    QString example;
    switch (type) {
    case GVT_DATE:
        one = QStringLiteral("date");
        several = QStringLiteral("dates");
        example = FormatShortDateLongYear(COleDateTime::GetCurrentTime());
        break;
    case GVT_CURRENCY:
        one = QStringLiteral("amount");
        several = QStringLiteral("amounts");
        // CY counts ten-thousandths, so 295000 is the amount 29.5.
        example = FormatCurrency(COleCurrency(CY{295000}));
        break;
    case GVT_INTEGER:
        one = QStringLiteral("whole number");
        several = QStringLiteral("whole numbers");
        example = QStringLiteral("12");
        break;
    default:
        one = QStringLiteral("number");
        several = QStringLiteral("numbers");
        example = FormatTypedReal(12.5, 1);
        break;
    }
    const QString article = one.startsWith(QLatin1Char('a')) ? QStringLiteral("an") : QStringLiteral("a");
    // The four-argument arg fills the markers in one pass, so a "%2" inside the refused text is
    // shown as typed.
    if (more <= 0)
        return QStringLiteral("\"%1\" is not %2 %3. Type %2 %3 such as %4; the cell keeps its %3.")
            .arg(refused, article, one, example);
    // Each arg call fills the lowest markers left, so the order matters: refused is %1, more is
    // %2, and the last call supplies %3 to %6.
    return QStringLiteral("\"%1\" and %2 more pasted values are not %3. Type %4 %5 such as %6; those cells "
                          "keep their values.")
        .arg(refused)
        .arg(more)
        .arg(several, article, one, example);
}

QString GridTextFromValue(int type, int typeArg, const QVariant& value, bool* changes)
{
    if (changes)
        *changes = true;
    switch (type) {
    case GVT_MULTILINE:
        return value.canConvert<QString>() ? value.toString() : QString();
    case GVT_INTEGER: {
        bool ok = false;
        // An empty value leaves ok false and so shows as empty text, not as "0".
        const int number = value.isValid() ? value.toInt(&ok) : 0;
        return ok ? QString::number(number) : QString();
    }
    case GVT_REAL: {
        bool ok = false;
        const double number = value.isValid() ? value.toDouble(&ok) : 0;
        // For a real cell typeArg is the number of decimals.
        return ok ? GridRealText(number, typeArg) : QString();
    }
    case GVT_DATE:
        return FormatShortDateNumeric(GridDateOf(value));
    case GVT_CURRENCY:
        return FormatCurrency(GridCurrencyOf(value));
    case GVT_BUTTON:
        return QString();
    default:
        if (changes)
            *changes = false;
        return QString();
    }
}

bool GridBoolValue(const QVariant& value)
{
    // An empty value gives false as well, so a caller that must tell "no box" from "unchecked" has
    // to test isValid itself.
    return value.toBool();
}

COleDateTime GridDateOf(const QVariant& value)
{
    COleDateTime date;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        date.SetStatus(COleDateTime::null);
        break;
    case QMetaType::QDateTime:
        date = COleDateTime(value.toDateTime());
        break;
    case QMetaType::QDate: {
        const QDate day = value.toDate();
        date = COleDateTime(day.year(), day.month(), day.day(), 0, 0, 0);
        break;
    }
    case QMetaType::QString:
        if (!date.ParseDateTime(value.toString()))
            date.SetStatus(COleDateTime::invalid);
        break;
    default: {
        bool ok = false;
        const double days = value.toDouble(&ok);
        // A plain number is read as an OLE date, in days from 30 December 1899: 1.5 is noon on the
        // 31st. The invalid status is set after this assignment so that the assignment cannot
        // replace it.
        date = COleDateTime(DATE(days));
        if (!ok)
            date.SetStatus(COleDateTime::invalid);
    }
    }
    return date;
}

QVariant GridDateValue(const COleDateTime& date)
{
    // Null and invalid dates both become an empty value, so the difference between them is lost
    // here.
    if (date.GetStatus() != COleDateTime::valid)
        return QVariant();
    return QVariant(date.ToQDateTime(Qt::UTC));
}

COleCurrency GridCurrencyOf(const QVariant& value)
{
    COleCurrency amount;
    if (!value.isValid()) {
        amount.SetStatus(COleCurrency::null);
    } else if (value.userType() == qMetaTypeId<COleCurrency>()) {
        amount = value.value<COleCurrency>();
    } else if (value.userType() == QMetaType::QString) {
        amount.ParseCurrency(value.toString());
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // The bound keeps the scaled number under the 64-bit limit: 9.2e14 times 10000 is 9.2e18,
        // against about 9.22e18. NaN fails the comparison and ends up invalid; 12.34 becomes
        // 123400.
        if (ok && std::fabs(number) < 9.2e14)
            amount = CY{std::llround(number * 10000)};
        else
            amount.SetStatus(COleCurrency::invalid);
    }
    return amount;
}

bool GridSameValue(const QVariant& a, const QVariant& b)
{
    // Comes first so that QVariant's own conversions play no part: int 1 and double 1.0 differ. It
    // also means that one validity test below covers both values.
    if (a.userType() != b.userType())
        return false;
    if (!a.isValid())
        return true;
    if (a.userType() == qMetaTypeId<COleCurrency>())
        return a.value<COleCurrency>() == b.value<COleCurrency>();
    // Compared exactly: 0.1 + 0.2 differs from 0.3, and NaN differs even from itself.
    if (a.userType() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

QString GridNumericSortKey(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("_");
    int digits = 0;
    // Only ASCII digits count, so "-5" and " 5" have no leading number and get "?".
    while (digits < text.size() && text.at(digits) >= QLatin1Char('0') && text.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits == 0)
        return QStringLiteral("?");
    bool ok = false;
    const int number = text.left(digits).toInt(&ok, 10);
    // Padding with spaces makes string order follow numeric order: "2" sorts before "10" because
    // its key has nine spaces against eight. Ten characters hold the largest int, 2147483647; a
    // longer run of digits that overflows gets the key of 0.
    return QStringLiteral("%1").arg(ok ? number : 0, 10);
}
