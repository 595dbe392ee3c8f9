#include "foundation/localehelpers.h"

#include "platform/ansi.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct LocaleState {
    std::mutex mutex;
    std::optional<QLocale> locale; // none: the system's
    // Kept once read, until the locale is replaced.
    std::optional<QString> shortDatePicture;
    std::optional<QString> timePicture;
    std::optional<int> dateOrder;
};

LocaleState& state()
{
    static LocaleState s;
    return s;
}

QLocale currentLocale(LocaleState& s)
{
    return s.locale ? *s.locale : QLocale::system();
}

// The long time format without the time zone, which the time picture of the regional
// settings never holds.
QString timePictureOf(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back() == QLatin1Char(' '))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

QString shortDatePicture()
{
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.shortDatePicture)
        s.shortDatePicture = currentLocale(s).dateFormat(QLocale::ShortFormat);
    return *s.shortDatePicture;
}

QString timePicture()
{
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.timePicture)
        s.timePicture = timePictureOf(currentLocale(s));
    return *s.timePicture;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int currencyDigits(const QLocale& locale)
{
    const QString probe = locale.toCurrencyString(0.0);
    const int point = probe.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int digits = 0;
    for (int i = point + 1; i < probe.size() && probe[i].isDigit(); ++i)
        ++digits;
    return qMin(digits, 4);
}

bool removePrefix(QString& text, const QString& part)
{
    if (part.isEmpty() || !text.startsWith(part))
        return false;
    text.remove(0, part.size());
    return true;
}

bool removeSuffix(QString& text, const QString& part)
{
    if (part.isEmpty() || !text.endsWith(part))
        return false;
    text.chop(part.size());
    return true;
}

bool isBlankGroupMark(QChar c)
{
    return c.isSpace() || c == QChar(0x202F) || c == QChar(0x00A0);
}

// Swiss German groups with a typographic apostrophe; keyboards type the plain one.
bool isApostropheGroupMark(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The digits and marks of a number without its sign, as "digits[.digits]"; nothing when
// they make no number (TypedNumberText in the header says how marks are read).
std::optional<QString> readNumberBody(const QString& body, const QLocale& locale)
{
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    // Locales that group with a no-break space are typed with a plain one.
    const bool blankGroups = isBlankGroupMark(group);
    const bool apostropheGroups = isApostropheGroupMark(group);
    struct Mark {
        QChar c;
        int digitsAfter;
    };
    std::vector<Mark> marks;
    std::vector<QString> pieces{QString()};
    for (const QChar c : body) {
        if (isAsciiDigit(c)) {
            pieces.back() += c;
            continue;
        }
        const bool sameAsGroup =
            (blankGroups && isBlankGroupMark(c)) || (apostropheGroups && isApostropheGroupMark(c));
        const bool mark = c == QLatin1Char('.') || c == QLatin1Char(',') || c == point || c == group || sameAsGroup;
        if (!mark)
            return std::nullopt;
        // Two marks in a row are a slip, not a number.
        if (!marks.empty() && pieces.back().isEmpty())
            return std::nullopt;
        marks.push_back({sameAsGroup ? group : c, 0});
        pieces.emplace_back();
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i].digitsAfter = pieces[i + 1].size();
    const auto digitCount = [&] {
        int n = 0;
        for (const QString& p : pieces)
            n += p.size();
        return n;
    };
    if (digitCount() == 0)
        return std::nullopt;

    // Which mark is the decimal mark: the user's own when it stands there, else the last
    // "." or "," when it is not followed by exactly three digits.
    int decimal = -1;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].c != point)
            continue;
        if (decimal >= 0)
            return std::nullopt;
        decimal = int(i);
    }
    // Thousands are grouped only behind a leading digit that is not 0: "0.125" and ".125" hold
    // no group, so their one mark is a decimal mark.
    const bool groupable = !pieces.front().isEmpty() && pieces.front().front() != QLatin1Char('0');
    if (decimal < 0 && !marks.empty()) {
        const Mark& last = marks.back();
        const bool decimalLike = last.c == QLatin1Char('.') || last.c == QLatin1Char(',');
        if (last.digitsAfter != 3 || (!groupable && marks.size() == 1)) {
            if (!decimalLike)
                return std::nullopt;
            decimal = int(marks.size()) - 1;
        }
    }
    if (decimal >= 0 && decimal != int(marks.size()) - 1)
        return std::nullopt; // marks after the decimal mark
    // Every other mark groups: one and the same mark, not the decimal one, three digits after
    // each and some before the first.
    const int groups = decimal >= 0 ? decimal : int(marks.size());
    for (int i = 0; i < groups; ++i) {
        if (marks[std::size_t(i)].c != marks.front().c || marks[std::size_t(i)].digitsAfter != 3)
            return std::nullopt;
        if (decimal >= 0 && marks[std::size_t(i)].c == marks[std::size_t(decimal)].c)
            return std::nullopt;
    }
    if (groups > 0 && (!groupable || pieces.front().size() > 3))
        return std::nullopt;
    QString number;
    for (int i = 0; i <= groups; ++i)
        number += pieces[std::size_t(i)];
    if (number.isEmpty())
        number = QStringLiteral("0");
    if (decimal >= 0 && !pieces.back().isEmpty())
        number += QLatin1Char('.') + pieces.back();
    return number;
}

} // namespace

