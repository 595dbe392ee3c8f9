/*
 * Moves detail values between three forms: the stored VARIANT, the text a user types or reads, and
 * the QVariant of a grid cell. A type code goes through DetailKind to one row of a constant table,
 * and the row's value type and function pointers decide how a value is converted, read and
 * compared. Display, cells and sorting all build on ConvertDetailValue, ToDateValue and
 * ChangeType, so a change there shows in each of them. VT_EMPTY stands both for "no value" and for
 * "does not convert". The tables are constant and nothing else is kept between calls.
 */
#include "document/details/detailkinds.h"

#include "document/details/detailsfields.h"
#include "foundation/collation.h"
#include "foundation/localehelpers.h"
#include "foundation/texthelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <iterator>

namespace {

// Variant conversion as the user reads numbers: a text is read as the user types a number
// (localehelpers.h) first, by VariantChangeType after; numbers written as text take the
// user's decimal point. Everything else is VariantChangeType.
bool ChangeType(const VARIANT& in, VARTYPE vt, VARIANT& out)
{
    // Only number and yes/no targets take this path; a text meant as a date is parsed in
    // ToDateValue. With a decimal comma "1,5" is read as 1.5 first and then brought to the target
    // type. A text that is no typed number, such as "True" for VT_BOOL, falls through to the plain
    // conversion below.
    if (in.vt == VT_BSTR && (vt == VT_I4 || vt == VT_R8 || vt == VT_CY || vt == VT_BOOL)) {
        double number = 0;
        if (ParseTypedReal(BstrToQString(in.bstrVal), number)) {
            const VARIANT real = VariantFromR8(number);
            VARIANT converted;
            if (SUCCEEDED(VariantChangeType(&converted, &real, 0, vt))) {
                out = std::move(converted);
                return true;
            }
        }
    }
    // The result is built in a local and moved out last, so a failed conversion leaves out as it
    // was, and in and out may be the same variant.
    VARIANT converted;
    if (FAILED(VariantChangeType(&converted, &in, 0, vt)))
        return false;
    // Only types that can carry a fraction are listed. Where the user's decimal mark is a comma,
    // 2.5 comes back from the conversion as "2.5" and leaves here as "2,5".
    if (vt == VT_BSTR && (in.vt == VT_R4 || in.vt == VT_R8 || in.vt == VT_CY || in.vt == VT_DECIMAL)) {
        QString text = BstrToQString(converted.bstrVal);
        text.replace(QLatin1Char('.'), UserLocale().decimalPoint());
        converted = VariantFromQString(text);
    }
    out = std::move(converted);
    return true;
}

QString DateDisplayText(DATE date)
{
    const COleDateTime value(date);
    if (value.GetStatus() != COleDateTime::valid)
        return QString();
    return FormatShortDateNumeric(value);
}

// Uses comparison rather than subtraction, which could overflow for large integers. A NaN is
// neither less nor greater than anything, so it gives 0.
template <class T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Typed text
// ----------

VARIANT ReadText(const QString& text)
{
    // An emptied text becomes VT_EMPTY, not an empty string, so clearing a field leaves no value.
    // The text is not trimmed: blanks alone count as a value here.
    return text.isEmpty() ? VARIANT() : VariantFromQString(text);
}

VARIANT ReadInteger(const QString& text)
{
    int number = 0;
    return ParseTypedInteger(text, number) ? VariantFromI4(number) : VARIANT();
}

VARIANT ReadReal(const QString& text)
{
    double number = 0;
    return ParseTypedReal(text, number) ? VariantFromR8(number) : VARIANT();
}

VARIANT ReadDate(const QString& text)
{
    const COleDateTime date = ParseLocaleDate(text.trimmed());
    return date.GetStatus() == COleDateTime::valid ? VariantFromDate(date.m_dt) : VARIANT();
}

VARIANT ReadCurrency(const QString& text)
{
    const COleCurrency amount = ParseCurrency(text.trimmed());
    return amount.GetStatus() == COleCurrency::valid ? VariantFromCy(amount.m_cur) : VARIANT();
}

// The words are fixed English ones and do not follow the locale; case and outer blanks are
// ignored, so " X " is yes. "-1" is there because VARIANT_TRUE is -1 as a number. Any other word,
// "2" for example, gives VT_EMPTY rather than no.
VARIANT ReadYesNo(const QString& text)
{
    static const char* const yes[] = {"yes", "y", "true", "x", "1", "-1"};
    static const char* const no[] = {"no", "n", "false", "0"};
    const QString t = text.trimmed();
    for (const char* word : yes)
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return VariantFromBool(true);
    for (const char* word : no)
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return VariantFromBool(false);
    return VARIANT();
}

// Stands in the table for kinds without a typed form, so that readTyped is never null and can be
// called without a test.
VARIANT ReadNothing(const QString&)
{
    return VARIANT();
}

// Comparison of two values that are not empty
// -------------------------------------------

int CompareTexts(const VARIANT& a, const VARIANT& b)
{
    return CollateNoCase(VariantToDisplayText(a), VariantToDisplayText(b));
}

// vt and member must name the same part of the variant, as VT_I4 and lVal do. If either side does
// not convert, the two count as equal. For yes/no values true is -1 and false 0, so yes sorts
// before no.
template <VARTYPE vt, class T, T VARIANT::*member>
int CompareAs(const VARIANT& a, const VARIANT& b)
{
    VARIANT x;
    VARIANT y;
    if (!ChangeType(a, vt, x) || !ChangeType(b, vt, y))
        return 0;
    return Sign(x.*member, y.*member);
}

// CompareAs cannot serve here, since the amount lies one level deeper, in cyVal.int64, which a
// pointer to a member of VARIANT does not reach. That integer counts ten-thousandths, 1.50 being
// 15000, so amounts compare exactly.
int CompareCurrencies(const VARIANT& a, const VARIANT& b)
{
    VARIANT x;
    VARIANT y;
    if (!ChangeType(a, VT_CY, x) || !ChangeType(b, VT_CY, y))
        return 0;
    return Sign(x.cyVal.int64, y.cyVal.int64);
}

// Here, unlike in CompareAs, a value that does not convert still gets a place: against a real date
// it gives -1, and two such values give 0.
int CompareDates(const VARIANT& a, const VARIANT& b)
{
    // Values that are no dates come first, as empty ones do.
    const VARIANT x = ToDateValue(a);
    const VARIANT y = ToDateValue(b);
    const bool xNone = x.vt != VT_DATE;
    const bool yNone = y.vt != VT_DATE;
    if (xNone || yNone)
        return xNone == yNone ? 0 : (xNone ? -1 : 1);
    return Sign(x.date, y.date);
}

// The values are ids, not words, so they are compared by code point; ids that differ only in the
// case of a letter stay different.
int CompareGraphics(const VARIANT& a, const VARIANT& b)
{
    return CompareCodePoints(VariantToDisplayText(a), VariantToDisplayText(b));
}

int CompareNothing(const VARIANT&, const VARIANT&)
{
    return 0;
}

// The kinds, by type code. A yes/no value is stored in the integer column (as -1 or 0); a
// currency amount in the text column; a graphic, as the id of the job's graphic, too.
// type, name, grid cell, decimals, value, SQL column, right-aligned, offered for new fields,
// typed text, comparison
const DetailFieldKind kKinds[] = {
    {DetailTypeText, "text", GVT_MULTILINE, 0, VT_BSTR, DetailExtraText, false, true, ReadText, CompareTexts},
    {DetailTypeInteger, "integer no.", GVT_INTEGER, 0, VT_I4, DetailExtraInteger, true, true, ReadInteger,
     CompareAs<VT_I4, LONG, &VARIANT::lVal>},
    {DetailTypeReal, "real no.", GVT_REAL, 2, VT_R8, DetailExtraFloat, true, false, ReadReal,
     CompareAs<VT_R8, double, &VARIANT::dblVal>},
    {DetailTypeDate, "date", GVT_DATE, 0, VT_DATE, DetailExtraDate, true, true, ReadDate, CompareDates},
    {DetailTypeCurrency, "currency", GVT_CURRENCY, 0, VT_CY, DetailExtraText, true, false, ReadCurrency,
     CompareCurrencies},
    {DetailTypeYesNo, "yes/no", GVT_CHECKBOX, 0, VT_BOOL, DetailExtraInteger, true, false, ReadYesNo,
     CompareAs<VT_BOOL, VARIANT_BOOL, &VARIANT::boolVal>},
    {DetailTypeGraphic, "graphic", GVT_OWNERDRAW, 0, VT_EMPTY, DetailExtraText, false, true, ReadNothing, CompareGraphics},
};

// Answers for codes outside the table. Its function pointers are set like those of a real row, so
// callers need no special case for an unknown type.
const DetailFieldKind kUnknownKind{-1, "", GVT_MULTILINE, 0, VT_EMPTY, DetailExtraText, false, false, ReadNothing,
                                   CompareNothing};

} // namespace

