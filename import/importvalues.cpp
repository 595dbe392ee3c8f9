/*
 * Reads cell texts as typed values and tells what kind of data a text or a whole table holds.
 * rowFieldValues is the way in for one row: the kind of each mapped field sends the text to
 * readTyped, importDateValue or importYesNoValue. A date is first split into three bare numbers,
 * and only then does an order say which of them is the year; parseImportDate applies one order,
 * guessDateOrders tries them all. cellKind builds on those guesses, and importLayoutKey hashes
 * either the headings or the kinds of the columns. Failures travel upwards as -1, as DateParts
 * that are not valid or as a null QVariant, until rowFieldValues reports them.
 */
#include "import/importvalues.h"

#include "document/details/detailkinds.h"
#include "document/details/detailsfields.h"
#include "foundation/localehelpers.h"
#include "import/importedfields.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>

namespace {

bool IsDigit(QChar c)
{
    return c.isDigit();
}

// A run of decimal digits as a number; -1 when it does not fit.
int RunValue(const QString& text, int from, int to)
{
    // A qint64 leaves room for the step past the limit: with value at most 1000000000, the next
    // value * 10 + 9 still fits, so checking after each digit is early enough.
    qint64 value = 0;
    for (int i = from; i < to; ++i) {
        value = value * 10 + text[i].digitValue();
        if (value > 1000000000)
            return -1;
    }
    return int(value);
}

int RunEnd(const QString& text, int from)
{
    while (from < text.size() && IsDigit(text[from]))
        ++from;
    return from;
}

// The test of the year is needed beside QDate's own: QDate takes negative years, so the -1 that
// RunValue gives for too long a run would pass as a year.
bool ValidCalendarDate(int year, int month, int day)
{
    return year > 0 && QDate::isValid(year, month, day);
}

void YearMonthDay(const DateParts& parts, int order, int& year, int& month, int& day)
{
    switch (order) {
    case YMD:
        year = parts.first, month = parts.second, day = parts.third;
        break;
    case DMY:
        year = parts.third, month = parts.second, day = parts.first;
        break;
    case MDY:
        year = parts.third, month = parts.first, day = parts.second;
        break;
    default:
        year = month = day = -1;
    }
}

// The import's order for the user's short-date order.
int LocaleDateOrder()
{
    switch (GetDateOrder()) {
    case 123: return DMY;
    case 213: return MDY;
    default: return YMD;
    }
}

} // namespace

// order * 4 + yearWidth keeps the pairs apart because yearWidth is at most 2: order 1 with width 2
// gives 6, order 2 with width 1 gives 9. The hash uses the same three fields as operator==, so
// equal candidates hash alike.
uint qHash(const DateOrderCandidate& candidate, uint seed)
{
    return ::qHash(candidate.order * 4 + candidate.yearWidth, seed) ^ ::qHash(candidate.separator.unicode(), seed);
}

// (\d+)([^\d+])(\d+)([^\d+])(\d+): the first match starts at the first run of digits that
// is followed by the rest, and each greedy run takes its whole run of digits.
DateParts splitDateBySeparators(const QString& text)
{
    DateParts parts;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1])))
            continue;
        const int end1 = RunEnd(text, i);
        if (end1 >= n || text[end1] == QLatin1Char('+'))
            continue;
        const int start2 = end1 + 1;
        const int end2 = RunEnd(text, start2);
        if (end2 == start2 || end2 >= n || text[end2] == QLatin1Char('+'))
            continue;
        const int start3 = end2 + 1;
        const int end3 = RunEnd(text, start3);
        if (end3 == start3)
            continue;
        // The first match decides: with unlike separators, as in "1.2-2020", the text counts as no
        // separated date and the rest of it is not searched.
        if (text[end1] != text[end2])
            return parts;
        parts.first = RunValue(text, i, end1);
        parts.second = RunValue(text, start2, end2);
        parts.third = RunValue(text, start3, end3);
        parts.separator = text[end1];
        parts.valid = true;
        return parts;
    }
    return parts;
}

DateParts splitDateByWidths(const QString& text, int first, int second, int third)
{
    DateParts parts;
    const int width = first + second + third;
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        run = IsDigit(text[i]) ? run + 1 : 0;
        // A run longer than width matches too, by its first digits. The callers here pass texts of
        // exactly width characters, so for them the whole text has to be digits.
        if (run == width) {
            const int start = i + 1 - width;
            parts.first = RunValue(text, start, start + first);
            parts.second = RunValue(text, start + first, start + first + second);
            parts.third = RunValue(text, start + first + second, start + width);
            parts.valid = true;
            return parts;
        }
    }
    return parts;
}

int expandTwoDigitYear(int year, int currentYear)
{
    if (year < 0 || year >= 100)
        return year;
    const int latest = currentYear + 19;
    // With currentYear 2024, latest is 2043: 43 stays 2043, while 44 lies (2043 - 44) % 100 = 99
    // years before it and becomes 1944. Adding 100 before the second % keeps the distance from
    // going negative when latest is below year.
    int expanded = latest - ((latest - year) % 100 + 100) % 100;
    return expanded;
}