QLocale UserLocale()
{
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return currentLocale(s);
}

void SetUserLocale(const QLocale& locale)
{
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.locale = locale;
    s.shortDatePicture.reset();
    s.timePicture.reset();
    s.dateOrder.reset();
}

void ResetUserLocale()
{
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.locale.reset();
    s.shortDatePicture.reset();
    s.timePicture.reset();
    s.dateOrder.reset();
}

ScopedUserLocale::ScopedUserLocale(const QLocale& locale)
{
    {
        LocaleState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        m_wasSet = s.locale.has_value();
        m_previous = currentLocale(s);
    }
    SetUserLocale(locale);
}

ScopedUserLocale::~ScopedUserLocale()
{
    if (m_wasSet)
        SetUserLocale(m_previous);
    else
        ResetUserLocale();
}

QString GetLocaleString(LCTYPE item, const char* defaultText)
{
    const QLocale locale = UserLocale();
    switch (item) {
    case LOCALE_SDECIMAL: return QString(locale.decimalPoint());
    case LOCALE_STHOUSAND: return QString(locale.groupSeparator());
    case LOCALE_SCURRENCY: return locale.currencySymbol(QLocale::CurrencySymbol);
    case LOCALE_SINTLSYMBOL: return locale.currencySymbol(QLocale::CurrencyIsoCode);
    case LOCALE_SSHORTDATE: return shortDatePicture();
    case LOCALE_SLONGDATE: return locale.dateFormat(QLocale::LongFormat);
    case LOCALE_S1159: return locale.amText();
    case LOCALE_S2359: return locale.pmText();
    case LOCALE_SPOSITIVESIGN: return QString(locale.positiveSign());
    case LOCALE_SNEGATIVESIGN: return QString(locale.negativeSign());
    case LOCALE_STIMEFORMAT: return timePicture();
    default: break;
    }
    return defaultText ? ansi::toUnicode(QByteArray(defaultText)) : QString();
}

QString FormatDate(const SYSTEMTIME& date, const QString& picture)
{
    const QDate d(date.wYear, date.wMonth, date.wDay);
    if (!d.isValid())
        return QString();
    return UserLocale().toString(d, picture);
}

namespace {

// The short-date picture with month names as numbers ("MMMM", or else "MMM", made "MM").
// The "C" locale is no user's choice, and its numeric form "d MM yyyy" reads as three loose
// numbers: such a session writes ISO dates.
QString numericDatePicture()
{
    if (UserLocale().language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    QString picture = shortDatePicture();
    if (picture.contains(QLatin1String("MMMM")))
        picture.replace(QLatin1String("MMMM"), QLatin1String("MM"));
    else
        picture.replace(QLatin1String("MMM"), QLatin1String("MM"));
    return picture;
}

} // namespace

QString FormatShortDate(const COleDateTime& value)
{
    SYSTEMTIME st;
    if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(st))
        return QString();
    return FormatDate(st, shortDatePicture());
}