// The type code is the index into the table, so the rows must stand in the order of their codes,
// from 0 without gaps. The last test catches a row out of place: its code then gets the unknown
// kind instead of another kind's behaviour.
const DetailFieldKind& DetailKind(LONG type)
{
    if (type >= 0 && type < LONG(std::size(kKinds)) && kKinds[type].type == type)
        return kKinds[type];
    return kUnknownKind;
}

// Together with DetailKindsEnd this gives a half-open range: the end pointer is no row and must
// not be read. The unknown kind lies outside it.
const DetailFieldKind* DetailKindsBegin()
{
    return std::begin(kKinds);
}

const DetailFieldKind* DetailKindsEnd()
{
    return std::end(kKinds);
}

QString DetailFieldTypeName(LONG type)
{
    return QString::fromLatin1(DetailKind(type).name);
}

// Values
// ------

QString VariantToDisplayText(const VARIANT& value)
{
    try {
        switch (value.vt) {
        case VT_EMPTY:
            return QString();
        case VT_I4:
            return QString::number(value.lVal);
        case VT_R8:
            if (!std::isfinite(value.dblVal))
                return QString();
            // QString::number does not follow the locale, so 3.14159 gives "3.14" with a point
            // everywhere. DetailValueText is the one that uses the user's decimal mark.
            return QString::number(value.dblVal, 'f', 2);
        case VT_DATE:
            return DateDisplayText(value.date);
        case VT_BSTR:
            return BstrToQString(value.bstrVal);
        default: {
            VARIANT text;
            if (!ChangeType(value, VT_BSTR, text))
                return QString();
            return BstrToQString(text.bstrVal);
        }
        }
    } catch (const std::exception&) {
        // Display never fails: a value that cannot be shown shows as nothing.
        return QString();
    }
}