QDate parseImportDate(const QString& text, int order, int currentYear)
{
    DateParts parts = splitDateBySeparators(text);
    if (!parts.valid) {
        if (text.size() == 8 && order == YMD)
            parts = splitDateByWidths(text, 4, 2, 2);
        else if (text.size() == 8 && (order == DMY || order == MDY))
            parts = splitDateByWidths(text, 2, 2, 4);
        else if (text.size() == 6)
            parts = splitDateByWidths(text, 2, 2, 2);
    }
    if (!parts.valid)
        return QDate();
    // No day or month has four digits: such a first part makes an ISO date whatever the
    // column's order. Without an order the user's own is taken.
    if (parts.first >= 1000)
        order = YMD;
    else if (order != YMD && order != DMY && order != MDY)
        order = LocaleDateOrder();
    int year, month, day;
    YearMonthDay(parts, order, year, month, day);
    // A year too long for RunValue arrives as -1. It has to stop here, since expandTwoDigitYear
    // passes it on unchanged and QDate would accept it as a year before Christ.
    if (year < 0)
        return QDate();
    year = expandTwoDigitYear(year, currentYear);
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

QVariant importDateValue(const QString& text, int order, int currentYear)
{
    const QDate date = parseImportDate(text, order, currentYear);
    return date.isValid() ? QVariant(date) : QVariant();
}

// "31.12.2020" gives day-month-year alone, as 2020 is no day and 31 no month; "01.02.03" gives all
// three orders, and the choice is left to the caller.
QList<DateOrderCandidate> guessDateOrders(const QString& text)
{
    QList<DateOrderCandidate> candidates;
    auto offer = [&candidates](const DateParts& parts, int order, int yearWidth) {
        int year, month, day;
        YearMonthDay(parts, order, year, month, day);
        if (ValidCalendarDate(year, month, day))
            candidates << DateOrderCandidate{order, parts.separator, yearWidth < 0 ? (year <= 100 ? 1 : 2) : yearWidth};
    };
    const DateParts separated = splitDateBySeparators(text);
    if (separated.valid) {
        for (int order : {int(YMD), int(DMY), int(MDY)})
            offer(separated, order, -1);
    } else if (text.size() == 8) {
        // Both cuts are tried and more than one reading can hold: "20111203" is 2011-12-03 and
        // also the 20th of November 1203, while month-day-year fails on month 20.
        const DateParts ymd = splitDateByWidths(text, 4, 2, 2);
        if (ymd.valid)
            offer(ymd, YMD, 2);
        const DateParts dmy = splitDateByWidths(text, 2, 2, 4);
        if (dmy.valid) {
            offer(dmy, DMY, 2);
            offer(dmy, MDY, 2);
        }
    } else if (text.size() == 6) {
        const DateParts parts = splitDateByWidths(text, 2, 2, 2);
        if (parts.valid) {
            for (int order : {int(YMD), int(DMY), int(MDY)})
                offer(parts, order, 1);
        }
    }
    return candidates;
}

namespace {

// "$ 12.50" and "12,50 €" read as amounts.
QString WithoutCurrencySigns(const QString& text)
{
    QString plain;
    for (const QChar c : text) {
        if (c.category() != QChar::Symbol_Currency && !c.isSpace())
            plain += c;
    }
    return plain;
}

} // namespace

QVariant importYesNoValue(const QString& text)
{
    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE. A text that is neither yes
    // nor no gives a null variant, which stays apart from a plain false.
    const VARIANT value = DetailKind(DetailTypeYesNo).readTyped(text);
    return value.vt == VT_BOOL ? QVariant(value.boolVal != VARIANT_FALSE) : QVariant();
}

FieldValues rowFieldValues(const QAbstractItemModel& table, int row, const QMap<int, CObjectID>& columnFields,
                           const Fields& fieldDefinitions, int dateOrder, QList<ImportCellProblem>* problems,
                           int currentYear)
{
    FieldValues values;
    const int columns = table.columnCount();
    // The map runs by ascending column: when two columns lead to the same field, the converted
    // value of the later one replaces the earlier.
    for (auto it = columnFields.cbegin(); it != columnFields.cend(); ++it) {
        const int column = it.key();
        if (column < 0 || column >= columns)
            continue;
        const QVariant cell = table.index(row, column).data(Qt::EditRole);
        const QString text = cell.toString();
        // An empty cell is no problem to report; its field is just absent from the result.
        if (cell.isNull() || text.isEmpty())
            continue;
        const LONG type = fieldDefinitions.GetField(it.value()).Type;
        QVariant value;
        // By the value the field's kind holds: numbers read as the same text typed into the
        // field's cell reads, dates in the order the user chose for the file.
        const DetailFieldKind& kind = DetailKind(type);
        switch (kind.valueType) {
        case VT_I4: {
            const VARIANT number = kind.readTyped(text.trimmed());
            if (number.vt == VT_I4)
                value = int(number.lVal);
            break;
        }
        case VT_R8: {
            const VARIANT number = kind.readTyped(text.trimmed());
            if (number.vt == VT_R8)
                value = number.dblVal;
            break;
        }
        case VT_DATE:
            value = importDateValue(text, dateOrder, currentYear);
            break;
        case VT_CY: {
            // Any currency's sign, not only the user's: files come from elsewhere.
            const VARIANT amount = kind.readTyped(WithoutCurrencySigns(text));
            // A currency VARIANT holds the amount times 10000 as an integer: 12.50 arrives as
            // 125000.
            if (amount.vt == VT_CY)
                value = double(amount.cyVal.int64) / 10000.0;
            break;
        }
        case VT_BOOL:
            value = importYesNoValue(text);
            break;
        default:
            value = cell;
        }
        if (value.isNull()) {
            if (problems)
                *problems << ImportCellProblem{row, column, text, int(type)};
            continue;
        }
        values[it.value()] = value;
    }
    return values;
}

namespace {

bool AllDigits(const QString& text, int from, int to)
{
    if (from >= to)
        return false;
    for (int i = from; i < to; ++i) {
        if (!IsDigit(text[i]))
            return false;
    }
    return true;
}

// ^((?:[^\\/]*(?:\\|/))*)([^\.]+\.[^\.]+)$: after the last separator that lies past the
// second-to-last point (or from the start), a name with exactly one point inside it.
bool LooksLikeFileName(const QString& text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 1 || dot == text.size() - 1)
        return false;
    const int previousDot = text.lastIndexOf(QLatin1Char('.'), dot - 1);
    if (previousDot < 0)
        return true;
    // s stops short of dot - 1 so that at least one character stands between separator and point:
    // "C:\a.b\c.jpg" passes, "a.b/.jpg" does not.
    for (int s = previousDot + 1; s < dot - 1; ++s) {
        if (text[s] == QLatin1Char('/') || text[s] == QLatin1Char('\\'))
            return true;
    }
    return false;
}

// KindText is final: no later cell changes it. Integers and reals together make a column of reals,
// so "12" and then "7.5" give KindReal, and a date after them turns the column into text.
ColumnKind Merge(ColumnKind column, ColumnKind cell)
{
    if (cell == column || column == KindText)
        return column;
    if (column == KindEmpty)
        return cell;
    if ((column == KindInteger && cell == KindReal) || (column == KindReal && cell == KindInteger))
        return KindReal;
    return KindText;
}

} // namespace