QString FormatShortDateNumeric(const COleDateTime& value)
{
    SYSTEMTIME st;
    if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(st))
        return QString();
    return FormatDate(st, numericDatePicture());
}

QString FormatShortDateLongYear(const COleDateTime& value)
{
    SYSTEMTIME st;
    if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(st))
        return QString();
    // A year of fewer than four letters ("yy", "y") is written in full.
    const QString picture = numericDatePicture();
    QString full;
    bool quoted = false;
    for (int i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            full += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('y')) {
            full += c;
            ++i;
            continue;
        }
        while (i < picture.size() && picture[i] == QLatin1Char('y'))
            ++i;
        full += QStringLiteral("yyyy");
    }
    return FormatDate(st, full);
}

QString FormatTime(const COleDateTime& value)
{
    QTime time(0, 0, 0);
    SYSTEMTIME st;
    if (value.GetStatus() == COleDateTime::valid && value.GetAsSystemTime(st))
        time = QTime(st.wHour, st.wMinute, st.wSecond);
    return UserLocale().toString(time, timePicture());
}

int GetDateOrderOf(const QString& picture)
{
    int order = 0;
    int i = 0;
    while (i < picture.size()) {
        const QChar c = picture[i].toUpper();
        int part = 0;
        if (c == QLatin1Char('D'))
            part = 1;
        else if (c == QLatin1Char('M'))
            part = 2;
        else if (c == QLatin1Char('Y'))
            part = 3;
        if (part == 0) {
            ++i;
            continue;
        }
        while (i < picture.size() && picture[i].toUpper() == c)
            ++i;
        // Long pictures never come near overflow; the guard keeps a pathological one sane.
        if (order < 100000000)
            order = order * 10 + part;
    }
    return (order == 123 || order == 213) ? order : 321;
}

int GetDateOrder()
{
    const QString picture = shortDatePicture();
    LocaleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.dateOrder)
        s.dateOrder = GetDateOrderOf(picture);
    return *s.dateOrder;
}

namespace {

std::mutex g_todayMutex;
QDate g_today; // null: the system's

// The groups of digits of a date and what follows them; nothing when the text is not written
// as a date: digits, one separator (".", "/", "-" or blanks) between groups, then at most a
// closing "." and a time of day.
struct DateGroups {
    QStringList digits;
    bool separated = false;
};

std::optional<DateGroups> dateGroupsOf(const QString& text)
{
    static const QRegularExpression time(
        QStringLiteral("^(\\s+|T)\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?(\\s*[AaPp]\\.?[Mm]\\.?|Z)?$"));
    DateGroups groups;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
        const int begin = i;
        while (i < n && isAsciiDigit(text[i]))
            ++i;
        groups.digits << text.mid(begin, i - begin);
        if (i == n)
            break;
        if (groups.digits.size() == 3 || (i + 1 == n && text[i] == QLatin1Char('.'))) {
            // The end of the date: a closing "." ("31.12.") or a time of day may follow.
            const int rest = text[i] == QLatin1Char('.') ? i + 1 : i;
            if (rest < n && !time.match(text.mid(rest)).hasMatch())
                return std::nullopt;
            break;
        }
        int j = i;
        while (j < n && text[j].isSpace())
            ++j;
        if (j < n && (text[j] == QLatin1Char('.') || text[j] == QLatin1Char('/') || text[j] == QLatin1Char('-'))) {
            ++j;
            while (j < n && text[j].isSpace())
                ++j;
        }
        // Two separators in a row, one at the end, or anything else between the groups.
        if (j == i || j == n || !isAsciiDigit(text[j]))
            return std::nullopt;
        groups.separated = true;
        i = j;
    }
    return groups.digits.isEmpty() ? std::nullopt : std::optional<DateGroups>(groups);
}

} // namespace

QDate UserToday()
{
    std::lock_guard<std::mutex> lock(g_todayMutex);
    return g_today.isValid() ? g_today : QDate::currentDate();
}