QString DetailValueText(const VARIANT& value, LONG fieldType)
{
    const DetailFieldKind& kind = DetailKind(fieldType);
    if (value.vt == VT_EMPTY || kind.valueType == VT_EMPTY)
        return VariantToDisplayText(value);
    // Converts to the field's own type before formatting, so a text "3,5" left in a real field is
    // shown as a number with the kind's two decimals. A value that does not convert comes back
    // empty and shows as nothing.
    const VARIANT converted = ConvertDetailValue(value, fieldType);
    switch (converted.vt) {
    case VT_R8:
        return std::isfinite(converted.dblVal) ? FormatTypedReal(converted.dblVal, kind.gridDecimals) : QString();
    case VT_CY:
        return FormatCurrency(COleCurrency(converted.cyVal));
    default:
        return VariantToDisplayText(converted);
    }
}

VARIANT ToDateValue(const VARIANT& value)
{
    // Without this test VariantChangeType would turn an empty value into 0, which as an OLE date
    // is 30 December 1899.
    if (value.vt == VT_EMPTY)
        return VARIANT();
    if (value.vt == VT_BSTR) {
        const COleDateTime date = ParseLocaleDate(BstrToQString(value.bstrVal));
        if (date.GetStatus() != COleDateTime::valid)
            return VARIANT();
        return VariantFromDate(date.m_dt);
    }
    // Numbers are taken as OLE day counts: 2.0 becomes 1 January 1900.
    VARIANT date;
    if (!ChangeType(value, VT_DATE, date))
        return VARIANT();
    return date;
}

