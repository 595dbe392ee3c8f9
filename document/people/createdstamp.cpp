#include "document/people/createdstamp.h"

#include "foundation/archive.h"
#include "foundation/base64.h"
#include "foundation/systemhelpers.h"

namespace {

// The value of n decimal digits from text[at]; -1 when one is not an ASCII digit.
int readDigits(const QChar* text, int at, int n)
{
    int value = 0;
    for (int i = at; i < at + n; ++i) {
        const ushort c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The forms the writer makes of a whole-second time, "yyyy-MM-ddTHH:mm:ss" (local time) and
// the same with "Z" (UTC), read by hand: Qt's general parser costs more than the rest of a
// record. False for any other text, including dates and times that do not exist, which
// the general parser then reads as before.
bool parseWrittenStamp(const QString& text, QDateTime* parsed)
{
    const int length = text.size();
    if (length != 19 && length != 20)
        return false;
    const QChar* c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':')
        return false;
    if (length == 20 && c[19] != u'Z')
        return false;
    const int year = readDigits(c, 0, 4);
    const int month = readDigits(c, 5, 2);
    const int day = readDigits(c, 8, 2);
    const int hour = readDigits(c, 11, 2);
    const int minute = readDigits(c, 14, 2);
    const int second = readDigits(c, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return false;
    *parsed = QDateTime(date, time, length == 20 ? Qt::UTC : Qt::LocalTime);
    return true;
}

} // namespace

void CreatedStamp::Stamp(const QDateTime& at, const QString& by)
{
    Unstamped = false;
    CreatedAt = at;
    CreatedBy = by;
}

void CreatedStamp::StampIfAbsent()
{
    if (!Unstamped)
        return;
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Asked of the system once: the look-up reads the user database, and an import stamps
    // thousands of records.
    static const QString byWhom = GetUserAtComputer();
    Stamp(now, byWhom);
}

// u8 1 | CreatedAt as ISO text | CreatedBy
void WriteCreatedStamp(Archive& ar, const CreatedStamp& stamp)
{
    ar << BYTE(1);
    ar << (stamp.CreatedAt.isValid() ? stamp.CreatedAt.toString(Qt::ISODate) : QString());
    ar << stamp.CreatedBy;
}

void ReadCreatedStamp(Archive& ar, CreatedStamp& stamp)
{
    BYTE present = 0;
    ar >> present;
    if (present == 0)
        return;
    QString at, by;
    ar >> at >> by;
    QDateTime parsed;
    if (!parseWrittenStamp(at, &parsed))
        parsed = QDateTime::fromString(at, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime();
    stamp.Stamp(parsed, by);
}

void SettleReadStamp(CreatedStamp& stamp)
{
    if (stamp.Unstamped)
        stamp.Stamp(QDateTime(), QString());
}

CStringA DeriveObjectGid(const CStringA& storedGid, const CObjectID& id)
{
    if (!storedGid.empty())
        return storedGid;
    if (id.IsEmpty())
        return CStringA();
    return GidFromText(id.text());
}