ScopedUserToday::ScopedUserToday(const QDate& today)
{
    std::lock_guard<std::mutex> lock(g_todayMutex);
    m_previous = g_today;
    g_today = today;
}

ScopedUserToday::~ScopedUserToday()
{
    std::lock_guard<std::mutex> lock(g_todayMutex);
    g_today = m_previous;
}

COleDateTime ParseLocaleDate(const QString& text, bool* yearLeftOff)
{
    return ParseLocaleDate(text, GetDateOrder(), UserToday().year(), yearLeftOff);
}

COleDateTime ParseLocaleDate(const QString& text, int dateOrder, int currentYear, bool* yearLeftOff)
{
    if (yearLeftOff)
        *yearLeftOff = false;
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    const QString t = text.trimmed();
    const std::optional<DateGroups> read = dateGroupsOf(t);
    if (!read)
        return invalid;
    // Four digits and a separator first make an ISO date (2015-06-20) in every order: no
    // day or month has four digits.
    static const QRegularExpression isoStart(QStringLiteral("^\\d{4}[^\\d\\s]\\d"));
    if (isoStart.match(t).hasMatch())
        dateOrder = 321;
    if (dateOrder != 123 && dateOrder != 213)
        dateOrder = 321;

    // The groups as day, month and year; a text of digits alone is cut by the widths of its
    // fields (311225, 20251231; 2812 without a year).
    QStringList fields = read->digits;
    if (!read->separated) {
        const QString digits = fields.front();
        fields.clear();
        const int length = digits.size();
        if (dateOrder == 321 && length == 8)
            fields << digits.left(4) << digits.mid(4, 2) << digits.mid(6);
        else if (length == 8)
            fields << digits.left(2) << digits.mid(2, 2) << digits.mid(4);
        else if (length == 6 || length == 4)
            for (int at = 0; at < length; at += 2)
                fields << digits.mid(at, 2);
        else
            return invalid;
    }
    QString day, month, year;
    const bool withYear = fields.size() == 3;
    if (fields.size() < 2)
        return invalid;
    switch (dateOrder) {
    case 123:
        day = fields[0], month = fields[1];
        if (withYear)
            year = fields[2];
        break;
    case 213:
        month = fields[0], day = fields[1];
        if (withYear)
            year = fields[2];
        break;
    default:
        // Year first; without one, month and day.
        if (withYear)
            year = fields[0], month = fields[1], day = fields[2];
        else
            month = fields[0], day = fields[1];
        break;
    }
    // A field longer than its place is a typo, never spilled into the next one.
    if (day.size() > 2 || month.size() > 2 || year.size() == 3 || year.size() > 4)
        return invalid;
    int yearValue = 0;
    if (withYear) {
        yearValue = year.toInt();
        if (year.size() <= 2) {
            const int limit = currentYear > 0 ? currentYear % 100 + 10 : 9;
            yearValue += yearValue < limit ? 2000 : 1900;
        }
    } else {
        if (currentYear <= 0)
            return invalid;
        yearValue = currentYear;
    }
    COleDateTime result;
    result.SetDateTime(yearValue, month.toInt(), day.toInt(), 0, 0, 0);
    if (result.GetStatus() == COleDateTime::valid && yearLeftOff)
        *yearLeftOff = !withYear;
    return result;
}

QString TypedNumberText(const QString& text)
{
    const QLocale locale = UserLocale();
    QString t = text.trimmed();
    bool minus = false;
    const QChar negative = locale.negativeSign();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(negative)) {
        minus = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+')) || t.startsWith(locale.positiveSign())) {
        t.remove(0, 1);
    }
    const std::optional<QString> number = readNumberBody(t, locale);
    if (!number)
        return QString();
    return minus ? QLatin1Char('-') + *number : *number;
}