// An empty value is not singled out for number kinds, and the conversion can turn it into 0.
// DetailValueText and DetailCellValue therefore deal with VT_EMPTY before they call this.
VARIANT ConvertDetailValue(const VARIANT& value, LONG fieldType)
{
    const VARTYPE vt = DetailKind(fieldType).valueType;
    if (vt == VT_EMPTY)
        return VARIANT();
    if (vt == VT_DATE)
        return ToDateValue(value);
    // A date becomes text as it is shown.
    if (vt == VT_BSTR && value.vt == VT_DATE)
        return VariantFromQString(DateDisplayText(value.date));
    VARIANT converted;
    if (!ChangeType(value, vt, converted))
        return VARIANT();
    return converted;
}

int CompareDetailValues(const VARIANT& a, const VARIANT& b, LONG fieldType)
{
    const bool aEmpty = a.vt == VT_EMPTY;
    const bool bEmpty = b.vt == VT_EMPTY;
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
    return DetailKind(fieldType).compare(a, b);
}

// Grid cells
// ----------

QVariant DetailCellValue(const DetailFieldKind& kind, const VARIANT& value)
{
    if (value.vt == VT_EMPTY)
        return QVariant();
    // Graphic and unknown kinds have no value type, and ConvertDetailValue would answer VT_EMPTY
    // for them, so their value goes to the cell as it is stored.
    const VARIANT converted = kind.valueType == VT_EMPTY ? value : ConvertDetailValue(value, kind.type);
    switch (converted.vt) {
    case VT_I4:
        return QVariant(int(converted.lVal));
    case VT_R8:
        return std::isfinite(converted.dblVal) ? QVariant(converted.dblVal) : QVariant();
    case VT_DATE: {
        const COleDateTime date(converted.date);
        // UTC has no clock changes, so every day has its midnight; in local time that hour can be
        // missing.
        return date.GetStatus() == COleDateTime::valid ? QVariant(date.ToQDateTime(Qt::UTC)) : QVariant();
    }
    case VT_CY:
        return QVariant::fromValue(COleCurrency(converted.cyVal));
    case VT_BOOL:
        return QVariant(converted.boolVal != VARIANT_FALSE);
    case VT_BSTR:
        return QVariant(BstrToQString(converted.bstrVal));
    default:
        return QVariant();
    }
}

// The type of the cell's QVariant, not the kind, decides how the content is read; the kind comes
// in afterwards, to bring the value to the form its fields hold.
VARIANT DetailValueOfCell(const DetailFieldKind& kind, const QVariant& cell)
{
    VARIANT value;
    switch (cell.userType()) {
    case QMetaType::UnknownType:
        return VARIANT();
    case QMetaType::QString: {
        const QString text = cell.toString();
        if (text.isEmpty())
            return VARIANT();
        // Text in a cell of a value kind is read as typed text of the kind.
        if (kind.valueType != VT_BSTR && kind.valueType != VT_EMPTY)
            return kind.readTyped(text);
        return VariantFromQString(text);
    }
    case QMetaType::Int:
        value = VariantFromI4(cell.toInt());
        break;
    case QMetaType::Double:
        value = VariantFromR8(cell.toDouble());
        break;
    case QMetaType::Bool:
        value = VariantFromBool(cell.toBool());
        break;
    case QMetaType::QDateTime: {
        const COleDateTime date(cell.toDateTime());
        if (date.GetStatus() != COleDateTime::valid)
            return VARIANT();
        value = VariantFromDate(date.m_dt);
        break;
    }
    default:
        // The type id of COleCurrency is known only at run time, so it cannot be a case label and
        // is tested here.
        if (cell.userType() == qMetaTypeId<COleCurrency>()) {
            const COleCurrency amount = cell.value<COleCurrency>();
            if (amount.GetStatus() != COleCurrency::valid)
                return VARIANT();
            value = VariantFromCy(amount.m_cur);
            break;
        }
        return VariantFromQString(cell.toString());
    }
    if (kind.valueType == VT_EMPTY || value.vt == kind.valueType)
        return value;
    // A cell of another kind's value (an integer cell under a real field): the value the kind
    // holds, or the cell's own when it does not convert, so nothing typed is lost.
    VARIANT converted = ConvertDetailValue(value, kind.type);
    return converted.vt == VT_EMPTY ? value : converted;
}