// The order of the tests decides where several would fit: "20200131" is an integer before it can
// be a date, and "scan 2020-01-31.jpg" is a date before it can be a file name.
ColumnKind cellKind(const QString& text)
{
    if (text.isEmpty())
        return KindEmpty;
    if (AllDigits(text, 0, text.size()))
        return KindInteger;
    for (int i = 1; i + 1 < text.size(); ++i) {
        if ((text[i] == QLatin1Char('.') || text[i] == QLatin1Char(',')) && AllDigits(text, 0, i)
            && AllDigits(text, i + 1, text.size()))
            return KindReal;
        if (!IsDigit(text[i]))
            break;
    }
    if (!guessDateOrders(text).isEmpty())
        return KindDate;
    if (LooksLikeFileName(text))
        return KindFileName;
    return KindText;
}

QString importLayoutKey(const QAbstractItemModel& table, bool hasHeader)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    const int columns = table.columnCount();
    auto feed16 = [&md5](int value) {
        uchar bytes[2];
        qToLittleEndian<quint16>(quint16(value), bytes);
        md5.addData(reinterpret_cast<const char*>(bytes), 2);
    };
    feed16(columns);
    if (hasHeader) {
        for (int c = 0; c < columns; ++c)
            md5.addData(table.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8());
    } else {
        QVector<ColumnKind> kinds(columns, KindEmpty);
        // Only the first half of the rows is judged. After every 20th row the scan can end early,
        // once no column is left without a kind.
        const int scanned = table.rowCount() / 2;
        for (int row = 0; row < scanned; ++row) {
            for (int c = 0; c < columns; ++c)
                kinds[c] = Merge(kinds[c], cellKind(table.index(row, c).data(Qt::EditRole).toString()));
            if ((row + 1) % 20 == 0 && !kinds.contains(KindEmpty))
                break;
        }
        // The number of the enumerator goes into the hash, so renumbering ColumnKind, or changing
        // what cellKind and Merge answer, gives other keys, and mappings remembered under the old
        // ones are no longer found.
        for (ColumnKind kind : kinds)
            feed16(kind);
    }
    QString key = QString::fromLatin1(md5.result().toBase64());
    key.remove(QLatin1Char('='));
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return key;
}