bool ParseTypedReal(const QString& text, double& value)
{
    const QString number = TypedNumberText(text);
    if (number.isEmpty())
        return false;
    bool ok = false;
    const double read = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ParseTypedInteger(const QString& text, int& value)
{
    const QString number = TypedNumberText(text);
    if (number.isEmpty() || number.contains(QLatin1Char('.')))
        return false;
    bool ok = false;
    const int read = number.toInt(&ok);
    if (!ok)
        return false;
    value = read;
    return true;
}

QString FormatTypedReal(double value, int decimals)
{
    QString text = QString::number(value, 'f', std::max(decimals, 0));
    // No "-0,00" for a small negative value.
    if (text.startsWith(QLatin1Char('-')) && !std::any_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('1') && c <= QLatin1Char('9');
        }))
        text.remove(0, 1);
    text.replace(QLatin1Char('.'), UserLocale().decimalPoint());
    return text;
}

COleCurrency ParseCurrency(const QString& text)
{
    COleCurrency result;
    if (text.isEmpty()) {
        result.SetStatus(COleCurrency::null);
        return result;
    }
    const QLocale locale = UserLocale();
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString isoCode = locale.currencySymbol(QLocale::CurrencyIsoCode);
    const QString negative(locale.negativeSign());
    const QString positive(locale.positiveSign());

    QString t = text.trimmed();
    bool minus = false;
    bool hasSign = false;
    bool bad = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        minus = hasSign = true;
        t = t.mid(1, t.size() - 2);
    }
    QStringList minusSigns{negative};
    if (negative != QLatin1String("-"))
        minusSigns.append(QStringLiteral("-"));
    QStringList plusSigns{positive};
    if (positive != QLatin1String("+"))
        plusSigns.append(QStringLiteral("+"));
    // Symbol, code, one sign and blanks may stand on either side of the digits, in any order.
    for (bool changed = true; changed && !bad;) {
        const QString before = t;
        t = t.trimmed();
        (void)(removePrefix(t, isoCode) || removeSuffix(t, isoCode) || removePrefix(t, symbol)
               || removeSuffix(t, symbol));
        for (const QStringList* signs : {&minusSigns, &plusSigns})
            for (const QString& sign : *signs)
                if (removePrefix(t, sign) || removeSuffix(t, sign)) {
                    bad = bad || hasSign;
                    hasSign = true;
                    minus = minus || signs == &minusSigns;
                }
        changed = t != before;
    }

    const std::optional<QString> number = bad ? std::nullopt : readNumberBody(t, locale);
    if (!number) {
        result.m_cur.int64 = 0;
        result.SetStatus(COleCurrency::invalid);
        return result;
    }
    result.ParseCurrency(minus ? QLatin1Char('-') + *number : *number);
    return result;
}

QString CurrencyNumberText(const COleCurrency& value)
{
    const qint64 amount = value.m_cur.int64;
    const qint64 units = amount / 10000;
    qint64 fraction = amount % 10000;
    if (fraction < 0)
        fraction = -fraction;
    QString text = QString::number(units);
    if (amount < 0 && units == 0)
        text.prepend(QLatin1Char('-'));
    if (fraction != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
    return text;
}

QString FormatCurrencyNumber(const QString& numberText)
{
    // The text is "[-]digits[.digits]"; it is read exactly, in ten-thousandths.
    QString t = numberText;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    const int point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    if (whole.isEmpty() || whole.size() > 15 || fraction.size() > 4)
        return QString();
    for (const QChar c : whole + fraction)
        if (!isAsciiDigit(c))
            return QString();
    fraction = fraction.leftJustified(4, QLatin1Char('0'));
    const qint64 tenThousandths = whole.toLongLong() * 10000 + fraction.toLongLong();

    const QLocale locale = UserLocale();
    const int digits = currencyDigits(locale);
    qint64 step = 1;
    for (int i = digits; i < 4; ++i)
        step *= 10;
    // Halves round away from zero, on the magnitude.
    const qint64 rounded = (tenThousandths + step / 2) / step;
    double scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    double value = double(rounded) / scale;
    if (negative && rounded != 0)
        value = -value;
    return locale.toCurrencyString(value, QString(), digits);
}

QString FormatCurrency(const COleCurrency& value)
{
    if (value.GetStatus() != COleCurrency::valid)
        return QString();
    return FormatCurrencyNumber(CurrencyNumberText(value));
}
